// "Ad Views and Clicks Configuration": the list of ads whose views and
// clicks the reports count, kept in ADVIEWS.TXT of the program folder.
// The list is read once as the editor opens and written after each change;
// a file the editor could not read whole is left alone until the user
// changes the list and agrees that the unread lines go.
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
#include "vx_windows.h"

namespace vxlog {
namespace {

// Runs a modal list window over an in-memory copy of the ad file, with two small dialogs for
// entering and deleting an ad. VXM_EditAdViews fills g_ads before the window opens, and the dialog
// procedures share it. A change is made on a copy of the list and goes through Store, which saves
// before it replaces g_ads.list, so the window shows what was read or last saved. After either
// small dialog closes, a posted kMsgRefresh rebuilds the rows and restores the selection.
constexpr UINT kMsgRefresh = 5024;
constexpr char kFileName[] = "ADVIEWS.TXT";
// Travels as the entry dialog's lParam.
enum EntryMode : int { kCreate = 1, kEdit = 2 };

// Rows in the window are filled in the order of list, so selected serves both as row number and as
// index into list. bold is null when there is no font of our own to delete, and a reselect of -1
// means no row is waiting.
struct AdViewsEditor {
  HWND dialog = nullptr;
  HFONT bold = nullptr;
  std::vector<AdViewRecord> list;
  bool incomplete = false;
  int selected = 0;
  int reselect = -1;  // the row an entry dialog just stored
};
AdViewsEditor g_ads;

INT_PTR CALLBACK AdEntryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK AdDeleteDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

HWND List() { return GetDlgItem(g_ads.dialog, IDC_AD_LIST); }
// The first selected row, -1 for none; asked of the list, which may hold
// thousands of rows.
int SelectedRow() { return ListView_GetNextItem(List(), -1, LVNI_SELECTED); }

void ShowLimitMessage(HWND owner) {
  // The 16 extra characters leave room for the limit's digits.
  char text[kLngStringSize + 16];
  snprintf(text, sizeof text, LoadLngString(IDS_AD_LIMIT, 0), static_cast<int>(kAdViewLimit));
  MessageBoxA(owner, text, LoadLngString(IDS_AD_LIMIT_CAPTION, 1), MB_OK | MB_ICONINFORMATION);
}

// Saves the changed list; the editor keeps the old one when it is not saved.
bool Store(HWND owner, const std::vector<AdViewRecord>& changed) {
  // Saving comes first: changing the list before a save that fails would leave the window showing
  // ads the file does not have.
  if (!SaveListFile(owner, kFileName, AdViewsText(changed), &g_ads.incomplete)) return false;
  g_ads.list = changed;
  return true;
}

void EnableEditButtons() {
  // Tests the list, not the selection, because Refresh selects a row whenever there is one.
  const BOOL any = !g_ads.list.empty();
  EnableWindow(GetDlgItem(g_ads.dialog, IDB_AD_EDIT), any);
  EnableWindow(GetDlgItem(g_ads.dialog, IDB_AD_DELETE), any);
}

void Refresh() {
  HWND list = List();
  // Drawn once at the end: row by row a long list takes minutes.
  SendMessageA(list, WM_SETREDRAW, FALSE, 0);
  // The rows are rebuilt from g_ads.list, so the selection is lost here and has to be set again
  // below.
  ListView_DeleteAllItems(list);
  for (const AdViewRecord& e : g_ads.list) AddTabbedListRow(list, (std::string(e.description) + "\t").c_str());
  SendMessageA(list, WM_SETREDRAW, TRUE, 0);
  // Nothing was painted while redrawing was off, so the whole list is marked for painting.
  InvalidateRect(list, nullptr, TRUE);
  // A row just stored takes precedence over the former selection, once: reselect is cleared so
  // that a later refresh after a cancel keeps the user's row.
  if (g_ads.reselect >= 0) g_ads.selected = g_ads.reselect;
  g_ads.reselect = -1;
  const int rows = static_cast<int>(g_ads.list.size());
  // Falls back to the first row when the index no longer fits the list. In an empty list it stays
  // 0 and no row is selected.
  if (g_ads.selected < 0 || g_ads.selected >= rows) g_ads.selected = 0;
  if (rows) {
    ListView_SetItemState(list, g_ads.selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, g_ads.selected, FALSE);
  }
  EnableEditButtons();
}

bool CheckSelection(const char* empty_text, const char* empty_caption) {
  return CheckListSelection(g_ads.dialog, SelectedRow(), g_ads.list.empty(), empty_text, empty_caption);
}

void RunEntryDialog(int mode) {
  if (LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_AD_ENTRY))
    DialogBoxIndirectParamA(module().instance, t, g_ads.dialog, AdEntryDlg, mode);
  // Posted, not called: a double click gets here from inside the list's own notification, and
  // Refresh deletes the rows that notification is about. It is posted after a cancel too, which
  // just rebuilds the same rows.
  PostMessageA(g_ads.dialog, kMsgRefresh, 0, 0);
}

void OnCommand(int id) {
  switch (id) {
    case IDB_AD_CLOSE:
    case IDCANCEL: EndDialog(g_ads.dialog, 1); break;
    case IDB_AD_ADD: RunEntryDialog(kCreate); break;
    case IDB_AD_EDIT:
      if (CheckSelection("No entries to edit", "No entries")) RunEntryDialog(kEdit);
      break;
    case IDB_AD_DELETE:
      if (CheckSelection("No Entries to Delete", "No Entries")) {
        if (LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_AD_DELETE))
          DialogBoxIndirectParamA(module().instance, t, g_ads.dialog, AdDeleteDlg, 0);
        PostMessageA(g_ads.dialog, kMsgRefresh, 0, 0);
      }
      break;
    case IDB_AD_HELP: WinHelpA(g_ads.dialog, module().help_file.c_str(), HELP_CONTEXT, 4068); break;
  }
}

