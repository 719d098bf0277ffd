// "Edit File Types": the extensions of DownloadTypes or DocumentTypes, each
// with the condition on a query in the URL, read and written through the
// engine's file-type calls. A row's parameter is its slot; removed slots
// stay empty until OK closes the gaps.
#include <windows.h>

#include <commctrl.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "CFG/list_editors.h"
#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "options_sheet.h"
#include "quillan.h"
#include "small_dialogs.h"

namespace vxlog {
namespace {

// Kinds of condition the editor offers: its list text, its radio button
// and the explanation under the buttons.
constexpr struct {
  // The value kept in FileType::kind; the rows are searched by it and not by position.
  uint32_t kind;
  WORD text;
  int radio;
  WORD explanation;
} kConditions[] = {
    {0, IDS_FILE_TYPE_NON_SCRIPTS, IDR_FILE_TYPE_NON_SCRIPTS, IDS_FILE_TYPE_NON_SCRIPTS_TEXT},
    {1, IDS_FILE_TYPE_SCRIPTS, IDR_FILE_TYPE_SCRIPTS, IDS_FILE_TYPE_SCRIPTS_TEXT},
    {2, IDS_FILE_TYPE_ALWAYS, IDR_FILE_TYPE_ALWAYS, IDS_FILE_TYPE_ALWAYS_TEXT},
};

// State of the open editor. A record in a slot belongs to the editor until FreeAll, Remove or a
// completed edit frees it.
struct Editor {
  const ListEditorParam* param = nullptr;
  // Null marks a free slot. Slots do not move while the dialog is in use, because each list row
  // refers to its record by slot number.
  std::array<FileType*, kMaxListItems> slots{};
  HWND list = nullptr;

  // Clears each slot as it frees it, so a second call does nothing. Save and Cancel rely on this,
  // as RunFileTypesEditor calls it again after the dialog has ended.
  void FreeAll() {
    for (FileType*& slot : slots) {
      if (slot) FreeFileType(slot);
      slot = nullptr;
    }
  }
};
Editor g_editor;  // one editor at a time, modal

void Center(HWND dialog) {
  RECT r;
  GetWindowRect(dialog, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int SelectedCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETSELECTEDCOUNT, 0, 0)); }

// Both buttons need a selection, but Edit also checks for exactly one row, so with several
// selected the button is enabled and does nothing.
void UpdateButtons(HWND dialog) {
  const bool any = SelectedCount(g_editor.list) > 0;
  EnableWindow(GetDlgItem(dialog, IDB_FILE_TYPES_EDIT), any);
  EnableWindow(GetDlgItem(dialog, IDB_FILE_TYPES_REMOVE), any);
}

// ---- "Add File Type" / "Edit File Type" ---------------------------------------------

void ShowExplanation(HWND dialog) {
  for (const auto& c : kConditions)
    if (IsDlgButtonChecked(dialog, c.radio) == BST_CHECKED)
      SetDlgItemTextA(dialog, IDT_FILE_TYPE_EXPLANATION, LoadLngString(c.explanation, 0));
}

// Serves both adding and editing. The record arrives in lParam, is kept in DWLP_USER for later
// messages, and is changed only by an accepted OK, so after Cancel the caller has the record it
// passed in.
INT_PTR CALLBACK FileTypeEntryDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* record = reinterpret_cast<FileType*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      record = reinterpret_cast<FileType*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      SendDlgItemMessageA(dialog, IDE_FILE_TYPE_EXTENSION, EM_LIMITTEXT, kMaxWordLength, 0);
      int radio = IDR_FILE_TYPE_ALWAYS;
      // An empty name is what marks an add; the condition then starts at ALWAYS whatever kind the
      // record holds.
      if (!record->name[0]) {
        SetWindowTextA(dialog, LoadLngString(IDS_FILE_TYPE_ADD_CAPTION, 0));
        SetDlgItemTextA(dialog, IDOK, LoadLngString(IDS_FILE_TYPE_ADD_BUTTON, 0));
      } else {
        SetWindowTextA(dialog, LoadLngString(IDS_FILE_TYPE_EDIT_CAPTION, 0));
        char shown[kMaxWordLength + 1];
        lstrcpynA(shown, record->name, sizeof shown);
        SetDlgItemTextA(dialog, IDE_FILE_TYPE_EXTENSION, shown);
        // A kind other than 0 and 2 selects the SCRIPTS button, so OK stores it as 1: a record of
        // kind 5 would become kind 1.
        radio = record->kind == 0 ? IDR_FILE_TYPE_NON_SCRIPTS : record->kind == 2 ? IDR_FILE_TYPE_ALWAYS
                                                                                   : IDR_FILE_TYPE_SCRIPTS;
      }
      // Clears the buttons from the first id to the second before checking one, so the third
      // button's id has to lie between them.
      CheckRadioButton(dialog, IDR_FILE_TYPE_ALWAYS, IDR_FILE_TYPE_SCRIPTS, radio);
      ShowExplanation(dialog);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDR_FILE_TYPE_ALWAYS:
        case IDR_FILE_TYPE_NON_SCRIPTS:
        case IDR_FILE_TYPE_SCRIPTS: ShowExplanation(dialog); return TRUE;
        case IDOK: {
          char text[kMaxWordLength + 1] = "";
          GetDlgItemTextA(dialog, IDE_FILE_TYPE_EXTENSION, text, sizeof text);
          // ".zip" becomes "zip" and "..zip" becomes ".zip"; a lone "." leaves nothing and is
          // refused below.
          const char* extension = text[0] == '.' ? text + 1 : text;  // one leading point only
          // The stored list is split at these, so a name holding one would
          // come back as broken entries.
          if (!*extension || strpbrk(extension, " \t;,{}")) {
            MessageBoxById(dialog, IDS_FILE_TYPE_NO_EXTENSION, IDS_FILE_TYPE_NO_EXTENSION_CAPTION,
                           MB_OK | MB_ICONWARNING);
            SetFocus(GetDlgItem(dialog, IDE_FILE_TYPE_EXTENSION));
            return TRUE;
          }
          lstrcpynA(record->name, extension, sizeof record->name);
          for (const auto& c : kConditions)
            if (IsDlgButtonChecked(dialog, c.radio) == BST_CHECKED) record->kind = c.kind;
          EndDialog(dialog, 1);
          return TRUE;
        }
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDB_LIST_EDITOR_HELP: ShowOptionsHelp(dialog, 12013, kHelpDomains); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

// 1 when the record was filled.
INT_PTR EditFileType(HWND owner, FileType* record) {
  LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_FILE_TYPE_ENTRY);
  return t ? DialogBoxIndirectParamA(module().instance, t, owner, FileTypeEntryDlgProc, reinterpret_cast<LPARAM>(record))
           : 0;
}

