// "Intranet Configuration": the organisation's own networks, kept in
// VXINTRA.TXT of the program folder, which the engine reads to place its
// intranet visitors. Read once as the editor opens and written after each
// change; a file the editor could not read whole is left alone until the
// user changes the list and agrees that the unread lines go.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>

#include "language.h"
#include "list_files.h"
#include "log_ids.h"
#include "module_state.h"
#include "small_dialogs.h"
#include "vx_list_view.h"
#include "vx_ui.h"
#include "vx_win_file.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

// Posted, not called, so that Refresh runs once the current message has been handled: after
// WM_INITDIALOG and after each entry or delete dialog. The value lies between WM_USER and WM_APP,
// the range a window class may use for itself.
constexpr UINT kMsgRefresh = 5024;
constexpr char kFileName[] = "VXINTRA.TXT";
enum EntryMode : int { kEdit = 1, kCreate = 2 };

// State shared by the three dialogs, for one editor at a time: VXM_EditIntranet resets it before
// and after a run. After the opening read, list changes only through Store, so it matches what was
// last read or written. Row numbers of the list view are used as indexes into it.
struct IntranetEditor {
  HWND dialog = nullptr;
  HFONT bold = nullptr;
  std::vector<IntranetRecord> list;
  bool incomplete = false;
  // The row that Edit and Delete act on. It outlives a cleared selection and can be out of range
  // until the next Refresh, so check it with Valid before indexing.
  int selected = 0;
  // Row to select at the next Refresh, or -1 to keep selected. OnEntryOk sets it to the place
  // where the sorted insertion put the record, and Refresh uses it once.
  int reselect = -1;
  PlaceList countries, states;
  bool have_countries = false, have_states = false;
};
IntranetEditor g_intranet;

INT_PTR CALLBACK IntranetEntryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK IntranetDeleteDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

HWND List() { return GetDlgItem(g_intranet.dialog, IDC_INTRANET_LIST); }
// The first selected row, -1 for none; asked of the list, which may hold
// thousands of rows.
int SelectedRow() { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }
bool Valid(int row) { return row >= 0 && row < static_cast<int>(g_intranet.list.size()); }

void ShowLimitMessage(HWND owner) {
  char text[kLngStringSize + 16];
  snprintf(text, sizeof text, LoadLngString(IDS_INTRANET_LIMIT, 0), static_cast<int>(kIntranetLimit));
  MessageBoxA(owner, text, LoadLngString(IDS_INTRANET_LIMIT_CAPTION, 1), MB_OK | MB_ICONINFORMATION);
}

// Writes first and takes over the new list only when the write succeeded, so a refused question or
// a failed write leaves the list in memory as it was. Callers therefore build the change in a copy
// and pass that.
bool Store(HWND owner, const std::vector<IntranetRecord>& changed) {
  if (!SaveListFile(owner, kFileName, IntranetText(changed), &g_intranet.incomplete)) return false;
  g_intranet.list = changed;
  return true;
}

// A row out of range, such as the -1 of a cleared selection, blanks the four texts. State and
// country are held as codes and shown as names; a code missing from its list is shown as it is.
void ShowDetails(int row) {
  HWND d = g_intranet.dialog;
  if (!Valid(row)) {
    for (int id : {IDT_INTRANET_CITY, IDT_INTRANET_STATE, IDT_INTRANET_COUNTRY, IDT_INTRANET_PATTERN})
      SetDlgItemTextA(d, id, "");
    return;
  }
  const IntranetRecord& e = g_intranet.list[row];
  SetDlgItemTextA(d, IDT_INTRANET_CITY, e.city);
  SetDlgItemTextA(d, IDT_INTRANET_STATE, StateCodeToName(g_intranet.states, e.state).c_str());
  SetDlgItemTextA(d, IDT_INTRANET_COUNTRY, CountryCodeToName(g_intranet.countries, e.country).c_str());
  SetDlgItemTextA(d, IDT_INTRANET_PATTERN, e.pattern);
}

