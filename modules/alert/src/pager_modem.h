// What the two modem senders share: the port for one page, its set-up and
// modem initialisation, answer waits, hang-up and the cancel path.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "pager_status.h"
#include "serial_port.h"

namespace vxalrt {

class ModemSession {
 public:
  ModemSession(PagerAlert& alert, PagerStatus& status, size_t reply_size)
      : alert_(alert), status_(status), reply_size_(reply_size) {}

  // Opens the port with the record's line format; on failure reports
  // "Error initializing <port>" and "Page Aborted" and closes it.
  bool Open();
  // Up to three tries of CRs and the init string, each waiting 10 s for OK.
  // `stop_when_not_running` ends the tries when monitoring stops.
  bool InitializeModem(bool stop_when_not_running);
  void Write(const std::string& bytes);
  void WriteCrs(int count);
  // Waits for one of the answers; returns the reply, `found` the answer
  // (empty when none came).
  std::string Wait(const std::vector<const char*>& answers, DWORD timeout_ms, std::string* found);
  void HangUp();
  void Close() { port_.reset(); }
  // When the page is cancelled: the cancel lines, the port closed without
  // hanging up. True when cancelled.
  bool CancelCheck(const char* cancelled = "Page canceled by User", const char* aborted = "Page Aborted");
  // Reports the failure, hangs up and closes.
  void Fail(const std::string& text);

 private:
  PagerAlert& alert_;
  PagerStatus& status_;
  size_t reply_size_;
  std::unique_ptr<SerialPort> port_;
  std::vector<char> reply_;
};

}  // namespace vxalrt
