// The report-language editor page: languages of the cartridge's template
// folder, the outline of LANG.TRE, the selected entry's text, and the
// Find/Replace, new-language and restore dialogs.
#include "vx_report_language_page.h"

#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>

#include "vx_report_language_editor.h"
#include "vx_report_language_ids.h"

namespace vxh {
namespace {

const char kEditorCaption[] = "Report Editor";
// The mark is part of the list box string itself, so an entry has to go through language_of before
// it serves as a name or a path.
const char kDefaultMark[] = " (Default)";
// The values are indexes into the image list, so their order must match the order in which
// WM_INITDIALOG adds the bitmaps.
enum Image { kHidden, kOpenGroup, kClosedGroup, kEntryImage, kChangedImage };

// One state for the whole process, shared by the page, its dialogs and the helpers through S(). It
// outlives the page window, so WM_INITDIALOG and WM_DESTROY reset the parts tied to a window.
struct PageState {
  ReportLanguagePageSetup setup;
  HWND page = nullptr;
  HWND find = nullptr;
  int cartridge = 0;
  std::string default_language;
  std::string current_file;
  ReportLanguageText text;
  bool languages_loaded = false;
  std::vector<LanguageOutlineItem> items;
  // Parallel to items: handles[i] is the tree node of items[i]. The two are filled and cleared
  // together, and an index into one is used on the other without a further check.
  std::vector<HTREEITEM> handles;
  HIMAGELIST images = nullptr;
  std::string outline_note;  // why the outline is empty, shown in its place
  bool filling = false;      // the edit is being filled, not typed into
  // Index into items of the last Find Next hit, or -1. Replace works on this entry, not on the
  // tree selection.
  int last_found = -1;
  // Set when the Find dialog closes. still_open reports it to a running search, which would
  // otherwise go on without its dialog.
  bool stop = false;
};

PageState& S() {
  static PageState s;
  return s;
}

// Null when the setup has no cartridges or the index is out of range. RptLang_LoadLanguages checks
// this before it calls the helpers that dereference the result.
const LanguageCartridge* cartridge() {
  PageState& s = S();
  return s.cartridge >= 0 && s.cartridge < static_cast<int>(s.setup.cartridges.size())
             ? &s.setup.cartridges[s.cartridge]
             : nullptr;
}

std::string item_text(HWND w, int id, int max) {
  std::string t(max + 1, '\0');
  // The count passed to Windows includes the closing null, hence max + 1; longer text is cut to
  // max characters.
  int n = GetDlgItemTextA(w, id, t.data(), max + 1);
  t.resize(n > 0 ? n : 0);
  return t;
}

std::string list_text(HWND list, int i) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, i, 0);
  if (n == LB_ERR) return {};
  // LB_GETTEXTLEN leaves out the null that LB_GETTEXT writes, so the buffer is one longer and is
  // cut back afterwards. An index of -1, as from a list without a selection, gives an empty string
  // above.
  std::string t(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t.data()));
  t.resize(static_cast<size_t>(n));
  return t;
}

// A list entry's language, without the default mark.
std::string language_of(const std::string& entry) {
  size_t mark = entry.find(kDefaultMark);
  return mark == std::string::npos ? entry : entry.substr(0, mark);
}

std::string read_ini(const std::string& file, const char* section, const char* key, const char* fallback) {
  char v[MAX_PATH] = {};
  GetPrivateProfileStringA(section, key, fallback, v, sizeof v, file.c_str());
  return v;
}

int selected_item() {
  PageState& s = S();
  HTREEITEM sel = TreeView_GetSelection(GetDlgItem(s.page, IDC_RPL_TREE));
  // Maps the tree's handle back to an index by a linear search; -1 means that no known node is
  // selected.
  for (size_t i = 0; i < s.handles.size(); ++i)
    if (s.handles[i] == sel) return static_cast<int>(i);
  return -1;
}

void set_image(size_t i, int image) {
  PageState& s = S();
  TVITEMA tv = {};
  tv.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = s.handles[i];
  // A tree view draws a selected node with a picture of its own, so both get the same one and
  // selecting an entry does not hide its changed mark.
  tv.iImage = tv.iSelectedImage = image;
  TreeView_SetItem(GetDlgItem(s.page, IDC_RPL_TREE), &tv);
}

