/*
 * Drives a modem through one page: the port is opened and set up, the init string is answered,
 * then writes and answer waits alternate until hang-up and close. Open has to come first, because
 * without a port Write drops its bytes and Wait returns an empty reply. CancelCheck and Fail end a
 * page early; both report through the status lines and leave the port closed.
 */
#include "pager_modem.h"

#include "monitor_state.h"

namespace vxalrt {

bool ModemSession::Open() {
  const char* name = alert_.GetPortName() ? alert_.GetPortName() : "";
  port_ = std::make_unique<SerialPort>(name);
  port_->SetDebugSecret(alert_.GetAlphaPassword());
  bool ok = port_->IsOpen() && port_->SetLineFormat(static_cast<BYTE>(alert_.Parity),
                                                    static_cast<BYTE>(alert_.DataBits),
                                                    static_cast<BYTE>(alert_.StopBits));
  if (ok) return true;
  status_.Error(("Error initializing " + std::string(name)).c_str());
  status_.Progress("Page Aborted");
  Close();
  return false;
}

bool ModemSession::InitializeModem(bool stop_when_not_running) {
  const std::string init = std::string(alert_.GetInitString() ? alert_.GetInitString() : "") + "\r";
  for (int attempt = 1; attempt <= 3; ++attempt) {
    WriteCrs(7);
    Sleep(100);
    Write(init);
    std::string found;
    Wait({"OK"}, 10000, &found);
    if (!found.empty()) return true;
    // Tested after a try, so the init string goes out at least once even when monitoring has
    // already stopped.
    if (stop_when_not_running && MonitorRunning.load() == 0) break;
  }
  return false;
}

void ModemSession::Write(const std::string& bytes) {
  if (port_) port_->Write(bytes.data(), static_cast<DWORD>(bytes.size()));
}

void ModemSession::WriteCrs(int count) { Write(std::string(static_cast<size_t>(count), '\r')); }

std::string ModemSession::Wait(const std::vector<const char*>& answers, DWORD timeout_ms, std::string* found) {
  found->clear();
  if (!port_) return {};
  reply_.assign(reply_size_, '\0');
  char matched[64] = "";
  DWORD error = 0;
  DWORD n = port_->ReadUntil(reply_.data(), reply_.size(), answers.data(), answers.size(), timeout_ms, matched,
                             sizeof matched, &error);
  // On a timeout or error `found` stays empty, though the bytes read so far are still returned.
  if (error == kSerialAnswered) *found = matched;
  return std::string(reply_.data(), n);
}

void ModemSession::HangUp() {
  Write("+++\r");
  Write("+++\r");
  Write("ATH0\r");
}

bool ModemSession::CancelCheck(const char* cancelled, const char* aborted) {
  if (!PagingCancelled(alert_)) return false;
  status_.Progress(cancelled);
  status_.Progress(aborted);
  Close();
  return true;
}

void ModemSession::Fail(const std::string& text) {
  status_.Error(text.c_str());
  status_.Progress("Page Aborted");
  // The hang-up has to precede Close, since Write sends nothing once the port is gone.
  HangUp();
  Close();
}

}  // namespace vxalrt
