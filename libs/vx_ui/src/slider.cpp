// A labelled 0-100 slider that callers drive with two private messages.
#include "vx_ui.h"
#include "window_props.h"
#include "vx_win_barrier.h"

namespace {
// Wraps a common-controls trackbar and a centred caption in one window class. The create function
// registers the class and makes the outer window, whose WM_CREATE then builds both children. The
// set and get messages are passed on to the trackbar, found by its child id. The trackbar keeps
// the position, so the outer window holds no state of its own.
const char kClass[] = "VXUI_Slider";
const int kTrackId = 1;

HWND Track(HWND w) { return GetDlgItem(w, kTrackId); }

LRESULT CALLBACK SliderProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  switch (m) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
      HDC dc = GetDC(w);
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      TEXTMETRICA tm{};
      GetTextMetricsA(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(w, dc);
      // The caption gets one text line plus 2 pixels at the bottom and the trackbar gets the rest:
      // 50 high with 13-pixel text gives 15 and 35. If 20 or fewer would be left, the trackbar
      // takes the whole height and the caption none.
      int labelH = tm.tmHeight + 2, trackH = cs->cy - labelH > 20 ? cs->cy - labelH : cs->cy;
      const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_BOTH | TBS_AUTOTICKS;
      HWND track = CreateWindowExA(0, TRACKBAR_CLASSA, "", style, 0, 0, cs->cx, trackH, w,
                                   reinterpret_cast<HMENU>(kTrackId), vxui::Self(), nullptr);
      SendMessageA(track, TBM_SETRANGE, FALSE, MAKELPARAM(0, 100));
      SendMessageA(track, TBM_SETTICFREQ, 10, 0);
      SendMessageA(track, TBM_SETPAGESIZE, 0, 10);
      HWND label = CreateWindowA("STATIC", cs->lpszName, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0, trackH,
                                 cs->cx, cs->cy - trackH, w, nullptr, vxui::Self(), nullptr);
      SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
      // A result of -1 makes CreateWindowExA fail, so the caller gets null instead of a slider
      // without its trackbar.
      return track ? 0 : -1;
    }
    case VXUI_SLIDER_SETPOS: {
      // WPARAM is unsigned, so a negative position arrives as a huge number and ends at 100, not
      // 0.
      LPARAM pos = static_cast<LPARAM>(wp > 100 ? 100 : wp);
      SendMessageA(Track(w), TBM_SETPOS, TRUE, pos);
      return 0;
    }
    case VXUI_SLIDER_GETPOS:
      return SendMessageA(Track(w), TBM_GETPOS, 0, 0);
    case WM_HSCROLL:
      // Let the owner know the user moved it, as a trackbar of its own would.
      return SendMessageA(GetParent(w), WM_HSCROLL, wp, reinterpret_cast<LPARAM>(w));
  }
  return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

extern "C" HWND WINAPI VXUI_CreateSliderControl(HWND parent, int id, const RECT* rect, const char* label) try {
  if (!parent || !rect) return nullptr;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  if (!vxui::RegisterOnce(kClass, SliderProc, GetSysColorBrush(COLOR_BTNFACE))) return nullptr;
  return CreateWindowExA(WS_EX_CONTROLPARENT, kClass, label ? label : "", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                         rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), vxui::Self(), nullptr);
} VXW_BARRIER(nullptr)