void MarkEntryChanged(size_t i) {
  PageState& s = S();
  // An entry already marked is left alone, picture included. Replace All has to clear the flag
  // first for that reason.
  if (i >= s.items.size() || s.items[i].changed) return;
  s.items[i].changed = true;
  set_image(i, kChangedImage);
}

void ClearChangedMarks() {
  PageState& s = S();
  for (size_t i = 0; i < s.items.size(); ++i)
    if (s.items[i].changed) {
      s.items[i].changed = false;
      set_image(i, kEntryImage);
    }
}

void ShowSelectedEntryText() {
  PageState& s = S();
  int i = selected_item();
  // Without an outline the edit shows the reason. A group shows blank, and an entry shows its
  // value, or blank when the language lacks its key.
  std::string value = s.items.empty() ? s.outline_note : "";
  if (i >= 0 && !s.items[i].key.empty()) s.text.Get(s.items[i].key, &value);
  // Setting the text sends EN_CHANGE before the call returns. The flag makes entry_typed ignore
  // it, so showing a value is not taken for typing.
  s.filling = true;
  SetDlgItemTextA(s.page, IDC_RPL_TEXT, value.c_str());
  s.filling = false;
}

bool save_current(HWND owner) {
  PageState& s = S();
  std::string error;
  if (s.text.Save(s.current_file, &error)) {
    ClearChangedMarks();
    return true;
  }
  MessageBoxA(owner, ("Cannot save file\n" + s.current_file + "\n" + error).c_str(), "Save", MB_OK | MB_ICONSTOP);
  return false;
}

// Unsaved changes before a switch: Yes saves, No drops the marks. Answers
// IDCANCEL only when cancel was offered and chosen.
int ask_to_save(UINT buttons) {
  PageState& s = S();
  // With nothing unsaved the answer is IDNO without a question, so callers go straight on.
  if (!s.text.unsaved()) return IDNO;
  int answer = MessageBoxA(s.page,
                           "You've made changes to the current report language, do you want to save it before "
                           "switch to the other?",
                           kEditorCaption, buttons | MB_ICONQUESTION);
  if (answer == IDYES) save_current(s.page);
  else if (answer == IDNO) ClearChangedMarks();
  return answer;
}

void BuildTree() {
  PageState& s = S();
  HWND tree = GetDlgItem(s.page, IDC_RPL_TREE);
  TreeView_DeleteAllItems(tree);
  s.handles.clear();
  std::string why;
  s.items = ReadLanguageOutline(cartridge()->template_folder, &why);
  for (size_t i = 0; i < s.items.size(); ++i) {
    const LanguageOutlineItem& item = s.items[i];
    TVINSERTSTRUCTA ins = {};
    // The parent's handle is looked up here, so an item's parent must come before it in the
    // outline. A parent below 0 means a top-level node.
    ins.hParent = item.parent >= 0 ? s.handles[item.parent] : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    ins.item.pszText = const_cast<char*>(item.label.c_str());
    // The node carries its index into items, which the expand notification reads back.
    ins.item.lParam = static_cast<LPARAM>(i);
    ins.item.iImage = ins.item.iSelectedImage = item.key.empty() ? kClosedGroup : kEntryImage;
    // The A message is sent directly because the labels are narrow strings. The handle is pushed
    // for each item, even if the insert fails, to keep handles in step with items.
    s.handles.push_back(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins))));
  }
  if (!s.handles.empty()) TreeView_SelectItem(tree, s.handles[0]);
  // Without entries there is nothing to edit, and the disabled box serves to show outline_note.
  EnableWindow(GetDlgItem(s.page, IDC_RPL_TEXT), !s.items.empty());
  s.outline_note = s.items.empty() ? why : "";
}

void load_language(int index) {
  PageState& s = S();
  HWND list = GetDlgItem(s.page, IDC_RPL_LANGUAGES);
  std::string name = language_of(list_text(list, index));
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // An empty name means that the index hit no entry, as in an empty list; Remove is then disabled
  // and the loaded text stays.
  EnableWindow(GetDlgItem(s.page, IDC_RPL_REMOVE), !name.empty() && CanRemoveLanguage(name, count));
  if (name.empty()) return;
  std::string path = cartridge()->template_folder + name + ".rpl";
  if (s.text.Load(path)) s.current_file = path;
}

