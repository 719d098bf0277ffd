// The module's options sheet for functions 22 and 23: built from the page
// table, the page last shown first, and the report-language page over the
// host's editor with the module's template folder.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <iterator>
#include <string>

#include "general_options_ids.h"
#include "general_options_page.h"
#include "language.h"
#include "office_cache_ids.h"
#include "office_cache_pages.h"
#include "options_sheet_frame.h"
#include "module_state.h"
#include "prox_ids.h"
#include "realtime_options_ids.h"
#include "realtime_options_page.h"
#include "vx_protocol.h"
#include "vx_report_language_ids.h"
#include "vx_report_language_page.h"
#include "vx_resource_cache.h"
#include "vx_ui.h"
#include "word_lists.h"
#include "word_lists_ids.h"

namespace vxprox {
namespace {

using vxlog::module;

// These values serve both as row numbers in g_pages and as indexes into kPageHelp, and last_page
// stores them too. A new page needs its number, its table row and its help topic at the same
// position: kOptOffice is 3, the fourth row of g_pages, and its help is kPageHelp[3], topic 5078.
enum OptionPage : WORD {
  kOptFileTypes = 0,
  kOptDomains = 1,
  kOptGeneral = 2,
  kOptOffice = 3,
  kOptLogCache = 4,
  kOptRealtime = 5,
  kOptLanguage = 6
};

// The page procedures are declared ahead because g_pages takes their addresses, while their bodies
// need state and helpers that come after the table.
INT_PTR CALLBACK OfficePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LogCachePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK RealtimePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

INT_PTR CALLBACK FileTypesPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK DomainsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// Rows stand in the order of OptionPage. The language row pairs the shared editor's dialog
// template with a local procedure that passes its messages on to that editor.
vxlog::OptionsPageRow g_pages[] = {
    {FileTypesPageProc, IDD_LOGOPT_FILE_TYPES, kOptFileTypes, nullptr},
    {DomainsPageProc, IDD_LOGOPT_DOMAINS, kOptDomains, nullptr},
    {GeneralPageProc, IDD_LOGOPT_GENERAL, kOptGeneral, nullptr},
    {OfficePageProc, IDD_LOGOPT_OFFICE, kOptOffice, nullptr},
    {LogCachePageProc, IDD_LOGOPT_LOG_CACHE, kOptLogCache, nullptr},
    {RealtimePageProc, IDD_LOGOPT_REALTIME, kOptRealtime, nullptr},
    {LanguagePageProc, IDD_RPL_EDITOR, kOptLanguage, nullptr},
};

// State that outlives a single opening of the sheet. The frame and the word-list pages hold
// pointers to these members, so the object must never move.
struct OptionsState {
  WORD last_page = 0;  // for the life of the module
  // Pages read this handle once, in WM_INITDIALOG; a font set later does not reach a page that has
  // already started.
  HFONT bold_font = nullptr;
  // This and the next member each belong to one word-list page, which gets the address, so the two
  // selections stay independent.
  int file_types_selection = 0;
  int domains_selection = 0;
};

// A function-local static is built on first use and keeps one address, which the pointers held in
// Frame() and in the word-list pages rely on.
OptionsState& options() {
  static OptionsState state;
  return state;
}

// Declared here because the page procedures call it, while its body needs Frame(), which can only
// be built once the help functions below are known.
bool HandleNotify(HWND page, LPARAM note, WORD row, LRESULT (*apply)(HWND));

INT_PTR CALLBACK OfficePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  // The comma operator runs the start function first and then returns TRUE, which lets the dialog
  // manager put the focus on the default control.
  if (message == WM_INITDIALOG) return vxlog::OfficeOptions_Start(page, options().bold_font), TRUE;
  if (message == WM_NOTIFY) return HandleNotify(page, lparam, kOptOffice, vxlog::OfficeOptions_Apply);
  return FALSE;
}

INT_PTR CALLBACK LogCachePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: vxlog::LogCacheOptions_Start(page); return TRUE;
    // Commands count as handled whatever the control was, unlike the general page, which returns
    // its command handler's own answer.
    case WM_COMMAND: vxlog::LogCacheOptions_Command(page, wparam); return TRUE;
    case WM_NOTIFY: return HandleNotify(page, lparam, kOptLogCache, vxlog::LogCacheOptions_Apply);
  }
  return FALSE;
}

INT_PTR CALLBACK RealtimePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) return vxlog::RealtimeOptions_Start(page, options().bold_font, "REAL_HTM.MSS"), TRUE;
  if (message == WM_NOTIFY) return HandleNotify(page, lparam, kOptRealtime, vxlog::RealtimeOptions_Apply);
  return FALSE;
}

INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // This page bypasses HandleNotify, so it records itself as the last page shown. The notification
  // is not consumed: it still goes on to the shared editor below.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_SETACTIVE)
    options().last_page = kOptLanguage;
  return vxh::RptLang_PageProc(page, message, wparam, lparam);
}

void OpenHelp(HWND owner, DWORD topic) { WinHelpA(owner, module().help_file.c_str(), HELP_CONTEXT, topic); }

// Help topics by page row.
constexpr DWORD kPageHelp[] = {5064, 5067, 5071, 5078, 5080, 5082, 5087};

