// The ODBC page's custom query: a read-only SELECT the monitor runs.
#include <cstring>

#include "editor_page.h"
#include "editor_res.h"
#include "monitor_pages.h"

namespace vxalrt::editor {

namespace {

// Edits the custom query of an ODBC monitor: a check box that switches it on, and its text, which
// can be edited only while the box is ticked. The profile arrives as lParam and is kept in
// DWLP_USER for later messages. OK closes the dialog only if Accept agrees; Cancel closes it
// without touching the configuration.
void EnableQuery(HWND dialog) {
  EnableWindow(GetDlgItem(dialog, IDC_QUERY_TEXT), IsDlgButtonChecked(dialog, IDC_QUERY_ENABLE) == BST_CHECKED);
}

// OK: the values are stored first, then checked; a refused query keeps
// the dialog open with them stored.
bool Accept(HWND dialog, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  config->EnableODBCQuery = IsDlgButtonChecked(dialog, IDC_QUERY_ENABLE) == BST_CHECKED;
  GetItemText(dialog, IDC_QUERY_TEXT, config->ODBCQuery, sizeof config->ODBCQuery);
  // With the query switched off its text is kept but not checked, so it may be empty or
  // unfinished.
  if (!config->EnableODBCQuery) return true;
  if (!config->ODBCQuery[0]) {
    MessageBoxA(dialog, "Enter a valid SQL Query.", "Invalid Query", MB_OK);
    return false;
  }
  // Compares the first six characters without regard to case: "select name from t" passes, "UPDATE
  // t" does not, nor does a stored text that begins with a blank.
  if (_strnicmp(config->ODBCQuery, "SELECT", 6) != 0) {
    MessageBoxA(dialog, "Only SQL Query statements are allowed. \nEnter a valid SQL Query.", "Invalid Query", MB_OK);
    return false;
  }
  return true;
}

}  // namespace

INT_PTR CALLBACK SqlQueryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Null for messages that arrive before WM_INITDIALOG has stored the pointer, which is why OK
  // tests it.
  auto* profile = reinterpret_cast<AlertProfile*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      profile = reinterpret_cast<AlertProfile*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      const MonitorConfig* config = profile->GetMonitorConfig();
      CheckDlgButton(dialog, IDC_QUERY_ENABLE, config->EnableODBCQuery ? BST_CHECKED : BST_UNCHECKED);
      EnableQuery(dialog);
      SendDlgItemMessageA(dialog, IDC_QUERY_TEXT, EM_LIMITTEXT, 2047, 0);
      SetDlgItemTextA(dialog, IDC_QUERY_TEXT, config->ODBCQuery);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_QUERY_ENABLE:
          EnableQuery(dialog);
          return TRUE;
        case IDOK:
          if (profile && Accept(dialog, profile)) EndDialog(dialog, 1);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
        case IDC_HELP_BUTTON:
          ShowHelp(dialog, 8100);
          return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace vxalrt::editor