// Rebuilds the whole list, since a list box has no message to change an entry's string. The names
// are collected without marks first, so the old default loses its mark. With write false only the
// display and default_language change, not the INI.
void mark_default(const std::string& language, bool write = true) {
  PageState& s = S();
  HWND list = GetDlgItem(s.page, IDC_RPL_LANGUAGES);
  int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  std::vector<std::string> names;
  for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) names.push_back(language_of(list_text(list, i)));
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& n : names) {
    std::string shown = n + (lstrcmpiA(n.c_str(), language.c_str()) == 0 ? kDefaultMark : "");
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  // The reset dropped the selection, so the index saved above is set again.
  SendMessageA(list, LB_SETCURSEL, sel, 0);
  s.default_language = language;
  if (write) WritePrivateProfileStringA("Language", "Report", language.c_str(), cartridge()->module_ini.c_str());
}

void RptLang_LoadLanguages() {
  PageState& s = S();
  // The page calls this on each activation, and the flag limits the work to the first one.
  // switch_cartridge clears the flag to force a new load.
  if (s.languages_loaded || !cartridge()) return;
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  const LanguageCartridge& c = *cartridge();
  s.default_language = read_ini(c.module_ini, "Language", "Report", "ENGLISH");
  // Written back at once, so an INI without the key gets ENGLISH as its entry.
  WritePrivateProfileStringA("Language", "Report", s.default_language.c_str(), c.module_ini.c_str());
  LanguageList languages = ListLanguages(c.template_folder, s.default_language);
  HWND list = GetDlgItem(s.page, IDC_RPL_LANGUAGES);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& n : languages.names) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  // The default as the INI spells it stays; one without a file is replaced.
  if (languages.default_index >= 0) mark_default(languages.names[languages.default_index], languages.default_missing);
  // Comes after mark_default, which puts back the selection it found, and that is none right after
  // a reset.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  // Emptied before the load, so a folder without languages does not leave the previous cartridge's
  // text and path in the editor.
  s.text = ReportLanguageText();
  s.current_file.clear();
  load_language(0);
  // The tree has to exist before the text is shown, because the entry is found through the tree
  // selection.
  BuildTree();
  ShowSelectedEntryText();
  s.languages_loaded = true;
  SetCursor(old);
}

// ---- Dialogs ------------------------------------------------------------------

INT_PTR CALLBACK new_language_proc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    // The same limit as in plain_file_name.
    SendDlgItemMessageA(d, IDC_RPL_NEW_NAME, EM_LIMITTEXT, 63, 0);
    HWND list = GetDlgItem(S().page, IDC_RPL_LANGUAGES);
    for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i)
      SendDlgItemMessageA(d, IDC_RPL_BASE_LIST, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(language_of(list_text(list, i)).c_str()));
    SendDlgItemMessageA(d, IDC_RPL_BASE_LIST, LB_SETCURSEL, 0, 0);
    *reinterpret_cast<std::string*>(lp) = "";
    // lp points to the caller's string. It is kept in the window because WM_COMMAND does not carry
    // it, and it stays valid since the dialog is modal.
    SetWindowLongPtrA(d, DWLP_USER, lp);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    auto* out = reinterpret_cast<std::string*>(GetWindowLongPtrA(d, DWLP_USER));
    if (LOWORD(wp) == IDOK) {
      HWND base = GetDlgItem(d, IDC_RPL_BASE_LIST);
      LRESULT sel = SendMessageA(base, LB_GETCURSEL, 0, 0);
      *out = item_text(d, IDC_RPL_NEW_NAME, 63) + "\n" + (sel == LB_ERR ? "" : list_text(base, static_cast<int>(sel)));
    }
    EndDialog(d, LOWORD(wp) == IDOK ? 1 : 0);
    return TRUE;
  }
  return FALSE;
}

