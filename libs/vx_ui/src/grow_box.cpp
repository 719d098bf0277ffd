// The size grip in a resizable window's corner.
#include "vx_ui.h"
#include "window_props.h"
#include "vx_win_barrier.h"

namespace {
// Turns an existing child window into a size grip by subclassing it. The old window procedure
// handles each message first; this one then sets the diagonal cursor or paints the grip over what
// was drawn. The subclass is removed on WM_NCDESTROY, the last message a window gets, after the
// old procedure has seen it.
LRESULT CALLBACK GrowBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  LRESULT r = vxui::CallOld(w, m, wp, lp);
  switch (m) {
    case WM_NCDESTROY:
      vxui::Unsubclass(w);
      break;
    case WM_MOUSEMOVE:
    case WM_SETCURSOR:
      SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
      // TRUE ends the cursor handling, otherwise the window's default cursor could replace this
      // one.
      if (m == WM_SETCURSOR) return TRUE;
      break;
    case WM_PAINT:
    case WM_ERASEBKGND:
      if (IsWindowVisible(w)) VXUI_PaintGrowBox(w);
      break;
  }
  return r;
}
}  // namespace

extern "C" {

BOOL WINAPI VXUI_ShowGrowBox(HWND parent, int id, int show) try {
  HWND grip = GetDlgItem(parent, id);
  if (!grip) return FALSE;
  ShowWindow(grip, show);
  return TRUE;
} VXW_BARRIER(0)

BOOL WINAPI VXUI_SubclassGrowBox(HWND grip) try {
  if (!vxui::Subclass(grip, GrowBoxProc)) return FALSE;
  // Forces a repaint, so the grip appears at once on a window that is already showing.
  InvalidateRect(grip, nullptr, TRUE);
  return TRUE;
} VXW_BARRIER(0)

void WINAPI VXUI_PaintGrowBox(HWND grip) try {
  if (!IsWindow(grip)) return;
  RECT rc;
  GetClientRect(grip, &rc);
  HDC dc = GetDC(grip);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  DrawFrameControl(dc, &rc, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  ReleaseDC(grip, dc);
} VXW_BARRIER()

}  // extern "C"
