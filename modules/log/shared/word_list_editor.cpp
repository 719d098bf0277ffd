// The word-list editor of the log modules' options (template 9400): the
// blank-separated words of one module INI [Defaults] key in a sorted list
// box, at most 50, written back on OK each followed by one blank.
#include "word_lists.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "language.h"
#include "module_state.h"
#include "quillan_ini.h"
#include "word_lists_ids.h"

namespace vxlog {
namespace {

constexpr char kBlanks[] = " \t";
constexpr DWORD kValueSize = 1001;  // the value read: up to 1,000 characters

// What the running editor works on. RunWordListEditor keeps it on its stack and g_param points to
// it, which holds because the modal call returns only after the dialog has closed.
struct Request {
  const char* key;
  WORD title_id;
  void (*help)(HWND dialog);
};
const Request* g_param = nullptr;

// The text loaded for text_id is a printf format that receives the limit of 50.
void ShowLimit(HWND dialog, WORD text_id) {
  char format[kLngStringSize], text[2 * kLngStringSize];
  LoadLngString(text_id, format);
  snprintf(text, sizeof text, format, kMaxListItems);
  MessageBoxA(dialog, text, kMessageCaption, MB_OK | MB_ICONINFORMATION);
}

// Calls take(word) for each word of text; stops when it answers false.
template <typename Take>
void ForEachWord(const std::string& text, Take take) {
  // Skips leading blanks and runs of them, so take never gets an empty word: " a  b " yields "a"
  // and then "b". After the last word, end is npos, and the next search from there ends the loop.
  for (size_t at = text.find_first_not_of(kBlanks); at != std::string::npos; at = text.find_first_not_of(kBlanks, at)) {
    const size_t end = text.find_first_of(kBlanks, at);
    if (!take(text.substr(at, end == std::string::npos ? std::string::npos : end - at))) return;
    at = end;
  }
}

// Fills the list from the INI value and centres the dialog on the primary screen. Words past the
// fiftieth are not listed, so a later OK writes the key without them; the user is told once the
// dialog is in place.
void Start(HWND dialog) {
  SetWindowTextA(dialog, LoadLngString(g_param->title_id, 0));
  SendDlgItemMessageA(dialog, IDE_DOMAIN_WORD, EM_LIMITTEXT, kMaxWordLength + 1, 0);
  HWND list = GetDlgItem(dialog, IDC_DOMAIN_LIST);
  std::vector<char> value(kValueSize, '\0');
  GetModuleProfileString("Defaults", g_param->key, "", value.data(), kValueSize);
  int count = 0;
  bool over = false;
  ForEachWord(value.data(), [&](const std::string& word) {
    // Tested before adding, so exactly 50 words raise no message and only a 51st does.
    if (count == kMaxListItems) {
      over = true;
      return false;
    }
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word.c_str()));
    ++count;
    return true;
  });
  RECT r;
  GetWindowRect(dialog, &r);
  SetWindowPos(dialog, nullptr, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2,
               (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  if (over) ShowLimit(dialog, IDS_LIST_TOO_MANY_WORDS);
}

// The typed word (its first 19 characters) joins the list once, letter case
// aside, and is selected. Blanks cannot be in a word: each word typed is
// taken on its own.
void AddTyped(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_DOMAIN_LIST);
  // Clears the old selection first, so that afterwards just the words typed now are selected,
  // whether new or already listed.
  SendMessageA(list, LB_SETSEL, FALSE, -1);
  char typed[kMaxWordLength + 1] = "";
  GetDlgItemTextA(dialog, IDE_DOMAIN_WORD, typed, sizeof typed);
  ForEachWord(typed, [&](const std::string& word) {
    // This search ignores letter case, and -1 starts it at the top. Typing "COM" when "com" is
    // listed selects the existing row.
    LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(word.c_str()));
    if (at == LB_ERR) at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word.c_str()));
    // A failed add gives a negative value, which must not reach LB_SETSEL because -1 there means
    // all rows.
    if (at >= 0) SendMessageA(list, LB_SETSEL, TRUE, at);
    return true;
  });
}