void add_language() {
  PageState& s = S();
  std::string answer;
  if (DialogBoxParamA(s.setup.resources, MAKEINTRESOURCEA(IDD_RPL_NEW_LANGUAGE), s.page, new_language_proc,
                      reinterpret_cast<LPARAM>(&answer)) != 1)
    return;
  // The dialog returns both names in one string: "FRENCH\nENGLISH" splits into the new name FRENCH
  // and the base ENGLISH.
  std::string name = answer.substr(0, answer.find('\n')), base = answer.substr(answer.find('\n') + 1);
  if (name.empty()) return;
  HWND list = GetDlgItem(s.page, IDC_RPL_LANGUAGES);
  std::vector<std::string> existing;
  for (int i = 0; i < SendMessageA(list, LB_GETCOUNT, 0, 0); ++i) existing.push_back(language_of(list_text(list, i)));
  // Starts as a copy of the text in the editor, which is what the new language gets if no base was
  // selected.
  ReportLanguageText base_text = s.text;
  if (!base.empty()) base_text.Load(cartridge()->template_folder + base + ".rpl");
  std::string error;
  switch (AddLanguage(cartridge()->template_folder, name, existing, base_text.text(), &error)) {
    case AddLanguageResult::kNotPlainName:
      MessageBoxA(s.page, ("\"" + name + "\" cannot be the name of a language file.").c_str(), kEditorCaption,
                  MB_OK | MB_ICONSTOP);
      return;
    case AddLanguageResult::kExists:
      MessageBoxA(s.page, ("The language \"" + name + "\" exists already.").c_str(), kEditorCaption, MB_OK | MB_ICONSTOP);
      return;
    case AddLanguageResult::kCannotWrite:
      MessageBoxA(s.page, ("Cannot save file\n" + error).c_str(), "Save", MB_OK | MB_ICONSTOP);
      return;
    case AddLanguageResult::kDone: break;
  }
  // LB_ADDSTRING returns the position the entry got, which in a sorted list need not be the last.
  LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendMessageA(list, LB_SETCURSEL, at, 0);
  s.text = base_text;
  // The copy may carry the unsaved flag of the edited text, but AddLanguage has just written
  // exactly this text to disk.
  s.text.set_unsaved(false);
  s.current_file = cartridge()->template_folder + name + ".RPL";
  ClearChangedMarks();
  EnableWindow(GetDlgItem(s.page, IDC_RPL_REMOVE), CanRemoveLanguage(name, SendMessageA(list, LB_GETCOUNT, 0, 0)));
}

void remove_language() {
  PageState& s = S();
  HWND list = GetDlgItem(s.page, IDC_RPL_LANGUAGES);
  int sel = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
  int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  if (sel < 0) return;
  std::string name = language_of(list_text(list, sel));
  // Checked again here, so the rule does not depend on the state of the Remove button.
  if (!CanRemoveLanguage(name, count)) return;
  if (MessageBoxA(s.page, "Remove selected language ?", kEditorCaption, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES) return;
  // Only the .rpl file goes. The .ORG copy stays, unseen by ListLanguages, and is overwritten if
  // the same name is added again.
  if (!DeleteFileA((cartridge()->template_folder + name + ".rpl").c_str())) {
    MessageBoxA(s.page, ("Cannot delete file " + cartridge()->template_folder + name + ".rpl").c_str(), kEditorCaption,
                MB_OK | MB_ICONSTOP);
    return;
  }
  bool was_default = lstrcmpiA(name.c_str(), s.default_language.c_str()) == 0;
  SendMessageA(list, LB_DELETESTRING, sel, 0);
  // The entry has to be out of the list by now, as mark_default rebuilds the list from what it
  // finds there. The first remaining language becomes the default, in the INI too.
  if (was_default && SendMessageA(list, LB_GETCOUNT, 0, 0) > 0) mark_default(language_of(list_text(list, 0)));
  SendMessageA(list, LB_SETCURSEL, 0, 0);
  // The text in memory belonged to the deleted file. With the flag cleared, a later switch does
  // not offer to save it.
  s.text.set_unsaved(false);
  ClearChangedMarks();
  load_language(0);
}

INT_PTR CALLBACK restore_proc(HWND d, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    CheckDlgButton(d, IDC_RPL_ENTRY_ONLY, BST_CHECKED);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    // 0 means cancelled, 1 restores the selected entry and 2 the whole language; restore()
    // branches on these values.
    EndDialog(d, LOWORD(wp) == IDCANCEL ? 0 : IsDlgButtonChecked(d, IDC_RPL_ENTRY_ONLY) == BST_CHECKED ? 1 : 2);
    return TRUE;
  }
  return FALSE;
}

