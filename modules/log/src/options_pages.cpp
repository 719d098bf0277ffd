// The pages of the options sheet: the lists of word lists (file types and
// domains), general analysis settings, Word and Excel, cookies, the remote
// log cache, real-time analysis and ODBC. Each reads the module INI when it
// is made and writes it on the host's OK.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CFG/list_editors.h"
#include "create_report.h"
#include "general_options_page.h"
#include "office_cache_pages.h"
#include "report_run.h"
#include "language.h"
#include "log_ids.h"
#include "memorized_reports.h"
#include "module_state.h"
#include "options_sheet.h"
#include "quillan.h"
#include "realtime_options_page.h"
#include "settings.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

// Supplies the window procedures for eight pages of the options sheet. Each fills its controls on
// WM_INITDIALOG and passes notifications to HandleOptionsNotify with its row and, where it has
// settings to save, an apply function. The cookies and ODBC pages are handled completely here,
// while the others hand the work to their own start, command and apply functions. The two list
// pages share ListsPageProc and differ in their table, editor and remembered selection. Those
// selections live in options_sheet(), so they outlast the page windows.
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

// The value passes through a 300-byte buffer, and the fallback stands in for a missing key.
std::string ModuleText(const char* section, const char* key, const char* fallback) {
  char text[300] = "";
  GetModuleProfileString(section, key, fallback, text, sizeof text);
  return text;
}

// ---- File Types and Domains ------------------------------------------------------

constexpr WordList kFileTypeLists[] = {{IDS_LOGOPT_DOWNLOAD_TYPES, "DownloadTypes"},
                                       {IDS_LOGOPT_DOCUMENT_TYPES, "DocumentTypes"}};
// Each row pairs the string id of a title with the key of its list. DomainsPageProc passes the
// number of rows as a plain 9, so a row added or removed here needs that count changed too.
constexpr WordList kDomainLists[] = {{10002, "USDomains"},  {10003, "gov_OrgType"}, {10004, "mil_OrgType"},
                                     {10005, "net_OrgType"}, {10006, "org_OrgType"}, {10007, "int_OrgType"},
                                     {10008, "arpa_OrgType"}, {10009, "edu_OrgType"}, {10010, "com_OrgType"}};

// Swaps the two members: the table keeps the title first, while the editor takes the key first.
// EditDomains does the same.
INT_PTR EditFileTypes(HWND page, const WordList& list) { return RunFileTypesEditor(page, {list.key, list.title_id}); }
INT_PTR EditDomains(HWND page, const WordList& list) { return RunDomainListEditor(page, {list.key, list.title_id}); }

// Notifications go to the sheet's shared rules without an apply function, as the page has no
// controls of its own to save; everything else goes to the word list handler.
INT_PTR ListsPageProc(const WordListsPage& p, WORD row, HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY) return HandleOptionsNotify(page, lparam, row, nullptr);
  return WordListsPage_Handle(p, page, message, wparam);
}

// ---- Cookies ----------------------------------------------------------------------

void CookiesStart(HWND page) {
  // Both settings are on when the INI lacks them. The text is read as a number, so "0" and words
  // such as "yes" both count as off.
  const bool enable = atoi(ModuleText("Cookie", "Enable", "1").c_str()) != 0;
  Check(page, IDX_LOGOPT_COOKIES, enable);
  Check(page, IDX_LOGOPT_COOKIES_VALIDATE, atoi(ModuleText("Cookie", "Validate", "1").c_str()) != 0);
  // Validation depends on cookies being enabled, so its box is greyed without them but still shows
  // the stored value.
  EnableWindow(GetDlgItem(page, IDX_LOGOPT_COOKIES_VALIDATE), enable);
}

// Writes both values, a greyed Validate box included, and always accepts, so this page cannot hold
// the sheet open.
LRESULT CookiesApply(HWND page) {
  WriteModuleProfileString("Cookie", "Enable", Checked(page, IDX_LOGOPT_COOKIES) ? "1" : "0");
  WriteModuleProfileString("Cookie", "Validate", Checked(page, IDX_LOGOPT_COOKIES_VALIDATE) ? "1" : "0");
  return PSNRET_NOERROR;
}

// ---- ODBC ---------------------------------------------------------------------------

void OdbcStart(HWND page) {
  // The boxes show what the two settings functions answer; OdbcApply writes the choices back as 1
  // or 0 under "Defaults".
  Check(page, IDX_LOGOPT_ODBC_DATABASES, IsBrisklaneODBCAllowed());
  Check(page, IDX_LOGOPT_ZAZIDIRO, IsZAZidiroAllowed());
}

