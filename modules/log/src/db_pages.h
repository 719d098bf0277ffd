// The profile sheet's database, remote report, Advanced Brisklane and
// ZAZidiro pages, and what they need of the sheet that shows them.
#pragma once

#include <windows.h>

#include "quillan.h"

namespace vxlog {

// The sheet's state as these pages use it, module-wide and valid while the
// sheet is open. The sheet fills it before PropertySheet runs.
struct DbPagesSheet {
  AnalysisProfile* profile = nullptr;        // the profile being edited
  bool adding = false;                       // the sheet runs as a wizard
  AnalysisProfile** profiles = nullptr;      // the module's profiles
  WORD profile_count = 0;
  const AnalysisProfile* stored = nullptr;   // the stored original of profile; null when adding or copying
  int protocol = 0;                          // of the server list when the sheet opened (0 local files)
  bool remote_reports_shown = false;
  bool advanced_shown = false;
  bool zazidiro_allowed = false;
  int result = 1;                            // 0 once a page saw Cancel
  HFONT bold_font = nullptr;
  WORD last_page = 31044;                    // template id of the tab active last when editing
  // Sets the wizard's caption from the page's caption buffer; may be null.
  void (*set_title)(HWND page, char* caption) = nullptr;
};
DbPagesSheet& db_pages_sheet();

// Private message a page posts itself to set the wizard caption.
constexpr UINT kMsgSetPageTitle = WM_USER + 3004;  // 4028

// Unit combo and value edit: minimum and maximum by the unit selected (left
// as given when none is), the edit's value; 1 when the value lies within
// them, else value and edit become the minimum and 0.
int CheckRealtimeInterval(HWND page, int unit_combo, int value_edit, WORD* minimum, WORD* maximum, DWORD* value);
// BrisklaneFlag from the page's check box and radio buttons.
void ReadDatabaseKind(HWND page, AnalysisProfile* profile);
// 1 after telling the user that another profile uses the same data source
// (or folder) for its database, else 0.
int CheckOdbcSourceInUse(HWND page, const AnalysisProfile* profile);
int CheckDatabaseFolderInUse(HWND page, const AnalysisProfile* profile);
// Folder browser for the database files; 1 with the folder (260 bytes), else
// 0 and an empty text.
int BrowseForDatabaseFolder(HWND owner, char* folder);

}  // namespace vxlog

// Page procedures of the profile sheet's page table.
INT_PTR CALLBACK DatabasePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK RemoteReportsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AdvancedDatabasePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ZAZidiroPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