void restore() {
  PageState& s = S();
  INT_PTR r = DialogBoxParamA(s.setup.resources, MAKEINTRESOURCEA(IDD_RPL_RESTORE), s.page, restore_proc, 0);
  int i = selected_item();
  if (r == 1 && i >= 0 && !s.items[i].key.empty()) {
    // This changes memory only and marks the entry as edited. The whole-language branch below
    // writes the file at once, so there the marks are cleared instead.
    if (RestoreEntryFromOriginal(s.current_file, s.items[i].key, s.text)) MarkEntryChanged(i);
  } else if (r == 2) {
    std::string error;
    if (RevertToOriginal(s.current_file, s.text, &error))
      ClearChangedMarks();
    else
      MessageBoxA(s.page, error.c_str(), kEditorCaption, MB_OK | MB_ICONSTOP);
  }
}

void expand_all(UINT action) {
  PageState& s = S();
  HWND tree = GetDlgItem(s.page, IDC_RPL_TREE);
  for (size_t i = 0; i < s.items.size(); ++i)
    if (s.items[i].key.empty()) {
      TreeView_Expand(tree, s.handles[i], action);
      // Set here as well, because a tree view sends the expanded notification only the first time
      // an item is expanded by message, not for later calls.
      set_image(i, action == TVE_EXPAND ? kOpenGroup : kClosedGroup);
    }
}

// ---- Find and replace ---------------------------------------------------------------

FindOptions find_options(HWND d) {
  // The order is the search text, search in labels, match case. 255 matches the limit set on the
  // edit in WM_INITDIALOG.
  return {item_text(d, IDC_RPL_FIND_WHAT, 255), IsDlgButtonChecked(d, IDC_RPL_IN_LABELS) == BST_CHECKED,
          IsDlgButtonChecked(d, IDC_RPL_MATCH_CASE) == BST_CHECKED};
}

void find_buttons(HWND d) {
  const bool text = GetWindowTextLengthA(GetDlgItem(d, IDC_RPL_FIND_WHAT)) > 0;
  const bool in_texts = IsDlgButtonChecked(d, IDC_RPL_IN_TEXTS) == BST_CHECKED;
  EnableWindow(GetDlgItem(d, IDC_RPL_FIND_NEXT), text);
  EnableWindow(GetDlgItem(d, IDC_RPL_REPLACE_ALL), text && in_texts);
  EnableWindow(GetDlgItem(d, IDC_RPL_REPLACE_WITH), in_texts);
  // Replace is only ever disabled here. Enabling it takes a hit from Find Next, because it works
  // on last_found.
  if (!in_texts || !text) EnableWindow(GetDlgItem(d, IDC_RPL_REPLACE), FALSE);
}

// Pumps the dialog's messages between items, so Cancel is seen.
bool still_open(HWND d, int i) {
  SendDlgItemMessageA(d, IDC_RPL_PROGRESS, PBM_SETPOS, i, 0);
  MSG m;
  // Cancel is handled by find_proc from inside this loop. It sets stop, and the false returned
  // here then tells the running search to end.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessageA(d, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  return !S().stop;
}