// Rebuilds the rows from the list, then settles the selection: a pending reselect wins, else the
// old row stays, and an index out of range falls back to 0. With three records, selected 1 and
// reselect 2, row 2 is picked and reselect returns to -1.
void Refresh() {
  HWND list = List();
  // Drawn once at the end: row by row a long list takes minutes.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  ListView_DeleteAllItems(list);
  // Rows are added in list order, because their numbers serve as indexes into the list.
  for (const IntranetRecord& e : g_intranet.list)
    AddTabbedListRow(list, (std::string(e.name) + "\t" + e.description).c_str());
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Turning redraw on again does not repaint what changed meanwhile, so the whole list is
  // invalidated.
  InvalidateRect(list, nullptr, TRUE);
  if (g_intranet.reselect >= 0) g_intranet.selected = g_intranet.reselect;
  g_intranet.reselect = -1;
  if (!Valid(g_intranet.selected)) g_intranet.selected = 0;
  if (!g_intranet.list.empty()) {
    ListView_SetItemState(list, g_intranet.selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, g_intranet.selected, FALSE);
  }
  ShowDetails(g_intranet.list.empty() ? -1 : g_intranet.selected);
  const BOOL any = !g_intranet.list.empty();
  EnableWindow(GetDlgItem(g_intranet.dialog, IDB_INTRANET_EDIT), any);
  EnableWindow(GetDlgItem(g_intranet.dialog, IDB_INTRANET_DELETE), any);
}

bool CheckSelection(const char* empty_text, const char* empty_caption) {
  return CheckListSelection(g_intranet.dialog, SelectedRow(), g_intranet.list.empty(), empty_text, empty_caption);
}

// The dialog is modal, so the record is stored or dropped by the time the refresh is posted. The
// refresh goes out after a cancel as well and then only rebuilds the same rows.
void RunEntryDialog(int mode) {
  if (LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_INTRANET_ENTRY))
    DialogBoxIndirectParamA(module().instance, t, g_intranet.dialog, IntranetEntryDlg, mode);
  PostMessageA(g_intranet.dialog, kMsgRefresh, 0, 0);
}

void OnCommand(int id) {
  switch (id) {
    case IDB_INTRANET_CLOSE:
    case IDCANCEL: EndDialog(g_intranet.dialog, 1); break;
    case IDB_INTRANET_ADD: RunEntryDialog(kCreate); break;
    case IDB_INTRANET_EDIT:
      if (CheckSelection("No entries to edit", "No entries")) RunEntryDialog(kEdit);
      break;
    case IDB_INTRANET_DELETE:
      if (CheckSelection("No Entries to Delete", "No Entries")) {
        if (LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_INTRANET_DELETE))
          DialogBoxIndirectParamA(module().instance, t, g_intranet.dialog, IntranetDeleteDlg, 0);
        PostMessageA(g_intranet.dialog, kMsgRefresh, 0, 0);
      }
      break;
    case IDB_INTRANET_HELP: WinHelpA(g_intranet.dialog, module().help_file.c_str(), HELP_CONTEXT, 4078); break;
  }
}

