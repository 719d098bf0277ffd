// The File Types options page (15999): the extension lists of
// [FileExtensions] in DOZAZADO.INI by which links are classified. A running
// scan keeps the lists it loaded; the next scan loads them again.
#include <cstdio>
#include <cstring>
#include <string>

#include "link_module.h"
#include "link_module_res.h"
#include "link_options.h"
#include "link_report.h"
#include "link_report_run.h"
#include "link_sheet.h"
#include "link_tables.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace vxlink {
namespace {

// Shows one extension list at a time in a list box and writes it back to its INI key as words
// separated by spaces. FileTypesProc receives the page's messages; ShowList fills the box through
// LinkFileTypes_Load, and Apply is the way back, run on IDOK, on leaving the page and when the
// sheet applies. Until then edits live only in the list box. CurrentList picks the key in both
// directions, so the combo box rows must stand in the order InitFileTypes gives.
constexpr int kMaxWords = 100;
constexpr int kWordLen = 32;

int CurrentList(HWND page) {
  int row = static_cast<int>(SendDlgItemMessageA(page, IDC_FT_LIST_KIND, CB_GETCURSEL, 0, 0));
  // CB_GETCURSEL gives -1 when no row is chosen; that and a row past the table become 0, so
  // callers can index the rows without a check.
  return row < 0 || row >= LINK_FILE_TYPE_COUNT ? 0 : row;
}

void ShowList(HWND page, const char* ini, int which) {
  static char words[kMaxWords][kWordLen + 1];
  int count = LinkFileTypes_Load(ini, which, words, kMaxWords);
  HWND list = GetDlgItem(page, IDL_FT_WORDS);
  // Without the reset, the words of the list shown before would stay in the box and be stored
  // under the new key.
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(words[i]));
  if (count > 0) SendMessageA(list, LB_SETSEL, TRUE, 0);
}

