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
#include "module_state.h"
#include "quillan.h"
#include "settings.h"
#include "sheet_pages.h"
#include "vx_report_language_page.h"
#include "vx_resource_cache.h"
#include "vx_ui.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

struct OptionPageEntry {
  DLGPROC procedure;
  WORD template_id;
  WORD index;
  vxh::ResourceCopy template_copy;  // from function 22 to function 23
};

OptionPageEntry g_pages[kOptPageCount] = {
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
  DWORD topic;
  int file;
} kPageHelp[kOptPageCount] = {{12012, kHelpDomains}, {4091, kHelpModule}, {4094, kHelpModule},
                              {101, kHelpModule},    {4108, kHelpModule}, {4103, kHelpModule},
                              {4105, kHelpModule},   {7019, kHelpEnt},    {4110, kHelpModule}};

// The report-language editor's own page, which does not know the sheet's
// rows: it is told its row here.
INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_SETACTIVE)
    options_sheet().last_page = kOptLanguage;
  return vxh::RptLang_PageProc(page, message, wparam, lparam);
}

void open_language_help(HWND page, DWORD topic) { ShowOptionsHelp(page, topic, kHelpModule); }

}  // namespace

OptionsSheetState& options_sheet() {
  static OptionsSheetState state;
  return state;
}

void ShowOptionsHelp(HWND owner, DWORD topic, int file) {
  std::string path = file == kHelpEnt ? module().help_file_ent : module().help_file;
  if (file == kHelpDomains) {
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
    const size_t at = path.rfind("vxm_log.hlp");
    if (at != std::string::npos) path.replace(at, 11, "vxm_dom.hlp");
  }
  WinHelpA(owner, path.c_str(), HELP_CONTEXT, topic);
}

bool HandleOptionsNotify(HWND page, LPARAM note, WORD row, OptionsApply apply) {
  LRESULT answer = 0;
  switch (reinterpret_cast<const NMHDR*>(note)->code) {
    case PSN_SETACTIVE: options_sheet().last_page = row; break;
    case PSN_APPLY:
      PropSheet_CancelToClose(GetParent(page));
      answer = apply ? apply(page) : PSNRET_NOERROR;
      break;
    case PSN_HELP: ShowOptionsHelp(page, kPageHelp[row].topic, kPageHelp[row].file); break;
    case PSN_RESET: break;
    default: return false;
  }
  SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
  return true;
}

void BoldOptionsLabels(HWND page, const int* ids, int count) {
  if (!options_sheet().bold_font) return;
  for (int i = 0; i < count; ++i) vxh::SwitchFontToBold(page, ids[i], options_sheet().bold_font);
}

}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI VXM_CreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* bitmap_rect, char* button_text,
                                                 char* title) {
  // The host's buffers hold 64 and 128 bytes.
  if (button_text) lstrcpynA(button_text, "Web Log\nAnalysis", 64);
  if (title) lstrcpynA(title, "Web Log Analysis Options", 128);
  HBITMAP picture = VXUI_GetBitmapHandleFromCache(parent, IDB_LOGOPT_PICTURE, module().language);
  if (bitmap) *bitmap = picture;
  int width = 0, height = 0;
  if (picture) VXUI_GetBitmapSize(picture, &width, &height);
  if (bitmap_rect) *bitmap_rect = {0, 0, width, height};

  PrepareLanguageEditorPage();
  std::vector<PROPSHEETPAGEA> pages;
  std::vector<WORD> rows;  // the table row of each page made
  for (OptionPageEntry& row : g_pages) {
    row.template_copy.reset();
    if (row.index == kOptOdbc && !IsODBCAvailable(kOdbcCheckNow)) continue;
    row.template_copy = GetPageTemplateCopy(row.template_id, nullptr);
    if (!row.template_copy) continue;  // a template the language library lacks: no page
    pages.push_back(MakeTemplatePage(row.template_copy.get(), row.procedure, 0));
    rows.push_back(row.index);
  }
  if (pages.empty()) return 0;

  OptionsSheetState& s = options_sheet();
  if (s.bold_font) DeleteObject(s.bold_font);
  s.bold_font = CreateBoldParentFont(parent);
  // The page last shown, wherever it now sits (a page left out moves the
  // ones after it); the first page when it is not in the sheet.
  UINT start = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == s.last_page) start = static_cast<UINT>(i);

  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = parent;
  header.hInstance = module().language;
  char caption[kLngStringSize];
  header.pszCaption = LoadLngString(IDS_LOGOPT_CAPTION, caption);
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  header.ppsp = pages.data();
  const INT_PTR sheet = VXUI_PropertySheet(&header);
  return sheet > 0 ? sheet : 0;
}

extern "C" INT_PTR WINAPI VXM_CloseOptionDialog(INT32 ok) {
  for (OptionPageEntry& row : g_pages) row.template_copy.reset();
  OptionsSheetState& s = options_sheet();
  if (s.bold_font) DeleteObject(s.bold_font);
  s.bold_font = nullptr;
  if (ok) RIR_NotifyIniFileChanged(0);
  return MR_Done;
}