INT_PTR CALLBACK IntranetDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Must come before the first use of List(), which finds its window through this handle.
      g_intranet.dialog = dialog;
      g_intranet.selected = 0;
      g_intranet.reselect = -1;
      HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
      g_intranet.bold = vxh::PrepWindowFonts(dialog);
      // When the font returned is the dialog's own, it is dropped here: WM_DESTROY deletes
      // whatever bold holds, and the dialog's font is not the editor's to delete.
      if (g_intranet.bold == own) g_intranet.bold = nullptr;
      if (g_intranet.bold)
        for (int id : {IDT_INTRANET_CITY_LABEL, IDT_INTRANET_STATE_LABEL, IDT_INTRANET_COUNTRY_LABEL,
                       IDT_INTRANET_PATTERN_LABEL})
          vxh::SwitchFontToBold(dialog, id, g_intranet.bold);
      vxh::CenterWindowOnScreen(dialog);
      vxh::InsertListColumns(List(), LoadLngString(IDS_INTRANET_COLUMNS, 0));
      VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_INTRANET_PICTURE), VXUI_GetBitmapResource(7),
                               VXUI_GetBitmapInstance());
      PostMessageA(dialog, kMsgRefresh, 0, 0);
      return TRUE;
    }
    case kMsgRefresh: Refresh(); return TRUE;
    case WM_DRAWITEM:
      if (wparam == IDC_INTRANET_LIST) {
        DrawStateListViewItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      if (note->idFrom != IDC_INTRANET_LIST) return FALSE;
      if (note->code == LVN_ITEMCHANGED && ListSelectionChanged(lparam) &&
          !g_intranet.list.empty()) {
        // The row is -1 when the change cleared the selection. The details then go blank, while
        // selected keeps its last good row for the next Refresh.
        const int row = SelectedRow();
        if (row >= 0) g_intranet.selected = row;
        ShowDetails(row);
      } else if (note->code == NM_DBLCLK && SelectedRow() >= 0) {
        RunEntryDialog(kEdit);
      }
      return TRUE;
    }
    case WM_COMMAND:
      // BN_CLICKED is 0, which is also the high word when the dialog manager sends IDCANCEL for
      // Esc, so that key passes this test too.
      if (HIWORD(wparam) == BN_CLICKED) OnCommand(LOWORD(wparam));
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
    case WM_DESTROY:
      if (g_intranet.bold) DeleteObject(g_intranet.bold);
      g_intranet.bold = nullptr;
      return FALSE;
  }
  return FALSE;
}

// ---- "Edit Intranet Domain Name" -----------------------------------------------

// The fields in order, each checked; false at the first that fails (the
// user was told and the focus is on it).
bool TakeEntry(HWND dialog, IntranetRecord* e) {
  char text[256];
  // Commas are refused in each field because IntranetText writes them without quotes or escapes,
  // so a comma would shift the later fields at the next read. Only the city may stay empty; the
  // file then gets a blank for it.
  if (!GetCheckedDlgItemText(dialog, IDE_INTRANET_NAME, e->name, sizeof e->name - 1, kNoBlanks | kNoCommas | kRequired) ||
      !GetCheckedDlgItemText(dialog, IDE_INTRANET_DESCRIPTION, e->description, sizeof e->description - 1,
                             kNoCommas | kRequired) ||
      !GetCheckedDlgItemText(dialog, IDE_INTRANET_CITY, e->city, sizeof e->city - 1, kNoCommas))
    return false;
  if (!GetCheckedDlgItemText(dialog, IDC_INTRANET_STATE, text, 255, kNoCommas | kRequired)) return false;
  // The combo holds a name, the record a code: "None" becomes a blank and a listed name becomes
  // its code. A name found in no row is kept as typed, cut to the 19 characters that fit.
  lstrcpynA(e->state, StateNameToCode(g_intranet.states, text).c_str(), sizeof e->state);
  if (!GetCheckedDlgItemText(dialog, IDC_INTRANET_COUNTRY, text, 255, kNoCommas | kRequired)) return false;
  lstrcpynA(e->country, CountryNameToCode(g_intranet.countries, text).c_str(), sizeof e->country);
  return GetCheckedDlgItemText(dialog, IDE_INTRANET_PATTERN, e->pattern, sizeof e->pattern - 1,
                               kNoBlanks | kNoCommas | kRequired) != 0;
}

// An edited record is removed first and then inserted like a new one, so a changed name moves it
// to its sorted place: in a, c, e, turning c into f leaves a, e and gives index 2.
void OnEntryOk(HWND dialog, int mode) {
  IntranetRecord entry{};
  if (!TakeEntry(dialog, &entry)) return;
  std::vector<IntranetRecord> changed = g_intranet.list;
  if (mode == kEdit && Valid(g_intranet.selected)) changed.erase(changed.begin() + g_intranet.selected);
  const size_t at = InsertIntranet(&changed, entry);
  // Set only after a successful store; otherwise the list is unchanged and the index would point
  // at some other record.
  if (Store(dialog, changed)) g_intranet.reselect = static_cast<int>(at);
  EndDialog(dialog, 1);
}