INT_PTR CALLBACK AdViewsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      // Must be set before anything else, since List() finds the list through it.
      g_ads.dialog = dialog;
      g_ads.selected = 0;
      g_ads.reselect = -1;
      HFONT own = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
      g_ads.bold = vxh::PrepWindowFonts(dialog);
      // When PrepWindowFonts answers the font the dialog already had, it is not ours. Clearing
      // bold keeps WM_DESTROY from deleting it and leaves the entry dialog's labels as they are.
      if (g_ads.bold == own) g_ads.bold = nullptr;
      vxh::InsertListColumns(List(), LoadLngString(IDS_AD_COLUMNS, 0));
      vxh::CenterWindowOnScreen(dialog);
      VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_AD_PICTURE), VXUI_GetBitmapResource(4), VXUI_GetBitmapInstance());
      PostMessageA(dialog, kMsgRefresh, 0, 0);
      return TRUE;
    }
    case kMsgRefresh: Refresh(); return TRUE;
    case WM_DRAWITEM:
      if (wparam == IDC_AD_LIST) {
        DrawStateListViewItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      if (note->idFrom != IDC_AD_LIST) return FALSE;
      if (note->code == LVN_ITEMCHANGED && ListSelectionChanged(lparam) &&
          !g_ads.list.empty()) {
        // Moving from row 2 to row 5 can report the deselection first, when no row is selected.
        // The old index is kept then, so selected goes from 2 to 5 without passing through -1.
        const int row = SelectedRow();
        if (row >= 0) g_ads.selected = row;
      } else if (note->code == NM_DBLCLK && SelectedRow() >= 0) {
        RunEntryDialog(kEdit);
      }
      return TRUE;
    }
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) OnCommand(LOWORD(wparam));
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
    case WM_DESTROY:
      if (g_ads.bold) DeleteObject(g_ads.bold);
      g_ads.bold = nullptr;
      return FALSE;
  }
  return FALSE;
}

// ---- "Edit an Ad Definition" ---------------------------------------------------

