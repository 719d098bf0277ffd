/*
 * Subclasses controls so that a frame or a grow box is painted on top of their own drawing.
 * SubclassFrameControl claims a free table entry and installs subclass_proc, which looks up the
 * window for each message, runs the previous procedure first and paints afterwards. The entry is
 * released when the window is destroyed.
 */
#include "vx_framed_controls.h"

#include <array>

#include "vx_ui.h"
#include "vx_windows.h"

namespace vxh {
namespace {
struct Subclassed {
  HWND window = nullptr;
  WNDPROC previous = nullptr;
  WORD kind = 0;
};
std::array<Subclassed, 100> g_table;

Subclassed* find(HWND window) {
  for (auto& e : g_table)
    if (e.window == window) return &e;
  return nullptr;
}

void draw_frame(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  if (HDC dc = GetDC(window)) {
    VXUI_DrawKarstPolygons(dc, &r, 1, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT), TRUE);
    ReleaseDC(window, dc);
  }
}

LRESULT CALLBACK subclass_proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  Subclassed* e = find(window);
  if (!e) return DefWindowProcA(window, message, wp, lp);
  // A copy, because the previous procedure can cause nested messages that clear the table entry
  // before it returns.
  const Subclassed entry = *e;
  LRESULT result = CallWindowProcA(entry.previous, window, message, wp, lp);
  if (message == WM_DESTROY || message == WM_NCDESTROY) {
    // With the old procedure back in place at WM_DESTROY, the later WM_NCDESTROY goes straight to
    // it.
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entry.previous));
    *e = Subclassed{};
    return result;
  }
  if (entry.kind == kGrowBoxControl) {
    if (message == WM_MOUSEMOVE) SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
    if ((message == WM_PAINT || message == WM_ERASEBKGND) && IsWindowVisible(window)) VXUI_PaintGrowBox(window);
  } else if (IsWindowVisible(window) && message != WM_SETCURSOR && message != WM_NCHITTEST) {
    draw_frame(window);
  }
  return result;
}
}  // namespace

bool SubclassFrameControl(HWND control, WORD kind) {
  // A second subclassing is refused: previous would then be subclass_proc itself, which would call
  // itself without end.
  if (!control || !IsWindow(control) || find(control)) return false;
  // Free entries have a null window, so a search for null finds one. When all 100 are taken, the
  // control stays as it was.
  Subclassed* free_entry = find(nullptr);
  if (!free_entry) return false;
  free_entry->window = control;
  free_entry->kind = kind;
  free_entry->previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_proc)));
  if (kind == kGrowBoxControl)
    SetClassLongPtrA(control, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursor(nullptr, IDC_SIZENWSE)));
  return true;
}

void AddControlFrameOnOldWindows(HWND dialog, int id) {
  if (IsOldWindows()) SubclassFrameControl(GetDlgItem(dialog, id), kFramedControl);
}

}  // namespace vxh