bool FillPlaceCombos(HWND dialog) {
  HWND states = GetDlgItem(dialog, IDC_INTRANET_STATE);
  HWND countries = GetDlgItem(dialog, IDC_INTRANET_COUNTRY);
  if (!g_intranet.have_countries) {
    MessageBoxA(dialog, "Error from LoadCountryList", "Temporary Message", MB_OK | MB_ICONSTOP);
    return false;
  }
  if (!g_intranet.have_states) {
    MessageBoxA(dialog, "Error from LoadStateList", "Temporary Message", MB_OK | MB_ICONSTOP);
    return false;
  }
  for (const auto& country : g_intranet.countries)
    SendMessageA(countries, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(country.first.c_str()));
  // "None" is added by hand, and StateNameToCode turns it into the blank that marks a record
  // without a state.
  SendMessageA(states, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("None"));
  for (const auto& state : g_intranet.states)
    SendMessageA(states, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(state.first.c_str()));
  return true;
}

// Shows a name in a combo: its list row when there is one, else as typed.
void ShowInCombo(HWND dialog, int id, const std::string& text) {
  const LRESULT at = SendDlgItemMessageA(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(text.c_str()));
  if (at != CB_ERR) SendDlgItemMessageA(dialog, id, CB_SETCURSEL, at, 0);
  else SetDlgItemTextA(dialog, id, text.c_str());
}

INT_PTR CALLBACK IntranetEntryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const int mode = static_cast<int>(lparam);
      // Kept with the window, since OK arrives in a later message and must know whether an old
      // record is to be removed.
      SetWindowLongPtrA(dialog, DWLP_USER, mode);
      if (mode != kCreate && mode != kEdit) {
        MessageBoxA(dialog, "Invalid argument to Intranet_EditOrCreatentry", "Temporary Message", MB_OK);
        EndDialog(dialog, 0);
        return TRUE;
      }
      // Only a new entry can pass the limit, because an edit removes one record before it inserts
      // one. Refusing at 2048 records keeps the list within what ParseIntranet accepts at the next
      // read.
      if (mode == kCreate && g_intranet.list.size() >= kIntranetLimit) {
        ShowLimitMessage(dialog);
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (HFONT bold = g_intranet.bold)
        for (int id : {8100, 8101, 8103, 8104, 8105, 8106}) vxh::SwitchFontToBold(dialog, id, bold);
      if (!FillPlaceCombos(dialog)) return TRUE;
      // One less than each field, to leave room for the closing zero: 49 characters for the name,
      // 99 for the description, 29 for the city and 49 for the pattern.
      const int limits[][2] = {{IDE_INTRANET_NAME, sizeof IntranetRecord::name - 1},
                               {IDE_INTRANET_DESCRIPTION, sizeof IntranetRecord::description - 1},
                               {IDE_INTRANET_CITY, sizeof IntranetRecord::city - 1},
                               {IDE_INTRANET_PATTERN, sizeof IntranetRecord::pattern - 1}};
      for (const auto& l : limits) SendDlgItemMessageA(dialog, l[0], EM_LIMITTEXT, l[1], 0);
      SendDlgItemMessageA(dialog, IDC_INTRANET_STATE, CB_LIMITTEXT, sizeof IntranetRecord::state - 1, 0);
      SendDlgItemMessageA(dialog, IDC_INTRANET_COUNTRY, CB_LIMITTEXT, sizeof IntranetRecord::country - 1, 0);
      if (mode == kEdit && Valid(g_intranet.selected)) {
        const IntranetRecord& e = g_intranet.list[g_intranet.selected];
        SetDlgItemTextA(dialog, IDE_INTRANET_NAME, e.name);
        SetDlgItemTextA(dialog, IDE_INTRANET_DESCRIPTION, e.description);
        // IntranetText writes an empty city as one blank, which is turned back into an empty box
        // here.
        SetDlgItemTextA(dialog, IDE_INTRANET_CITY, e.city[0] == ' ' && !e.city[1] ? "" : e.city);
        SetDlgItemTextA(dialog, IDE_INTRANET_PATTERN, e.pattern);
        ShowInCombo(dialog, IDC_INTRANET_STATE, StateCodeToName(g_intranet.states, e.state));
        ShowInCombo(dialog, IDC_INTRANET_COUNTRY, CountryCodeToName(g_intranet.countries, e.country));
      } else {
        ShowInCombo(dialog, IDC_INTRANET_STATE, "None");
        ShowInCombo(dialog, IDC_INTRANET_COUNTRY, CountryCodeToName(g_intranet.countries, "US"));
      }
      VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_INTRANET_PICTURE), VXUI_GetBitmapResource(7),
                               VXUI_GetBitmapInstance());
      vxh::CenterWindowOnScreen(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) return TRUE;
      switch (LOWORD(wparam)) {
        case IDB_ENTRY_OK:
        case IDOK: OnEntryOk(dialog, static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER))); break;
        case IDB_ENTRY_CANCEL:
        case IDCANCEL: EndDialog(dialog, 0); break;
        case IDB_ENTRY_HELP: WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, 4079); break;
      }
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

