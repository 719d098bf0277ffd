// The login dialog (vx_login_dialog.h).
#include "vx_login_dialog.h"

#include <string>

#include "vx_ui.h"
#include "vx_windows.h"

namespace vxh {

namespace {

constexpr int kUser = 8391, kPassword = 8393, kOk = 8397, kCancel = 8398, kHelp = 8399, kBrowse = 8400;
constexpr int kPicture = 1145, kHelpKey = 16200;

std::string g_help_file;
UINT g_help_mode1 = 0, g_help_other = 0;
LoginBrowser g_browser = nullptr;

// State of one open dialog, held in DWLP_USER from WM_INITDIALOG to WM_DESTROY. The login record
// belongs to the caller and is written directly.
struct LoginDialog {
  LoginRecord* login = nullptr;
  HFONT bold = nullptr;
};

// lstrcpynA counts the terminator in its limit, so 40 characters at most are copied and the field
// is always terminated.
void copy_field(char* field, const char* text) { lstrcpynA(field, text, 41); }

// Takes the typed user name and password into the record (40 characters
// each); the local copies do not outlive the call.
void store_login(HWND dialog, LoginRecord* login) {
  char user[41], password[41];
  GetDlgItemTextA(dialog, kUser, user, sizeof user);
  GetDlgItemTextA(dialog, kPassword, password, sizeof password);
  copy_field(login->user, user);
  copy_field(login->password, password);
  // A plain memset of a buffer that is not read again may be optimized away; SecureZeroMemory is
  // not.
  SecureZeroMemory(password, sizeof password);
}

}  // namespace

void SetLoginDialogHelp(const char* help_file, UINT mode1_context, UINT other_context) {
  g_help_file = help_file ? help_file : "";
  g_help_mode1 = mode1_context;
  g_help_other = other_context;
}

void SetLoginDialogBrowser(LoginBrowser browser) { g_browser = browser; }

// Blocks until the dialog ends and returns 1 when the login was accepted or 2 when it was
// cancelled. A missing template or record gives -1, the value DialogBoxIndirectParamA also uses
// for failure.
INT_PTR RunLoginDialog(HWND owner, HINSTANCE instance, LPCDLGTEMPLATEA dialog_template, LoginRecord* login) {
  if (!dialog_template || !login) return -1;
  return DialogBoxIndirectParamA(instance, dialog_template, owner, RaruvOzeruZov, reinterpret_cast<LPARAM>(login));
}

}  // namespace vxh

using namespace vxh;

extern "C" INT_PTR CALLBACK RaruvOzeruZov(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  // Null for messages that arrive before WM_INITDIALOG, and again once WM_DESTROY has cleared it,
  // so the handlers test state or login before use.
  auto* state = reinterpret_cast<LoginDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  LoginRecord* login = state ? state->login : nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      state = new LoginDialog;
      state->login = login = reinterpret_cast<LoginRecord*>(lp);
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      state->bold = PrepWindowFonts(dialog);
      CenterWindowOnScreen(dialog);
      // The limit of 40 matches the 41 byte buffers in store_login, so typed text is not cut
      // there.
      SendDlgItemMessageA(dialog, kUser, EM_LIMITTEXT, 40, 0);
      SendDlgItemMessageA(dialog, kPassword, EM_LIMITTEXT, 40, 0);
      SetDlgItemTextA(dialog, kUser, login->user);
      SetDlgItemTextA(dialog, kPassword, login->password);
      if (HWND picture = GetDlgItem(dialog, kPicture))
        VXUI_SubclassFancyBitmap(picture, VXUI_GetBitmapResource(8), VXUI_GetBitmapInstance());
      // Browsing needs a folder to start from and write back.
      if (!login->remote_path)
        if (HWND browse = GetDlgItem(dialog, kBrowse)) ShowWindow(browse, SW_HIDE);
      return TRUE;
    }
    // Windows uses the low four bits of wp itself, so they are masked off before the comparison.
    case WM_SYSCOMMAND:
      // The dialog ends only through its buttons.
      if ((wp & 0xFFF0) == SC_CLOSE) return TRUE;
      break;
    case WM_DESTROY:
      if (!state) break;
      // A parent gets WM_DESTROY before its children are destroyed, so the picture control still
      // exists here.
      if (HWND picture = GetDlgItem(dialog, kPicture)) VXUI_UnsubclassWindow(picture);
      // The font is deleted only if it differs from the one the dialog itself uses, which is not
      // this code's to free.
      if (state->bold && state->bold != reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)))
        DeleteObject(state->bold);
      delete state;
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      break;
    case WM_COMMAND:
      if (!login) break;
      switch (LOWORD(wp)) {
        case IDOK:
        case kOk:
          store_login(dialog, login);
          EndDialog(dialog, 1);
          return TRUE;
        // The dialog manager sends IDCANCEL for the Esc key, so Esc ends the dialog like the
        // button does. The record stays unchanged.
        case IDCANCEL:
        case kCancel:
          EndDialog(dialog, 2);
          return TRUE;
        case kBrowse: {
          // Hiding the button does not by itself rule out its command, and the code below reads
          // the remote path.
          if (!login->remote_path) return TRUE;
          // The browser works on copies; a cancelled browse changes nothing.
          char user[41], password[41], path[VXUI_PATH_LEN];
          GetDlgItemTextA(dialog, kUser, user, sizeof user);
          GetDlgItemTextA(dialog, kPassword, password, sizeof password);
          VXUI_BufCopy(path, login->remote_path, sizeof path);
          bool chosen;
          if (g_browser) {
            LoginRecord copy = *login;
            copy_field(copy.user, user);
            copy_field(copy.password, password);
            // The struct copy still holds the caller's path pointer. Pointing it at the local
            // buffer keeps a browse that is then cancelled from altering the caller's path.
            copy.remote_path = path;
            chosen = g_browser(dialog, &copy);
            SecureZeroMemory(copy.password, sizeof copy.password);
          } else {
            chosen = VXUI_FtpBrowse(user, password, path);
          }
          if (chosen) {
            // Reads the dialog's fields again, so a user name or password the browser changed in
            // its copy is not taken over; from the copies only the path is.
            store_login(dialog, login);
            // The caller's remote_path buffer therefore needs room for VXUI_PATH_LEN bytes.
            VXUI_BufCopy(login->remote_path, path, VXUI_PATH_LEN);
            EndDialog(dialog, 1);
          }
          // Runs whether or not a folder was chosen, because EndDialog only marks the dialog to
          // close and returns here.
          SecureZeroMemory(password, sizeof password);
          return TRUE;
        }
        case kHelp:
        case kHelpKey:
          WinHelpA(dialog, g_help_file.c_str(), HELP_CONTEXT, login->mode == 1 ? g_help_mode1 : g_help_other);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
