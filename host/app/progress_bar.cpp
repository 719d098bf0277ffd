/*
 * Draws a progress bar with a centred label as a window class of its own. Messages change a record
 * kept per window, from WM_CREATE to WM_DESTROY, and a changed value repaints the bar. Painting
 * and GetProgressBarView both take label and filled width from view_of, so the answer matches what
 * is drawn. The class must be registered before a bar is created.
 */
#include "progress_bar.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "vx_host_message.h"

namespace vxh {
namespace {

// The window's state, kept behind the first extra window bytes.
struct BarState {
  WORD range = kPbNone;
  WORD position = kPbNone;
  char format[256] = {};
  HFONT font = nullptr;
  WORD flags = 0;
};

// Null before WM_CREATE has stored the record and again after WM_DESTROY.
BarState* state_of(HWND bar) { return reinterpret_cast<BarState*>(GetWindowLongPtrA(bar, 0)); }

// UpdateWindow paints before the message returns, so the bar moves even while its sender pumps no
// messages; an equal value costs no repaint.
template <typename T>
LRESULT store(HWND bar, T& field, T value) {
  if (field != value) {
    field = value;
    InvalidateRect(bar, nullptr, FALSE);
    UpdateWindow(bar);
  }
  return 0;
}

// A label format must take one whole number and nothing else, so a wrong
// format from a module can never read past its argument.
bool safe_format(const char* f) {
  int numbers = 0;
  for (const char* p = f; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
      continue;
    }
    ++p;
    while (*p && strchr("-+ #0123456789", *p)) ++p;
    // The end of the text is tested first, because strchr also finds the terminating zero and
    // would let a lone "%" through. "%3d of 9" passes; "%s", "%ld", "%*d" and a second number are
    // refused.
    if (!*p || !strchr("diu", *p) || ++numbers > 1) return false;
  }
  return true;
}

ProgressBarView view_of(const BarState& s, int width) {
  ProgressBarView v{};
  const bool empty = s.position == kPbNone || s.range == kPbNone || ((s.flags & kPbHideAtZero) && s.position == 0);
  const WORD position = empty ? 0 : s.position, range = empty ? 0 : s.range;
  if (!empty) {
    const char* format = s.format[0] && safe_format(s.format) ? s.format : "%d%%";
    snprintf(v.label, sizeof v.label, format, static_cast<int>(position));
  }
  // Position 30 of range 120 in a width of 200 fills 30 * 200 / 120 = 50 pixels. A zero range
  // skips the division.
  if (range && position) v.filled_right = static_cast<int>(static_cast<long>(position) * width / range);
  return v;
}

void paint(HWND bar, const BarState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  RECT client;
  GetClientRect(bar, &client);
  const ProgressBarView v = view_of(s, client.right);
  HGDIOBJ old_font = s.font ? SelectObject(dc, s.font) : nullptr;
  SetTextAlign(dc, TA_CENTER | TA_TOP);
  SIZE x{};
  GetTextExtentPoint32A(dc, "X", 1, &x);
  const int tx = client.right / 2, ty = (client.bottom - x.cy) / 2;
  const int length = static_cast<int>(strlen(v.label));
  RECT rest = client;
  // The same label is drawn at the same point in both parts, each clipped to its own rectangle, so
  // a letter lying across the edge changes colour exactly there.
  if (v.filled_right > 0) {
    RECT done = client;
    done.right = v.filled_right;
    SetTextColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
    ExtTextOutA(dc, tx, ty, ETO_CLIPPED | ETO_OPAQUE, &done, v.label, length, nullptr);
    rest.left = done.right;
  }
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
  ExtTextOutA(dc, tx, ty, ETO_CLIPPED | ETO_OPAQUE, &rest, v.label, length, nullptr);
  if (old_font) SelectObject(dc, old_font);
  EndPaint(bar, &ps);
}

LRESULT CALLBACK bar_proc(HWND bar, UINT message, WPARAM wp, LPARAM lp) {
  if (message == WM_CREATE) {
    BarState* s = new (std::nothrow) BarState;
    if (!s) return -1;  // the bar destroys itself
    SetWindowLongPtrA(bar, 0, reinterpret_cast<LONG_PTR>(s));
    return 0;
  }
  BarState* s = state_of(bar);
  if (!s) return DefWindowProcA(bar, message, wp, lp);
  switch (message) {
    case kPbSetPosition:
    case WM_USER:
    case kPbSetPositionAlt: return store(bar, s->position, static_cast<WORD>(wp));
    case kPbSetRange: return store(bar, s->range, static_cast<WORD>(wp));
    case kPbSetFlags: return store(bar, s->flags, static_cast<WORD>(wp));
    case kPbSetFont: return store(bar, s->font, reinterpret_cast<HFONT>(lp));
    case kPbSetFormat: {
      const char* text = lp ? reinterpret_cast<const char*>(lp) : "";
      // Compares the 255 characters the copy can keep, so a longer text sent again does not count
      // as a change.
      if (strncmp(s->format, text, sizeof s->format - 1) != 0) {
        lstrcpynA(s->format, text, sizeof s->format);
        InvalidateRect(bar, nullptr, FALSE);
        UpdateWindow(bar);
      }
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_PAINT:
      paint(bar, *s);
      return 0;
    case WM_DESTROY:
      // Without the flag the font stays the sender's to delete, and must outlive its use here.
      if ((s->flags & kPbOwnsFont) && s->font) DeleteObject(s->font);
      // Cleared before the delete, so later messages such as WM_NCDESTROY find no record and get
      // the default handling.
      SetWindowLongPtrA(bar, 0, 0);
      delete s;
      return 0;
  }
  return DefWindowProcA(bar, message, wp, lp);
}
}  // namespace

int RegisterProgressBarClass(HINSTANCE instance) {
  WNDCLASSA wc{};
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = bar_proc;
  wc.cbWndExtra = 32;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kProgressBarClass;
  if (RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return 1;
  ShowHostMessageId(nullptr, 10061, 0, MB_OK | MB_ICONERROR);
  return 0;
}

// The bar must be of this class, since its extra bytes are read as a record pointer. On false *out
// is left untouched.
bool GetProgressBarView(HWND bar, ProgressBarView* out) {
  const BarState* s = IsWindow(bar) ? state_of(bar) : nullptr;
  if (!s) return false;
  RECT client;
  GetClientRect(bar, &client);
  *out = view_of(*s, client.right);
  return true;
}

}  // namespace vxh
