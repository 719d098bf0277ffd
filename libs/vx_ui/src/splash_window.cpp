// The clickable window: a picture with a line of text under it, used for the
// program's splash. It sizes itself to its picture and centres on the screen,
// since the caller creates it before it knows the picture's size.
#include <memory>

#include "vx_ui.h"
#include "window_props.h"
#include "vx_win_barrier.h"

namespace {
const char kClass[] = "VXUI_ClickableWindow";

struct Clickable {
  VXUI_CLICKABLE_INFO info;
  HBITMAP bitmap = nullptr;
  SIZE size{};
  HWND text = nullptr;
  int width = 0;  // of the client area
};

SIZE TextExtent(HWND w, const char* text) {
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SIZE s{};
  GetTextExtentPoint32A(dc, text, lstrlenA(text), &s);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return {s.cx + 16, tm.tmHeight + 6};
}

// As wide as the picture, or as the first text when that is wider; the
// picture is centred over the text line.
void Place(HWND w, Clickable* c, const char* text) {
  SIZE t = TextExtent(w, text);
  c->width = c->size.cx > t.cx ? c->size.cx : t.cx;
  RECT rc{0, 0, c->width, c->size.cy + t.cy};
  AdjustWindowRectEx(&rc, GetWindowLongA(w, GWL_STYLE), FALSE, GetWindowLongA(w, GWL_EXSTYLE));
  SetWindowPos(w, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  MoveWindow(c->text, 0, c->size.cy, c->width, t.cy, FALSE);
  VXUI_CenterDialog(w);
}

LRESULT CALLBACK ClickableProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Clickable* c = vxui::WindowState<Clickable, VXUI_CLICKABLE_INFO>(w, m, lp, [](Clickable* s) {
    if (s->bitmap) DeleteObject(s->bitmap);
  });
  switch (m) {
    case WM_CREATE: {
      c->bitmap = static_cast<HBITMAP>(
          LoadImageA(c->info.instance, MAKEINTRESOURCEA(c->info.bitmap_id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
      if (c->bitmap) {
        BITMAP b{};
        GetObjectA(c->bitmap, sizeof b, &b);
        c->size = {b.bmWidth, b.bmHeight};
      }
      const char* text =
          c->info.text_string_id ? VXUI_GetString(c->info.text_string_id, c->info.instance, nullptr) : "";
      c->text = CreateWindowA("STATIC", text, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE | SS_ENDELLIPSIS, 0, 0,
                              10, 10, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c->info.text_control_id)),
                              vxui::Self(), nullptr);
      SendMessageA(c->text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
      Place(w, c, text);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      if (c && c->bitmap)
        VXUI_Stretch256ColorBitmapWithOffsets(dc, (c->width - c->size.cx) / 2, 0, c->size.cx, c->size.cy, c->bitmap, 0,
                                              0, c->size.cx, c->size.cy, SRCCOPY);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A click moves the splash out of the user's way.
      ShowWindow(w, SW_HIDE);
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

extern "C" HWND WINAPI VXUI_CreateClickableWindow(const VXUI_CLICKABLE_INFO* info, const char* title, DWORD style,
                                                  int x, int y, int width, int height, HWND parent) try {
  if (!info || !vxui::RegisterOnce(kClass, ClickableProc, GetSysColorBrush(COLOR_BTNFACE))) return nullptr;
  // Always a top-level window of its own, kept off the task bar.
  return CreateWindowExA(WS_EX_TOOLWINDOW, kClass, title ? title : "", style & ~WS_CHILD, x, y, width, height, parent,
                         nullptr, vxui::Self(), const_cast<VXUI_CLICKABLE_INFO*>(info));
} VXW_BARRIER(nullptr)
