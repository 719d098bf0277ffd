// The profile sheet's Home Page page (home page names and the site's URL)
// and Filters page (the profile's ordered include and exclude filters).
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "FltrWzrd/filter_sheet.h"
#include "file_choosers.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "profile_sheet.h"
#include "small_dialogs.h"
#include "vx_url_text.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

// Runs two pages of a profile property sheet, one for the home page names and URL, one for the
// linked list of filters. Both edit the profile held in sheet_state() and answer Next, Finish and
// OK through a store function, which returns 0 to go on or RefuseStep's result to stay. The filter
// page's buttons, keys, double click and context menu meet in FiltersCommand, whose changes pass
// through FilterListChanged to refill the list. Storing either page may lead to
// AskDeleteRealtimeDatabase.
constexpr const char* kHomePrefixes[] = {"file:///", "ftp://", "http://"};

// ---- Home Page -------------------------------------------------------------------

struct HomePageState {
  // Index into kHomePrefixes and also the combo box row: 0 is file, 1 is ftp, 2 is http. It must
  // stay within 0 to 2.
  int kind = 2;
  // The two texts as they were when the page opened; HomePageStore compares against them to decide
  // whether to ask about the database.
  char base_at_start[PROFILE_HOMEPAGE_LEN] = {};
  char names_at_start[PROFILE_HOMEPAGE_LEN] = {};
} g_home;

void HomePageButton(HWND page) {
  SetDlgItemTextA(page, IDB_HOME_BROWSE,
                  LoadLngString(g_home.kind == 1 ? IDS_BUTTON_DETAILS : g_home.kind == 2 ? IDS_BUTTON_LOGIN
                                                                                        : IDS_BUTTON_BROWSE,
                                2));
  // Relies on three consecutive string ids in the order of kind, so the ftp example is
  // IDS_HOME_EXAMPLE_FILE + 1 and the http one + 2.
  SetDlgItemTextA(page, IDT_HOME_EXAMPLE,
                  LoadLngString(static_cast<WORD>(IDS_HOME_EXAMPLE_FILE + (g_home.kind == 1 ? 1 : g_home.kind == 2 ? 2 : 0)), 3));
}

void HomePageInit(HWND page) {
  ProfileSheetState& s = sheet_state();
  AnalysisProfile* p = s.profile;
  // A new profile starts with http, and so does a stored kind outside 0 to 2.
  g_home.kind = s.adding ? 2 : (s.home_kind >= 0 && s.home_kind <= 2 ? s.home_kind : 2);
  lstrcpynA(g_home.base_at_start, p->HomePageBaseDir, sizeof g_home.base_at_start);
  lstrcpynA(g_home.names_at_start, p->HomePageDefaults, sizeof g_home.names_at_start);
  HWND combo = GetDlgItem(page, IDC_HOME_PROTOCOL);
  for (const char* prefix : kHomePrefixes) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(prefix));
  SendMessageA(combo, CB_SETCURSEL, g_home.kind, 0);
  // One less than the field size leaves room for the terminating null.
  SendDlgItemMessageA(page, IDE_HOME_NAMES, EM_LIMITTEXT, PROFILE_HOMEPAGE_LEN - 1, 0);
  SendDlgItemMessageA(page, IDE_HOME_URL, EM_LIMITTEXT, 127, 0);
  if (s.adding && !p->HomePageDefaults[0])
    SetDlgItemTextA(page, IDE_HOME_NAMES, LoadLngString(IDS_HOME_DEFAULT_NAMES, 2));
  else
    SetDlgItemTextA(page, IDE_HOME_NAMES, p->HomePageDefaults);
  SetDlgItemTextA(page, IDE_HOME_URL, s.home_text);
  // Button and example text depend on g_home.kind, so this is posted after the kind is set; a
  // change in the combo box posts the same message.
  PostMessageA(page, kMsgProtocolButton, 0, 0);
}

