// Delivery of an SNMP trap alert: the text goes to the program through
// host callback 17; the program's SNMP bridge has its agent send the trap.
#include <cstdio>

#include "monitor_state.h"
#include "snmp_alert.h"
#include "status_message.h"

namespace vxalrt {

namespace {
constexpr size_t kMaxMessage = 4087;  // the trap text fits 4096 bytes
constexpr size_t kLongMessage = 400;  // beyond this the trap text is cut
constexpr size_t kCutLength = 398;
}  // namespace

bool SnmpAlert::Generate() {
  StatusMessage info(1, kSnmpStatusMessage, GetProfileName());
  if (TestMode) {
    SendTestBracket(kTestOpenMessage, kSnmpKind);
    lstrcpynA(info.Text, "Generating SNMP alert!", sizeof info.Text);
    info.Send(TestStatusWindow.load());
  }
  if (Message && Message->size() > kMaxMessage) Message->resize(kMaxMessage);
  const std::string message = Message ? *Message : std::string();
  char trap[4096];
  snprintf(trap, sizeof trap, "Alert: %s", message.c_str());
  if (message.size() > kLongMessage) {
    trap[kCutLength] = '+';
    trap[kCutLength + 1] = '\0';
  }
  if (HostTextProc send = HostSendSnmpTrap.load()) send(trap);
  lstrcpynA(info.Text, "SNMP alert done.", sizeof info.Text);
  info.Send(TestStatusWindow.load());
  if (TestMode) SendTestBracket(kTestCloseMessage, kSnmpKind);
  return true;
}

}  // namespace vxalrt
