// The module's options sheet for functions 22 and 23: built from the page
// table, the page last shown first, and the report-language page over the
// host's editor with the module's template folder.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "general_options_ids.h"
#include "general_options_page.h"
#include "language.h"
#include "office_cache_ids.h"
#include "office_cache_pages.h"
#include "module_state.h"
#include "prox_ids.h"
#include "quillan_callbacks.h"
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

enum OptionPage : WORD {
  kOptFileTypes = 0,
  kOptDomains = 1,
  kOptGeneral = 2,
  kOptOffice = 3,
  kOptLogCache = 4,
  kOptRealtime = 5,
  kOptLanguage = 6
};

INT_PTR CALLBACK OfficePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LogCachePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK RealtimePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

INT_PTR CALLBACK FileTypesPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK DomainsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam);

struct OptionPageEntry {
  DLGPROC procedure;
  WORD template_id;
  WORD index;
  vxh::ResourceCopy template_copy;  // from function 22 to function 23
};

OptionPageEntry g_pages[] = {
    {FileTypesPageProc, IDD_LOGOPT_FILE_TYPES, kOptFileTypes, nullptr},
    {DomainsPageProc, IDD_LOGOPT_DOMAINS, kOptDomains, nullptr},
    {GeneralPageProc, IDD_LOGOPT_GENERAL, kOptGeneral, nullptr},
    {OfficePageProc, IDD_LOGOPT_OFFICE, kOptOffice, nullptr},
    {LogCachePageProc, IDD_LOGOPT_LOG_CACHE, kOptLogCache, nullptr},
    {RealtimePageProc, IDD_LOGOPT_REALTIME, kOptRealtime, nullptr},
    {LanguagePageProc, IDD_RPL_EDITOR, kOptLanguage, nullptr},
};

struct OptionsState {
  WORD last_page = 0;  // for the life of the module
  HFONT bold_font = nullptr;
  int file_types_selection = 0;
  int domains_selection = 0;
};

OptionsState& options() {
  static OptionsState state;
  return state;
}

bool HandleNotify(HWND page, LPARAM note, WORD row, DWORD help, LRESULT (*apply)(HWND));

INT_PTR CALLBACK OfficePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) return vxlog::OfficeOptions_Start(page, options().bold_font), TRUE;
  if (message == WM_NOTIFY) return HandleNotify(page, lparam, kOptOffice, 5078, vxlog::OfficeOptions_Apply);
  return FALSE;
}

INT_PTR CALLBACK LogCachePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: vxlog::LogCacheOptions_Start(page); return TRUE;
    case WM_COMMAND: vxlog::LogCacheOptions_Command(page, wparam); return TRUE;
    case WM_NOTIFY: return HandleNotify(page, lparam, kOptLogCache, 5080, vxlog::LogCacheOptions_Apply);
  }
  return FALSE;
}

INT_PTR CALLBACK RealtimePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) return vxlog::RealtimeOptions_Start(page, options().bold_font, "REAL_HTM.MSS"), TRUE;
  if (message == WM_NOTIFY) return HandleNotify(page, lparam, kOptRealtime, 5082, vxlog::RealtimeOptions_Apply);
  return FALSE;
}

INT_PTR CALLBACK LanguagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lparam)->code == PSN_SETACTIVE)
    options().last_page = kOptLanguage;
  return vxh::RptLang_PageProc(page, message, wparam, lparam);
}

void OpenHelp(HWND owner, DWORD topic) { WinHelpA(owner, module().help_file.c_str(), HELP_CONTEXT, topic); }

// The notifications every page but the language page answers alike: it
// records itself as the page last shown, saves through `apply` after
// turning Cancel into Close, and opens its help topic.
bool HandleNotify(HWND page, LPARAM note, WORD row, DWORD help, LRESULT (*apply)(HWND)) {
  LRESULT answer = 0;
  switch (reinterpret_cast<const NMHDR*>(note)->code) {
    case PSN_SETACTIVE: options().last_page = row; break;
    case PSN_APPLY:
      PropSheet_CancelToClose(GetParent(page));
      answer = apply ? apply(page) : PSNRET_NOERROR;
      break;
    case PSN_HELP: OpenHelp(page, help); break;
    case PSN_RESET: break;
    default: return false;
  }
  SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
  return true;
}

void OpenListEditorHelp(HWND dialog) { OpenHelp(dialog, 5070); }

INT_PTR EditWordList(HWND page, const vxlog::WordList& list) {
  return vxlog::RunWordListEditor(page, list.key, list.title_id, OpenListEditorHelp);
}

INT_PTR ListsPageProc(const vxlog::WordListsPage& p, WORD row, DWORD help, HWND page, UINT message, WPARAM wparam,
                      LPARAM lparam) {
  if (message == WM_NOTIFY) return HandleNotify(page, lparam, row, help, nullptr);
  return vxlog::WordListsPage_Handle(p, page, message, wparam);
}