// ---- "Edit File Types" ----------------------------------------------------------------

// Inserts the row of a slot's record; the new row's index, -1 on failure.
int FileTypes_InsertRow(HWND list, const FileType* record, int slot) {
  // The item structure takes a writable text pointer, so the name is copied out of the const
  // record.
  char name[sizeof record->name];
  lstrcpynA(name, record->name, sizeof name);
  LVITEMA item = {};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  // A position past the end appends the row: slot 5 in a list of three rows lands in row 3. The
  // row number can thus differ from the slot, which is why the slot travels in lParam and the
  // returned row is used from here on.
  item.iItem = slot;
  item.pszText = name;
  item.lParam = slot;
  const int row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  if (row < 0) return row;
  char condition[kLngStringSize] = "";  // a kind the editor does not offer shows no condition
  for (const auto& c : kConditions)
    if (c.kind == record->kind) LoadLngString(c.text, condition);
  item.mask = LVIF_TEXT;
  item.iItem = row;
  item.iSubItem = 1;
  item.pszText = condition;
  SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
  return row;
}

// Needed wherever a row leads back to its record, because row numbers and slots drift apart once
// rows have been removed.
int RowSlot(HWND list, int row) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  return static_cast<int>(item.lParam);
}

void SelectOnly(HWND list, int row) {
  // Index -1 addresses all rows, so the earlier selection is gone before the new row gets
  // selection and focus.
  ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_EnsureVisible(list, row, FALSE);
  SetFocus(list);
}