// For ftp and http the button asks for a login; for local files it picks a folder and writes it
// into both the edit field and the profile.
void HomePageBrowse(HWND page) {
  AnalysisProfile* p = sheet_state().profile;
  char url[MAX_PATH];
  JoinFolderAndFile(page, IDE_HOME_URL, 0, url);
  if (g_home.kind == 1 || g_home.kind == 2) {
    LoginRecord login = {};
    login.mode = static_cast<uint16_t>(g_home.kind);
    lstrcpynA(login.user, p->HomePageUsername, sizeof login.user);
    // The stored password never goes into the dialog; an empty field keeps it.
    login.remote_path = url;
    // Only an answer of 1 writes back to the profile. The record points at the local url buffer,
    // which lives until this function returns.
    if (vxh::RunLoginDialog(page, module().language,
                            GetDialogTemplate(g_home.kind == 1 ? IDD_FTP_LOGIN : IDD_HTTP_LOGIN), &login) == 1) {
      lstrcpynA(p->HomePageUsername, login.user, sizeof p->HomePageUsername);
      if (login.password[0]) lstrcpynA(p->HomePagePassword, login.password, sizeof p->HomePagePassword);
      NoteProfileChanged(page);
    }
    // Reached whether the dialog was accepted or not, because the record may hold a typed password
    // in either case.
    SecureZeroMemory(login.password, sizeof login.password);
    return;
  }
  char folder[MAX_PATH] = "";
  if (!BrowseForFolder(page, folder, nullptr, LoadLngString(IDS_HOME_ROOT_TITLE, 2))) return;
  VXUI_EnsureEndBackslash(folder);
  SetDlgItemTextA(page, IDE_HOME_URL, folder);
  lstrcpynA(p->HomePageBaseDir, folder, sizeof p->HomePageBaseDir);
  NoteProfileChanged(page);
}

