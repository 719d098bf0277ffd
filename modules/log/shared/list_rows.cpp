/*
 * Splits a tab-separated text into a new last row of a list view, on a local copy because strtok
 * writes into its input; text past 1023 characters is dropped.
 */
#include "list_rows.h"

#include <commctrl.h>

#include <cstring>

namespace vxlog {

int AddTabbedListRow(HWND list, const char* text) {
  char copy[1024];
  lstrcpynA(copy, text ? text : "", sizeof copy);
  int row = -1;
  int column = 0;
  // Empty columns cannot be expressed: "a\t\tb" puts b in column 1. A text without any part adds
  // nothing and leaves row at -1.
  for (char* part = strtok(copy, "\t"); part; part = strtok(nullptr, "\t"), ++column) {
    if (column == 0) {
      LVITEMA item = {};
      item.mask = LVIF_TEXT;
      item.iItem = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
      item.pszText = part;
      row = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
      if (row < 0) return -1;
    } else {
      LVITEMA item = {};
      item.iSubItem = column;
      item.pszText = part;
      SendMessageA(list, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    }
  }
  return row;
}

}  // namespace vxlog
