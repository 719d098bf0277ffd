// The two small dialogs of the SNMP Trap page: "Select a Trap Type" and
// "Enter an IP Address".
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>

#include "editor_page.h"
#include "editor_res.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// The position of a line is its trap type number, and the fill loop stores that same number as
// item data. Lines must stay in type order.
constexpr const char* kDialogLines[] = {"SMTP Service Started (type=0)",
                                        "SMTP Service Restarted (type=1)",
                                        "A Link went Down (type=2)",
                                        "A Link came Up (type=3)",
                                        "Message Failed Authentication (type=4)",
                                        "Connection to EGP node lost (type=5)",
                                        "Enterprise Specific (type=6)"};
// The only type that needs a second number. It is also the last index of the lines above and so
// bounds the fill loop.
constexpr int kEnterpriseSpecific = 6;

TrapEntryRecord* RecordOf(HWND dialog) { return reinterpret_cast<TrapEntryRecord*>(GetWindowLongPtrA(dialog, DWLP_USER)); }

// Reads the type from the item data of the chosen line. With no line chosen it falls back to type
// 0.
int SelectedType(HWND dialog) {
  LRESULT line = SendDlgItemMessageA(dialog, IDC_TRAP_TYPE_LIST, CB_GETCURSEL, 0, 0);
  return line == CB_ERR ? 0 : static_cast<int>(SendDlgItemMessageA(dialog, IDC_TRAP_TYPE_LIST, CB_GETITEMDATA, line, 0));
}

// Writes the choice as text: type 3 becomes "s3", and type 6 with the ID 42 becomes "s6:42". On
// false the record is unchanged and the focus is on the missing field.
bool TakeTrapType(HWND dialog, TrapEntryRecord* record) {
  int type = SelectedType(dialog);
  if (type != kEnterpriseSpecific) {
    snprintf(record->text, sizeof record->text, "s%d", type);
    return true;
  }
  char specific[256];
  GetItemText(dialog, IDC_TRAP_SPECIFIC, specific, sizeof specific);
  if (!specific[0]) {
    MessageBoxA(dialog, "Enter a Enterprise Trap Specific ID", "Invalid Data", MB_OK);
    SetFocus(GetDlgItem(dialog, IDC_TRAP_SPECIFIC));
    return false;
  }
  snprintf(record->text, sizeof record->text, "s%d:%d", type, atoi(specific));
  return true;
}

}  // namespace

INT_PTR CALLBACK SelectTrapTypeDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      // Six typed characters give at most 999999, which fits the int that atoi returns.
      SendDlgItemMessageA(dialog, IDC_TRAP_SPECIFIC, EM_LIMITTEXT, 6, 0);
      HWND list = GetDlgItem(dialog, IDC_TRAP_TYPE_LIST);
      for (int i = 0; i <= kEnterpriseSpecific; ++i) {
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kDialogLines[i]));
        // Uses the loop index as the line index, which holds only while the combo box keeps the
        // order of insertion.
        SendMessageA(list, CB_SETITEMDATA, i, i);
      }
      SendMessageA(list, CB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // The notification code is not checked, so each message of the list lands here. That does
        // no harm, as the state is worked out afresh from the current selection.
        case IDC_TRAP_TYPE_LIST: {
          bool specific = SelectedType(dialog) == kEnterpriseSpecific;
          EnableWindow(GetDlgItem(dialog, IDC_TRAP_SPECIFIC_LABEL), specific);
          EnableWindow(GetDlgItem(dialog, IDC_TRAP_SPECIFIC), specific);
          return TRUE;
        }
        case IDOK:
          // The dialog closes only when the text has been stored. A refused entry or a null record
          // keeps it open.
          if (TrapEntryRecord* record = RecordOf(dialog); record && TakeTrapType(dialog, record)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_HELP_BUTTON:
          ShowHelp(dialog, 8098);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK EnterIpAddressDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      // OK starts disabled because the address is still empty; the handler of the edit control
      // enables it once there is text and disables it again when the text is deleted.
      EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_IP_ADDRESS:
          EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLengthA(GetDlgItem(dialog, IDC_IP_ADDRESS)) > 0);
          return TRUE;
        case IDOK: {
          TrapEntryRecord* record = RecordOf(dialog);
          char text[1020];
          GetItemText(dialog, IDC_IP_ADDRESS, text, sizeof text);
          // Only an address text: the listener compares it with a trap's
          // sender and never contacts it.
          if (inet_addr(text) == INADDR_NONE) {
            MessageBoxA(dialog, "Enter a Valid IP Address", "Invalid Data", MB_OK);
            return TRUE;
          }
          // Stores the text as typed, not the parsed number, and cuts it to the size of the
          // record, with a terminator.
          if (record) lstrcpynA(record->text, text, sizeof record->text);
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_HELP_BUTTON:
          ShowHelp(dialog, 8099);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
