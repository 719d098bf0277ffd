#include "small_dialogs.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "fixed_field.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "vx_ui.h"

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

}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR CALLBACK RaruvOzeruZov(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  auto* login = reinterpret_cast<LoginRecord*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lp);
      login = reinterpret_cast<LoginRecord*>(lp);
      VXUI_CenterDialog(dialog);
      SendDlgItemMessageA(dialog, IDE_LOGIN_USER, EM_LIMITTEXT, 40, 0);
      SendDlgItemMessageA(dialog, IDE_LOGIN_PASSWORD, EM_LIMITTEXT, 40, 0);
      SetDlgItemTextA(dialog, IDE_LOGIN_USER, login->user);
      SetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, login->password);
      // Browsing an FTP server's folders is not offered yet.
      if (HWND browse = GetDlgItem(dialog, IDB_LOGIN_BROWSE)) ShowWindow(browse, SW_HIDE);
      return TRUE;
    case WM_SYSCOMMAND:
      // The dialog ends only through its buttons.
      if ((wp & 0xFFF0) == SC_CLOSE) return TRUE;
      break;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
        case IDB_LOGIN_OK: {
          char user[41], password[41];
          GetDlgItemTextA(dialog, IDE_LOGIN_USER, user, sizeof user);
          GetDlgItemTextA(dialog, IDE_LOGIN_PASSWORD, password, sizeof password);
          CopyField(login->user, user);
          CopyField(login->password, password);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
        case IDB_LOGIN_CANCEL:
          EndDialog(dialog, 2);
          return TRUE;
        case IDB_LOGIN_HELP:
        case IDB_HELP:
          WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, login && login->kind == 1 ? 4015 : 4016);
          return TRUE;
      }
      break;
  }
  return FALSE;
}