// The list box's words into the current list's key; false (and the page
// kept) when there are too many.
bool Apply(HWND page, SheetContext* ctx) {
  HWND list = GetDlgItem(page, IDL_FT_WORDS);
  const int count = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0));
  // Checked before anything is written, so a list of 101 words leaves the stored key as it was.
  if (count > kMaxWords) {
    char text[128];
    snprintf(text, sizeof text, "Too many items in the list.  The maximum is %d.", kMaxWords);
    MessageBoxA(page, text, kCaption, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  std::string value;
  for (int i = 0; i < count; ++i) {
    char word[kWordLen + 1] = "";
    // LB_GETTEXT takes no buffer size, so the length is asked first and a word over 32 characters
    // is left out.
    if (SendMessageA(list, LB_GETTEXTLEN, i, 0) > kWordLen) continue;
    SendMessageA(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(word));
    value += word;
    value += ' ';
  }
  LinkFileType rows[LINK_FILE_TYPE_COUNT];
  InitFileTypes(rows);
  WritePrivateProfileStringA("FileExtensions", rows[CurrentList(page)].key, value.c_str(), ctx->data->iniPath);
  return true;
}

INT_PTR CALLBACK FileTypesProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) {
  SheetContext* ctx = PageContext(page, message, lparam);
  if (!ctx) return FALSE;
  HWND list = GetDlgItem(page, IDL_FT_WORDS);
  switch (message) {
    case WM_INITDIALOG: {
      SetDlgItemTextA(page, IDE_FT_WORD, "");
      // Keeps typed text within the 33-byte buffer that IDB_FT_ADD reads it into, terminator
      // included.
      SendDlgItemMessageA(page, IDE_FT_WORD, EM_LIMITTEXT, kWordLen, 0);
      LinkFileType rows[LINK_FILE_TYPE_COUNT];
      InitFileTypes(rows);
      for (const LinkFileType& row : rows)
        SendDlgItemMessageA(page, IDC_FT_LIST_KIND, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.name));
      SendDlgItemMessageA(page, IDC_FT_LIST_KIND, CB_SETCURSEL, 0, 0);
      // CB_SETCURSEL sends no CBN_SELCHANGE, so the first list has to be shown by hand.
      ShowList(page, ctx->data->iniPath, 0);
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_FT_LIST_KIND:
          if (HIWORD(wparam) == CBN_SELCHANGE) ShowList(page, ctx->data->iniPath, CurrentList(page));
          break;
        case IDB_FT_ADD: {
          // Index -1 addresses every row; clearing them leaves the added or found word as the only
          // selection.
          SendMessageA(list, LB_SETSEL, FALSE, -1);
          char word[kWordLen + 1];
          GetDlgItemTextA(page, IDE_FT_WORD, word, sizeof word);
          if (!word[0]) break;
          int at = static_cast<int>(SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(word)));
          // The list box's search ignores case; the words keep theirs.
          char found[kWordLen + 1] = "";
          // With htm listed, typing HTM finds that row, but the exact comparison below differs and
          // HTM is added as well. Typing htm again only selects the row. A match too long for the
          // buffer leaves found empty, so the word is added.
          if (at >= 0 && SendMessageA(list, LB_GETTEXTLEN, at, 0) <= kWordLen)
            SendMessageA(list, LB_GETTEXT, at, reinterpret_cast<LPARAM>(found));
          if (at < 0 || strcmp(found, word) != 0)
            at = static_cast<int>(SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word)));
          if (at >= 0) SendMessageA(list, LB_SETSEL, TRUE, at);
          break;
        }
        case IDB_FT_REMOVE:
          // Runs from the last row down, because a deletion shifts the later rows and would make
          // an upward loop skip some.
          for (int i = static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i)
            if (SendMessageA(list, LB_GETSEL, i, 0) > 0) SendMessageA(list, LB_DELETESTRING, i, 0);
          break;
        case IDB_FT_SELECT_ALL: SendMessageA(list, LB_SETSEL, TRUE, -1); break;
        case IDB_FT_UNSELECT_ALL: SendMessageA(list, LB_SETSEL, FALSE, -1); break;
        case IDOK: Apply(page, ctx); break;
      }
      return TRUE;
    case WM_NOTIFY:
      switch (reinterpret_cast<const NMHDR*>(lparam)->code) {
        case PSN_SETACTIVE: ctx->active = IDD_LINK_FILE_TYPES; return PageResult(page, 0);
        // TRUE refuses the change of page, so a list that is too long stays in view to be
        // shortened.
        case PSN_KILLACTIVE: return PageResult(page, Apply(page, ctx) ? FALSE : TRUE);
        case PSN_APPLY: return PageResult(page, Apply(page, ctx) ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE);
        case PSN_RESET: ctx->result = 0; return PageResult(page, 0);
        case PSN_HELP: ShowLinkHelp(page, 3031); return TRUE;
      }
      return FALSE;
  }
  return FALSE;
}

}  // namespace

int LinkFileTypes_Load(const char* ini, int which, char words[][33], int capacity) {
  LinkFileType rows[LINK_FILE_TYPE_COUNT];
  InitFileTypes(rows);
  if (which < 0 || which >= LINK_FILE_TYPE_COUNT) return 0;
  char value[3201];
  GetPrivateProfileStringA("FileExtensions", rows[which].key, "", value, sizeof value, ini);
  int count = 0;
  const char* p = value;
  while (count < capacity && count < kMaxWords) {
    while (*p && IsTemplateDelimiter(*p)) ++p;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    size_t n = static_cast<size_t>(p - start);
    // A word of 40 characters is cut to its first 32; the scan has already passed the other 8, so
    // they do not become a word of their own.
    if (n > kWordLen) n = kWordLen;
    memcpy(words[count], start, n);
    words[count][n] = 0;
    ++count;
  }
  return count;
}

// The try block stands between the page code, where std::string can throw, and the Windows dialog
// code that calls it.
INT_PTR CALLBACK LinkFileTypesPage_DialogProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam) try {
  return FileTypesProc(page, message, wparam, lparam);
} VXW_BARRIER(FALSE)

}  // namespace vxlink
