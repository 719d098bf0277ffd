// Mail through the user's mail program (mapi_mail.h), over vx_ui's Simple
// MAPI binding.
#include "mapi_mail.h"

#include <string>

#include "host_state.h"
#include "vx_base_settings.h"
#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vx_ui.h"

namespace vxh {

namespace {

void tell(HWND owner, UINT text_id) { ShowHostMessage(owner, LoadTextString(text_id, 0), "Vexlanes", MB_OK | MB_ICONWARNING); }

// A MAPI mail service is installed when MAPISVC.INF of the system folder
// names one under [Services] IMAIL.
bool mail_service_installed() {
  char system[MAX_PATH] = "";
  GetSystemDirectoryA(system, MAX_PATH);
  char service[64] = "";
  GetPrivateProfileStringA("Services", "IMAIL", "", service, sizeof service,
                           (std::string(system) + "\\MAPISVC.INF").c_str());
  return service[0] != '\0';
}

}  // namespace

int SendMapiMail(HWND owner, const char* subject, const char* address, const char* name, const char* note,
                 const char* attachment) {
  if (!mail_service_installed()) {
    tell(owner, 10024);
    return 0;
  }
  // The steps' messages follow one another: 10025 loading MAPI32 to 10029
  // logging off.
  const int failed = VXUI_SendMapiMessage(owner, subject, address, name, note, attachment);
  if (failed) {
    tell(owner, 10024 + static_cast<UINT>(failed));
    return 0;
  }
  return 1;
}

int SendFeedbackMail(HWND owner) {
  char author[256] = "", company[256] = "";
  ReadAuthorAndCompany(author, sizeof author, company, sizeof company);
  char text[kCallerTextSize];
  const std::string note = std::string(LoadTextString(10064, text)) + "\r\n\r\n" + author + "\r\n" + company;
  char subject[kCallerTextSize], name[kCallerTextSize];
  LoadTextString(10066, subject);
  LoadTextString(10065, name);
  return SendMapiMail(owner, subject, host().product.names.support_address.c_str(), name, note.c_str(), nullptr);
}

}  // namespace vxh
