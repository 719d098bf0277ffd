#include "small_dialogs.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fixed_field.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "vx_keys_timers.h"
#include "vx_list_view.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxlog {

int GetCheckedDlgItemText(HWND dialog, int control, char* out, int max_length, int checks) {
  char text[256] = "";
  GetDlgItemTextA(dialog, control, text, sizeof text);
  WORD failure = 0;
  if (static_cast<int>(strlen(text)) > max_length) failure = IDS_FIELD_TOO_LONG;
  else if ((checks & kNoBlanks) && strchr(text, ' ')) failure = IDS_FIELD_BLANKS;
  else if ((checks & kNoCommas) && strchr(text, ',')) failure = IDS_FIELD_COMMAS;
  else if ((checks & kRequired) && !text[0]) failure = IDS_FIELD_REQUIRED;
  if (failure) {
    char message[600];
    snprintf(message, sizeof message, LoadLngString(failure, 0), text);
    MessageBoxA(dialog, message, kMessageCaption, MB_OK | MB_ICONWARNING);
    SetFocus(GetDlgItem(dialog, control));
    return 0;
  }
  lstrcpynA(out, text, max_length + 1);
  return 1;
}

bool ListSelectionChanged(LPARAM note) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(note);
  return (change->uChanged & LVIF_STATE) && ((change->uNewState ^ change->uOldState) & LVIS_SELECTED);
}

bool CheckListSelection(HWND dialog, int selected_row, bool list_empty, const char* empty_text,
                        const char* empty_caption) {
  if (selected_row < 0) {
    MessageBoxById(dialog, IDS_VIEWER_NONE_SELECTED, IDS_VIEWER_NONE_SELECTED_CAPTION, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  if (list_empty) {
    MessageBoxA(dialog, empty_text, empty_caption, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  return true;
}

int AddTabbedListRow(HWND list, const char* text) {
  char copy[1024];
  lstrcpynA(copy, text ? text : "", sizeof copy);
  int row = -1;
  int column = 0;
  for (char* part = strtok(copy, "\t"); part; part = strtok(nullptr, "\t"), ++column) {
    if (column == 0) {
      LVITEMA item = {};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
      item.pszText = part;
      row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
      if (row < 0) return -1;
    } else {
      LVITEMA item = {};
      item.iSubItem = column;
      item.pszText = part;
      SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    }
  }
  return row;
}

int InstallThreadTabKeyHook() { return vxh::InstallTabKeyHook() ? 1 : 0; }

int DrawStateListViewItem(const DRAWITEMSTRUCT* item) { return vxh::DrawListViewStateItem(item) ? 1 : 0; }

namespace {

struct LoginDialog {
  LoginRecord* login = nullptr;
  HFONT bold = nullptr;
};

// Takes the typed user name and password into the record (40 characters
// each).
void store_login(HWND dialog, LoginRecord* login) {
  char user[41], password[41];
  GetDlgItemTextA(dialog, IDE_LOGIN_USER, user, sizeof user);
  GetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, password, sizeof password);
  CopyField(login->user, user);
  CopyField(login->password, password);
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR CALLBACK RaruvOzeruZov(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  auto* state = reinterpret_cast<LoginDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  LoginRecord* login = state ? state->login : nullptr;
  switch (message) {
    case WM_INITDIALOG: {
      state = new LoginDialog;
      state->login = login = reinterpret_cast<LoginRecord*>(lp);
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
      state->bold = vxh::PrepWindowFonts(dialog);
      vxh::CenterWindowOnScreen(dialog);
      SendDlgItemMessageA(dialog, IDE_LOGIN_USER, EM_LIMITTEXT, 40, 0);
      SendDlgItemMessageA(dialog, IDE_LOGIN_PASSWORD, EM_LIMITTEXT, 40, 0);
      SetDlgItemTextA(dialog, IDE_LOGIN_USER, login->user);
      SetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, login->password);
      if (HWND picture = GetDlgItem(dialog, IDC_LOGIN_PICTURE))
        VXUI_SubclassFancyBitmap(picture, VXUI_GetBitmapResource(8), VXUI_GetBitmapInstance());
      // Browsing needs a folder to start from and write back.
      if (!login->remote_path)
        if (HWND browse = GetDlgItem(dialog, IDB_LOGIN_BROWSE)) ShowWindow(browse, SW_HIDE);
      return TRUE;
    }
    case WM_SYSCOMMAND:
      // The dialog ends only through its buttons.
      if ((wp & 0xFFF0) == SC_CLOSE) return TRUE;
      break;
    case WM_DESTROY:
      if (!state) break;
      if (HWND picture = GetDlgItem(dialog, IDC_LOGIN_PICTURE)) VXUI_UnsubclassWindow(picture);
      if (state->bold && state->bold != reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)))
        DeleteObject(state->bold);
      delete state;
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      break;
    case WM_COMMAND:
      if (!login) break;
      switch (LOWORD(wp)) {
        case IDOK:
        case IDB_LOGIN_OK:
          store_login(dialog, login);
          EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
        case IDB_LOGIN_CANCEL:
          EndDialog(dialog, 2);
          return TRUE;
        case IDB_LOGIN_BROWSE: {
          if (!login->remote_path) return TRUE;
          // The browser works on copies; a cancelled browse changes nothing.
          char user[41], password[41], path[VXUI_PATH_LEN];
          GetDlgItemTextA(dialog, IDE_LOGIN_USER, user, sizeof user);
          GetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, password, sizeof password);
          VXUI_BufCopy(path, login->remote_path, sizeof path);
          if (VXUI_FtpBrowse(user, password, path)) {
            store_login(dialog, login);
            VXUI_BufCopy(login->remote_path, path, VXUI_PATH_LEN);
            EndDialog(dialog, 1);
          }
          return TRUE;
        }
        case IDB_LOGIN_HELP:
        case IDB_HELP:
          WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, login->kind == 1 ? 4015 : 4016);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