std::string FieldText(HWND dialog, int id) {
  char text[300] = "";
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void EnableEntryOk(HWND dialog) {
  // An ad needs a description and at least one of the two patterns: a description with a view text
  // alone is enough, a description alone is not.
  const bool ok = !FieldText(dialog, IDE_AD_DESCRIPTION).empty() &&
                  (!FieldText(dialog, IDE_AD_CLICK).empty() || !FieldText(dialog, IDE_AD_VIEW).empty());
  EnableWindow(GetDlgItem(dialog, IDB_ENTRY_OK), ok);
}

void OnEntryOk(HWND dialog, int mode) {
  // The file has no escape for a quote: the reader would stop at it.
  for (int id : {IDE_AD_DESCRIPTION, IDE_AD_VIEW, IDE_AD_CLICK})
    if (FieldText(dialog, id).find('"') != std::string::npos) {
      // The dialog stays open with the focus in the field at fault, and nothing has been changed
      // yet.
      MessageBoxById(dialog, IDS_AD_QUOTE_REFUSED, IDS_LIST_CAPTION, MB_OK | MB_ICONWARNING);
      SetFocus(GetDlgItem(dialog, id));
      return;
    }
  std::vector<AdViewRecord> changed = g_ads.list;
  // Editing means taking the old entry out and inserting the new one. The old one goes first,
  // because otherwise the index from InsertAdView would be one too high for an entry placed behind
  // it.
  if (mode == kEdit && g_ads.selected >= 0 && g_ads.selected < static_cast<int>(changed.size()))
    changed.erase(changed.begin() + g_ads.selected);
  AdViewRecord entry{};
  GetDlgItemTextA(dialog, IDE_AD_VIEW, entry.view, sizeof entry.view);
  GetDlgItemTextA(dialog, IDE_AD_CLICK, entry.click, sizeof entry.click);
  GetDlgItemTextA(dialog, IDE_AD_DESCRIPTION, entry.description, sizeof entry.description);
  const size_t at = InsertAdView(&changed, entry);
  // The new index counts only once the list was saved; otherwise Refresh goes back to the row
  // selected before.
  if (Store(dialog, changed)) g_ads.reselect = static_cast<int>(at);
  EndDialog(dialog, 1);
}

INT_PTR CALLBACK AdEntryDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const int mode = static_cast<int>(lparam);
      // Kept for the OK button, whose message does not carry the mode.
      SetWindowLongPtrA(dialog, DWLP_USER, mode);
      // Editing replaces an entry and leaves the count alone, so it is allowed in a full list.
      // Ending the dialog here closes it before it is shown.
      if (mode == kCreate && g_ads.list.size() >= kAdViewLimit) {
        ShowLimitMessage(dialog);
        EndDialog(dialog, 0);
        return TRUE;
      }
      if (HFONT bold = g_ads.bold)
        for (int id : {IDT_AD_DESCRIPTION_LABEL, IDT_AD_VIEW_LABEL, IDT_AD_CLICK_LABEL})
          vxh::SwitchFontToBold(dialog, id, bold);
      SetWindowTextA(dialog, LoadLngString(mode == kCreate ? IDS_AD_CREATE_CAPTION : IDS_AD_EDIT_CAPTION, 0));
      // Each field is limited to one character less than its buffer in AdViewRecord, so the text
      // and its final zero fit when OnEntryOk copies them.
      SendDlgItemMessageA(dialog, IDE_AD_DESCRIPTION, EM_LIMITTEXT, sizeof AdViewRecord::description - 1, 0);
      SendDlgItemMessageA(dialog, IDE_AD_VIEW, EM_LIMITTEXT, sizeof AdViewRecord::view - 1, 0);
      SendDlgItemMessageA(dialog, IDE_AD_CLICK, EM_LIMITTEXT, sizeof AdViewRecord::click - 1, 0);
      if (mode == kEdit && g_ads.selected >= 0 && g_ads.selected < static_cast<int>(g_ads.list.size())) {
        const AdViewRecord& e = g_ads.list[g_ads.selected];
        SetDlgItemTextA(dialog, IDE_AD_DESCRIPTION, e.description);
        SetDlgItemTextA(dialog, IDE_AD_VIEW, e.view);
        SetDlgItemTextA(dialog, IDE_AD_CLICK, e.click);
      }
      // Sets the button's first state; an empty new entry starts with OK disabled.
      EnableEntryOk(dialog);
      VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_AD_ENTRY_PICTURE), VXUI_GetBitmapResource(2),
                               VXUI_GetBitmapInstance());
      vxh::CenterWindowOnScreen(dialog);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      if ((id == IDE_AD_DESCRIPTION || id == IDE_AD_VIEW || id == IDE_AD_CLICK) && code == EN_UPDATE) {
        EnableEntryOk(dialog);
      } else if (code == BN_CLICKED) {
        if (id == IDB_ENTRY_OK || id == IDOK) {
          // The Enter key can send IDOK while the button is disabled, so an entry without the
          // required fields is stopped here.
          if (IsWindowEnabled(GetDlgItem(dialog, IDB_ENTRY_OK)))
            OnEntryOk(dialog, static_cast<int>(GetWindowLongPtrA(dialog, DWLP_USER)));
        } else if (id == IDB_ENTRY_CANCEL || id == IDCANCEL) {
          EndDialog(dialog, 1);
        } else if (id == IDB_ENTRY_HELP) {
          WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, 4069);
        }
      }
      return TRUE;
    }
    case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
  }
  return FALSE;
}

