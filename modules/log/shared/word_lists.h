// The File Types and Domains pages of the log modules' options sheets and
// the word-list editor they open (templates in word_lists.rc).
#pragma once

#include <windows.h>

namespace vxlog {

constexpr int kMaxListItems = 50;
constexpr int kMaxWordLength = 19;

// Edits the words of module INI [Defaults] `key` under the caption of string
// `title_id`; `help` answers its Help button. 1 after writing the list, 0
// after Cancel.
INT_PTR RunWordListEditor(HWND owner, const char* key, WORD title_id, void (*help)(HWND dialog));

struct WordList {
  WORD title_id;
  const char* key;
};

// A page of word lists: its lists by caption, the row remembered between
// openings, and the editor a row opens.
struct WordListsPage {
  const WordList* lists;
  int count;
  int* selection;
  INT_PTR (*editor)(HWND page, const WordList& list);
};

// The page's WM_INITDIALOG and WM_COMMAND; true when it was one of them. An
// editor that wrote its list turns the sheet's Cancel into Close.
bool WordListsPage_Handle(const WordListsPage& p, HWND page, UINT message, WPARAM wparam);

}  // namespace vxlog
