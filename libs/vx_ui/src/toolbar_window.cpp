// The big-button tool bar: square pictures cut from one strip (rows normal,
// pressed, disabled), an optional label under each, tool tips, and a
// WM_COMMAND to the parent when a button is clicked.
#include <string>
#include <vector>

#include "vx_ui.h"
#include "window_props.h"
#include "vx_win_barrier.h"

namespace {
// Draws a row of picture buttons and turns a click on one into a command message for the parent.
// WM_CREATE does the measuring: it limits the button count, loads the strip, works out side, cell
// and labelH, sizes the window and then adds the tips. ButtonAt, Paint and AddTips compute from
// these same values, so they agree on where a button lies. Between press and release, pressed
// holds the index of the button the click began on.
const char kClass[] = "VXUI_ToolbarWindow";
const COLORREF kMagenta = RGB(255, 0, 255);

struct Toolbar {
  VXUI_TOOLBAR_INFO info;
  HBITMAP strip = nullptr;  // owned
  int side = 0;             // one button's picture is side x side
  int cell = 0;             // one button's width: the picture or its label
  int labelH = 0;
  int pressed = -1;
  HWND tips = nullptr;
};

int ButtonAt(const Toolbar* t, int x, int y) {
  // A cell of 0, as when no picture was loaded and there are no labels, is turned away before the
  // division below. With a cell of 40, x = 95 gives button 2.
  if (t->cell <= 0 || x < 0 || y < 0 || y >= t->side + t->labelH) return -1;
  int i = x / t->cell;
  return i < t->info.button_count ? i : -1;
}

void Paint(HWND w, Toolbar* t, HDC dc) {
  RECT rc;
  GetClientRect(w, &rc);
  FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < t->info.button_count; ++i) {
    // The enabled state is that of the whole window, so the buttons turn to the disabled row
    // together, except one that is held down.
    int row = (i == t->pressed) ? 1 : IsWindowEnabled(w) ? 0 : 2;
    // The picture is centred in its cell: with side 32 and cell 50, button 2 is drawn at x = 109
    // and taken from x = 64 of the strip.
    if (t->strip)
      VXUI_DrawTransparentBitmap(dc, t->strip, i * t->cell + (t->cell - t->side) / 2, 0, t->side, t->side,
                                 i * t->side, row * t->side, t->side, t->side, kMagenta);
    if (t->labelH) {
      RECT lr{i * t->cell, t->side, (i + 1) * t->cell, t->side + t->labelH};
      const char* label = VXUI_GetString(t->info.buttons[i].label_id, t->info.instance, nullptr);
      DrawTextA(dc, label, -1, &lr, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
  }
  SelectObject(dc, oldFont);
}

void AddTips(HWND w, Toolbar* t) {
  t->tips = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, w, nullptr, vxui::Self(), nullptr);
  if (!t->tips) return;
  SendMessageA(t->tips, TTM_SETMAXTIPWIDTH, 0, 400);  // the tips break their own lines
  for (int i = 0; i < t->info.button_count; ++i) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    // With this flag the tip control watches the window's mouse messages itself, so ToolbarProc
    // has none to relay. Each tool is a rectangle of the window, told apart by the button's index.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = w;
    ti.uId = static_cast<UINT_PTR>(i);
    ti.rect = {i * t->cell, 0, (i + 1) * t->cell, t->side + t->labelH};
    ti.lpszText = const_cast<char*>(VXUI_GetString(t->info.buttons[i].tip_id, t->info.instance, nullptr));
    SendMessageA(t->tips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

LRESULT CALLBACK ToolbarProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  Toolbar* t = vxui::WindowState<Toolbar, VXUI_TOOLBAR_INFO>(w, m, lp, [](Toolbar* s) {
    if (s->strip) DeleteObject(s->strip);
  });
  switch (m) {
    case WM_CREATE: {
      // The loops here, in Paint and in AddTips run up to this count, so it is limited before the
      // first of them.
      if (t->info.button_count < 0) t->info.button_count = 0;
      if (t->info.button_count > VXUI_TOOLBAR_MAX_BUTTONS) t->info.button_count = VXUI_TOOLBAR_MAX_BUTTONS;
      // The 16-colour strip on displays of 256 colours or fewer.
      UINT id = VXUI_GetNumSysColors() <= 256 && t->info.bitmap16_id ? t->info.bitmap16_id : t->info.bitmap_id;
      t->strip = static_cast<HBITMAP>(
          LoadImageA(t->info.instance, MAKEINTRESOURCEA(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
      if (t->strip) {
        BITMAP b{};
        GetObjectA(t->strip, sizeof b, &b);
        // Three rows of square pictures share the strip's height, so a strip 96 high gives a side
        // of 32. Without a strip the side stays 0 and only labels take up room.
        t->side = b.bmHeight / 3;
      }
      t->cell = t->side;
      if (t->info.flags & VXUI_TOOLBAR_LABELS) {
        // Every cell as wide as the widest label, so none is cut.
        HDC dc = GetDC(w);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        for (int i = 0; i < t->info.button_count; ++i) {
          const char* label = VXUI_GetString(t->info.buttons[i].label_id, t->info.instance, nullptr);
          SIZE s{};
          GetTextExtentPoint32A(dc, label, lstrlenA(label), &s);
          // Leaves 4 pixels free on either side of the widest label.
          if (s.cx + 8 > t->cell) t->cell = s.cx + 8;
        }
        SelectObject(dc, old);
        ReleaseDC(w, dc);
        t->labelH = tm.tmHeight + 4;
      }
      // The window is created 0 by 0, because its size is known only now. The tips are added
      // afterwards from the final cell width; a later change of cell would leave their rectangles
      // behind.
      SetWindowPos(w, nullptr, 0, 0, t->cell * t->info.button_count, t->side + t->labelH,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      AddTips(w, t);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(w, &ps);
      Paint(w, t, dc);
      EndPaint(w, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN:
      t->pressed = ButtonAt(t, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      if (t->pressed >= 0) {
        SetCapture(w);
        InvalidateRect(w, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP: {
      // The index is kept in a local because pressed has to be cleared before the repaint, or the
      // button would stay drawn as held. The release point is read as signed below: with the mouse
      // captured it can lie left of the window, and -5 would otherwise read as 65531.
      int was = t->pressed;
      t->pressed = -1;
      if (GetCapture() == w) ReleaseCapture();
      InvalidateRect(w, nullptr, FALSE);
      // A click counts only when released over the button it began on.
      if (was >= 0 && ButtonAt(t, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))) == was)
        PostMessageA(GetParent(w), WM_COMMAND, MAKEWPARAM(t->info.buttons[was].command, 0),
                     reinterpret_cast<LPARAM>(w));
      return 0;
    }
    case WM_ENABLE:
      // Paint picks the picture row by the enabled state, so a change of that state needs a
      // repaint.
      InvalidateRect(w, nullptr, FALSE);
      return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}
}  // namespace

extern "C" HWND WINAPI VXUI_CreateToolbarWindow(const VXUI_TOOLBAR_INFO* info, DWORD style, int x, int y,
                                                HWND parent, int id) try {
  // The class has no background brush, since Paint fills the whole client area itself.
  if (!info || !vxui::RegisterOnce(kClass, ToolbarProc, nullptr)) return nullptr;
  return CreateWindowExA(0, kClass, "", style, x, y, 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), vxui::Self(),
                         const_cast<VXUI_TOOLBAR_INFO*>(info));
} VXW_BARRIER(nullptr)
