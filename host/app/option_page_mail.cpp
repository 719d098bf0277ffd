// The e-mail page: SMTP or the mail program (MAPI), with the settings that
// vx_ui's mail reads. The MAPI password keeps the logon block's form.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "general_options.h"
#include "option_dialog_ids.h"
#include "vx_base_settings.h"
#include "vx_mail_password.h"

using namespace vxh;

namespace {

// The lengths of these two lists are repeated as 3 and 2 in choose; a control added here needs the
// count raised there.
const int kSmtpFields[] = {IDC_MAIL_SERVER, IDC_MAIL_FROM, IDC_MAIL_REPLY_TO};
const int kMapiFields[] = {IDC_MAIL_MAPI_PROFILE, IDC_MAIL_MAPI_PASSWORD};

struct TextField {
  int id;
  const IniTextKey* key;
};
// Both the filling of the page and apply walk this table, so a new row is loaded and saved alike.
// The password is not in it because it is converted on the way in and out.
const TextField kFields[] = {{IDC_MAIL_SUBJECT, &keys::MailSubject},
                             {IDC_MAIL_SERVER, &keys::MailSMTPServer},
                             {IDC_MAIL_FROM, &keys::MailFrom},
                             {IDC_MAIL_REPLY_TO, &keys::MailReplyTo},
                             {IDC_MAIL_MAPI_PROFILE, &keys::MailMAPIProfile}};

void choose(HWND page, bool mapi) {
  // CheckRadioButton clears every button with an id between the first two arguments, so no other
  // button's id may lie between them.
  CheckRadioButton(page, IDC_MAIL_SMTP, IDC_MAIL_MAPI, mapi ? IDC_MAIL_MAPI : IDC_MAIL_SMTP);
  EnableControls(page, kSmtpFields, 3, !mapi);
  EnableControls(page, kMapiFields, 2, mapi);
}

void apply(HWND page) {
  const bool mapi = IsDlgButtonChecked(page, IDC_MAIL_MAPI) == BST_CHECKED;
  write_ini_text(keys::MailType, mapi ? "MAPI" : "SMTP");
  // The fields of both methods are written whichever is chosen, so switching to the other one
  // later finds its settings still there.
  for (const TextField& f : kFields) write_ini_text(*f.key, DialogText(page, f.id, 200));
  std::string password = DialogText(page, IDC_MAIL_MAPI_PASSWORD, 200);
  write_ini_text(keys::MailMAPIPassword, password.empty() ? "" : scramble_mail_password(password));
  // SecureZeroMemory is used because the compiler may drop an ordinary clearing of a string that
  // is about to be destroyed.
  if (!password.empty()) SecureZeroMemory(&password[0], password.size());
}

}  // namespace

INT_PTR CALLBACK EMailPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG: {
      StartOptionPage(page);
      for (const TextField& f : kFields) {
        // The limit holds for typing only; text set by the program is not cut by it.
        SendDlgItemMessageA(page, f.id, EM_LIMITTEXT, 199, 0);
        SetDlgItemTextA(page, f.id, read_ini_text(*f.key).c_str());
      }
      SendDlgItemMessageA(page, IDC_MAIL_MAPI_PASSWORD, EM_LIMITTEXT, 35, 0);
      std::string password = unscramble_mail_password(read_ini_text(keys::MailMAPIPassword));
      SetDlgItemTextA(page, IDC_MAIL_MAPI_PASSWORD, password.c_str());
      if (!password.empty()) SecureZeroMemory(&password[0], password.size());
      const char c = read_ini_text(keys::MailType)[0];
      // Only the first letter decides: "MAPI" and "mapi" choose the mail program, while anything
      // else, an empty setting included, chooses SMTP.
      choose(page, c == 'M' || c == 'm');
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_MAIL_SMTP || LOWORD(wp) == IDC_MAIL_MAPI) choose(page, LOWORD(wp) == IDC_MAIL_MAPI);
      break;
    case WM_NOTIFY:
      return HandleOptionPageNotify(page, reinterpret_cast<NMHDR*>(lp), 1138, apply, false);
    case WM_DESTROY: EndOptionPage(page); break;
  }
  return FALSE;
}