LRESULT OdbcApply(HWND page) {
  WriteModuleProfileInt("Defaults", "AllowBrisklaneODBC", Checked(page, IDX_LOGOPT_ODBC_DATABASES) ? 1 : 0);
  WriteModuleProfileInt("Defaults", "AllowZAZidiro", Checked(page, IDX_LOGOPT_ZAZIDIRO) ? 1 : 0);
  return PSNRET_NOERROR;
}

}  // namespace


INT_PTR CALLBACK FileTypesPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Built on the first message and kept from then on. The pointer to the selection stays good
  // because options_sheet() returns one static object.
  static const WordListsPage p{kFileTypeLists, 2, &options_sheet().file_types_selection, EditFileTypes};
  return ListsPageProc(p, kOptFileTypes, page, message, wparam, lparam);
}

INT_PTR CALLBACK DomainsPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  static const WordListsPage p{kDomainLists, 9, &options_sheet().domains_selection, EditDomains};
  return ListsPageProc(p, kOptDomains, page, message, wparam, lparam);
}

INT_PTR CALLBACK GeneralPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  static const GeneralOptionsDefaults kDefaults{0, 500, 86400};
  switch (message) {
    // The bold font comes from the shared sheet state, so it has to be set before the page is
    // created to take effect.
    case WM_INITDIALOG: GeneralOptions_Start(page, kDefaults, options_sheet().bold_font); return TRUE;
    case WM_COMMAND: return GeneralOptions_Command(page, wparam);
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      // The spin button's notice is taken out first, because the shared notification rules cover
      // only the property sheet's own codes.
      if (note->code == UDN_DELTAPOS) {
        // A dialog procedure's return value only says that the message was handled. The real
        // answer travels in DWLP_MSGRESULT, where a nonzero value stops the spin button from
        // moving by itself.
        SetWindowLongPtrA(page, DWLP_MSGRESULT, GeneralOptions_Spin(page, reinterpret_cast<const NMUPDOWN*>(lparam)));
        return TRUE;
      }
      return HandleOptionsNotify(page, lparam, kOptGeneral, GeneralOptions_Apply);
    }
  }
  return FALSE;
}

INT_PTR CALLBACK OfficePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  // The comma runs the start function and then returns TRUE, which lets the dialog manager set the
  // first focus.
  if (message == WM_INITDIALOG) return OfficeOptions_Start(page, options_sheet().bold_font), TRUE;
  if (message == WM_NOTIFY) return HandleOptionsNotify(page, lparam, kOptOffice, OfficeOptions_Apply);
  return FALSE;
}

INT_PTR CALLBACK CookiesPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: CookiesStart(page); return TRUE;
    case WM_COMMAND:
      // Only a click by the user gets here, since setting a check from code sends no BN_CLICKED.
      // CookiesStart can therefore show a stored Validate value without this branch overwriting
      // it.
      if (LOWORD(wparam) == IDX_LOGOPT_COOKIES && HIWORD(wparam) == BN_CLICKED) {
        const bool on = Checked(page, IDX_LOGOPT_COOKIES);
        // Validate follows the main box both ways: switching cookies off clears it and switching
        // them on checks it, whatever it held before.
        Check(page, IDX_LOGOPT_COOKIES_VALIDATE, on);
        EnableWindow(GetDlgItem(page, IDX_LOGOPT_COOKIES_VALIDATE), on);
      }
      return TRUE;
    case WM_NOTIFY: return HandleOptionsNotify(page, lparam, kOptCookies, CookiesApply);
  }
  return FALSE;
}

INT_PTR CALLBACK LogCachePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: LogCacheOptions_Start(page); return TRUE;
    // Reports every command as handled, unlike the general page, which returns its handler's
    // answer.
    case WM_COMMAND: LogCacheOptions_Command(page, wparam); return TRUE;
    case WM_NOTIFY: return HandleOptionsNotify(page, lparam, kOptLogCache, LogCacheOptions_Apply);
  }
  return FALSE;
}

INT_PTR CALLBACK RealtimePageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) return RealtimeOptions_Start(page, options_sheet().bold_font, "REALTIME_HTM.MSS"), TRUE;
  if (message == WM_NOTIFY) return HandleOptionsNotify(page, lparam, kOptRealtime, RealtimeOptions_Apply);
  return FALSE;
}

// No WM_COMMAND case is needed: the two boxes do not affect each other and are read only when
// applied.
INT_PTR CALLBACK OdbcPageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) return OdbcStart(page), TRUE;
  if (message == WM_NOTIFY) return HandleOptionsNotify(page, lparam, kOptOdbc, OdbcApply);
  return FALSE;
}

}  // namespace vxlog
