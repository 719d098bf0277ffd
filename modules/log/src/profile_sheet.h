// The web-log profile property sheet (and the wizard that adds a profile):
// its page table, the state its pages share while it runs, and the
// conventions every page follows (bold labels, picture, caption while
// adding, wizard buttons, remembered tab, store-and-check on leaving).
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "quillan.h"

namespace vxlog {

// Private messages of the sheet's pages.
constexpr UINT kMsgProfilePageTitle = 4028;  // SetAddProfileTitle on (re)activation
constexpr UINT kMsgProtocolButton = 4029;
constexpr UINT kMsgRefreshServers = 4030;

// What the pages share while one sheet runs (one sheet at a time).
struct ProfileSheetState {
  bool adding = false;
  AnalysisProfile* profile = nullptr;       // the record the pages write into
  AnalysisProfile* stored = nullptr;        // the listed profile being edited, or null
  AnalysisProfile** profiles = nullptr;     // the module's profiles, for pages that look at others
  WORD profile_count = 0;
  LONG result = 1;                          // 0 once a page saw Cancel
  HWND parent = nullptr;
  UINT server_count = 0;
  UINT protocol = 0;                        // of the server list when the sheet opened
  bool cluster = false;
  int home_kind = 2;                        // HomePageBaseDir split at open: 0 file, 1 FTP, 2 HTTP
  char home_text[PROFILE_HOMEPAGE_LEN] = {};
  int title_url_index = -1;                 // indexes the two server pages got in the built sheet
  int server_list_index = -1;
  bool remote_reports_shown = false;
  bool advanced_shown = false;
  bool zazidiro_allowed = false;
  bool database_deleted = false;
  HFONT bold_font = nullptr;
  HWND sheet = nullptr;                     // the sheet window, once a page has started
};
ProfileSheetState& sheet_state();

// Runs the sheet modally over `profile`. start_page -1: the tab last used
// when editing, the first page when adding. 1 after OK or Finish, 0 after
// Cancel.
int LogProfileSheet(HWND parent, int adding, AnalysisProfile* profile, int start_page, AnalysisProfile** profiles,
                    WORD profile_count, AnalysisProfile* stored);

// Page conventions, called by every page procedure of the sheet.
// WM_INITDIALOG: bold labels, picture, centring, caption buffer emptied.
void InitProfilePage(HWND page, char* caption_buffer);
// WM_DESTROY.
void DestroyProfilePage(HWND page);
// PSN_SETACTIVE: wizard buttons when adding, remembered tab when editing.
void ActivateProfilePage(HWND page, WORD template_id);
// While adding: "Add Web Log Profile -- " + the page caption as the sheet
// caption. Does nothing when editing.
void SetAddProfileTitle(HWND page, char* caption_buffer);
// When editing, turns Cancel into Close.
void NoteProfileChanged(HWND page);
// The answer that refuses a store step (code: the notification), after
// making the page of template_id current.
LRESULT RefuseStep(HWND page, WORD template_id, UINT code);
// Sets the notification answer of a page and returns TRUE for its procedure.
INT_PTR AnswerNotify(HWND page, LRESULT answer);
// Message box of a page: text and caption by string id.
int PageMessage(HWND page, WORD text_id, WORD caption_id, UINT flags);
// The real-time database question: asked when the value changed, no page
// deleted the database yet and the profile has one. Yes deletes it.
void AskDeleteRealtimeDatabase(HWND page, WORD text_id);
// Opens a help topic of the module's help file (ent: the second one).
void ShowModuleHelp(HWND page, DWORD topic, bool ent);

// The page procedures of this sheet.
INT_PTR CALLBACK SiteConfigPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK TitleUrlPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ServerListPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK DnsLookupPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK HomePagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK FiltersPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK ServerLocationDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// The Filters page's list: one item per filter, the selection kept (item 0
// when there was none); the number of filters.
int FillFilterList(HWND list, const AnalysisProfile* profile);
// Refills the list and enables the buttons that need a filter, or a copied
// one.
void RefreshFilterButtons(HWND page, const AnalysisProfile* profile);
// Frees the copied filter (at unload).
void ReleaseFilterClipboard();

// The sheet's callback: drops the context-help button.
int CALLBACK ProfileSheetCallback(HWND sheet, UINT message, LPARAM lparam);

}  // namespace vxlog
