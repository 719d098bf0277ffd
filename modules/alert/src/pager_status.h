// The status lines of the pager senders: a progress line (code 1) and an
// error line (code 3), both message 5028 with the profile's name.
#pragma once
#include "pager_alert.h"
#include "status_message.h"

namespace vxalrt {

class PagerStatus {
 public:
  // Modem senders show their lines in the paging progress window and the
  // Alert Errors window; the web sender only in the latter. A test shows
  // them in the Test Alert Status window only.
  enum Route { kModemRoute, kWebRoute };
  PagerStatus(const PagerAlert& alert, Route route);

  void Progress(const char* text) { Send(progress_, text); }
  void Error(const char* text) { Send(error_, text); }

 private:
  void Send(StatusMessage& line, const char* text);

  bool test_;
  Route route_;
  StatusMessage progress_;
  StatusMessage error_;
};

// The modem senders' cancel: the test's abort in a test, the paging
// progress window's cancel otherwise, or monitoring stopping.
bool PagingCancelled(const PagerAlert& alert);

}  // namespace vxalrt
