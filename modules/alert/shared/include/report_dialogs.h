// The shared report dialogs, run on the templates of res/report_dialogs.rc
// (and res/login_dialog.rc) that each module compiles into itself.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "report_destination.h"
#include "report_module.h"

namespace vxrep {

// Where a settings record keeps its destination: the page reads and writes
// the record through these.
struct DestinationFields {
  char* url;
  size_t url_size;
  uint32_t* type;     // 0 file, 1 FTP, 3 e-mail
  char* user;         // 41 bytes
  char* password;     // 41 bytes, clear in memory
};

// The Save As / Mail To page (template 11000): a child dialog of `parent`
// laid over `area` (parent client coordinates). It shows the record's
// destination on creation and on kMsgReloadSaveAs; WM_COMMAND IDOK checks
// the entries and stores them into the record, answering 0, or refuses,
// answering kPageInvalid after turning `tab` to `page_index`.
struct SaveAsPageSetup {
  const ReportModule* module;
  DestinationFields fields;
  HWND tab;
  int page_index;
};
HWND CreateSaveAsPage(HWND parent, const RECT& area, const SaveAsPageSetup& setup);

// The destination controls of the page.
extern const DestinationControls kSaveAsPageControls;

// "Memorized Report Description" (template 14000) on name: 1 with the new
// name (at most 79 characters) on Save, 0 on Cancel. An empty name is
// refused with a message.
INT_PTR RunMemorizedNameDialog(const ReportModule& module, HWND owner, std::string* name);

// The login of an FTP destination or a web server (template 136): user,
// password and the destination text; for an FTP server the Browse button
// picks a folder on the server. 1 when OK took the entries (copied back),
// 2 on Cancel.
struct LoginInfo {
  char user[41];
  char password[41];
  char url[300];
  uint16_t kind = kLoginFtp;
  static constexpr uint16_t kLoginFtp = 1, kLoginWeb = 2;
};
INT_PTR RunServerLoginDialog(const ReportModule& module, HWND owner, LoginInfo* login);

// Whether the program's [eMail] settings in VEXLANE.INI can send mail: SMTP
// with server, From and Reply-To, or another kind with a MAPI profile and
// password; the unconfigured defaults do not count.
bool MailSettingsConfigured();
// "Email Delivery Settings" (template 31029) on VEXLANE.INI [eMail]: 1 when
// Ok wrote complete settings, 0 on Cancel. The MAPI password is written in
// the program's logon form.
INT_PTR RunEmailDeliveryDialog(const ReportModule& module, HWND owner);

}  // namespace vxrep
