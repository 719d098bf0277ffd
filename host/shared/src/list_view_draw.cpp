// Owner drawing of list rows, the panel's selected tab, and the pictures of
// profiles in the main list.
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "vx_list_view.h"
#include "vx_panel_state.h"

namespace vxh {
namespace {
std::function<bool(PROFILE*)> g_cluster_query;
// One frame counter for all profiles; GetProfileIconIndex advances or resets it.
unsigned g_animation = 0;

constexpr int kMaxCellText = 100;

// Shortens text with "..." while it is wider than width.
std::string fit_text(HDC dc, std::string text, int width) {
  SIZE s;
  // A failed measurement counts as fitting, so the text is then shown unshortened.
  auto wide = [&](const std::string& t) {
    return GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &s) && s.cx > width;
  };
  if (!wide(text)) return text;
  // Drops one character at a time and measures again with the dots. When even "..." alone is too
  // wide, the loop ends and the cell stays empty.
  while (!text.empty()) {
    text.pop_back();
    if (!wide(text + "...")) return text + "...";
  }
  return std::string();
}

// One row: with state images the row's state picture (none for state 0)
// takes the left of the first column and the focus rectangle starts after
// it; otherwise the item's small icon does, where the column has room.
bool draw_row(const DRAWITEMSTRUCT* d, bool state_images) {
  if (!d || !(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT | ODA_FOCUS))) return false;
  HWND list = d->hwndItem;
  HDC dc = d->hDC;
  RECT row = d->rcItem;
  // The whole row is repainted for each action. DrawFocusRect works by XOR, so drawing it over an
  // earlier focus rectangle would erase that one.
  FillRect(dc, &row, GetSysColorBrush(COLOR_WINDOW));

  int icon_space = 0;
  HIMAGELIST images = reinterpret_cast<HIMAGELIST>(
      SendMessageA(list, LVM_GETIMAGELIST, state_images ? LVSIL_STATE : LVSIL_SMALL, 0));
  int icon_w = 0, icon_h = 0;
  int col0 = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
  if (state_images && images && ImageList_GetIconSize(images, &icon_w, &icon_h)) {
    const UINT state = static_cast<UINT>(SendMessageA(list, LVM_GETITEMSTATE, d->itemID, LVIS_STATEIMAGEMASK));
    // The state picture's number is stored from bit 12 up and counts from 1: 0x2000 gives 2, which
    // is image 1 of the list. State 0 draws nothing but still takes the space, so the texts of all
    // rows line up.
    const int index = static_cast<int>(state >> 12);
    if (index > 0)
      ImageList_Draw(images, index - 1, dc, row.left + 2, row.top + (row.bottom - row.top - icon_h) / 2,
                     ILD_TRANSPARENT);
    icon_space = icon_w + 4;
  } else if (!state_images && images && ImageList_GetIconSize(images, &icon_w, &icon_h) && col0 >= icon_w + 4) {
    // Reached only if the first column holds the icon and its 4 pixels of margin: a 16 pixel icon
    // needs a width of 20. In a narrower column the text starts without an indent.
    LVITEMA it{};
    it.mask = LVIF_IMAGE;
    it.iItem = static_cast<int>(d->itemID);
    SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    ImageList_Draw(images, it.iImage, dc, row.left + 2, row.top + (row.bottom - row.top - icon_h) / 2,
                   ILD_TRANSPARENT);
    icon_space = icon_w + 4;
  }
  const bool selected = (d->itemState & ODS_SELECTED) != 0;
  if (selected) {
    RECT hi = row;
    // The highlight begins after the picture, which keeps the window background behind it.
    hi.left += icon_space;
    InflateRect(&hi, -1, -1);
    FillRect(dc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  }
  SetBkMode(dc, TRANSPARENT);

  HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
  // Without a header control the row is drawn as a single column.
  const int columns = header ? static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
  int left = row.left;
  for (int c = 0; c < columns; ++c) {
    int width = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, c, 0));
    char text[kMaxCellText + 1] = {};
    LVITEMA it{};
    it.iSubItem = c;
    it.pszText = text;
    // The size includes the terminator, so a cell shows at most kMaxCellText characters.
    it.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, d->itemID, reinterpret_cast<LPARAM>(&it));
    // Leaves one pixel free on each side of the cell. A first column at 0 with width 100 and an
    // icon space of 20 gives start 21, room 78 and a right edge of 99, so room equals the cell's
    // width.
    int start = left + 1 + (c == 0 ? icon_space : 0);
    int room = width - 2 - (c == 0 ? icon_space : 0);
    std::string shown = fit_text(dc, text, room);
    RECT cell{start, row.top, left + width - 1, row.bottom};
    DrawTextA(dc, shown.c_str(), static_cast<int>(shown.size()), &cell,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    left += width;
  }
  if (d->itemState & ODS_FOCUS) {
    RECT focus = row;
    if (state_images) focus.left += icon_space;
    DrawFocusRect(dc, &focus);
  }
  // A selected row switched the DC to the highlight text color; this keeps it from carrying over
  // to later drawing.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return true;
}
}  // namespace

void DrawListViewItem(const DRAWITEMSTRUCT* item) { draw_row(item, false); }
bool DrawListViewStateItem(const DRAWITEMSTRUCT* item) { return draw_row(item, true); }

// Returns the value stored in the tab's lParam, not its position. The result is -1 without a tab
// control, without a selection or when the item cannot be read.
int GetSelectedPanelTab() {
  HWND tabs = GetDlgItem(MainPanelWindow(), kPanelTabControl);
  if (!tabs) return -1;
  int selected = static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
  if (selected < 0) return -1;
  TCITEMA item{};
  item.mask = TCIF_PARAM;
  if (!SendMessageA(tabs, TCM_GETITEMA, selected, reinterpret_cast<LPARAM>(&item))) return -1;
  return static_cast<int>(item.lParam);
}

void SetClusterProfileQuery(std::function<bool(PROFILE*)> query) { g_cluster_query = std::move(query); }

int GetProfileIconIndex(const PROFILE* profile, bool animate) {
  if (!profile) return 0;
  int base;
  switch (profile->Kind) {
    case 1:
    case 6:
      // Until a query is set, kinds 1 and 6 use the pictures from base 1.
      base = g_cluster_query && g_cluster_query(const_cast<PROFILE*>(profile)) ? 20 : 1;
      break;
    case 3:
    case 7: base = 7; break;
    case 2: base = 13; break;
    case 4: base = 14; break;
    case 9: base = 18; break;
    case 5: base = 26; break;
    default: return 0;
  }
  if (!animate) {
    // A still picture restarts the animation, so the next animated call begins at the first frame
    // again.
    g_animation = 0;
    // base is the running picture and base - 1 the idle one: kind 3 gives 7 or 6. Kind 2 differs,
    // with 12 when idle and 0 when running.
    if (profile->Running == 1) return profile->Kind == 2 ? 0 : base;
    return base - 1;
  }
  if (profile->Kind == 2 || profile->Running != 1) return 0;
  // Cycles through five pictures from base on: kind 3 gives 7 to 11 and then 7 again. Each call
  // for a running profile takes a step, so several profiles share one sequence.
  return base + static_cast<int>(g_animation++ % 5);
}

}  // namespace vxh
