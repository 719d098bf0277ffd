// The options sheet (options_sheet.h): building it for function 22 from the
// page table, freeing it for function 23, and the rules its pages share.
#include "options_sheet.h"

#include <commctrl.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "language.h"
#include "language_editor_page.h"
#include "log_ids.h"
#include "options_sheet_frame.h"
#include "module_state.h"
#include "quillan.h"
#include "settings.h"
#include "vx_report_language_page.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// Describes the options sheet to the shared frame code and keeps the state its pages use. frame()
// ties together the page table, the captions, pointers into options_sheet() and the callbacks for
// help and for offering a page. Opening, notifications and closing all pass that same description,
// so they work on one table and one state. The host must open the sheet before its pages send
// notifications and close it afterwards. Help requests run from a page's row through kPageHelp to
// ShowOptionsHelp.
INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

// Keep the rows in the order of OptionsPage: the row numbers also index kPageHelp and are stored
// as the last page shown.
OptionsPageRow g_pages[kOptPageCount] = {
    {FileTypesPageProc, IDD_LOGOPT_FILE_TYPES, kOptFileTypes, nullptr},
    {DomainsPageProc, IDD_LOGOPT_DOMAINS, kOptDomains, nullptr},
    {GeneralPageProc, IDD_LOGOPT_GENERAL, kOptGeneral, nullptr},
    {OfficePageProc, IDD_LOGOPT_OFFICE, kOptOffice, nullptr},
    {CookiesPageProc, IDD_LOGOPT_COOKIES, kOptCookies, nullptr},
    {LogCachePageProc, IDD_LOGOPT_LOG_CACHE, kOptLogCache, nullptr},
    {RealtimePageProc, IDD_LOGOPT_REALTIME, kOptRealtime, nullptr},
    {OdbcPageProc, IDD_LOGOPT_ODBC, kOptOdbc, nullptr},
    {LanguagePageProc, IDD_LOGOPT_LANGUAGE, kOptLanguage, nullptr},
};

// Help topics by row, and the file each is in.
constexpr struct {
  // Found by row number, so a page moved in OptionsPage needs its entry moved here as well. Row 7,
  // the ODBC page, opens topic 7019 in the second help file.
  DWORD topic;
  int file;
} kPageHelp[kOptPageCount] = {{12012, kHelpDomains}, {4091, kHelpModule}, {4094, kHelpModule},
                              {101, kHelpModule},    {4108, kHelpModule}, {4103, kHelpModule},
                              {4105, kHelpModule},   {7019, kHelpEnt},    {4110, kHelpModule}};

// The report-language editor's own page, which does not know the sheet's
// rows: it is told its row here.
INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // The message is tested first, because lparam points to an NMHDR only for WM_NOTIFY. The notice
  // is still passed on below, so the editor sees it too.
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_SETACTIVE)
    options_sheet().last_page = kOptLanguage;
  return vxh::RptLang_PageProc(page, message, wparam, lparam);
}

void open_page_help(HWND page, WORD row) { ShowOptionsHelp(page, kPageHelp[row].topic, kPageHelp[row].file); }

// The ODBC page only where a data source can be reached.
bool offered(WORD row) { return row != kOptOdbc || IsODBCAvailable(kOdbcCheckNow); }

const OptionsFrame& frame() {
  // Built once, on first use. It holds the addresses of the last page and the bold font, not their
  // values, so later changes to either are seen through it.
  static const OptionsFrame f{g_pages,
                              kOptPageCount,
                              "Web Log\nAnalysis",
                              "Web Log Analysis Options",
                              IDB_LOGOPT_PICTURE,
                              IDS_LOGOPT_CAPTION,
                              &options_sheet().last_page,
                              &options_sheet().bold_font,
                              PrepareLanguageEditorPage,
                              offered,
                              open_page_help};
  return f;
}

}  // namespace

OptionsSheetState& options_sheet() {
  static OptionsSheetState state;
  return state;
}

void ShowOptionsHelp(HWND owner, DWORD topic, int file) {
  std::string path = file == kHelpEnt ? module().help_file_ent : module().help_file;
  if (file == kHelpDomains) {
    // Lower case makes the search below match however the path is written, and Windows file names
    // ignore case. The unsigned char keeps letters above 127 from reaching tolower as negative
    // numbers.
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    // Searches from the end, so a folder with the same name is left alone. "C:\Logs\VXM_LOG.HLP"
    // becomes "c:\logs\vxm_dom.hlp"; a path without that name stays with the module's own file.
    const size_t at = path.rfind("vxm_log.hlp");
    if (at != std::string::npos) path.replace(at, 11, "vxm_dom.hlp");
  }
  WinHelpA(owner, path.c_str(), HELP_CONTEXT, topic);
}

bool HandleOptionsNotify(HWND page, LPARAM note, WORD row, OptionsApply apply) {
  return HandleOptionsFrameNotify(frame(), page, note, row, apply);
}

void BoldOptionsLabels(HWND page, const int* ids, int count) {
  // Without a bold font the labels keep the font they have.
  if (!options_sheet().bold_font) return;
  for (int i = 0; i < count; ++i) vxh::SwitchFontToBold(page, ids[i], options_sheet().bold_font);
}

}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI VXM_CreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* bitmap_rect, char* button_text,
                                                 char* title) {
  return OpenOptionsFrame(frame(), parent, bitmap, bitmap_rect, button_text, title);
}

extern "C" INT_PTR WINAPI VXM_CloseOptionDialog(INT32 ok) { return CloseOptionsFrame(frame(), ok); }
