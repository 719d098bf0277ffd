/*
 * Paints the text of a static control in a chosen font, with optional colours and blinking,
 * through a window that hides the static and takes its place. The creator passes a
 * CustomTextOptions pointer as the create parameter; the window keeps only that pointer in its
 * extra bytes, so the options must outlive it. on_create finds the static, covers its rectangle
 * and makes the font, on_paint reads the static's current text at each paint, and WM_DESTROY
 * releases the timer and the font. The class has to be registered before such a window is created.
 */
#include "custom_text.h"

#include <string>

#include "module_state.h"
#include "vx_keys_timers.h"
#include "vx_windows.h"

namespace vxlog {
namespace {

const char* const kFaces[] = {"Arial", "Times New Roman", "System", "Small Fonts"};
// The text is painted on one line, so it is measured on one line too.
constexpr UINT kMeasureFlags = DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
constexpr int kLargestFittedHeight = 48;

// Null until on_create has stored the pointer and again after WM_DESTROY, so custom_text_proc
// checks it before use.
CustomTextOptions* options_of(HWND window) {
  return reinterpret_cast<CustomTextOptions*>(GetWindowLongPtrA(window, 0));
}

HFONT make_font(const CustomTextOptions& o, int height) {
  const char* face = kFaces[o.face < 4 ? o.face : 0];
  return CreateFontA(height, 0, 0, 0, o.bold ? FW_BOLD : FW_NORMAL, o.italic ? TRUE : FALSE, FALSE, FALSE,
                     ANSI_CHARSET, OUT_CHARACTER_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH, face);
}

std::string text_of(HWND window) {
  char text[1024] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The largest font, from 48 down, in which the text is no taller and no
// wider than the static: measured by height alone, a long text would be cut
// at the sides.
HFONT fitted_font(const CustomTextOptions& o, const std::string& text, int width, int room) {
  HDC dc = GetDC(nullptr);
  HFONT chosen = nullptr;
  for (int height = kLargestFittedHeight; height > 0 && !chosen; --height) {
    HFONT font = make_font(o, height);
    if (!font) continue;
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 1000, 1000};
    // With DT_CALCRECT this paints nothing and only sets r to the text's size. The font is then
    // taken out of the DC before it can be deleted.
    DrawTextA(dc, text.c_str(), -1, &r, kMeasureFlags);
    SelectObject(dc, old);
    if (r.bottom - r.top <= room && r.right - r.left <= width) chosen = font;
    else DeleteObject(font);
  }
  ReleaseDC(nullptr, dc);
  return chosen;
}

bool on_create(HWND window, CustomTextOptions* o) {
  if (!o) return false;
  SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(o));
  HWND parent = GetParent(window);
  o->static_window = GetDlgItem(parent, o->static_id);
  if (!o->static_window) return false;
  ShowWindow(o->static_window, SW_HIDE);
  RECT r;
  vxh::GetChildRectInParent(parent, o->static_window, &r);
  MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
  o->static_style = GetWindowLongA(o->static_window, GWL_STYLE);
  // A height of 0 asks for the largest font that fits, measured on the text the static holds now;
  // a later, longer text does not change the size.
  o->font = o->height ? make_font(*o, o->height) : fitted_font(*o, text_of(o->static_window), r.right - r.left,
                                                                         r.bottom - r.top);
  if (!o->font) return false;
  if (o->flags & kTextBlink) vxh::SetTimerCompat(window, kBlinkTimer, 500, nullptr);
  return true;
}

void on_paint(HWND window, const CustomTextOptions& o) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  const int saved = SaveDC(dc);
  // A colour of 0 stands for the system colour, here and for the text, so RGB(0, 0, 0) gives that
  // as well.
  const COLORREF back = o.back_colour ? o.back_colour : GetSysColor(COLOR_BTNFACE);
  const bool transparent = (o.flags & kTextTransparent) != 0;
  if (!transparent) {
    HBRUSH brush = CreateSolidBrush(back);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  if (!(o.flags & kTextHiddenPhase)) {
    const std::string text = text_of(o.static_window);
    UINT align = DT_LEFT;
    if ((o.static_style & SS_TYPEMASK) == SS_RIGHT) align = DT_RIGHT;
    else if ((o.static_style & SS_TYPEMASK) == SS_CENTER) align = DT_CENTER;
    SelectObject(dc, o.font);
    SetBkMode(dc, transparent ? TRANSPARENT : OPAQUE);
    SetBkColor(dc, back);
    SetTextColor(dc, o.text_colour ? o.text_colour : GetSysColor(COLOR_WINDOWTEXT));
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    DrawTextA(dc, text.c_str(), -1, &client, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // Puts the DC's own font back, so o.font is no longer selected when WM_DESTROY deletes it.
  RestoreDC(dc, saved);
  EndPaint(window, &ps);
}

LRESULT CALLBACK custom_text_proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  CustomTextOptions* o = options_of(window);
  switch (message) {
    case WM_CREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTA*>(lp);
      // Without a usable font the control removes itself; the static stays
      // hidden.
      if (!on_create(window, static_cast<CustomTextOptions*>(create->lpCreateParams))) return -1;
      return 0;
    }
    case WM_TIMER:
      if (wp != kBlinkTimer || !o) break;
      // Flips on every 500 ms tick, so one full blink takes about a second.
      o->flags ^= kTextHiddenPhase;
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // Reports the background as erased, since on_paint fills it itself; erasing here too would
      // flash between the two.
      return 1;
    case WM_PAINT:
      if (!o || !o->font) break;
      on_paint(window, *o);
      return 0;
    case WM_DESTROY:
      if (!o) break;
      if (o->flags & kTextBlink) vxh::KillTimerCompat(window, kBlinkTimer);
      if (o->font) DeleteObject(o->font);
      o->font = nullptr;
      SetWindowLongPtrA(window, 0, 0);
      return 0;
  }
  return DefWindowProcA(window, message, wp, lp);
}

}  // namespace

bool RegisterCustomTextClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = custom_text_proc;
  wc.cbWndExtra = sizeof(CustomTextOptions*);
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kCustomTextClass;
  // A class that is already registered counts as success, so the function may be called more than
  // once.
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace vxlog