LRESULT HomePageStore(HWND page, UINT code) {
  AnalysisProfile* p = sheet_state().profile;
  char names[PROFILE_HOMEPAGE_LEN] = "";
  GetDlgItemTextA(page, IDE_HOME_NAMES, names, sizeof names);
  // Both checks come before the profile is written, so a refused page leaves its names and URL
  // untouched.
  if (!names[0]) {
    PageMessage(page, IDS_HOME_NO_NAMES, IDS_HOME_NO_NAMES_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return RefuseStep(page, IDD_HOME_PAGE, code);
  }
  char joined[MAX_PATH];
  JoinFolderAndFile(page, IDE_HOME_URL, 0, joined);
  std::string url;
  // An empty URL field is accepted: MakeUrl is skipped, url stays empty, and the base directory is
  // cleared below.
  if (joined[0] && !vxh::MakeUrl(g_home.kind, joined, &url)) {
    PageMessage(page, IDS_HOME_BAD_URL, IDS_INVALID_URL, MB_OK | MB_ICONEXCLAMATION);
    return RefuseStep(page, IDD_HOME_PAGE, code);
  }
  // Must run before the copies below overwrite the old values. This comparison is case-sensitive,
  // so a change of case alone still marks the profile as changed.
  if (strcmp(p->HomePageBaseDir, url.c_str()) != 0 || strcmp(p->HomePageDefaults, names) != 0)
    NoteProfileChanged(page);
  lstrcpynA(p->HomePageBaseDir, url.c_str(), sizeof p->HomePageBaseDir);
  lstrcpynA(p->HomePageDefaults, names, sizeof p->HomePageDefaults);
  // Compared with the values from the page's opening, not with the profile, because HomePageBrowse
  // may already have put a new folder there. Case is ignored, so going from Index.html to
  // index.html does not ask about the database.
  if (lstrcmpiA(p->HomePageBaseDir, g_home.base_at_start) != 0 ||
      lstrcmpiA(p->HomePageDefaults, g_home.names_at_start) != 0)
    AskDeleteRealtimeDatabase(page, IDS_HOME_CLEAR_DATABASE);
  return 0;
}

// ---- Filters -----------------------------------------------------------------------

Filter* g_clipboard = nullptr;   // the copied filter; lives across sheets
bool g_filters_changed = false;  // a filter changed while editing

// Null for a negative index or one past the end. With two filters, index 2 steps to the second,
// then to null, and the loop stops.
Filter* FilterAt(AnalysisProfile* p, int index) {
  Filter* f = p->lpFilters;
  for (int i = 0; f && i < index; ++i) f = f->next;
  return index >= 0 ? f : nullptr;
}

int SelectedFilter(HWND page) {
  const LRESULT i = SendDlgItemMessageA(page, IDC_FILTER_LIST, LB_GETCURSEL, 0, 0);
  return i == LB_ERR ? -1 : static_cast<int>(i);
}

// A filter change: written at once while adding or copying (the caller
// deletes the file on Cancel); while editing a listed profile it waits for
// OK with the rest of the sheet, so that Cancel leaves the stored profile
// as it was.
void FilterListChanged(HWND page, int select) {
  ProfileSheetState& s = sheet_state();
  if (!s.stored) RIR_PutSet(s.profile);
  // Refilling the list sets its own selection, so the row asked for must be selected afterwards. A
  // negative select keeps what FillFilterList chose.
  RefreshFilterButtons(page, s.profile);
  if (select >= 0) SendDlgItemMessageA(page, IDC_FILTER_LIST, LB_SETCURSEL, select, 0);
  if (!s.adding) {
    NoteProfileChanged(page);
    g_filters_changed = true;
  }
}

int FilterCount(const AnalysisProfile* p) {
  int n = 0;
  for (const Filter* f = p->lpFilters; f; f = f->next) ++n;
  return n;
}

void FiltersCommand(HWND page, WORD id) {
  AnalysisProfile* p = sheet_state().profile;
  const int selected = SelectedFilter(page);
  switch (id) {
    case IDB_FILTER_ADD:
      // With a row selected, the same index is selected again afterwards. With none, the last row
      // is: three filters after adding give index 2.
      if (AddFilterWithWizard(page, p, selected))
        FilterListChanged(page, selected >= 0 ? selected : FilterCount(p) - 1);
      return;
    case IDB_FILTER_EDIT:
      if (selected < 0) {
        PageMessage(page, IDS_NO_FILTER_SELECTED, IDS_NO_FILTER_SELECTED_CAPTION, MB_OK | MB_ICONINFORMATION);
        return;
      }
      if (Filter* f = FilterAt(p, selected))
        if (EditFilterWithSheet(page, p, f)) FilterListChanged(page, selected);
      return;
    case IDB_FILTER_DELETE: {
      if (selected < 0) {
        PageMessage(page, IDS_NO_FILTER_SELECTED, IDS_NO_FILTER_SELECTED_CAPTION, MB_OK | MB_ICONINFORMATION);
        return;
      }
      Filter* f = FilterAt(p, selected);
      if (!f || MessageBoxA(page, LoadLngString(IDS_DELETE_FILTER, 0), LoadLngString(IDS_DELETE_FILTER_CAPTION, 1),
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
      // Walks the links rather than the filters, so link can be lpFilters itself and removing the
      // first filter needs no special case.
      Filter** link = &p->lpFilters;
      while (*link && *link != f) link = &(*link)->next;
      // Reads f->next, so it has to come before the line that clears it.
      if (*link) *link = f->next;
      f->next = nullptr;
      FreeOneFilter(f);
      // With -1 the old index is kept if it still exists. Deleting row 2 of three leaves two
      // filters, so the selection falls back to row 0.
      FilterListChanged(page, -1);
      return;
    }
    case IDB_FILTER_COPY:
      // With nothing selected FilterAt gets -1 and returns null, so Copy does nothing and shows no
      // message.
      if (Filter* f = FilterAt(p, selected)) {
        if (Filter* copy = MakeCopyOfFilter(f)) {
          copy->next = nullptr;
          // The old clipboard filter is freed only once the new copy exists, so a failed copy
          // leaves the clipboard as it was. The clipboard owns its filter, which is in no
          // profile's list.
          if (g_clipboard) FreeOneFilter(g_clipboard);
          g_clipboard = copy;
          EnableWindow(GetDlgItem(page, IDB_FILTER_PASTE), TRUE);
        }
      }
      return;
    case IDB_FILTER_PASTE:
      if (g_clipboard && PasteFilter(g_clipboard, p, selected))
        FilterListChanged(page, selected >= 0 ? selected : FilterCount(p) - 1);
      return;
  }
}

void FiltersContextMenu(HWND page, HWND list, LPARAM where) {
  // The screen position is signed: left of or above the primary monitor it is negative. A low word
  // of 0xFFF6 must become -10, not 65526.
  POINT at = {static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
  POINT inside = at;
  ScreenToClient(list, &inside);
  const LRESULT hit = SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(inside.x, inside.y));
  // The high word is non-zero for a point outside the list's client area. The count test covers an
  // empty list, where even index 0 is no item.
  const bool on_item = HIWORD(hit) == 0 && LOWORD(hit) < FilterCount(sheet_state().profile);
  // FiltersCommand works on the selected row, so the row under the pointer is selected before the
  // menu opens; -1 clears the selection.
  SendMessageA(list, LB_SETCURSEL, on_item ? LOWORD(hit) : -1, 0);
  HMENU menu = CreatePopupMenu();
  const UINT paste = MF_STRING | (g_clipboard ? 0 : MF_GRAYED);
  if (on_item) {
    AppendMenuA(menu, MF_STRING, IDB_FILTER_COPY, LoadLngString(IDS_MENU_COPY, 2));
    AppendMenuA(menu, paste, IDB_FILTER_PASTE, LoadLngString(IDS_MENU_PASTE, 2));
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDB_FILTER_DELETE, LoadLngString(IDS_MENU_DELETE, 2));
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDB_FILTER_EDIT, LoadLngString(IDS_MENU_EDIT, 2));
    // FALSE means the item is named by command id, not by position. Edit is also what a double
    // click does.
    SetMenuDefaultItem(menu, IDB_FILTER_EDIT, FALSE);
  } else {
    AppendMenuA(menu, paste, IDB_FILTER_PASTE, LoadLngString(IDS_MENU_PASTE, 2));
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, IDB_FILTER_ADD, LoadLngString(IDS_MENU_ADD, 2));
  }
  // TPM_RETURNCMD hands back the chosen id instead of sending WM_COMMAND, and 0 when the menu is
  // dismissed. The menu can therefore be destroyed before the command runs.
  const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, page, nullptr);
  DestroyMenu(menu);
  if (chosen) FiltersCommand(page, static_cast<WORD>(chosen));
}