// ---- "Delete an Ad Definition" -------------------------------------------------

INT_PTR CALLBACK AdDeleteDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // The index is checked because the list may be empty; the name then stays as the template
      // has it.
      if (g_ads.selected >= 0 && g_ads.selected < static_cast<int>(g_ads.list.size()))
        SetDlgItemTextA(dialog, IDT_AD_DELETE_NAME, g_ads.list[g_ads.selected].description);
      VXUI_SubclassFancyBitmap(GetDlgItem(dialog, IDC_DELETE_PICTURE), VXUI_GetBitmapResource(2),
                               VXUI_GetBitmapInstance());
      vxh::CenterWindowOnScreen(dialog);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) != BN_CLICKED) return TRUE;
      switch (LOWORD(wparam)) {
        case IDB_AD_DELETE_OK:
        case IDOK:
          if (g_ads.selected >= 0 && g_ads.selected < static_cast<int>(g_ads.list.size())) {
            std::vector<AdViewRecord> changed = g_ads.list;
            changed.erase(changed.begin() + g_ads.selected);
            // After a saved deletion the row above is selected: deleting row 4 of five selects row
            // 3 of four. At row 0 the index stays, and the next ad moves up into it.
            if (Store(dialog, changed) && g_ads.selected > 0) --g_ads.selected;
          }
          EndDialog(dialog, 1);
          break;
        case IDB_AD_DELETE_CANCEL:
        case IDCANCEL: EndDialog(dialog, 1); break;
        case IDB_AD_DELETE_HELP: WinHelpA(dialog, module().help_file.c_str(), HELP_CONTEXT, 4071); break;
      }
      return TRUE;
    case WM_CLOSE: EndDialog(dialog, 1); return TRUE;
  }
  return FALSE;
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

// Answers -1 when the dialog template cannot be had, before the file is read, and 0 in all other
// cases, whatever the user did in the editor.
extern "C" INT_PTR WINAPI VXM_EditAdViews(HWND owner) {
  LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_AD_VIEWS);
  if (!t) return -1;
  g_ads = AdViewsEditor();
  ListRead read;
  g_ads.list = ReadAdViews(&read);
  // Kept for Store, which hands it to SaveListFile with each save.
  g_ads.incomplete = read.incomplete();
  // At most one message is shown, and the limit comes first. The editor opens after either with
  // the entries that were read.
  if (read.over_limit) {
    ShowLimitMessage(owner);
  } else if (read.unread) {
    char text[kLngStringSize + MAX_PATH];
    snprintf(text, sizeof text, LoadLngString(IDS_LIST_NOT_READ_WHOLE, 0), kFileName);
    MessageBoxA(owner, text, LoadLngString(IDS_LIST_CAPTION, 1), MB_OK | MB_ICONWARNING);
  }
  DialogBoxIndirectParamA(module().instance, t, owner, AdViewsDlg, 0);
  // Releases the list's memory. The bold font is already gone by then, deleted as the window was
  // destroyed, so no handle is lost with the old state.
  g_ads = AdViewsEditor();
  return 0;
}