// The row is not range-checked, so it must be one of the OptionPage values, 0 to 6. Row 6 gives
// 5087, the same topic PrepareLanguagePage hands to the shared editor.
void OpenPageHelp(HWND page, WORD row) { OpenHelp(page, kPageHelp[row]); }

void PrepareLanguagePage();

// Built on the first call, then shared by opening, page notifications and closing, so all three
// work on the same page table and remembered state. The initializer is positional: its order must
// follow the fields of OptionsFrame.
const vxlog::OptionsFrame& Frame() {
  static const vxlog::OptionsFrame frame{g_pages,
                                         std::size(g_pages),
                                         "Proxy\nAnalysis",
                                         "Proxy Analysis Options",
                                         IDB_OPTIONS_PICTURE,
                                         IDS_OPTIONS_CAPTION,
                                         &options().last_page,
                                         &options().bold_font,
                                         PrepareLanguagePage,
                                         nullptr,
                                         OpenPageHelp};
  return frame;
}

// What every page but the language page answers alike.
bool HandleNotify(HWND page, LPARAM note, WORD row, LRESULT (*apply)(HWND)) {
  return vxlog::HandleOptionsFrameNotify(Frame(), page, note, row, apply);
}

void OpenListEditorHelp(HWND dialog) { OpenHelp(dialog, 5070); }

// Callback for both word-list pages: the chosen list's key and title select what the common editor
// works on, and the editor's result goes back to the page handler unchanged.
INT_PTR EditWordList(HWND page, const vxlog::WordList& list) {
  return vxlog::RunWordListEditor(page, list.key, list.title_id, OpenListEditorHelp);
}

// Both word-list pages share this route. Notifications go to the frame with a null apply function,
// where the other frame pages name one; everything else goes to the common handler, which finds
// the lists, the remembered selection and the editor callback in p.
INT_PTR ListsPageProc(const vxlog::WordListsPage& p, WORD row, HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY) return HandleNotify(page, lparam, row, nullptr);
  return vxlog::WordListsPage_Handle(p, page, message, wparam);
}

INT_PTR CALLBACK FileTypesPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  static const vxlog::WordList kLists[] = {{IDS_LOGOPT_DOWNLOAD_TYPES, "DownloadTypes"},
                                           {IDS_LOGOPT_DOCUMENT_TYPES, "DocumentTypes"}};
  // Static, as is kLists, so the pointers stay valid between messages. The 2 repeats the length of
  // kLists and must change along with it.
  static const vxlog::WordListsPage p{kLists, 2, &options().file_types_selection, EditWordList};
  return ListsPageProc(p, kOptFileTypes, page, message, wparam, lparam);
}

INT_PTR CALLBACK DomainsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  static const vxlog::WordList kLists[] = {{10002, "USDomains"}, {10003, "gov_OrgType"}};
  static const vxlog::WordListsPage p{kLists, 2, &options().domains_selection, EditWordList};
  return ListsPageProc(p, kOptDomains, page, message, wparam, lparam);
}

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Without the keys the engine retrieves no titles and keeps none.
  static const vxlog::GeneralOptionsDefaults kDefaults{1, 0, 0};
  switch (message) {
    case WM_INITDIALOG: vxlog::GeneralOptions_Start(page, kDefaults, options().bold_font); return TRUE;
    case WM_COMMAND: return vxlog::GeneralOptions_Command(page, wparam);
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      // The spin control's notification is answered here, ahead of the frame. A dialog procedure's
      // return value only says that the message was handled, so the real answer goes into
      // DWLP_MSGRESULT, where a nonzero value stops the control from changing its position.
      if (note->code == UDN_DELTAPOS) {
        SetWindowLongPtrA(page, DWLP_MSGRESULT,
                          vxlog::GeneralOptions_Spin(page, reinterpret_cast<const NMUPDOWN*>(lparam)));
        return TRUE;
      }
      return HandleNotify(page, lparam, kOptGeneral, vxlog::GeneralOptions_Apply);
    }
  }
  return FALSE;
}

// Called through the frame to set up the shared language editor for this module. The program
// folder must already end in a backslash, as none is added: "C:\App\" gives
// "C:\App\vxm_prox\template\" for the templates and "C:\App\vxm_prox\vxm_prox.ini" for the INI.
void PrepareLanguagePage() {
  const std::string folder = module().program_folder + "vxm_prox\\";
  vxh::ReportLanguagePageSetup setup;
  setup.cartridges.push_back({"Proxy Analysis", folder + "template\\", folder + "vxm_prox.ini"});
  setup.resources = module().language;
  setup.help_context = 5087;
  setup.open_help = OpenHelp;
  vxh::SetReportLanguagePage(setup);
}

}  // namespace
}  // namespace vxprox

using namespace vxprox;

extern "C" INT_PTR WINAPI VXM_CreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* bitmap_rect, char* button_text,
                                                 char* title) {
  return vxlog::OpenOptionsFrame(Frame(), parent, bitmap, bitmap_rect, button_text, title);
}

// Must use the same Frame() as the opening call, since that is where the page table and the
// remembered state are reached; the ok value is passed on as it came.
extern "C" INT_PTR WINAPI VXM_CloseOptionDialog(INT32 ok) { return vxlog::CloseOptionsFrame(Frame(), ok); }
