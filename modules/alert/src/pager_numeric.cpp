// Numeric paging: one long dial command holds the service's number, pauses,
// the PIN and the digits of the message; nothing on the line confirms it.
#include <string>

#include "pager_alert.h"
#include "pager_modem.h"

namespace vxalrt {

namespace {
constexpr size_t kReplySize = 260;

std::string Digits(OptString& field) {
  if (!field) return {};
  return PagerAlert::KeepDialDigits(*field);
}
}  // namespace

bool BuildNumericDial(PagerAlert& a, std::string* command, DWORD* wait_ms) {
  std::string cmd = a.GetDialString() ? a.GetDialString() : "";
  cmd += Digits(a.PreDial) + "," + Digits(a.Number) + "," + Digits(a.PostDial);
  int connect = a.ConnectDelay > 0 ? a.ConnectDelay : 0;
  int pin_delay = a.PINDelay > 0 ? a.PINDelay : 0;
  // Each comma is a pause of the modem; a comma lasts about two seconds.
  cmd.append(static_cast<size_t>(connect / 2), ',');
  bool with_pin = a.PIN && !a.PIN->empty();
  if (with_pin) {
    cmd += Digits(a.PIN);
    cmd.append(static_cast<size_t>(pin_delay / 2), ',');
  }
  cmd += a.Message ? Digits(a.Message) : std::string("0000000");
  cmd += "\r";
  unsigned seconds = static_cast<unsigned>(connect) * (with_pin ? 2 : 1) + static_cast<unsigned>(cmd.size() / 2);
  *command = cmd;
  *wait_ms = seconds * 1000 + 5000;
  // The modem's command area holds 260 bytes with its terminating zero.
  return cmd.size() < kNumericDialArea;
}

bool PagerAlert::SendNumericPage() {
  PagerStatus status(*this, PagerStatus::kModemRoute);
  ModemSession modem(*this, status, kReplySize);
  std::string found;

  // A command the modem cannot hold would be cut somewhere in the digits;
  // these settings can never work, so the page is refused before dialling.
  std::string command;
  DWORD wait_ms = 0;
  if (!BuildNumericDial(*this, &command, &wait_ms)) {
    status.Error("Error: the dial command is longer than 259 characters");
    status.Progress("Page Aborted");
    return true;
  }

  status.Progress(("Initializing " + std::string(GetPortName() ? GetPortName() : "") + ".").c_str());
  if (!modem.Open()) return false;
  if (modem.CancelCheck()) return true;

  status.Progress("Initializing Modem...");
  if (!modem.InitializeModem(false)) {
    status.Error("Error Initializing modem");
    status.Progress("Page Aborted");
    modem.Close();
    return false;
  }
  if (modem.CancelCheck()) return true;

  status.Progress("Dialing modem...");
  modem.Write(command);
  modem.Wait({"OK", "BUSY", "NO DIALTONE", "NO DIAL TONE"}, wait_ms, &found);
  if (modem.CancelCheck()) return true;
  if (found == "NO DIALTONE" || found == "NO DIAL TONE" || found == "BUSY") {
    modem.Fail("Error Connecting to Service: " + found);
    return false;
  }
  status.Progress("Hanging Up...");
  modem.HangUp();
  modem.Close();
  status.Progress("Numeric page successfully sent");
  return true;
}

}  // namespace vxalrt
