// The File Types and Domains pages of the log modules' options sheets.
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include "language.h"
#include "word_lists.h"
#include "word_lists_ids.h"

namespace vxlog {

// A row's number is also its index in p.lists, so the list box must keep the order in which the
// captions are added.
bool WordListsPage_Handle(const WordListsPage& p, HWND page, UINT message, WPARAM wparam) {
  HWND list = GetDlgItem(page, IDC_LOGOPT_LISTS);
  switch (message) {
    case WM_INITDIALOG:
      for (int i = 0; i < p.count; ++i)
        SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadLngString(p.lists[i].title_id, 0)));
      // The remembered row may come from outside the page, so one out of range falls back to the
      // first.
      if (*p.selection < 0 || *p.selection >= p.count) *p.selection = 0;
      SendMessageA(list, LB_SETCURSEL, *p.selection, 0);
      return true;
    case WM_COMMAND: {
      const bool open = (LOWORD(wparam) == IDC_LOGOPT_LISTS && HIWORD(wparam) == LBN_DBLCLK) ||
                        (LOWORD(wparam) == IDB_LOGOPT_EDIT && HIWORD(wparam) == BN_CLICKED);
      if (LOWORD(wparam) == IDC_LOGOPT_LISTS && HIWORD(wparam) == LBN_SELCHANGE) {
        const int at = static_cast<int>(SendMessageA(list, LB_GETCURSEL, 0, 0));
        if (at >= 0 && at < p.count) *p.selection = at;
      }
      // The selection handler above has stored the row by the time a double click or the button
      // opens it.
      if (open && p.editor(page, p.lists[*p.selection]) == 1) PropSheet_CancelToClose(GetParent(page));
      return true;
    }
  }
  return false;
}

}  // namespace vxlog
