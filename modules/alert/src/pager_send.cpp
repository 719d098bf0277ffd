// Delivery of one pager alert: the sender its kind and way of delivery
// choose, bracketed by the test window's lines in a test.
#include <string>

#include "monitor_state.h"
#include "pager_alert.h"
#include "pager_status.h"

namespace vxalrt {

bool PagerAlert::Generate() {
  PagerStatus status(*this, PagerStatus::kModemRoute);
  InterlockedExchange(&PagingCancel, 0);
  if (!TestMode) InterlockedExchange(&TestAlertAbort, 0);
  if (TestMode) {
    SendTestBracket(kTestOpenMessage, kPagerKind);
    status.Progress("Generating Pager alert...");
  }
  bool result;
  if (IsAlphanumeric() && IsModemDelivery()) {
    result = SendTapPage();
  } else if (IsNumeric() && IsModemDelivery()) {
    result = SendNumericPage();
  } else if (IsWebDelivery()) {
    result = SendWebPage();
  } else {
    // No sender fits these settings, and another attempt would not either.
    status.Error("Invalid Profile Configuration. Page Aborted.");
    result = true;
  }
  if (TestMode) {
    SendTestBracket(kTestCloseMessage, kPagerKind);
    status.Progress("Pager alert done.");
  }
  return result;
}

bool SendPagerAlert(PagerAlert& alert) { return alert.Generate(); }

bool PreparePagerAlert(PagerAlert& alert, time_t when, bool device_up, const char* text) {
  if (!alert.GetTimeRange().IsActiveAt(when)) return false;
  if (alert.IsNumeric()) {
    const char* code = device_up ? alert.GetActiveID() : alert.GetDownID();
    alert.SetMessage(std::string(code ? code : "").substr(0, 4).c_str());
  } else {
    alert.SetMessage(text);
  }
  return true;
}

}  // namespace vxalrt