INT_PTR CALLBACK find_proc(HWND d, UINT msg, WPARAM wp, LPARAM) {
  PageState& s = S();
  switch (msg) {
    case WM_INITDIALOG:
      // The state outlives the dialog, so a stop left from the last time would end the first
      // search at once.
      s.stop = false;
      s.last_found = -1;
      CheckDlgButton(d, IDC_RPL_IN_TEXTS, BST_CHECKED);
      SendDlgItemMessageA(d, IDC_RPL_FIND_WHAT, EM_LIMITTEXT, 255, 0);
      SendDlgItemMessageA(d, IDC_RPL_PROGRESS, PBM_SETRANGE32, 0, static_cast<LPARAM>(s.items.size()));
      find_buttons(d);
      SetFocus(GetDlgItem(d, IDC_RPL_FIND_WHAT));
      // FALSE because the focus was set by hand; with TRUE the dialog manager would choose the
      // control itself.
      return FALSE;
    case WM_COMMAND: {
      const FindOptions o = find_options(d);
      switch (LOWORD(wp)) {
        case IDC_RPL_FIND_WHAT:
        case IDC_RPL_IN_TEXTS:
        case IDC_RPL_IN_LABELS: find_buttons(d); break;
        case IDC_RPL_FIND_NEXT: {
          int found = FindNextItem(s.items, s.text, selected_item(), o, [&](int i) { return still_open(d, i); });
          SendDlgItemMessageA(d, IDC_RPL_PROGRESS, PBM_SETPOS, 0, 0);
          // The dialog was closed during the search, so there is no button to update and no
          // message to show.
          if (s.stop) break;
          s.last_found = found;
          if (found >= 0) {
            // The selection change notifies the page, which then shows the text of the entry
            // found.
            TreeView_SelectItem(GetDlgItem(s.page, IDC_RPL_TREE), s.handles[found]);
            // Replace changes texts, not labels, so a hit in label mode does not enable it.
            EnableWindow(GetDlgItem(d, IDC_RPL_REPLACE), !o.in_labels);
          } else {
            EnableWindow(GetDlgItem(d, IDC_RPL_REPLACE), FALSE);
            MessageBoxA(d, "String Not Found!", "Find/Replace", MB_OK | MB_ICONINFORMATION);
          }
          break;
        }
        case IDC_RPL_REPLACE: {
          int i = s.last_found;
          std::string value;
          // The entry or the search text may have been changed since the hit, so the value is read
          // and tested again.
          if (i < 0 || s.items[i].key.empty() || !s.text.Get(s.items[i].key, &value) ||
              !ContainsText(value, o.what, o.match_case))
            break;
          std::string with = item_text(d, IDC_RPL_REPLACE_WITH, 4095);
          if (s.text.Set(s.items[i].key, ReplaceText(value, o.what, with, o.match_case)) ==
              ReportLanguageText::SetResult::kDone) {
            MarkEntryChanged(i);
            ShowSelectedEntryText();
          }
          break;
        }
        case IDC_RPL_REPLACE_ALL: {
          std::string with = item_text(d, IDC_RPL_REPLACE_WITH, 4095);
          // Remembers which entries were marked before the walk, to tell the new marks from the
          // old.
          std::vector<bool> before;
          for (const auto& item : s.items) before.push_back(item.changed);
          int n = ReplaceInAllItems(s.items, s.text, o, with, [&](int i) { return still_open(d, i); });
          // The marks the walk set get their picture.
          for (size_t i = 0; i < s.items.size(); ++i)
            if (s.items[i].changed && !before[i]) {
              // Cleared for a moment, since MarkEntryChanged skips an entry that is already
              // flagged and would not set its picture.
              s.items[i].changed = false;
              MarkEntryChanged(i);
            }
          SendDlgItemMessageA(d, IDC_RPL_PROGRESS, PBM_SETPOS, 0, 0);
          ShowSelectedEntryText();
          // Checked only after the marks and the shown text are up to date, so a walk cut short
          // still shows what it changed. Just the count message is left out.
          if (s.stop) break;
          char text[64];
          std::snprintf(text, sizeof text, "%d Items replaced", n);
          MessageBoxA(d, text, "Replace", MB_OK | MB_ICONINFORMATION);
          break;
        }
        case IDCANCEL:
          s.stop = true;
          // The dialog is modeless, made by CreateDialogParamA, so it is destroyed and not ended
          // with EndDialog.
          DestroyWindow(d);
          break;
      }
      return TRUE;
    }
    case WM_CLOSE:
      s.stop = true;
      DestroyWindow(d);
      return TRUE;
    case WM_DESTROY:
      // Lets open_find create a new dialog next time instead of activating a dead handle.
      s.find = nullptr;
      return FALSE;
  }
  return FALSE;
}

void open_find() {
  PageState& s = S();
  // There is one Find dialog at most, because last_found and stop are shared; a second request
  // brings the open one forward.
  if (s.find) {
    SetActiveWindow(s.find);
    return;
  }
  HWND owner = GetParent(s.page) ? GetParent(s.page) : s.page;
  s.find = CreateDialogParamA(s.setup.resources, MAKEINTRESOURCEA(IDD_RPL_FIND), owner, find_proc, 0);
  if (s.find) ShowWindow(s.find, SW_SHOW);
}

void switch_cartridge(HWND page) {
  PageState& s = S();
  // Asked before anything changes, while current_file and the marks still belong to the old
  // cartridge.
  ask_to_save(MB_YESNO);
  int sel = static_cast<int>(SendDlgItemMessageA(page, IDC_RPL_CARTRIDGE, CB_GETCURSEL, 0, 0));
  if (sel < 0 || sel >= static_cast<int>(s.setup.cartridges.size())) return;
  s.cartridge = sel;
  if (!s.setup.base_ini.empty())
    WritePrivateProfileStringA("Language", "LanguageCartridge", cartridge()->title.c_str(), s.setup.base_ini.c_str());
  SendDlgItemMessageA(page, IDC_RPL_LANGUAGES, LB_RESETCONTENT, 0, 0);
  TreeView_DeleteAllItems(GetDlgItem(page, IDC_RPL_TREE));
  s.items.clear();
  s.handles.clear();
  // Without this RptLang_LoadLanguages would return at once and leave the emptied list and tree as
  // they are.
  s.languages_loaded = false;
  RptLang_LoadLanguages();
}

