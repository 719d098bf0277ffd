// The proxy profile's four pages, shown as a wizard while a profile is
// added and as a property sheet while one is edited, and what the pages
// share while the sheet is open. GUI thread only.
#pragma once

#include <windows.h>

#include "brokkan_profile.h"

namespace vxprox {

enum SheetMode { kSheetEdit = 0, kSheetNew = 1 };

// Runs the sheet on the working copy: 1 OK or Finish, 0 cancelled. Start
// page -1 in edit mode opens the page used last.
int ProxEditProfileSheet(HWND owner, int mode, ProxyProfile* profile, int start_page);

struct SheetState {
  int mode = kSheetEdit;
  ProxyProfile* profile = nullptr;  // the working copy
  HWND sheet = nullptr;
  HFONT bold = nullptr;
  bool filters_changed = false;     // the Filters page saved the profile
  bool database_page = false;       // the Database page was made, and checks on OK
};
SheetState& sheet_state();

// What every page does as it starts, shows and ends.
void InitPage(HWND page);
void ActivatePage(HWND page, int index);
void DestroyPage(HWND page);
// The pages' own posted messages; true when it was one.
bool HandlePageMessage(HWND page, UINT message);
// Refuses the page change and returns to the page; the notify answer.
LRESULT RefuseChange(HWND page, UINT code);
INT_PTR AnswerNotify(HWND page, LRESULT answer);
// In edit mode a saved change turns Cancel into Close.
void NoteSaved(HWND page);
// The profile's page index of a page window.
int PageIndex(HWND page);

// The page procedures, in sheet order.
INT_PTR CALLBACK TitleUrlPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK DnsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FiltersPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK DatabasePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// The ODBC data-source chooser: 1 with the completed connection text
// (out: 299 bytes).
int ProxChooseOdbcSource(HWND owner, char* out);

// Whether a log path names a local file (not a server's log or an ODBC
// source): only such a log is analysed in real time.
bool IsLocalLogPath(const char* path);

}  // namespace vxprox

extern "C" {
__declspec(dllexport) INT_PTR CALLBACK PickFilterDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
__declspec(dllexport) INT_PTR CALLBACK EditFilterDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
}
