// Columns, rows and the selection of list views.
#include <windows.h>
#include <commctrl.h>

#include <cctype>
#include <cstring>
#include <string>

#include "vx_list_view.h"

namespace vxh {
namespace {

void insert_column(HWND list, int index, const char* name, int width) {
  LVCOLUMNA c{};
  c.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  c.fmt = LVCFMT_LEFT;
  c.cx = width;
  // The cast is needed because LVCOLUMNA also serves for reading text back; an insertion only
  // reads the string.
  c.pszText = const_cast<char*>(name);
  c.iSubItem = index;
  SendMessageA(list, LVM_INSERTCOLUMNA, index, reinterpret_cast<LPARAM>(&c));
}

// Calls fn with the index and text of each field between tabs. Null text makes no call, an empty
// string makes one with an empty field, and "a\t" makes two, the second one empty.
template <typename Fn>
void for_each_field(const char* text, Fn fn) {
  if (!text) return;
  int index = 0;
  for (const char* p = text;; ++index) {
    const char* tab = strchr(p, '\t');
    fn(index, std::string(p, tab ? tab - p : strlen(p)));
    if (!tab) break;
    p = tab + 1;
  }
}

// Either state is enough, so an item that has the focus without being selected also counts as
// chosen in the functions below.
bool is_chosen(HWND list, int item) {
  return SendMessageA(list, LVM_GETITEMSTATE, item, LVIS_SELECTED | LVIS_FOCUSED) != 0;
}
}  // namespace

// A field may begin with its width in pixels: "150,Name" gives a column of 150 titled "Name", and
// plain "Name" gets 100. The leading digits and one comma are cut off, so a title cannot itself
// begin with a digit unless a width and comma precede it.
void InsertListColumns(HWND list, const char* header) {
  for_each_field(header, [&](int index, std::string field) {
    int width = 100;
    size_t digits = 0;
    while (digits < field.size() && isdigit(static_cast<unsigned char>(field[digits]))) ++digits;
    if (digits) {
      width = atoi(field.substr(0, digits).c_str());
      if (digits < field.size() && field[digits] == ',') ++digits;
      field.erase(0, digits);
    }
    insert_column(list, index, field.c_str(), width);
  });
}

// Has to read widths the way InsertListColumns does, or the total will not match the columns:
// "150,Name\tSize" gives 150 + 100 = 250.
int ListColumnsWidth(const char* header) {
  int total = 0;
  for_each_field(header, [&](int, const std::string& field) {
    size_t digits = 0;
    while (digits < field.size() && isdigit(static_cast<unsigned char>(field[digits]))) ++digits;
    total += digits ? atoi(field.substr(0, digits).c_str()) : 100;
  });
  return total;
}

void ListView_MeasureItem(MEASUREITEMSTRUCT* item, HWND dialog, const char* header) {
  if (!item || !dialog || !GetDlgItem(dialog, static_cast<int>(item->CtlID))) return;
  item->itemWidth = static_cast<UINT>(ListColumnsWidth(header));
  int height = 0;
  if (HDC dc = GetDC(dialog)) {
    // Text metrics describe the font selected into the DC, so the dialog's font goes in first. The
    // old object is put back before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICA metrics{};
    if (GetTextMetricsA(dc, &metrics)) height = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(dialog, dc);
  }
  // Rows are at least 16 pixels high: a font height of 13 gives 16 and one of 20 gives 20. Without
  // a DC or metrics the height is 16 too.
  item->itemHeight = static_cast<UINT>(height < 16 ? 16 : height);
}

// Works from the cursor position at the time of the call. Row and column are outputs in their own
// right: they can be set although the result is false, and -1 means none was found.
bool ListView_IsClickOnColumnIcon(HWND list, HIMAGELIST images, int icon_column, int* row, int* column) {
  *row = -1;
  *column = -1;
  POINT at{};
  if (!GetCursorPos(&at) || !ScreenToClient(list, &at)) return false;
  // The sub-item hit test finds the row from any column, not only the first.
  LVHITTESTINFO hit{};
  hit.pt = at;
  *row = static_cast<int>(SendMessageA(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  if (*row < 0) *row = -1;
  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  const int columns = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  int left = 0, icon_left = 0;
  for (int c = 0; c < columns; ++c) {
    const int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0));
    // Columns are laid out from x = 0 by adding up widths. With widths 100 and 50, x = 120 falls
    // in column 1, whose left edge is 100; the offset of 20 is then past an icon 16 pixels wide,
    // so the result is false.
    if (at.x >= left && at.x < left + width) {
      *column = c;
      icon_left = left;
      break;
    }
    left += width;
  }
  int icon_width = 0, icon_height = 0;
  if (!images || !ImageList_GetIconSize(images, &icon_width, &icon_height)) return false;
  return *column >= 0 && *column == icon_column && at.x - icon_left < icon_width;
}

void InsertListColumnsFromArrays(HWND list, int count, const char* const* names, const int* widths) {
  for (int i = 0; i < count; ++i) insert_column(list, i, names[i], widths[i]);
}

int AddListRow(HWND list, const char* row) {
  int item = -1;
  const int end = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for_each_field(row, [&](int index, const std::string& field) {
    if (index == 0) {
      LVITEMA it{};
      it.mask = LVIF_TEXT;
      it.iItem = end;
      it.pszText = const_cast<char*>(field.c_str());
      // The returned index is used for the other fields, not end, because a sorting list may
      // insert the row elsewhere. If the insertion fails, item is negative and the remaining
      // fields are skipped.
      item = static_cast<int>(SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)));
    } else if (item >= 0) {
      LVITEMA it{};
      it.iSubItem = index;
      it.pszText = const_cast<char*>(field.c_str());
      SendMessageA(list, LVM_SETITEMTEXTA, item, reinterpret_cast<LPARAM>(&it));
    }
  });
  return item;
}

int GetFirstSelectedListItem(HWND list) {
  const int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (is_chosen(list, i)) return i;
  return -1;
}

int CountSelectedListItems(HWND list) { return static_cast<int>(GetSelectedListItems(list).size()); }

std::vector<int> GetSelectedListItems(HWND list) {
  std::vector<int> chosen;
  const int n = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (is_chosen(list, i)) chosen.push_back(i);
  return chosen;
}

// Fills indexes in ascending order and stops at maximum, so the result is the number written,
// which can be lower than CountSelectedListItems.
int GetSelectedListItems(HWND list, int maximum, int* indexes) {
  int count = 0;
  for (int i : GetSelectedListItems(list)) {
    if (count >= maximum) break;
    indexes[count++] = i;
  }
  return count;
}

int EnsureListItemVisible(HWND list, int index) {
  // FALSE means that a partly visible row is not enough and the list scrolls until it shows in
  // full.
  SendMessageA(list, LVM_ENSUREVISIBLE, index, FALSE);
  return 0;
}

int RemoveDoubleAmpersand(char* text) {
  // Shortens only the first pair, in place: "A && B" becomes "A & B". The ranges overlap, hence
  // memmove, and the extra 1 moves the terminator along.
  if (char* pair = text ? strstr(text, "&&") : nullptr) memmove(pair, pair + 1, strlen(pair + 1) + 1);
  return 1;
}

}  // namespace vxh
