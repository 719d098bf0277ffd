// The wizard's Email Delivery Settings page: how the program delivers mail,
// collected while its own settings are incomplete. Nothing is written here:
// the values wait in the pending mail settings until the wizard finishes.
#include <cstring>
#include <string>

#include "alert_page_ids.h"
#include "alert_pages.h"
#include "editor_page.h"
#include "vx_mail_password.h"
#include "vx_ui.h"

namespace vxalrt::editor {

namespace {

// Loads the program's mail settings from its INI into both the controls and the pending mail
// settings of the editor state, and on Next reads the controls back into that same struct. The
// page uses neither the profile nor the shared notification handler: its dialog procedure answers
// the sheet itself and names the neighbouring pages directly. Next runs no check on the entries.
constexpr int kFieldLimit = 80;
constexpr int kPendingText = 256;  // the pending fields' size

// The size handed on is fixed at kPendingText, so out must hold that many characters. The pending
// password has just 81 and is therefore read through a local buffer.
void ReadProgramSetting(const char* ini, const char* key, const char* fallback, char* out) {
  GetPrivateProfileStringA("eMail", key, fallback, out, kPendingText, ini);
}

void OnInit(HWND page) {
  DecoratePage(page, {IDC_DELIVERY_SMTP, IDC_DELIVERY_MAPI, IDC_ALERT_GROUP});
  for (int id : {IDC_DELIVERY_SERVER, IDC_DELIVERY_FROM, IDC_DELIVERY_REPLY, IDC_DELIVERY_PROFILE})
    SendDlgItemMessageA(page, id, EM_LIMITTEXT, kFieldLimit, 0);
  // The stored form holds no more than this.
  SendDlgItemMessageA(page, IDC_DELIVERY_PASSWORD, EM_LIMITTEXT, vxh::kMailPasswordMax, 0);
  PendingMailSettings& mail = Editor().pending_mail;
  char ini[MAX_PATH * 2] = "";
  VXUI_ConstructFullFilename(Context().base_folder, "VEXLANE.INI", ini);
  char type[kPendingText] = "";
  ReadProgramSetting(ini, "eMailType", "SMTP", type);
  // A missing key gives the fallback SMTP, and a key present but empty counts as SMTP as well.
  mail.smtp = !*type || strcmp(type, "SMTP") == 0;
  CheckRadioButton(page, IDC_DELIVERY_SMTP, IDC_DELIVERY_MAPI, mail.smtp ? IDC_DELIVERY_SMTP : IDC_DELIVERY_MAPI);
  ReadProgramSetting(ini, "SMTPServer", vxh::kDefaultMailServer, mail.server);
  ReadProgramSetting(ini, "From", vxh::kDefaultMailSender, mail.from);
  ReadProgramSetting(ini, "ReplyTo", vxh::kDefaultMailSender, mail.reply_to);
  ReadProgramSetting(ini, "MAPIProfile", "", mail.mapi_profile);
  SetDlgItemTextA(page, IDC_DELIVERY_SERVER, mail.server);
  SetDlgItemTextA(page, IDC_DELIVERY_FROM, mail.from);
  SetDlgItemTextA(page, IDC_DELIVERY_REPLY, mail.reply_to);
  SetDlgItemTextA(page, IDC_DELIVERY_PROFILE, mail.mapi_profile);
  // The stored password is kept in its stored form and never shown: the
  // edit starts empty, and an empty edit keeps it.
  char stored[kPendingText] = "";
  ReadProgramSetting(ini, "MAPIPassword", "", stored);
  // The length is tested before the copy because lstrcpynA would silently cut a longer value to
  // fit. A full stored form of 80 digits plus the terminator fills the 81 bytes; any other length
  // is dropped as empty.
  lstrcpynA(mail.mapi_password, strlen(stored) == 2 * vxh::kMailPasswordBlock ? stored : "", sizeof mail.mapi_password);
  SecureZeroMemory(stored, sizeof stored);
  // Reads the radio buttons, so it has to follow the CheckRadioButton call above.
  EmailDeliveryPage_EnableControls(page);
}

// Next keeps the page's entries; the password only in its stored form.
void Keep(HWND page) {
  PendingMailSettings& mail = Editor().pending_mail;
  mail.smtp = IsDlgButtonChecked(page, IDC_DELIVERY_SMTP) == BST_CHECKED;
  GetItemText(page, IDC_DELIVERY_SERVER, mail.server, kPendingText);
  GetItemText(page, IDC_DELIVERY_FROM, mail.from, kPendingText);
  GetItemText(page, IDC_DELIVERY_REPLY, mail.reply_to, kPendingText);
  GetItemText(page, IDC_DELIVERY_PROFILE, mail.mapi_profile, kPendingText);
  char password[kPendingText] = "";
  GetItemText(page, IDC_DELIVERY_PASSWORD, password, sizeof password);
  // With an empty edit the form loaded by OnInit, or kept by an earlier Next, stays in place.
  if (*password) lstrcpynA(mail.mapi_password, vxh::scramble_mail_password(password).c_str(), sizeof mail.mapi_password);
  // A plain memset just before the buffer goes out of scope could be optimized away;
  // SecureZeroMemory is not.
  SecureZeroMemory(password, sizeof password);
}

void Answer(HWND page, LONG_PTR value) { SetWindowLongPtrA(page, DWLP_MSGRESULT, value); }

}  // namespace

// Greying a group does not empty it, so switching the delivery type back and forth loses no entry.
void EmailDeliveryPage_EnableControls(HWND page) {
  const BOOL smtp = IsDlgButtonChecked(page, IDC_DELIVERY_SMTP) == BST_CHECKED;
  for (int id : {IDC_DELIVERY_SERVER_LABEL, IDC_DELIVERY_FROM_LABEL, IDC_DELIVERY_REPLY_LABEL, IDC_DELIVERY_SERVER,
                 IDC_DELIVERY_FROM, IDC_DELIVERY_REPLY})
    EnableWindow(GetDlgItem(page, id), smtp);
  for (int id : {IDC_DELIVERY_PROFILE_LABEL, IDC_DELIVERY_PASSWORD_LABEL, IDC_DELIVERY_PROFILE, IDC_DELIVERY_PASSWORD})
    EnableWindow(GetDlgItem(page, id), !smtp);
}

INT_PTR CALLBACK EmailDeliveryPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      OnInit(page);
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDC_DELIVERY_SMTP || LOWORD(wparam) == IDC_DELIVERY_MAPI) {
        CheckRadioButton(page, IDC_DELIVERY_SMTP, IDC_DELIVERY_MAPI, LOWORD(wparam));
        EmailDeliveryPage_EnableControls(page);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
        case PSN_SETACTIVE:
          // Posted rather than sent, so that the sheet handles it after it has finished activating
          // the page.
          PostMessageA(GetParent(page), PSM_SETWIZBUTTONS, 0, PSWIZB_BACK | PSWIZB_NEXT);
          Answer(page, 0);
          return TRUE;
        case PSN_WIZNEXT:
          Keep(page);
          GoToPage(page, kWizPager);
          // -1 stops the sheet from making its own step, since GoToPage has already chosen the
          // page.
          Answer(page, -1);
          return TRUE;
        // Back does not call Keep: the edits hold their text, but the pending settings stay as
        // they were until Next.
        case PSN_WIZBACK:
          GoToPage(page, kWizEmail);
          Answer(page, -1);
          return TRUE;
        case PSN_KILLACTIVE:
          Answer(page, 0);
          return TRUE;
        case PSN_HELP:
          ShowHelp(page, 0);
          return TRUE;
        case PSN_APPLY:
        case PSN_WIZFINISH:
        case PSN_RESET:
          Answer(page, PSNRET_NOERROR);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxalrt::editor