void entry_typed(HWND page) {
  PageState& s = S();
  int i = selected_item();
  // Ignores text the page filled in itself, and typing while a group or nothing is selected, as
  // there is no key to store it under.
  if (s.filling || i < 0 || s.items[i].key.empty()) return;
  std::string typed = item_text(page, IDC_RPL_TEXT, 4095);
  switch (s.text.Set(s.items[i].key, typed)) {
    case ReportLanguageText::SetResult::kDone:
      // Set also answers kDone for an unchanged value, so the flag is checked before the entry is
      // marked.
      if (s.text.unsaved()) MarkEntryChanged(i);
      break;
    case ReportLanguageText::SetResult::kEndsValue:
      MessageBoxA(page, "A report-language text cannot contain \"}\": it would end the text there.", kEditorCaption,
                  MB_OK | MB_ICONEXCLAMATION);
      // The refused text is replaced on screen by the stored value, so the edit and the text in
      // memory agree again.
      ShowSelectedEntryText();
      break;
    case ReportLanguageText::SetResult::kNotFound: break;
  }
}

}  // namespace

// Has to run before the page is created, because WM_INITDIALOG fills the combo box and loads the
// bitmaps from this setup.
void SetReportLanguagePage(const ReportLanguagePageSetup& setup) {
  PageState& s = S();
  s.setup = setup;
  s.languages_loaded = false;
}

// Null while the dialog is closed. A modeless dialog gets its Tab, Enter and Esc handling only if
// the message loop passes its messages to IsDialogMessage.
HWND RptLang_FindDialog() { return S().find; }

int RptLang_FindCartridge(const std::vector<LanguageCartridge>& cartridges, const std::string& title) {
  for (size_t i = 0; i < cartridges.size(); ++i)
    if (lstrcmpiA(cartridges[i].title.c_str(), title.c_str()) == 0) return static_cast<int>(i);
  // An unknown title falls back to the first cartridge. An empty list gives 0 too, which
  // cartridge() turns into null.
  return 0;
}