INT_PTR CALLBACK FileTypesPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  static const vxlog::WordList kLists[] = {{IDS_LOGOPT_DOWNLOAD_TYPES, "DownloadTypes"},
                                           {IDS_LOGOPT_DOCUMENT_TYPES, "DocumentTypes"}};
  static const vxlog::WordListsPage p{kLists, 2, &options().file_types_selection, EditWordList};
  return ListsPageProc(p, kOptFileTypes, 5064, page, message, wparam, lparam);
}

INT_PTR CALLBACK DomainsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  static const vxlog::WordList kLists[] = {{10002, "USDomains"}, {10003, "gov_OrgType"}};
  static const vxlog::WordListsPage p{kLists, 2, &options().domains_selection, EditWordList};
  return ListsPageProc(p, kOptDomains, 5067, page, message, wparam, lparam);
}

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Without the keys the engine retrieves no titles and keeps none.
  static const vxlog::GeneralOptionsDefaults kDefaults{1, 0, 0};
  switch (message) {
    case WM_INITDIALOG: vxlog::GeneralOptions_Start(page, kDefaults, options().bold_font); return TRUE;
    case WM_COMMAND: return vxlog::GeneralOptions_Command(page, wparam);
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      if (note->code == UDN_DELTAPOS) {
        SetWindowLongPtrA(page, DWLP_MSGRESULT,
                          vxlog::GeneralOptions_Spin(page, reinterpret_cast<const NMUPDOWN*>(lparam)));
        return TRUE;
      }
      return HandleNotify(page, lparam, kOptGeneral, 5071, vxlog::GeneralOptions_Apply);
    }
  }
  return FALSE;
}

void PrepareLanguagePage() {
  const std::string folder = module().program_folder + "vxm_prox\\";
  vxh::ReportLanguagePageSetup setup;
  setup.cartridges.push_back({"Proxy Analysis", folder + "template\\", folder + "vxm_prox.ini"});
  setup.resources = module().language;
  setup.help_context = 5087;
  setup.open_help = OpenHelp;
  vxh::SetReportLanguagePage(setup);
}

HFONT CreateBoldFontOf(HWND window) {
  HFONT font = window ? reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0)) : nullptr;
  LOGFONTA bold = {};
  if (!font || !GetObjectA(font, sizeof bold, &bold)) return nullptr;
  bold.lfWeight = FW_BOLD;
  return CreateFontIndirectA(&bold);
}

}  // namespace
}  // namespace vxprox

using namespace vxprox;

extern "C" INT_PTR WINAPI VXM_CreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* bitmap_rect, char* button_text,
                                                 char* title) {
  // The host's buffers hold 64 and 128 bytes.
  if (button_text) lstrcpynA(button_text, "Proxy\nAnalysis", 64);
  if (title) lstrcpynA(title, "Proxy Analysis Options", 128);
  HBITMAP picture = VXUI_GetBitmapHandleFromCache(parent, IDB_OPTIONS_PICTURE, module().language);
  if (bitmap) *bitmap = picture;
  int width = 0, height = 0;
  if (picture) VXUI_GetBitmapSize(picture, &width, &height);
  if (bitmap_rect) *bitmap_rect = {0, 0, width, height};

  PrepareLanguagePage();
  std::vector<PROPSHEETPAGEA> pages;
  std::vector<WORD> rows;  // the table row of each page made
  for (OptionPageEntry& row : g_pages) {
    row.template_copy = vxlog::GetPageTemplateCopy(row.template_id, nullptr);
    if (!row.template_copy) continue;  // a template the language library lacks: no page
    PROPSHEETPAGEA page = {};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_DLGINDIRECT | PSP_HASHELP;
    page.hInstance = module().language;
    page.pResource = reinterpret_cast<LPCDLGTEMPLATEA>(row.template_copy.get());
    page.pfnDlgProc = row.procedure;
    pages.push_back(page);
    rows.push_back(row.index);
  }
  if (pages.empty()) return 0;

  OptionsState& s = options();
  if (s.bold_font) DeleteObject(s.bold_font);
  s.bold_font = CreateBoldFontOf(parent);
  UINT start = 0;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == s.last_page) start = static_cast<UINT>(i);

  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = parent;
  header.hInstance = module().language;
  char caption[vxlog::kLngStringSize];
  header.pszCaption = vxlog::LoadLngString(IDS_OPTIONS_CAPTION, caption);
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = start;
  header.ppsp = pages.data();
  const INT_PTR sheet = VXUI_PropertySheet(&header);
  return sheet > 0 ? sheet : 0;
}

extern "C" INT_PTR WINAPI VXM_CloseOptionDialog(INT32 ok) {
  for (OptionPageEntry& row : g_pages) row.template_copy.reset();
  OptionsState& s = options();
  if (s.bold_font) DeleteObject(s.bold_font);
  s.bold_font = nullptr;
  if (ok) RIR_NotifyIniFileChanged(0);
  return MR_Done;
}