// ---- "Delete an Intranet Domain" -----------------------------------------------

INT_PTR CALLBACK IntranetDeleteDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (Valid(g_intranet.selected)) {
        const IntranetRecord& e = g_intranet.list[g_intranet.selected];
        // Shows the description, or the name when the description is empty or the single blank
        // that the file holds for an empty field.
        SetDlgItemTextA(dialog, IDT_INTRANET_DELETE_NAME, e.description[0] && strcmp(e.description, " ") != 0
                                                              ? e.description
                                                              : e.name);
      }
      VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_DELETE_PICTURE), VXUI_GetBitmapResource(2),
                               VXUI_GetBitmapInstance());
      vxh::CenterWindowOnScreen(dialog);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) return TRUE;
      switch (LOWORD(wparam)) {
        case IDB_INTRANET_DELETE_OK:
        case IDOK: {
          int result = 0;
          if (Valid(g_intranet.selected)) {
            std::vector<IntranetRecord> changed = g_intranet.list;
            changed.erase(changed.begin() + g_intranet.selected);
            if (Store(dialog, changed)) {
              ShowDetails(-1);
              // Moves to the row above: after row 3 is deleted, row 2 is selected. Deleting row 0
              // keeps 0, which is now the record that followed, and Refresh copes with a list that
              // became empty.
              if (g_intranet.selected > 0) --g_intranet.selected;
              result = 1;
            }
          }
          EndDialog(dialog, result);
          break;
        }
        case IDB_INTRANET_DELETE_CANCEL:
        case IDCANCEL: EndDialog(dialog, 0); break;
        case IDB_INTRANET_DELETE_HELP: WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, 4086); break;
      }
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
  }
  return FALSE;
}

// The file's bytes; false when it exists but cannot be read.
bool ReadListFile(const std::string& path, std::string* text) {
  text->clear();
  vxw::FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND;
  char buffer[16384];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got) text->append(buffer, got);
  return true;
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

// Loads the lists before the dialog opens, then runs it modally. Returns -1 when the dialog
// template is missing and 0 otherwise, whether or not anything was changed.
extern "C" INT_PTR WINAPI VXM_EditIntranet(HWND owner) {
  LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_INTRANET);
  if (!t) return -1;
  g_intranet = IntranetEditor();
  g_intranet.have_countries = LoadCountryList(&g_intranet.countries);
  g_intranet.have_states = LoadStateList(&g_intranet.states);
  std::string text;
  ListRead read;
  // A missing file comes back as empty text and gives an empty, complete list. One that exists but
  // cannot be opened counts as unread, so the first save asks before replacing it.
  if (ReadListFile(ListFilePath(kFileName), &text)) {
    g_intranet.list = ParseIntranet(text, &read);
  } else {
    read.unread = true;
  }
  g_intranet.incomplete = read.incomplete();
  // One message at most: the limit outranks unread lines. The editor opens in either case.
  if (read.over_limit) {
    ShowLimitMessage(owner);
  } else if (read.unread) {
    char message[kLngStringSize + MAX_PATH];
    snprintf(message, sizeof message, LoadLngString(IDS_LIST_NOT_READ_WHOLE, 0), kFileName);
    MessageBoxA(owner, message, LoadLngString(IDS_LIST_CAPTION, 1), MB_OK | MB_ICONWARNING);
  }
  DialogBoxIndirectParamA(module().instance, t, owner, IntranetDlg, 0);
  g_intranet = IntranetEditor();
  return 0;
}
