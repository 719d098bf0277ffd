// The web-log profile property sheet: which pages it shows, the wizard it
// becomes while adding, the conventions its pages share, and the Site
// Configuration and DNS Lookup pages.
#include "profile_sheet.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "db_pages.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "settings.h"
#include "sheet_pages.h"
#include "vx_base_settings.h"
#include "vx_url_text.h"
#include "vx_windows.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

// Template ids of the database, remote report and ZAZidiro pages; the
// sheet decides whether they show even while their rows are wired in
// elsewhere.
constexpr WORD kDatabaseTemplate = 9900;
constexpr WORD kDatabaseOdbcTemplate = 31003;
constexpr WORD kRemoteReportsTemplate = 31002;
constexpr WORD kAdvancedDatabaseTemplate = 31005;
constexpr WORD kZAZidiroTemplate = 31006;

// One row of the page table. The rows are static and outlive a sheet, but the template copy is
// refilled at each opening and released once the sheet has closed.
struct ProfilePageEntry {
  DLGPROC procedure;
  DWORD template_id;
  WORD index;
  vxh::ResourceCopy template_copy;  // while the sheet is open
};

// The pages in sheet order.
ProfilePageEntry g_pages[] = {
    {SiteConfigPageProc, IDD_SITE_CONFIG, 0, nullptr},
    {TitleUrlPageProc, IDD_TITLE_URL, 1, nullptr},
    {ServerListPageProc, IDD_SERVER_LIST, 2, nullptr},
    {DnsLookupPageProc, IDD_DNS_LOOKUP, 3, nullptr},
    {HomePagePageProc, IDD_HOME_PAGE, 4, nullptr},
    {FiltersPageProc, IDD_FILTERS, 5, nullptr},
    {DatabasePageProc, kDatabaseTemplate, 6, nullptr},
    {RemoteReportsPageProc, kRemoteReportsTemplate, 7, nullptr},
    {AdvancedDatabasePageProc, kAdvancedDatabaseTemplate, 8, nullptr},
    {ZAZidiroPageProc, kZAZidiroTemplate, 9, nullptr},
};

// Reset as a whole at the start of LogProfileSheet, so what must outlast one sheet, such as the
// remembered tab below, is kept outside it.
ProfileSheetState g_state;
WORD g_last_page = IDD_SITE_CONFIG;  // the tab that was active when an edited profile closed

// Only the first letter of the value counts: "FALSE", "false" and "f" mean off, other text means
// on. A missing key or file gives the default "FALSE", hence off.
bool WebServerEnabled() {
  char value[16] = "";
  GetPrivateProfileStringA("Defaults", "WebEnable", "FALSE", value, sizeof value,
                           (module().program_folder + "VEXLANE.INI").c_str());
  return value[0] != 'f' && value[0] != 'F';
}