// Works in two passes, since each deletion shifts the rows below it: with rows 2 and 5 selected,
// deleting row 2 turns row 5 into row 4. The texts are collected first, then each is looked up
// again and deleted.
void RemoveSelected(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_DOMAIN_LIST);
  const LRESULT n = SendMessageA(list, LB_GETSELCOUNT, 0, 0);
  if (n <= 0) return;
  std::vector<int> rows(static_cast<size_t>(n));
  SendMessageA(list, LB_GETSELITEMS, n, reinterpret_cast<LPARAM>(rows.data()));
  std::vector<std::string> words;
  for (int row : rows) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, row, 0);
    if (length < 0) continue;
    // LB_GETTEXT also writes an ending null, hence the extra byte; the resize below takes it off
    // again.
    std::string word(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(word.data()));
    word.resize(static_cast<size_t>(length));
    words.push_back(word);
  }
  for (const std::string& word : words) {
    const LRESULT at = SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(word.c_str()));
    if (at >= 0) SendMessageA(list, LB_DELETESTRING, at, 0);
  }
  SendMessageA(list, LB_SETSEL, FALSE, -1);
}

// Joins the rows in list order, so "com" and "org" are stored as "com org ". An empty list writes
// an empty value. The dialog closes only after a successful write; otherwise it stays open with
// the list intact.
void Save(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_DOMAIN_LIST);
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // AddTyped sets no limit of its own, so the count is enforced here and the user can remove words
  // and try again.
  if (count > kMaxListItems) {
    ShowLimit(dialog, IDS_LIST_TOO_MANY_ITEMS);
    return;
  }
  std::string value;
  for (int row = 0; row < count; ++row) {
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, row, 0);
    if (length <= 0) continue;
    std::string word(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(word.data()));
    word.resize(static_cast<size_t>(length));
    value += word + " ";
  }
  if (!WriteModuleProfileString("Defaults", g_param->key, value.c_str())) {
    MessageBoxA(dialog, "The list could not be written to the module's settings file.", kMessageCaption,
                MB_OK | MB_ICONSTOP);
    return;
  }
  EndDialog(dialog, 1);
}

INT_PTR CALLBACK DomainListDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: Start(dialog); return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDB_DOMAIN_ADD: AddTyped(dialog); return TRUE;
        case IDB_DOMAIN_REMOVE: RemoveSelected(dialog); return TRUE;
        case IDB_LIST_SELECT_ALL:
        case IDB_LIST_UNSELECT_ALL:
          // The index -1 applies the state to all rows, and the comparison supplies TRUE for
          // select and FALSE for unselect.
          SendDlgItemMessageA(dialog, IDC_DOMAIN_LIST, LB_SETSEL, LOWORD(wparam) == IDB_LIST_SELECT_ALL, -1);
          return TRUE;
        case IDOK:
          // Enter in the word field adds the word; the dialog stays.
          if (GetFocus() == GetDlgItem(dialog, IDE_DOMAIN_WORD)) AddTyped(dialog);
          else Save(dialog);
          return TRUE;
        case IDCANCEL: EndDialog(dialog, 0); return TRUE;
        case IDB_LIST_EDITOR_HELP:
          if (g_param->help) g_param->help(dialog);
          return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

INT_PTR RunWordListEditor(HWND owner, const char* key, WORD title_id, void (*help)(HWND dialog)) {
  LPCDLGTEMPLATEA t = GetDialogTemplate(IDD_DOMAIN_LIST_EDITOR);
  if (!t) return 0;
  const Request request{key, title_id, help};
  g_param = &request;
  const INT_PTR result = DialogBoxIndirectParamA(module().instance, t, owner, DomainListDlgProc, 0);
  g_param = nullptr;
  // A dialog that could not be created returns -1 or 0, which callers see as 0, the same as
  // Cancel.
  return result == 1 ? 1 : 0;
}

}  // namespace vxlog
