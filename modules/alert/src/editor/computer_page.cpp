// The Windows System and Netware Server pages: one page procedure on two
// templates, which differ in the network the select dialog browses.
#include <cstring>

#include "editor_page.h"
#include "editor_res.h"
#include "select_system.h"
#include "system_file_page_ids.h"
#include "system_file_pages.h"

namespace vxalrt::editor {

namespace {

// Everything in which the two pages differ. Each has its own PageState, so the profile and the
// apply guard of one page do not touch the other.
struct ComputerPage {
  int help_id;
  int32_t network_kind;  // of the select-computer dialog
  PageState state;
  PageSpec spec;
};

// The shared procedure gets one of these records by reference, so a further page of this sort
// needs a record and a thin callback.
ComputerPage g_windows{8089, 2, {}, MonitorPageSpec(8089, &WindowsSystemPage_Save, &WindowsSystemPage_Validate)};
ComputerPage g_netware{8088, 1, {}, MonitorPageSpec(8088, &NetwareServerPage_Save, &NetwareServerPage_Validate)};

// Only greys the fields. A save still stores the user name and takes a typed password when the box
// is clear.
void EnableLogin(HWND page) {
  bool on = IsDlgButtonChecked(page, IDC_LOGIN_CHECK) == BST_CHECKED;
  for (int id : {IDC_LOGIN_USER, IDC_LOGIN_PASSWORD, IDC_LOGIN_USER_LABEL, IDC_LOGIN_PASSWORD_LABEL})
    EnableWindow(GetDlgItem(page, id), on);
}

// The record goes both ways: it carries the current host name into the dialog and the picked one
// out. Only a result of 1 changes the edit, so a cancelled or failed dialog leaves the name alone.
void SelectComputer(HWND page, int32_t network_kind) {
  ComputerPickRecord record{};
  record.network_kind = network_kind;
  GetItemText(page, IDC_HOST, record.name, sizeof record.name);
  if (DialogBoxParamA(Context().instance, MAKEINTRESOURCEA(IDD_SELECT_COMPUTER), page, SelectComputerDlg,
                      reinterpret_cast<LPARAM>(&record)) == 1)
    SetDlgItemTextA(page, IDC_HOST, record.name);
}

INT_PTR ComputerPageDlg(ComputerPage& kind, HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // Without a profile the page stays empty and undecorated, and HandlePageNotify later ignores
      // its notifications.
      if (AlertProfile* profile = BeginPage(page, kind.state, lparam)) {
        DecoratePage(page, {IDC_GROUP, IDC_GROUP2});
        SendDlgItemMessageA(page, IDC_HOST, EM_LIMITTEXT, 80, 0);
        SendDlgItemMessageA(page, IDC_LOGIN_USER, EM_LIMITTEXT, 40, 0);
        SendDlgItemMessageA(page, IDC_LOGIN_PASSWORD, EM_LIMITTEXT, 30, 0);
        const MonitorConfig* config = profile->GetMonitorConfig();
        MonitorPage_LoadTiming(page, config);
        // These pages use PortID as the login flag: zero means no login, anything else checks the
        // box.
        CheckDlgButton(page, IDC_LOGIN_CHECK, config->PortID ? BST_CHECKED : BST_UNCHECKED);
        EnableLogin(page);
        SetDlgItemTextA(page, IDC_HOST, config->HostName);
        SetDlgItemTextA(page, IDC_LOGIN_USER, config->UserName);
        // The password is not shown; left empty it stays as stored.
      }
      return TRUE;
    case WM_DESTROY:
      UndecoratePage(page);
      return FALSE;
    case WM_COMMAND:
      // Edits also send WM_COMMAND, for instance on each change of text; only clicks matter here.
      if (HIWORD(wparam) != BN_CLICKED) return FALSE;
      if (LOWORD(wparam) == IDC_LOGIN_CHECK) {
        EnableLogin(page);
        return TRUE;
      }
      if (LOWORD(wparam) == IDC_SYSTEM_SELECT) {
        SelectComputer(page, kind.network_kind);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      // The answer itself has been put in DWLP_MSGRESULT; TRUE tells the dialog manager to use it.
      return HandlePageNotify(page, kind.state, kind.spec, reinterpret_cast<NMHDR*>(lparam)) ? TRUE : FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void WindowsSystemPage_Save(HWND page, AlertProfile* profile) {
  MonitorConfig* config = profile->GetMonitorConfig();
  // Typing is limited to 80 and 40 characters, so this holds either field with room to spare;
  // longer text is cut by GetItemText.
  char text[256];
  GetItemText(page, IDC_HOST, text, sizeof text);
  config->SetHostName(text);
  GetItemText(page, IDC_LOGIN_USER, text, sizeof text);
  config->SetUserName(text);
  // An empty field means unchanged, which fits the page not showing the stored password.
  KeepOrTakePassword(page, IDC_LOGIN_PASSWORD, config->Password, sizeof config->Password);
  config->PortID = IsDlgButtonChecked(page, IDC_LOGIN_CHECK) == BST_CHECKED ? 1 : 0;
  MonitorPage_SaveTiming(page, profile);
}

// Looks at the stored name, so the save must have run. The name comes before the timing, and the
// first refusal ends the check, so the user sees one message at a time.
bool WindowsSystemPage_Validate(HWND page, AlertProfile* profile) {
  const char* name = profile->GetMonitorConfig()->HostName;
  if (!name[0] || !IsValidComputerName(name))
    return FailCheck(page, MonitorPageIndex(profile), IDC_HOST, "You must enter a valid host name.");
  return MonitorPage_ValidateTiming(page, profile);
}

INT_PTR CALLBACK WindowsSystemPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Binds the Windows record to the shared procedure, because a dialog callback has no parameter
  // of its own to carry it.
  return ComputerPageDlg(g_windows, page, message, wparam, lparam);
}

INT_PTR CALLBACK NetwareServerPageDlg(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  return ComputerPageDlg(g_netware, page, message, wparam, lparam);
}

}  // namespace vxalrt::editor
