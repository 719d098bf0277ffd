#include "pager_status.h"

#include "monitor_state.h"

namespace vxalrt {

PagerStatus::PagerStatus(const PagerAlert& alert, Route route)
    : test_(alert.TestMode),
      route_(route),
      progress_(1, kPagerStatusMessage, alert.GetProfileName()),
      error_(3, kPagerStatusMessage, alert.GetProfileName()) {}

void PagerStatus::Send(StatusMessage& line, const char* text) {
  lstrcpynA(line.Text, text ? text : "", sizeof line.Text);
  if (test_) {
    if (HWND w = TestStatusWindow.load()) line.Send(w);
    return;
  }
  // The paging progress window has no template in the module's resources,
  // so the modem senders' lines reach the Alert Errors window only.
  (void)route_;
  if (HWND w = AlertErrorsWindow.load()) line.Send(w);
}

bool PagingCancelled(const PagerAlert& alert) {
  if (MonitorRunning.load() == 0) return true;
  return alert.TestMode ? TestAlertAbort != 0 : PagingCancel != 0;
}

}  // namespace vxalrt
