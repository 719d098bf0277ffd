// The memorized report description dialog and the server login dialog.
#include "dialog_helpers.h"
#include "report_dialogs.h"
#include "report_dialogs_res.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxrep {
namespace {

// Both pointers are borrowed. The struct stands on the stack of RunMemorizedNameDialog, which
// lasts as long as the modal dialog does.
struct NameState {
  const ReportModule* module;
  std::string* name;
};

void Bold(HWND dialog, int id) {
  SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(VXUI_GetBoldFaceFont(GetDlgItem(dialog, id))),
                      0);
}

void Picture(HWND dialog, int id, int number) {
  VXUI_SubclassFancyBitmap(GetDlgItem(dialog, id), VXUI_GetBitmapResource(number), VXUI_GetBitmapInstance());
}

// WM_INITDIALOG brings the NameState in lparam and parks it in the window's user data, from where
// later messages fetch it. Messages that arrive before that find null there and fall through to
// FALSE without touching it.
INT_PTR CALLBACK NameProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* s = reinterpret_cast<NameState*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG:
      s = reinterpret_cast<NameState*>(lparam);
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lparam);
      // 79 characters and the terminator fill the 80 byte buffer read on OK. The limit applies to
      // typing and not to text set by the program, so the initial name is cut separately.
      SendDlgItemMessageA(dialog, IDE_MEMORIZED_NAME, EM_LIMITTEXT, 79, 0);
      SetDlgItemTextA(dialog, IDE_MEMORIZED_NAME, s->name->substr(0, 79).c_str());
      Picture(dialog, IDC_MEMORIZED_NAME_PICTURE, 9);
      Bold(dialog, IDT_MEMORIZED_NAME_LABEL);
      Bold(dialog, IDT_MEMORIZED_NAME_NOTE);
      VXUI_CenterDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        char text[80];
        GetDlgItemTextA(dialog, IDE_MEMORIZED_NAME, text, sizeof text);
        // The dialog stays open on an empty text, and the caller's string is still unchanged at
        // this point.
        if (!text[0]) {
          ShowReportMessage(*s->module, dialog, "Please enter a description.", MB_OK | MB_ICONEXCLAMATION);
          SetFocus(GetDlgItem(dialog, IDE_MEMORIZED_NAME));
          return TRUE;
        }
        *s->name = text;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

struct LoginState {
  LoginInfo* login;
};

// Copies both fields straight into the caller's LoginInfo; text longer than a member is cut to its
// size.
void TakeLogin(HWND dialog, LoginInfo* login) {
  GetDlgItemTextA(dialog, IDE_LOGIN_USER, login->user, sizeof login->user);
  GetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, login->password, sizeof login->password);
}

INT_PTR CALLBACK LoginProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* login = reinterpret_cast<LoginInfo*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
  switch (message) {
    case WM_INITDIALOG:
      login = reinterpret_cast<LoginInfo*>(lparam);
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lparam);
      SendDlgItemMessageA(dialog, IDE_LOGIN_USER, EM_LIMITTEXT, 40, 0);
      SendDlgItemMessageA(dialog, IDE_LOGIN_PASSWORD, EM_LIMITTEXT, 40, 0);
      SetDlgItemTextA(dialog, IDE_LOGIN_USER, login->user);
      SetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, login->password);
      // Browsing makes sense for an FTP site alone, so other kinds of login hide the button and
      // keep the note from the template.
      if (login->kind == LoginInfo::kLoginFtp)
        SetDlgItemTextA(dialog, IDT_LOGIN_NOTE,
                        "Enter the authorized username and password required to access this FTP site.");
      else
        ShowWindow(GetDlgItem(dialog, IDB_LOGIN_BROWSE), SW_HIDE);
      Picture(dialog, IDC_LOGIN_PICTURE, 8);
      Bold(dialog, IDT_LOGIN_USER_LABEL);
      Bold(dialog, IDT_LOGIN_PASSWORD_LABEL);
      VXUI_CenterDialog(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDB_LOGIN_BROWSE: {
          // The browser logs in with what is typed now, so the fields are fetched before it opens.
          // It works on a copy of the URL, and the caller's URL changes just when it reports
          // success.
          TakeLogin(dialog, login);
          char path[VXUI_PATH_LEN];
          vxw::CopyBounded(path, login->url);
          if (VXUI_FtpBrowse(login->user, login->password, path)) vxw::CopyBounded(login->url, path);
          return TRUE;
        }
        case IDOK:
          TakeLogin(dialog, login);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 2);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Returns 1 when the name was replaced. Cancel, a missing template and the -1 of a dialog that
// could not be created all come back as 0.
INT_PTR RunMemorizedNameDialog(const ReportModule& module, HWND owner, std::string* name) {
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_MEMORIZED_NAME, module.instance);
  if (!tpl) return 0;
  NameState state{&module, name};
  INT_PTR result = DialogBoxIndirectParamA(module.instance, tpl, owner, NameProc, reinterpret_cast<LPARAM>(&state));
  return result == 1 ? 1 : 0;
}

// Returns 1 for OK and 2 for everything else, so a dialog that could not be shown looks like
// Cancel to the caller.
INT_PTR RunServerLoginDialog(const ReportModule& module, HWND owner, LoginInfo* login) {
  LPCDLGTEMPLATEA tpl = VXUI_LANGDLGBOX_MAKEINTRESOURCE(IDD_SERVER_LOGIN, module.instance);
  if (!tpl) return 2;
  INT_PTR result = DialogBoxIndirectParamA(module.instance, tpl, owner, LoginProc, reinterpret_cast<LPARAM>(login));
  return result == 1 ? 1 : 2;
}

}  // namespace vxrep
