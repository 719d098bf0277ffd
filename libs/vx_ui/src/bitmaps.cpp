// Bitmaps of the modules: the shared cache, pictures painted into dialog
// controls, and static controls that show a picture.
#include <map>
#include <mutex>
#include <utility>

#include "vx_ui.h"
#include "window_props.h"
#include "vx_win_barrier.h"

namespace {
// Guards both maps below; hold it for any access to either.
std::mutex g_lock;
// Handles from here are shared by all who ask for the same instance and id, so no caller may
// delete one.
std::map<std::pair<HINSTANCE, UINT>, HBITMAP> g_cache;
// Each picture belongs to one control of one dialog and lives until VXUI_DestroyDlgBmp.
std::map<std::pair<HWND, int>, HBITMAP> g_dialogBitmaps;

HBITMAP LoadBitmapResource(HINSTANCE instance, UINT id) {
  // A DIB section keeps the resource's own colours instead of converting them to the display's,
  // which matters for matching the transparent colour exactly.
  return static_cast<HBITMAP>(LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
}

SIZE SizeOf(HBITMAP bm) {
  BITMAP info{};
  // If GetObjectA fails, the zeroed structure gives a size of 0 by 0.
  GetObjectA(bm, sizeof info, &info);
  return {info.bmWidth, info.bmHeight};
}

// The picture centred in the control, shrunk (keeping its proportions) when
// it is larger, on the dialog's face colour.
LRESULT CALLBACK FancyBitmapProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_ERASEBKGND:
      // Claims the background as erased; WM_PAINT fills the whole client area itself.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      RECT rc;
      GetClientRect(w, &rc);
      FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
      auto bm = static_cast<HBITMAP>(GetPropA(w, vxui::kBitmap));
      if (bm) {
        SIZE s = SizeOf(bm);
        int cw = rc.right, ch = rc.bottom, dw = s.cx, dh = s.cy;
        if (dw > cw || dh > ch) {
          // Compares the two proportions without division, in 64 bits to avoid overflow. A 200 by
          // 100 picture in a 50 by 50 control gives 10000 > 5000, so the width is the limit: dw is
          // 50, dh is 100 * 50 / 200 = 25, drawn from y = 12.
          if (static_cast<long long>(dw) * ch > static_cast<long long>(dh) * cw) {
            dh = s.cx ? static_cast<int>(static_cast<long long>(dh) * cw / s.cx) : 0;
            dw = cw;
          } else {
            dw = s.cy ? static_cast<int>(static_cast<long long>(dw) * ch / s.cy) : 0;
            dh = ch;
          }
        }
        VXUI_DrawTransparentBitmap(dc, bm, (cw - dw) / 2, (ch - dh) / 2, dw, dh, 0, 0, s.cx, s.cy,
                                   RGB(255, 0, 255));
      }
      EndPaint(w, &ps);
      return 0;
    }
    case WM_NCDESTROY: {
      // The old procedure sees the message while the subclass is still in place. WM_NCDESTROY is
      // the last message a window gets, so the subclass has to be undone here.
      LRESULT r = vxui::CallOld(w, m, wp, lp);
      vxui::Unsubclass(w);
      return r;
    }
  }
  return vxui::CallOld(w, m, wp, lp);
}
}  // namespace

extern "C" {

HBITMAP WINAPI VXUI_GetBitmapHandleFromCache(HWND, UINT id, HINSTANCE instance) try {
  std::lock_guard<std::mutex> hold(g_lock);
  // The lookup inserts a null entry for a new key; a failed load leaves it null, and the next call
  // tries again.
  HBITMAP& bm = g_cache[{instance, id}];
  if (!bm) bm = LoadBitmapResource(instance, id);
  return bm;
} VXW_BARRIER(nullptr)

BOOL WINAPI VXUI_SubclassFancyBitmap(HWND control, UINT bitmap_id, HINSTANCE instance) try {
  HBITMAP bm = VXUI_GetBitmapHandleFromCache(nullptr, bitmap_id, instance);
  if (!bm || !vxui::Subclass(control, FancyBitmapProc)) return FALSE;
  // The property only lends the handle; the cache keeps it, so nothing is deleted when the control
  // goes.
  SetPropA(control, vxui::kBitmap, bm);
  InvalidateRect(control, nullptr, TRUE);
  return TRUE;
} VXW_BARRIER(0)

BOOL WINAPI VXUI_DisplayDlgBmp(HWND dialog, int control_id, HINSTANCE instance, UINT bitmap_id) try {
  HWND control = GetDlgItem(dialog, control_id);
  if (!control) return FALSE;
  HBITMAP bm;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    HBITMAP& kept = g_dialogBitmaps[{dialog, control_id}];
    // A bitmap_id of 0 means the resource has the control's own number. Once a picture is kept,
    // later calls draw it whatever id or instance they pass, until VXUI_DestroyDlgBmp.
    if (!kept) kept = LoadBitmapResource(instance, bitmap_id ? bitmap_id : static_cast<UINT>(control_id));
    bm = kept;
  }
  if (!bm) return FALSE;
  RECT rc;
  GetClientRect(control, &rc);
  SIZE s = SizeOf(bm);
  HDC dc = GetDC(control);
  // Fills the control without keeping proportions, unlike FancyBitmapProc. This paints once, so
  // the caller must call again whenever the control is repainted.
  VXUI_Stretch256ColorBitmapWithOffsets(dc, 0, 0, rc.right, rc.bottom, bm, 0, 0, s.cx, s.cy, SRCCOPY);
  ReleaseDC(control, dc);
  // The control would otherwise paint its own background over the picture.
  ValidateRect(control, nullptr);
  return TRUE;
} VXW_BARRIER(0)

void WINAPI VXUI_DestroyDlgBmp(HWND dialog, int control_id) try {
  std::lock_guard<std::mutex> hold(g_lock);
  auto it = g_dialogBitmaps.find({dialog, control_id});
  if (it == g_dialogBitmaps.end()) return;
  // Windows reuses window handles, so an entry left behind could show its old picture in a later
  // dialog.
  if (it->second) DeleteObject(it->second);
  g_dialogBitmaps.erase(it);
} VXW_BARRIER()

}  // extern "C"

extern "C" BOOL WINAPI VXUI_GetBitmapSize(HBITMAP bitmap, int* width, int* height) try {
  BITMAP info{};
  // A handle that is not a bitmap yields another byte count and is refused, leaving the outputs
  // untouched. Either output may be null.
  if (!bitmap || GetObjectA(bitmap, sizeof info, &info) != sizeof info) return FALSE;
  if (width) *width = info.bmWidth;
  if (height) *height = info.bmHeight;
  return TRUE;
} VXW_BARRIER(0)
