// GDI helpers: 3-D frames, transparent and stretched bitmaps, display depth.
#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
void Fill(HDC dc, int l, int t, int r, int b, HBRUSH brush) {
  RECT rc{l, t, r, b};
  if (r > l && b > t) FillRect(dc, &rc, brush);
}

// A memory DC holding a bitmap for as long as it lives.
class BitmapDC {
 public:
  BitmapDC(HDC like, HBITMAP bm) : dc_(CreateCompatibleDC(like)), old_(dc_ ? SelectObject(dc_, bm) : nullptr) {}
  ~BitmapDC() {
    if (dc_) {
      SelectObject(dc_, old_);
      DeleteDC(dc_);
    }
  }
  BitmapDC(const BitmapDC&) = delete;
  BitmapDC& operator=(const BitmapDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// Runs blt with the bitmap selected into a memory DC, colour-on-colour
// stretching on dc (no blending of palette pictures).
template <class Blt>
BOOL StretchFrom(HDC dc, HBITMAP bitmap, Blt blt) {
  if (!dc || !bitmap) return FALSE;
  BitmapDC src(dc, bitmap);
  if (!src.get()) return FALSE;
  int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
  BOOL ok = blt(src.get());
  SetStretchBltMode(dc, oldMode);
  return ok;
}
}  // namespace

extern "C" {

void WINAPI VXUI_DrawKarstPolygons(HDC dc, const RECT* rect, int width, COLORREF light, COLORREF dark,
                                   BOOL raised) try {
  if (!dc || !rect || width <= 0) return;
  HBRUSH top = CreateSolidBrush(raised ? light : dark), bottom = CreateSolidBrush(raised ? dark : light);
  const int l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
  // Ring i: the top and left sides in one colour, bottom and right in the
  // other, meeting on the diagonal corners.
  for (int i = 0; i < width && l + 2 * i < r && t + 2 * i < b; ++i) {
    Fill(dc, l + i, t + i, r - i - 1, t + i + 1, top);
    Fill(dc, l + i, t + i + 1, l + i + 1, b - i - 1, top);
    Fill(dc, l + i, b - i - 1, r - i, b - i, bottom);
    Fill(dc, r - i - 1, t + i, r - i, b - i - 1, bottom);
  }
  DeleteObject(top);
  DeleteObject(bottom);
} VXW_BARRIER()

BOOL WINAPI VXUI_DrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h, int src_x, int src_y,
                                       int src_w, int src_h, COLORREF transparent) try {
  if (w <= 0 || h <= 0 || src_w <= 0 || src_h <= 0) return FALSE;
  return StretchFrom(dc, bitmap, [&](HDC src) {
    return TransparentBlt(dc, x, y, w, h, src, src_x, src_y, src_w, src_h, transparent);
  });
} VXW_BARRIER(0)

BOOL WINAPI VXUI_Stretch256ColorBitmapWithOffsets(HDC dc, int x, int y, int w, int h, HBITMAP bitmap, int src_x,
                                                  int src_y, int src_w, int src_h, DWORD rop) try {
  return StretchFrom(dc, bitmap,
                     [&](HDC src) { return StretchBlt(dc, x, y, w, h, src, src_x, src_y, src_w, src_h, rop); });
} VXW_BARRIER(0)

HBITMAP WINAPI VXUI_GetCompatibleBitmap(HDC dc, int width, int height) try {
  if (!dc || width <= 0 || height <= 0) return nullptr;
  return CreateCompatibleBitmap(dc, width, height);
} VXW_BARRIER(nullptr)

DWORD WINAPI VXUI_GetNumSysColors(void) try {
  HDC screen = GetDC(nullptr);
  int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
  ReleaseDC(nullptr, screen);
  if (bits <= 1) return 2;
  if (bits >= 24) return 1u << 24;
  return 1u << bits;
} VXW_BARRIER(0)

}  // extern "C"