bool IsWindowsNT() {
  // GetVersionExA fails unless the structure's first member holds its size, which this initializer
  // sets while zeroing the rest.
  OSVERSIONINFOA version = {sizeof version};
  return GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// Whether a row appears in this sheet.
bool ShowPage(const ProfilePageEntry& row, const AnalysisProfile* p) {
  // Two of these cases also record their answer in the shared state, which LogProfileSheet later
  // copies for the database pages. The function therefore has to run for the rows before that copy
  // is made.
  switch (row.template_id) {
    case IDD_SITE_CONFIG: return g_state.adding;
    // While adding, both server pages go in, because the choice between one server and a cluster
    // is made inside the wizard; SiteConfigPageProc then takes one out. While editing, the choice
    // is known and just one of the two appears.
    case IDD_TITLE_URL: return g_state.adding || !g_state.cluster;
    case IDD_SERVER_LIST: return g_state.adding || g_state.cluster;
    case kRemoteReportsTemplate: return g_state.remote_reports_shown = IsWindowsNT() && WebServerEnabled();
    case kAdvancedDatabaseTemplate: return g_state.advanced_shown = p->BrisklaneFlag == 1;
    case kZAZidiroTemplate: return g_state.zazidiro_allowed;
    default: return true;
  }
}

void ClearTemplateCopies() {
  for (ProfilePageEntry& row : g_pages) row.template_copy.reset();
}

HWND SheetOf(HWND page) {
  // The first page to ask fills in the shared sheet handle if the callback has not; the answer
  // itself is the page's own parent.
  if (!g_state.sheet) g_state.sheet = GetParent(page);
  return GetParent(page);
}

// Back and Next while a later page is in the sheet, else Back and Finish;
// the first pages have no way back.
void SetWizardButtons(HWND page, WORD template_id) {
  HWND sheet = SheetOf(page);
  HWND tabs = PropSheet_GetTabControl(sheet);
  // The count is read again at each activation, so a page removed on the way is allowed for. With
  // 5 pages, index 3 gives 4 < 5 and Next, index 4 gives 5 < 5, false, and Finish. Without a tab
  // control the count is 0, which gives Finish.
  const int count = tabs ? TabCtrl_GetItemCount(tabs) : 0;
  const int current = PropSheet_HwndToIndex(sheet, page);
  DWORD buttons = current + 1 < count ? PSWIZB_NEXT : PSWIZB_FINISH;
  if (template_id != IDD_SITE_CONFIG && template_id != IDD_TITLE_URL && template_id != IDD_SERVER_LIST)
    buttons |= PSWIZB_BACK;
  PropSheet_SetWizButtons(sheet, buttons);
}

// Labels 30001 to 30009 of a page are bold.
void BoldLabels(HWND page) {
  if (!g_state.bold_font) return;
  // A page may use any part of this id range: ids it lacks are passed over.
  for (int id = 30001; id <= 30009; ++id)
    if (GetDlgItem(page, id)) vxh::SwitchFontToBold(page, id, g_state.bold_font);
}

}  // namespace

ProfileSheetState& sheet_state() { return g_state; }