LRESULT FiltersStore(HWND page, UINT code) {
  ProfileSheetState& s = sheet_state();
  AnalysisProfile* p = s.profile;
  if (g_filters_changed) AskDeleteRealtimeDatabase(page, IDS_FILTERS_CLEAR_DATABASE);
  bool include = false;
  // One include filter anywhere in the list is enough; exclude filters alone, or an empty list,
  // bring up the question below.
  for (const Filter* f = p->lpFilters; f; f = f->next) include = include || f->FilterType == FILTER_INCLUDE;
  if (!include) {
    if (MessageBoxA(page, LoadLngString(IDS_NO_INCLUDE, 0), LoadLngString(IDS_NO_INCLUDE_CAPTION, 1),
                    MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
      if (Filter* all = CreateNewIncludeFilter()) {
        lstrcpynA(all->Name, LoadLngString(IDS_INCLUDE_ALL, 2), sizeof all->Name);
        AddFilterToProfile(all, p, 0);
        // Takes the same route as a change by the user, so the new filter is written or left
        // waiting by the same rule, and row 0 is selected.
        FilterListChanged(page, 0);
      }
    }
    // Either way the user sees the list before going on.
    return RefuseStep(page, IDD_FILTERS, code);
  }
  NoteProfileChanged(page);
  return 0;
}

}  // namespace

int FillFilterList(HWND list, const AnalysisProfile* profile) {
  // Read before the reset, which discards the selection along with the rows.
  LRESULT selected = SendMessageA(list, LB_GETCURSEL, 0, 0);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  int count = 0;
  for (const Filter* f = profile->lpFilters; f; f = f->next, ++count)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f->Name));
  // No earlier selection, or one beyond the new end, falls back to the first row.
  if (selected == LB_ERR || selected >= count) selected = 0;
  SendMessageA(list, LB_SETCURSEL, selected, 0);
  return count & 0xFFFF;
}

void RefreshFilterButtons(HWND page, const AnalysisProfile* profile) {
  const bool any = FillFilterList(GetDlgItem(page, IDC_FILTER_LIST), profile) > 0;
  for (int id : {IDB_FILTER_EDIT, IDB_FILTER_DELETE, IDB_FILTER_COPY}) EnableWindow(GetDlgItem(page, id), any);
  // Edit, Delete and Copy have just been disabled, and a disabled button that held the focus would
  // leave the page without keyboard input.
  if (!any) SetFocus(GetDlgItem(page, IDB_FILTER_ADD));
  EnableWindow(GetDlgItem(page, IDB_FILTER_PASTE), g_clipboard != nullptr);
}

void ReleaseFilterClipboard() {
  if (g_clipboard) FreeOneFilter(g_clipboard);
  // Cleared so that a second call does nothing and Paste is no longer offered.
  g_clipboard = nullptr;
}