INT_PTR CALLBACK RptLang_PageProc(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  PageState& s = S();
  switch (msg) {
    case WM_INITDIALOG: {
      s.page = page;
      s.languages_loaded = false;
      HWND combo = GetDlgItem(page, IDC_RPL_CARTRIDGE);
      for (const LanguageCartridge& c : s.setup.cartridges)
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.title.c_str()));
      std::string last = s.setup.cartridges.empty() ? "" : s.setup.cartridges[0].title;
      // The first cartridge's title is the fallback when the INI names none.
      if (!s.setup.base_ini.empty()) last = read_ini(s.setup.base_ini, "Language", "LanguageCartridge", last.c_str());
      s.cartridge = RptLang_FindCartridge(s.setup.cartridges, last);
      SendMessageA(combo, CB_SETCURSEL, s.cartridge, 0);
      // The choice is open only if there is an INI to keep it in and more than one cartridge to
      // choose from.
      EnableWindow(combo, !s.setup.base_ini.empty() && s.setup.cartridges.size() > 1);
      if (s.images) ImageList_Destroy(s.images);
      s.images = ImageList_Create(16, 16, ILC_COLORDDB | ILC_MASK, 5, 0);
      // Added in the order of enum Image, not by number: 21004 comes third and so becomes
      // kClosedGroup, index 2, while 21002 becomes kEntryImage, index 3.
      for (int id : {21000, 21001, 21004, 21002, 21003}) {
        HBITMAP b = LoadBitmapA(s.setup.resources, MAKEINTRESOURCEA(id));
        // Magenta pixels become transparent. The image list keeps its own copy, so the bitmap can
        // be deleted right after.
        ImageList_AddMasked(s.images, b, RGB(255, 0, 255));
        if (b) DeleteObject(b);
      }
      TreeView_SetImageList(GetDlgItem(page, IDC_RPL_TREE), s.images, TVSIL_NORMAL);
      if (cartridge()) s.default_language = read_ini(cartridge()->module_ini, "Language", "Report", "ENGLISH");
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm->idFrom == IDC_RPL_TREE) {
        // The tree may send the narrow or the wide form of a notification. The fields used below
        // lie at the same place in both.
        if (nm->code == TVN_SELCHANGEDA || nm->code == TVN_SELCHANGEDW) {
          ShowSelectedEntryText();
        } else if (nm->code == TVN_ITEMEXPANDEDA || nm->code == TVN_ITEMEXPANDEDW) {
          auto* tv = reinterpret_cast<NMTREEVIEWA*>(lp);
          size_t i = static_cast<size_t>(tv->itemNew.lParam);
          // The index comes from the node's lParam, and the check covers a notification that
          // arrives when items is already cleared.
          if (i < s.items.size()) set_image(i, tv->action == TVE_EXPAND ? kOpenGroup : kClosedGroup);
        }
        return FALSE;
      }
      switch (nm->code) {
        case PSN_SETACTIVE:
          // The languages are read when the page is first shown, not when it is created.
          RptLang_LoadLanguages();
          // A dialog procedure hands its result to the property sheet through DWLP_MSGRESULT; 0
          // accepts the activation.
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
        case PSN_HELP:
          if (s.setup.open_help) s.setup.open_help(page, s.setup.help_context);
          return TRUE;
        case PSN_APPLY:
          // Turns the sheet's Cancel button into Close. Apply writes no language text; that is
          // left to the Save button and the question before a switch.
          PostMessageA(GetParent(page), PSM_CANCELTOCLOSE, 0, 0);
          SetWindowLongPtrA(page, DWLP_MSGRESULT, PSNRET_NOERROR);
          return TRUE;
        case PSN_RESET:
          SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
          return TRUE;
      }
      return FALSE;
    }
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_RPL_TEXT:
          if (HIWORD(wp) == EN_CHANGE) entry_typed(page);
          break;
        case IDC_RPL_LANGUAGES:
          if (HIWORD(wp) == LBN_SELCHANGE) {
            // The list already shows the new selection, but current_file still names the old
            // language, so a save here goes to the right file. The load must come after it.
            ask_to_save(MB_YESNO);
            load_language(static_cast<int>(SendDlgItemMessageA(page, IDC_RPL_LANGUAGES, LB_GETCURSEL, 0, 0)));
            ShowSelectedEntryText();
          }
          break;
        case IDC_RPL_CARTRIDGE:
          if (HIWORD(wp) == CBN_SELCHANGE) switch_cartridge(page);
          break;
        case IDC_RPL_SAVE:
          if (s.text.unsaved()) save_current(page);
          break;
        case IDC_RPL_SET_DEFAULT: {
          HWND list = GetDlgItem(page, IDC_RPL_LANGUAGES);
          LRESULT sel = SendMessageA(list, LB_GETCURSEL, 0, 0);
          if (sel != LB_ERR && cartridge()) mark_default(language_of(list_text(list, static_cast<int>(sel))));
          break;
        }
        // Adding, removing and restoring can change the text without a change of tree selection,
        // so the edit is refreshed by hand.
        case IDC_RPL_ADD: add_language(); ShowSelectedEntryText(); break;
        case IDC_RPL_REMOVE: remove_language(); ShowSelectedEntryText(); break;
        case IDC_RPL_RESTORE: restore(); ShowSelectedEntryText(); break;
        case IDC_RPL_COLLAPSE: expand_all(TVE_COLLAPSE); break;
        case IDC_RPL_EXPAND: expand_all(TVE_EXPAND); break;
        case IDC_RPL_FIND: open_find(); break;
        case IDCANCEL:
          if (ask_to_save(MB_YESNOCANCEL) == IDCANCEL) return TRUE;
          break;
      }
      return TRUE;
    case WM_DESTROY:
      // Destroyed first, while the page and its tree, which the dialog's commands use, still
      // exist.
      if (s.find) DestroyWindow(s.find);
      // A tree view does not own its image list, so it is detached here and destroyed by the page.
      TreeView_SetImageList(GetDlgItem(page, IDC_RPL_TREE), nullptr, TVSIL_NORMAL);
      if (s.images) ImageList_Destroy(s.images);
      s.images = nullptr;
      s.items.clear();
      s.handles.clear();
      s.page = nullptr;
      return FALSE;
  }
  return FALSE;
}

}  // namespace vxh