void Start(HWND dialog) {
  // Stored before rows go in, because UpdateButtons reads it when the list reports a change.
  HWND list = g_editor.list = GetDlgItem(dialog, IDC_FILE_TYPES_LIST);
  SetWindowTextA(dialog, LoadLngString(g_editor.param->title_id, 0));
  LVCOLUMNA column = {};
  column.mask = LVCF_TEXT | LVCF_SUBITEM;
  column.pszText = LoadLngString(IDS_FILE_TYPES_EXTENSION, 0);
  SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
  column.pszText = LoadLngString(IDS_FILE_TYPES_CONDITIONS, 0);
  column.iSubItem = 1;
  SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);

  uint16_t count = 0;
  FileType** read = GetFileTypesFromIniFile(&count, g_editor.param->key, DefaultFileTypes(g_editor.param->key));
  // Takes over the first 50 records and frees those beyond, which have no slot. A null result
  // leaves the list empty.
  for (uint16_t i = 0; read && i < count; ++i) {
    if (i < kMaxListItems) g_editor.slots[i] = read[i];
    else FreeFileType(read[i]);
  }
  if (read) FreeFileTypesArray(read, 0);  // the records are the editor's now
  for (int i = 0; i < kMaxListItems; ++i)
    if (g_editor.slots[i]) FileTypes_InsertRow(list, g_editor.slots[i], i);
  // The extensions' column as wide as its widest text or its heading,
  // whichever is wider; the conditions take the rest.
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE);
  const int heading = static_cast<int>(SendMessageA(list, LVM_GETSTRINGWIDTHA, 0,
                                                    reinterpret_cast<LPARAM>(LoadLngString(IDS_FILE_TYPES_EXTENSION, 0)))) + 16;
  if (SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0) < heading) SendMessageA(list, LVM_SETCOLUMNWIDTH, 0, heading);
  // On the last column this width fills the space left over, so the first column must have its
  // final width by now.
  SendMessageA(list, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
  Center(dialog);
  UpdateButtons(dialog);
}

// The record is created before the entry dialog opens and gets an owner on each path: a slot when
// accepted, or FreeFileType when cancelled.
void Add(HWND dialog) {
  HWND list = g_editor.list;
  if (ListView_GetItemCount(list) >= kMaxListItems) {
    char format[kLngStringSize], text[2 * kLngStringSize];
    LoadLngString(IDS_FILE_TYPES_FULL, format);
    snprintf(text, sizeof text, format, kMaxListItems);
    MessageBoxA(dialog, text, LoadLngString(IDS_FILE_TYPES_FULL_CAPTION, 1), MB_OK | MB_ICONWARNING);
    return;
  }
  FileType* record = CreateFileType();
  if (!record) return;
  if (EditFileType(dialog, record) != 1) {
    FreeFileType(record);
    return;
  }
  // Takes the lowest free slot. After slot 1 of 0 to 4 was removed, the new record goes to slot 1
  // and its row to position 1, between those of slots 0 and 2.
  for (int slot = 0; slot < kMaxListItems; ++slot) {
    if (g_editor.slots[slot]) continue;
    g_editor.slots[slot] = record;
    const int row = FileTypes_InsertRow(list, record, slot);
    // If the row could not be inserted, the record still holds its slot and is written on OK.
    if (row >= 0) SelectOnly(list, row);
    return;
  }
  FreeFileType(record);  // no empty slot: the row count said there was one
}

// The entry dialog works on a copy, so Cancel leaves the slot's record and its row alone. After OK
// the copy takes over the slot, the old record is freed, and the row is made anew to show the
// changed texts.
void Edit(HWND dialog) {
  HWND list = g_editor.list;
  if (SelectedCount(list) != 1) return;
  const int row = ListView_GetNextItem(list, -1, LVNI_SELECTED);
  const int slot = RowSlot(list, row);
  if (slot < 0 || slot >= kMaxListItems || !g_editor.slots[slot]) return;
  FileType* copy = CreateFileType();
  if (!copy) return;
  *copy = *g_editor.slots[slot];
  if (EditFileType(dialog, copy) != 1) {
    FreeFileType(copy);
    return;
  }
  FreeFileType(g_editor.slots[slot]);
  g_editor.slots[slot] = copy;
  ListView_DeleteItem(list, row);
  const int again = FileTypes_InsertRow(list, copy, slot);
  if (again >= 0) SelectOnly(list, again);
}