int CALLBACK ProfileSheetCallback(HWND sheet, UINT message, LPARAM) {
  // Earlier notifications such as PSCB_PRECREATE come without a window handle, so the styles can
  // be changed only from here on.
  if (message == PSCB_INITIALIZED) {
    SetWindowLongPtrA(sheet, GWL_STYLE, GetWindowLongPtrA(sheet, GWL_STYLE) & ~DS_CONTEXTHELP);
    SetWindowLongPtrA(sheet, GWL_EXSTYLE, GetWindowLongPtrA(sheet, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
    g_state.sheet = sheet;
  }
  return 0;
}

// Resets the shared state, picks the pages that apply, hands the database pages their own copy of
// the state and then runs the sheet. The pages write straight into profile while it runs, so after
// a 0 the caller may hold a record that is partly changed.
int LogProfileSheet(HWND parent, int adding, AnalysisProfile* profile, int start_page, AnalysisProfile** profiles,
                    WORD profile_count, AnalysisProfile* stored) {
  g_state = ProfileSheetState{};
  g_state.adding = adding != 0;
  g_state.profile = profile;
  g_state.stored = stored;
  g_state.profiles = profiles;
  g_state.profile_count = profile_count;
  g_state.result = 1;
  g_state.parent = parent;
  // The server facts are taken as they stand at opening; of these, cluster is updated again when
  // the wizard leaves its first page.
  g_state.server_count = ServerList_Count(&profile->Servers);
  g_state.protocol = ServerList_GetProtocol(&profile->Servers);
  g_state.cluster = ServerList_GetIsCluster(&profile->Servers) != 0;
  std::string home;
  g_state.home_kind = vxh::SplitUrl(&home, profile->HomePageBaseDir);
  lstrcpynA(g_state.home_text, home.c_str(), sizeof g_state.home_text);

  PROPSHEETHEADERA header = {};
  header.dwSize = sizeof header;
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_USECALLBACK | (g_state.adding ? PSH_WIZARD : 0);
  header.hwndParent = parent;
  header.hInstance = module().language;
  char caption[kLngStringSize];
  header.pszCaption = LoadLngString(IDS_SHEET_CAPTION, caption);
  header.pfnCallback = ProfileSheetCallback;

  const bool odbc_database = IsBrisklaneODBCAllowed();
  // The table keeps the id chosen by the previous opening, so a row is recognised by either id and
  // set afresh to the one that applies now.
  for (ProfilePageEntry& row : g_pages)
    if (row.template_id == kDatabaseTemplate || row.template_id == kDatabaseOdbcTemplate)
      row.template_id = odbc_database ? kDatabaseOdbcTemplate : kDatabaseTemplate;
  // A profile that already carries one of these two values shows the page even where the feature
  // is not otherwise allowed. This must be settled before the loop below, since ShowPage reads it.
  g_state.zazidiro_allowed = IsZAZidiroAllowed() || profile->lpZAZidiroIP ||
                             profile->lpZAZidiroAuthUser;

  std::vector<PROPSHEETPAGEA> pages;
  // A start page given by the caller is a position among the pages really shown, not a row of the
  // table.
  int start = g_state.adding || start_page < 0 ? 0 : start_page;
  for (ProfilePageEntry& row : g_pages) {
    row.template_copy.reset();
    if (!ShowPage(row, profile)) continue;
    row.template_copy = GetPageTemplateCopy(static_cast<WORD>(row.template_id), nullptr);
    // A page whose template cannot be had is left out, and the positions noted below count only
    // the pages that went in.
    if (!row.template_copy) continue;
    // The size before the page is added is its index in the sheet. While adding, with all
    // templates present, Site Configuration gets 0, Title and URL 1 and the server list 2; while
    // editing a single-server profile the server list keeps -1.
    if (row.template_id == IDD_TITLE_URL) g_state.title_url_index = static_cast<int>(pages.size());
    if (row.template_id == IDD_SERVER_LIST) g_state.server_list_index = static_cast<int>(pages.size());
    // If the remembered page is not in this sheet, no row matches and the start stays at 0.
    if (!g_state.adding && start_page < 0 && row.template_id == g_last_page) start = static_cast<int>(pages.size());
    pages.push_back(MakeTemplatePage(row.template_copy.get(), row.procedure, 0));
  }
  // Leaves before the bold font exists, so there is nothing to delete on this path.
  if (pages.empty()) return 0;
  if (start >= static_cast<int>(pages.size())) start = 0;
  header.nPages = static_cast<UINT>(pages.size());
  header.nStartPage = static_cast<UINT>(start);
  header.ppsp = pages.data();

  g_state.bold_font = CreateBoldParentFont(parent);
  g_state.database_deleted = false;

  // The database pages work on a state of their own. It is filled by value, so this must follow
  // the page loop, which sets the shown flags, and the creation of the font.
  DbPagesSheet& db = db_pages_sheet();
  db = DbPagesSheet{};
  db.profile = profile;
  db.adding = g_state.adding;
  db.profiles = profiles;
  db.profile_count = profile_count;
  db.stored = stored;
  db.protocol = g_state.protocol;
  db.remote_reports_shown = g_state.remote_reports_shown;
  db.advanced_shown = g_state.advanced_shown;
  db.zazidiro_allowed = g_state.zazidiro_allowed;
  db.bold_font = g_state.bold_font;
  db.set_title = SetAddProfileTitle;
  // Modal: the call returns once the sheet has closed, so the header, the page array and the
  // template copies stay valid for as long as it needs them.
  const INT_PTR ran = PropertySheetA(&header);
  // A cancel seen by the database pages is kept in their own state and is merged here.
  if (!db.result) g_state.result = 0;
  db.bold_font = nullptr;
  ClearTemplateCopies();
  if (g_state.bold_font) DeleteObject(g_state.bold_font);
  g_state.bold_font = nullptr;
  g_state.sheet = nullptr;
  // PropertySheetA gives -1 on failure, which is why the test is for more than 0 and not for
  // non-zero.
  return ran > 0 && g_state.result ? 1 : 0;
}

void InitProfilePage(HWND page, char* caption_buffer) {
  // The page's buffer is static and still holds the caption of an earlier sheet; emptying it makes
  // SetAddProfileTitle compose it again.
  if (caption_buffer) caption_buffer[0] = '\0';
  // Posted rather than sent, so the title is set only after the message now being handled is
  // finished.
  PostMessageA(page, kMsgProfilePageTitle, 0, 0);
  BoldLabels(page);
  if (HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE))
    VXUI_SubclassFancyBitmap(picture, VXUI_GetBitmapResource(11), VXUI_GetBitmapInstance());
  vxh::CenterDialog(SheetOf(page));
}

void DestroyProfilePage(HWND page) {
  if (HWND picture = GetDlgItem(page, IDC_PAGE_PICTURE)) VXUI_UnsubclassWindow(picture);
}

void ActivateProfilePage(HWND page, WORD template_id) {
  PostMessageA(page, kMsgProfilePageTitle, 0, 0);
  // The wizard leaves the remembered tab alone; only editing changes it.
  if (g_state.adding)
    SetWizardButtons(page, template_id);
  else
    g_last_page = template_id;
}

void SetAddProfileTitle(HWND page, char* caption_buffer) {
  if (!g_state.adding) return;
  // The caption is composed on the first call and reused from the buffer afterwards, until
  // InitProfilePage empties it.
  if (!caption_buffer[0]) {
    char own[128] = "";
    GetWindowTextA(page, own, sizeof own);
    snprintf(caption_buffer, kLngStringSize, "%s%s", LoadLngString(IDS_ADD_PROFILE_TITLE, 2), own);
  }
  SetWindowTextA(SheetOf(page), caption_buffer);
}

void NoteProfileChanged(HWND page) {
  if (!g_state.adding) PropSheet_CancelToClose(SheetOf(page));
}

LRESULT RefuseStep(HWND page, WORD, UINT code) {
  // Pages made from template copies have no resource id to select them
  // by: the page that holds the bad field is selected by its window.
  HWND sheet = SheetOf(page);
  const LRESULT index = PropSheet_HwndToIndex(sheet, page);
  // With a null page handle the sheet selects by index.
  if (index >= 0) PropSheet_SetCurSel(sheet, nullptr, index);
  // A wizard stays with -1; OK is refused with its own answer.
  return code == PSN_APPLY ? PSNRET_INVALID_NOCHANGEPAGE : -1;
}

INT_PTR AnswerNotify(HWND page, LRESULT answer) {
  // A dialog procedure cannot return a notification's answer directly: the sheet reads it from
  // DWLP_MSGRESULT, and only when the procedure returns TRUE.
  SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
  return TRUE;
}

int PageMessage(HWND page, WORD text_id, WORD caption_id, UINT flags) {
  return MessageBoxById(page, text_id, caption_id, flags);
}

void AskDeleteRealtimeDatabase(HWND page, WORD text_id) {
  // A Yes silences the question for the rest of this sheet. A No does not, so the next changed
  // value asks again.
  if (g_state.database_deleted || !g_state.profile->BrisklaneFlag) return;
  if (MessageBoxA(page, LoadLngString(text_id, 0), kMessageCaption, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) !=
      IDYES)
    return;
  // The database goes at once, not when the sheet is closed with OK.
  RIR_DeleteRealtimeDatabase(g_state.profile);
  g_state.database_deleted = true;
}

void ShowModuleHelp(HWND page, DWORD topic, bool ent) {
  const std::string& file = ent ? module().help_file_ent : module().help_file;
  WinHelpA(page, file.c_str(), HELP_CONTEXT, topic);
}

// ---- Site Configuration ------------------------------------------------------

INT_PTR CALLBACK SiteConfigPageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  // Static because the text must last from one message to the next; this relies on one sheet
  // running at a time.
  static char caption[kLngStringSize];
  switch (message) {
    case WM_INITDIALOG:
      InitProfilePage(page, caption);
      CheckRadioButton(page, IDR_SINGLE_SERVER, IDR_CLUSTER, IDR_SINGLE_SERVER);
      return TRUE;
    case kMsgProfilePageTitle: SetAddProfileTitle(page, caption); return TRUE;
    case WM_DESTROY: DestroyProfilePage(page); return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      switch (note->code) {
        case PSN_SETACTIVE: ActivateProfilePage(page, IDD_SITE_CONFIG); return AnswerNotify(page, 0);
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        case PSN_APPLY: {
          const bool cluster = IsDlgButtonChecked(page, IDR_CLUSTER) == BST_CHECKED;
          ServerList_SetIsCluster(&g_state.profile->Servers, cluster ? 1 : 0);
          g_state.cluster = cluster;
          // The wizard offers no way back here, so the page the other
          // choice needs goes once and for all.
          int& gone = cluster ? g_state.title_url_index : g_state.server_list_index;
          // Both are references, so the changes below land in the shared state.
          int& kept = cluster ? g_state.server_list_index : g_state.title_url_index;
          if (gone >= 0) {
            PropSheet_RemovePage(SheetOf(page), gone, nullptr);
            // Removing a page moves the later ones down by one. For a cluster, page 1 goes and the
            // server list moves from 2 to 1; for a single server, page 2 goes and Title and URL
            // stays at 1. The -1 then keeps a second pass from removing another page.
            if (kept > gone) --kept;
            gone = -1;
          }
          return AnswerNotify(page, 0);
        }
        // PSN_RESET is the sheet's Cancel; the flag makes LogProfileSheet return 0.
        case PSN_RESET: g_state.result = 0; return AnswerNotify(page, 0);
        case PSN_HELP: ShowModuleHelp(page, 7022, true); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

// ---- DNS Lookup -------------------------------------------------------------

INT_PTR CALLBACK DnsLookupPageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  static char caption[kLngStringSize];
  // The mode when the page was created. The profile's own value is overwritten at each store, so
  // it cannot serve for this comparison.
  static BYTE at_start;
  switch (message) {
    case WM_INITDIALOG: {
      InitProfilePage(page, caption);
      HWND combo = GetDlgItem(page, IDC_DNS_MODE);
      // The index of the chosen item is what gets stored in DNSLookup, so the order of these ids
      // fixes what a stored 0, 1 or 2 means.
      for (WORD id : {IDS_DNS_QUICK, IDS_DNS_RESOLVE, IDS_DNS_AUTO})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(id, 2)));
      at_start = g_state.profile->DNSLookup;
      // A stored value above 2 has no item and is shown as the first one.
      SendMessageA(combo, CB_SETCURSEL, at_start <= 2 ? at_start : 0, 0);
      return TRUE;
    }
    case kMsgProfilePageTitle: SetAddProfileTitle(page, caption); return TRUE;
    case WM_DESTROY: DestroyProfilePage(page); return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      switch (note->code) {
        case PSN_SETACTIVE: ActivateProfilePage(page, IDD_DNS_LOOKUP); return AnswerNotify(page, 0);
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        case PSN_APPLY: {
          const LRESULT selected = SendDlgItemMessageA(page, IDC_DNS_MODE, CB_GETCURSEL, 0, 0);
          // No selection gives CB_ERR, which is -1, and is stored as 0.
          const BYTE mode = selected >= 0 && selected <= 2 ? static_cast<BYTE>(selected) : 0;
          // Must come before the store below, which would make the two values equal. A stored 5,
          // shown as item 0, counts as a change here even if the user touched nothing.
          if (mode != g_state.profile->DNSLookup) NoteProfileChanged(page);
          g_state.profile->DNSLookup = mode;
          // Compared with the opening value, not the last stored one: going from 0 to 1 asks,
          // while a later return to 0 does not.
          if (mode != at_start) AskDeleteRealtimeDatabase(page, IDS_DNS_CLEAR_DATABASE);
          return AnswerNotify(page, 0);
        }
        case PSN_RESET: g_state.result = 0; return AnswerNotify(page, 0);
        case PSN_HELP: ShowModuleHelp(page, 4004, false); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace vxlog