INT_PTR CALLBACK HomePagePageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  // Static because the title message is handled in a later call of this procedure and uses the
  // same buffer.
  static char caption[kLngStringSize];
  switch (message) {
    case WM_INITDIALOG:
      InitProfilePage(page, caption);
      HomePageInit(page);
      return TRUE;
    case kMsgProfilePageTitle: SetAddProfileTitle(page, caption); return TRUE;
    case kMsgProtocolButton: HomePageButton(page); return TRUE;
    case WM_DESTROY: DestroyProfilePage(page); return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_HOME_PROTOCOL:
          if (HIWORD(wparam) == CBN_SELCHANGE) {
            const LRESULT i = SendDlgItemMessageA(page, IDC_HOME_PROTOCOL, CB_GETCURSEL, 0, 0);
            // CB_GETCURSEL gives -1 when nothing is selected; that becomes http, which keeps kind
            // in range.
            g_home.kind = i >= 0 && i <= 2 ? static_cast<int>(i) : 2;
            // A login belongs to the server it was given for.
            AnalysisProfile* p = sheet_state().profile;
            SecureZeroMemory(p->HomePageUsername, sizeof p->HomePageUsername);
            SecureZeroMemory(p->HomePagePassword, sizeof p->HomePagePassword);
            PostMessageA(page, kMsgProtocolButton, 0, 0);
            NoteProfileChanged(page);
          }
          return TRUE;
        case IDB_HOME_BROWSE: HomePageBrowse(page); return TRUE;
        case IDB_EXAMPLES: ShowModuleHelp(page, 4166, false); return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      switch (note->code) {
        case PSN_SETACTIVE: ActivateProfilePage(page, IDD_HOME_PAGE); return AnswerNotify(page, 0);
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        case PSN_APPLY: return AnswerNotify(page, HomePageStore(page, note->code));
        case PSN_RESET: sheet_state().result = 0; return AnswerNotify(page, 0);
        case PSN_HELP: ShowModuleHelp(page, 4005, false); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

INT_PTR CALLBACK FiltersPageProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  static char caption[kLngStringSize];
  switch (message) {
    case WM_INITDIALOG:
      InitProfilePage(page, caption);
      // The flag is a global that outlives the sheet, so each opening of the page starts it
      // afresh.
      g_filters_changed = false;
      RefreshFilterButtons(page, sheet_state().profile);
      ShowWindow(GetDlgItem(page, IDC_FILTERS_COMBO), SW_HIDE);
      ShowWindow(GetDlgItem(page, IDT_FILTERS_COMBO_LABEL), SW_HIDE);
      return TRUE;
    case kMsgProfilePageTitle: SetAddProfileTitle(page, caption); return TRUE;
    case WM_DESTROY: DestroyProfilePage(page); return FALSE;
    case WM_COMMAND:
      // The list's notifications are taken first, so that their codes are not tested as button
      // clicks below.
      if (LOWORD(wparam) == IDC_FILTER_LIST) {
        if (HIWORD(wparam) == LBN_DBLCLK) FiltersCommand(page, IDB_FILTER_EDIT);
        return TRUE;
      }
      if (HIWORD(wparam) == BN_CLICKED) {
        FiltersCommand(page, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    case WM_VKEYTOITEM: {
      // GetKeyState sets the top bit while a key is down, which makes the value negative.
      const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
      WORD command = 0;
      switch (LOWORD(wparam)) {
        // Ctrl is tested first, so Ctrl+Shift+Insert copies. Insert alone adds a filter.
        case VK_INSERT: command = ctrl ? IDB_FILTER_COPY : shift ? IDB_FILTER_PASTE : IDB_FILTER_ADD; break;
        case VK_DELETE: command = IDB_FILTER_DELETE; break;
        case 'C': command = ctrl ? IDB_FILTER_COPY : 0; break;
        case 'V': command = ctrl ? IDB_FILTER_PASTE : 0; break;
      }
      // -1 lets the list box act on the key as usual, so C without Ctrl still reaches it.
      if (!command) return -1;
      FiltersCommand(page, command);
      // -2 tells the list box that the key has been dealt with and it should do nothing more.
      return -2;
    }
    case WM_CONTEXTMENU:
      if (reinterpret_cast<HWND>(wparam) == GetDlgItem(page, IDC_FILTER_LIST)) {
        FiltersContextMenu(page, reinterpret_cast<HWND>(wparam), lparam);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      switch (note->code) {
        case PSN_SETACTIVE: ActivateProfilePage(page, IDD_FILTERS); return AnswerNotify(page, 0);
        case PSN_WIZNEXT:
        case PSN_WIZFINISH:
        case PSN_APPLY: return AnswerNotify(page, FiltersStore(page, note->code));
        // Cancel is recorded in the shared sheet state, and the answer 0 lets the sheet go on
        // closing.
        case PSN_RESET: sheet_state().result = 0; return AnswerNotify(page, 0);
        case PSN_HELP: ShowModuleHelp(page, 4006, false); return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

}  // namespace vxlog