void Remove(HWND dialog) {
  HWND list = g_editor.list;
  // Each pass searches from the top again, so the shift caused by deleting a row cannot make it
  // skip one. The loop ends because each found row is deleted.
  for (int row; (row = ListView_GetNextItem(list, -1, LVNI_SELECTED)) >= 0;) {
    const int slot = RowSlot(list, row);
    if (slot >= 0 && slot < kMaxListItems && g_editor.slots[slot]) {
      FreeFileType(g_editor.slots[slot]);
      g_editor.slots[slot] = nullptr;
    }
    ListView_DeleteItem(list, row);
  }
  UpdateButtons(dialog);
}

// The engine call takes a plain array and a count, so the records must sit at the front without
// gaps. Records in slots 0, 2 and 5 move to 0, 1 and 2.
void Save(HWND dialog) {
  // Filled slots move down into the gaps, keeping their order.
  int count = 0;
  for (int slot = 0; slot < kMaxListItems; ++slot)
    if (FileType* record = g_editor.slots[slot]) {
      // Cleared before the store, since both lines name the same slot while there has been no gap
      // yet; the other order would lose the record.
      g_editor.slots[slot] = nullptr;
      g_editor.slots[count++] = record;
    }
  if (!WriteFileTypesToIniFile(static_cast<uint16_t>(count), g_editor.slots.data(), g_editor.param->key)) {
    // The rows still point at the old slots: list them again from the
    // compacted array before the user tries again.
    HWND list = g_editor.list;
    ListView_DeleteAllItems(list);
    for (int i = 0; i < count; ++i) FileTypes_InsertRow(list, g_editor.slots[i], i);
    MessageBoxA(dialog, "The list could not be written to the module's settings file.", kMessageCaption,
                MB_OK | MB_ICONSTOP);
    return;
  }
  // The records are still the editor's after the write and are freed here.
  g_editor.FreeAll();
  EndDialog(dialog, 1);
}

INT_PTR CALLBACK FileTypesDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: Start(dialog); return TRUE;
    case WM_NOTIFY: {
      const auto* note = reinterpret_cast<const NMHDR*>(lparam);
      if (note->idFrom == IDC_FILE_TYPES_LIST && note->code == LVN_ITEMCHANGED) UpdateButtons(dialog);
      // A double click on empty space ends up with no row selected, and Edit then returns at once.
      if (note->idFrom == IDC_FILE_TYPES_LIST && note->code == NM_DBLCLK) Edit(dialog);
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDB_FILE_TYPES_ADD: Add(dialog); return TRUE;
        case IDB_FILE_TYPES_EDIT: Edit(dialog); return TRUE;
        case IDB_FILE_TYPES_REMOVE: Remove(dialog); return TRUE;
        case IDOK: Save(dialog); return TRUE;
        case IDCANCEL:
          // Discards additions, edits and removals together, since nothing reaches the INI before
          // Save.
          g_editor.FreeAll();
          EndDialog(dialog, 0);
          return TRUE;
        case IDB_LIST_EDITOR_HELP: ShowOptionsHelp(dialog, 12009, kHelpDomains); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

// Blank-separated extensions, with the key compared without letter case. Start passes them to the
// engine as the fallback; an unknown key gets an empty list.
const char* DefaultFileTypes(const char* key) {
  // The engine's lists for an absent key.
  if (lstrcmpiA(key, "DocumentTypes") == 0) return "htm txt mdl shtml htmls html";
  if (lstrcmpiA(key, "DownloadTypes") == 0) return "exe com zip pdf arc bin sit tar gz z arj";
  return "";
}

// Runs the modal dialog and gives 1 only when the list was written. param is held by address in
// g_editor, so it has to outlive the call, which the caller's reference does.
INT_PTR RunFileTypesEditor(HWND owner, const ListEditorParam& param) {
  LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_FILE_TYPES_EDITOR);
  if (!t) return 0;
  // Starts with empty slots and no list window. Assigning over filled slots would lose their
  // records, which the FreeAll at the end of each run prevents.
  g_editor = Editor{};
  g_editor.param = &param;
  const INT_PTR result = DialogBoxIndirectParamA(module().instance, t, owner, FileTypesDlgProc, 0);
  // Also covers a dialog that ended without passing through Save or Cancel.
  g_editor.FreeAll();
  return result == 1 ? 1 : 0;
}

}  // namespace vxlog
