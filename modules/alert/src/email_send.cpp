// Delivery of an e-mail alert through the mail function of vx_ui, one
// message per recipient. The program's mail settings are only read: the
// alert's subject travels as an argument.
#include <windows.h>

#include "email_alert.h"
#include "monitor_state.h"
#include "status_message.h"
#include "vx_ui.h"

namespace vxalrt {

std::vector<std::string> SplitRecipients(const char* address) {
  std::vector<std::string> out;
  std::string current;
  for (const char* p = address ? address : "";; ++p) {
    if (!*p || *p == ';' || *p == ',' || *p == ' ') {
      if (!current.empty()) out.push_back(current);
      current.clear();
      if (!*p) break;
    } else {
      current += *p;
    }
  }
  return out;
}

bool EmailAlert::Generate() {
  StatusMessage info(1, kEmailStatusMessage, GetProfileName());
  const bool test = TestMode;
  auto say = [&](const char* text) {
    lstrcpynA(info.Text, text, sizeof info.Text);
    info.Send(TestStatusWindow.load());
  };
  if (test) {
    SendTestBracket(kTestOpenMessage, kEmailKind);
    say("Generating email alert!");
  }
  const char* subject = Subject && !Subject->empty() ? Subject->c_str() : "Vexlanes Alert";
  // Set on the object, so that a retry's spool file carries the same body.
  if (!Message) Message = "This message intentionally left blank.";

  bool sent = false;
  if (Address) {
    const std::vector<std::string> recipients = SplitRecipients(Address->c_str());
    std::string failed;
    for (const std::string& to : recipients) {
      HWND window = test ? TestStatusWindow.load() : nullptr;
      volatile LONG* abort = test ? &TestAlertAbort : nullptr;
      if (VXUI_SendMailBody(window, to.c_str(), subject, nullptr, Message->c_str(), abort, 2) != 0)
        failed += (failed.empty() ? "" : ";") + to;
    }
    sent = !recipients.empty() && failed.empty();
    if (!failed.empty()) Address = failed;
    if (sent && test) {
      say("Email alert successfully sent");
      say("Email alert done.");
    } else if (!sent && test) {
      say("Email alert generation failed");
      say("Email alert done.");
    } else if (!sent) {
      StatusMessage error(3, kEmailStatusMessage, GetProfileName());
      lstrcpynA(error.Text, "Email alert generation failed", sizeof error.Text);
      error.Send(AlertErrorsWindow.load());
    }
  }
  if (test) SendTestBracket(kTestCloseMessage, kEmailKind);
  return sent;
}

}  // namespace vxalrt
