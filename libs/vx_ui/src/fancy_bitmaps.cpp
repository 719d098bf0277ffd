// The library's numbered pictures and the owner-drawn combo boxes that show
// a picture beside each item.
#include "vx_ui.h"
#include "vx_ui_res.h"

// Gives callers the module and resource ids of the library's pictures and does the owner-draw work
// for its combo boxes. An owner window passes its WM_MEASUREITEM and WM_DRAWITEM data on; both
// handlers return FALSE for a null pointer or another control type, which leaves those to the
// caller. An item's data must be an icon handle, or zero or CB_ERR for no picture.
HINSTANCE WINAPI VXUI_GetBitmapInstance(void) {
  HMODULE self = nullptr;
  // The look-up goes by an address inside this module, so the module's file name does not matter.
  // The reference count is left alone, so no caller has to free the handle.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&VXUI_GetBitmapInstance), &self);
  return self;
}

UINT WINAPI VXUI_GetBitmapResource(int number) {
  if (number < 1 || number > VXUI_FANCY_BITMAP_COUNT) return 0;
  return VXUI_FANCY_BITMAP_BASE + number;
}

namespace {
constexpr int kPictureSize = 16;
constexpr int kGap = 4;
}  // namespace

BOOL WINAPI VXUI_MeasureCustomComboBox(HWND owner, MEASUREITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
  HWND combo = owner ? GetDlgItem(owner, static_cast<int>(item->CtlID)) : nullptr;
  HDC dc = GetDC(combo);
  HFONT font = combo ? reinterpret_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0)) : nullptr;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm = {};
  GetTextMetricsA(dc, &tm);
  if (old) SelectObject(dc, old);
  ReleaseDC(combo, dc);
  const int text = tm.tmHeight + 2;
  // The row fits the taller of text and picture: a 13-pixel font gives 15, so the picture's 18
  // wins, while a 20-pixel font gives 22.
  item->itemHeight = text > kPictureSize + 2 ? text : kPictureSize + 2;
  return TRUE;
}

BOOL WINAPI VXUI_DrawCustomComboBox(const DRAWITEMSTRUCT* item) {
  if (!item || item->CtlType != ODT_COMBOBOX) return FALSE;
  HDC dc = item->hDC;
  RECT r = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // An item number of -1 means there is no item to draw, as in an empty box, so only the
  // background and focus are shown.
  if (item->itemID == static_cast<UINT>(-1)) {
    if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
    return TRUE;
  }
  // The item's data is its picture: an icon, or none.
  HICON picture = reinterpret_cast<HICON>(item->itemData);
  if (item->itemData == static_cast<ULONG_PTR>(CB_ERR)) picture = nullptr;
  int left = r.left + 2;
  if (picture) {
    DrawIconEx(dc, left, r.top + (r.bottom - r.top - kPictureSize) / 2, picture, kPictureSize, kPictureSize, 0,
               nullptr, DI_NORMAL);
  }
  // The picture's place is kept even when there is none, so the texts of all rows line up.
  left += kPictureSize + kGap;
  char text[256] = "";
  const LRESULT length = SendMessageA(item->hwndItem, CB_GETLBTEXTLEN, item->itemID, 0);
  // CB_GETLBTEXT takes no buffer size, so the length is asked first; a text of 256 characters or
  // more is not fetched and the row shows no text.
  if (length >= 0 && length < static_cast<LRESULT>(sizeof text))
    SendMessageA(item->hwndItem, CB_GETLBTEXT, item->itemID, reinterpret_cast<LPARAM>(text));
  SetBkMode(dc, TRANSPARENT);
  const COLORREF old_colour = SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  RECT cell{left, r.top, r.right - 2, r.bottom};
  DrawTextA(dc, text, -1, &cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(dc, old_colour);
  if (item->itemState & ODS_FOCUS) DrawFocusRect(dc, &r);
  return TRUE;
}
