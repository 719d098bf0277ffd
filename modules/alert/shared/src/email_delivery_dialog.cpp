// "Email Delivery Settings": the program's [eMail] settings, asked for when
// a report is to be mailed and they are missing.
#include <string>

#include "dialog_helpers.h"
#include "report_dialogs.h"
#include "report_dialogs_res.h"
#include "vx_logon_scramble.h"
#include "vx_ui.h"

namespace vxrep {
namespace {

// Asks for the mail settings and keeps them in the [eMail] section of the program's INI file, for
// SMTP or MAPI. MailSettingsConfigured tells whether the stored settings will do, and
// RunEmailDeliveryDialog lets the user enter them and reports 1 only after Save has accepted them.
// Both require the fields of the chosen type to be filled, and both refuse one particular
// combination of server, sender and profile. Nothing is cached between calls, so each check reads
// the file again.
constexpr char kDefaultSender[] = "vexlane@example.com";

std::string BaseIni() {
  char path[VXUI_PATH_LEN];
  VXUI_GetConfigFilePath(path);
  return path;
}

// A missing key and an empty value both come back as an empty string.
std::string Read(const std::string& ini, const char* key) {
  char text[2048];
  GetPrivateProfileStringA("eMail", key, "", text, sizeof text, ini.c_str());
  return text;
}

bool Is(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// Enables the fields of one mail type and disables those of the other. The texts stay, so
// switching back and forth loses nothing.
void Switch(HWND dialog, bool smtp) {
  for (int id : {IDE_EMAIL_SERVER, IDE_EMAIL_FROM, IDE_EMAIL_REPLY_TO, IDT_EMAIL_SERVER_LABEL, IDT_EMAIL_FROM_LABEL,
                 IDT_EMAIL_REPLY_LABEL})
    EnableWindow(GetDlgItem(dialog, id), smtp);
  for (int id : {IDE_EMAIL_PROFILE, IDE_EMAIL_PASSWORD, IDT_EMAIL_PROFILE_LABEL, IDT_EMAIL_PASSWORD_LABEL})
    EnableWindow(GetDlgItem(dialog, id), !smtp);
}

std::string Field(HWND dialog, int id) {
  // Room for the 80 characters that the edit limits allow, plus the terminator.
  char text[81];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Writes the fields in order, stopping at the first one that is missing.
bool Save(HWND dialog) {
  const std::string ini = BaseIni();
  const bool smtp = IsDlgButtonChecked(dialog, IDR_EMAIL_SMTP) == BST_CHECKED;
  WritePrivateProfileStringA("eMail", "eMailType", smtp ? "SMTP" : "MAPI", ini.c_str());
  struct Entry {
    int id;
    const char* key;
    // True for the fields of the chosen type only. Those of the other type may be empty, but they
    // are written all the same.
    bool needed;
    const char* refusal;
  } entries[] = {
      {IDE_EMAIL_SERVER, "SMTPServer", smtp, "Invalid SMTP Server"},
      {IDE_EMAIL_FROM, "From", smtp, "Invalid SMTP From Address"},
      {IDE_EMAIL_REPLY_TO, "ReplyTo", smtp, "Invalid SMTP Reply To Address"},
      {IDE_EMAIL_PROFILE, "MAPIProfile", !smtp, "Invalid MAPI Profile"},
      {IDE_EMAIL_PASSWORD, "MAPIPassword", !smtp, "Invalid MAPI Password"},
  };
  for (const Entry& e : entries) {
    std::string value = Field(dialog, e.id);
    if (e.needed && value.empty()) {
      MessageBoxA(dialog, e.refusal, "Invalid Email Configuration", MB_OK | MB_ICONEXCLAMATION);
      SetFocus(GetDlgItem(dialog, e.id));
      return false;
    }
    // The program and the mail code read the MAPI password in the logon
    // form only.
    if (e.id == IDE_EMAIL_PASSWORD && !value.empty()) value = vxh::scramble_logon_password(value);
    WritePrivateProfileStringA("eMail", e.key, value.c_str(), ini.c_str());
  }
  // Looks at the fields whatever the type, and all three must match, so changing any one of them
  // passes. The loop has written the values by now, but MailSettingsConfigured makes the same test
  // on the file and still counts them as not configured.
  if (Is(Field(dialog, IDE_EMAIL_SERVER), "mail") && Is(Field(dialog, IDE_EMAIL_FROM), kDefaultSender) &&
      Is(Field(dialog, IDE_EMAIL_PROFILE), kDefaultSender)) {
    MessageBoxA(dialog, "Invalid SMTP Server", "Invalid Email Configuration", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, IDE_EMAIL_SERVER));
    return false;
  }
  return true;
}

INT_PTR CALLBACK EmailProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      const std::string ini = BaseIni();
      const std::string type = Read(ini, "eMailType");
      // With no type stored the dialog starts on SMTP, while MailSettingsConfigured takes a
      // missing type as not configured.
      const bool smtp = type.empty() || Is(type, "SMTP");
      CheckRadioButton(dialog, IDR_EMAIL_SMTP, IDR_EMAIL_MAPI, smtp ? IDR_EMAIL_SMTP : IDR_EMAIL_MAPI);
      const int ids[] = {IDE_EMAIL_SERVER, IDE_EMAIL_FROM, IDE_EMAIL_REPLY_TO, IDE_EMAIL_PROFILE};
      const char* keys[] = {"SMTPServer", "From", "ReplyTo", "MAPIProfile"};
      for (int i = 0; i < 4; ++i) {
        SendDlgItemMessageA(dialog, ids[i], EM_LIMITTEXT, 80, 0);
        // EM_LIMITTEXT holds back typing but not text set by the program, so a longer stored value
        // is cut here.
        SetDlgItemTextA(dialog, ids[i], Read(ini, keys[i]).substr(0, 80).c_str());
      }
      SendDlgItemMessageA(dialog, IDE_EMAIL_PASSWORD, EM_LIMITTEXT, 39, 0);
      // The password is kept out of the loop above because it has its own limit and is stored
      // scrambled; it is turned back before it is shown.
      SetDlgItemTextA(dialog, IDE_EMAIL_PASSWORD, vxh::unscramble_logon_password(Read(ini, "MAPIPassword")).c_str());
      for (int id : {IDR_EMAIL_SMTP, IDR_EMAIL_MAPI, IDT_EMAIL_GROUP})
        SendDlgItemMessageA(dialog, id, WM_SETFONT,
                            reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(dialog, id))), 0);
      Switch(dialog, smtp);
      VXUI_CenterDialog(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDR_EMAIL_SMTP:
        case IDR_EMAIL_MAPI:
          Switch(dialog, LOWORD(wparam) == IDR_EMAIL_SMTP);
          return TRUE;
        case IDOK:
          // A refused save leaves the dialog open, with the focus on the field that Save named.
          if (Save(dialog)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Any type other than SMTP is judged by the MAPI keys, and an empty type fails whatever the other
// keys hold.
bool MailSettingsConfigured() {
  const std::string ini = BaseIni();
  const std::string type = Read(ini, "eMailType");
  bool configured;
  if (Is(type, "SMTP"))
    configured = !Read(ini, "SMTPServer").empty() && !Read(ini, "From").empty() && !Read(ini, "ReplyTo").empty();
  else
    configured = !type.empty() && !Read(ini, "MAPIProfile").empty() && !Read(ini, "MAPIPassword").empty();
  if (configured && Is(Read(ini, "SMTPServer"), "mail") && Is(Read(ini, "From"), kDefaultSender) &&
      Is(Read(ini, "MAPIProfile"), kDefaultSender))
    configured = false;
  return configured;
}

// Cancel, a missing template and a dialog that could not be created (-1) all come back as 0.
INT_PTR RunEmailDeliveryDialog(const ReportModule& module, HWND owner) {
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_EMAIL_DELIVERY, module.instance);
  if (!tpl) return 0;
  return DialogBoxIndirectParamA(module.instance, tpl, owner, EmailProc, 0) == 1 ? 1 : 0;
}

}  // namespace vxrep
