/*
 * Wraps the GDI work of dialog painting: off-screen bitmaps, outlines, transparent drawing and an
 * etched background, along with fitting and showing controls. A memory bitmap is made and selected
 * by one of the two create functions, which hand back the object they displaced; FreeMemoryDC
 * needs that object to undo the selection before it deletes anything. The functions keep no state
 * between calls, and those that select pens, brushes or palettes put the former ones back.
 */
#include "drawing.h"

#include <algorithm>

#include "vx_ui.h"
#include "vx_windows.h"

namespace vxlog {

void GetBitmapSize(HBITMAP bitmap, WORD* width, WORD* height) {
  BITMAP info = {};
  // info is cleared again on failure, so a null or invalid handle gives 0 by 0.
  if (!bitmap || !GetObjectA(bitmap, sizeof info, &info)) info = {};
  if (width) *width = static_cast<WORD>(info.bmWidth);
  if (height) *height = static_cast<WORD>(info.bmHeight);
}

HBITMAP CreateMemoryBitmap(HDC reference, HDC memory, WORD width, WORD height, HGDIOBJ* old) {
  // Made from the reference DC because a new memory DC holds a monochrome bitmap, and a bitmap
  // compatible with that would be monochrome as well.
  HBITMAP bitmap = CreateCompatibleBitmap(reference, width, height);
  if (!bitmap) return nullptr;
  HGDIOBJ previous = SelectObject(memory, bitmap);
  if (old) *old = previous;
  return bitmap;
}

HBITMAP CreateMonoBitmap(HDC memory, WORD width, WORD height, UINT planes, UINT bits, HGDIOBJ* old) {
  // No initial bits are given, so the contents are undefined until the caller draws.
  HBITMAP bitmap = CreateBitmap(width, height, planes, bits, nullptr);
  if (!bitmap) return nullptr;
  HGDIOBJ previous = SelectObject(memory, bitmap);
  if (old) *old = previous;
  return bitmap;
}

void FreeMemoryDC(HDC* memory, HBITMAP* bitmap, HGDIOBJ* old) {
  // A bitmap cannot be deleted while it is selected into a DC, so the old object goes back first.
  // Each pointer may be null, and as the handles are cleared below, a second call does nothing.
  if (memory && *memory && old && *old) SelectObject(*memory, *old);
  if (bitmap && *bitmap) DeleteObject(*bitmap);
  if (memory && *memory) DeleteDC(*memory);
  if (memory) *memory = nullptr;
  if (bitmap) *bitmap = nullptr;
  if (old) *old = nullptr;
}

void DrawBlackFrame(HDC dc, const RECT* rect) {
  HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
  // The null brush keeps Rectangle from filling the inside. Both objects are stock objects and
  // need no deleting.
  HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
  SelectObject(dc, brush);
  SelectObject(dc, pen);
}

bool DrawTransparentBitmap(HDC target, HBITMAP bitmap, HPALETTE palette, WORD x, WORD y, WORD src_x, WORD src_y,
                           WORD width, WORD height, COLORREF transparent) {
  HPALETTE old_palette = nullptr;
  if (palette) {
    old_palette = SelectPalette(target, palette, FALSE);
    RealizePalette(target);
  }
  const bool ok = VXUI_DrawTransparentBitmap(target, bitmap, x, y, width, height, src_x, src_y, width, height,
                                             transparent) != FALSE;
  if (old_palette) SelectPalette(target, old_palette, FALSE);
  return ok;
}

void FitControlToBitmap(HWND dialog, int control_id, HBITMAP bitmap) {
  HWND control = GetDlgItem(dialog, control_id);
  if (!control || !bitmap) return;
  WORD bw = 0, bh = 0;
  GetBitmapSize(bitmap, &bw, &bh);
  RECT r;
  vxh::GetChildRectInParent(dialog, control, &r);
  const int old_w = r.right - r.left, old_h = r.bottom - r.top;
  // A 16 by 16 bitmap in a 40 by 30 control gives 18 by 18, moved in by 11 and 6 to stay centred.
  const int w = std::min(old_w, bw + 2), h = std::min(old_h, bh + 2);
  MoveWindow(control, r.left + (old_w - w) / 2, r.top + (old_h - h) / 2, w, h, TRUE);
}

void PaintEtchedBackground(HWND window, HDC dc) {
  RECT client;
  GetClientRect(window, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, light);
  // Lines 6 pixels apart along the top and then the right edge, each
  // running down to the left, so that the whole area is etched.
  const int span = client.right + client.bottom;
  // Each line keeps x + y constant, so running to right + bottom reaches the bottom right corner;
  // starts beyond the right edge are clipped until they enter the window.
  for (int at = 6; at < span; at += 6) {
    SelectObject(dc, light);
    MoveToEx(dc, at, 0, nullptr);
    LineTo(dc, at - client.bottom - 1, client.bottom + 1);
    SelectObject(dc, dark);
    MoveToEx(dc, at + 1, 0, nullptr);
    LineTo(dc, at - client.bottom, client.bottom + 1);
  }
  // Takes the last pen out of the DC, as a selected pen cannot be deleted.
  SelectObject(dc, old);
  DeleteObject(light);
  DeleteObject(dark);
}

int ShowDialogControl(HWND dialog, int control_id, int show) {
  HWND control = GetDlgItem(dialog, control_id);
  if (!control) return 0;
  ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  RECT r;
  vxh::GetChildRectInParent(dialog, control, &r);
  InflateRect(&r, 2, 2);
  InvalidateRect(dialog, &r, TRUE);
  // Paints at once instead of waiting for the message queue to run empty.
  UpdateWindow(dialog);
  return 1;
}

}  // namespace vxlog
