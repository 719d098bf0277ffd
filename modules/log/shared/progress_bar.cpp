// The progress bar window of the module's progress dialog: a sunken well
// filled from the left by the share done, with the percentage drawn over
// it in the dialog's font.
#include <cstdio>
#include <string>

#include "module_state.h"
#include "progress_dialog.h"

namespace vxlog {
namespace {

struct Bar {
  int range = 100;
  int value = 0;
  bool show_text = false;
  std::string pattern = "%d%%";
  HFONT font = nullptr;
};

Bar* BarOf(HWND w) { return reinterpret_cast<Bar*>(GetWindowLongPtrA(w, 0)); }

void Draw(HWND w, HDC dc, Bar& bar) {
  RECT client;
  GetClientRect(w, &client);
  const int range = bar.range > 0 ? bar.range : 100;
  const int value = bar.value < 0 ? 0 : bar.value > range ? range : bar.value;
  RECT done = client;
  done.right = client.left + MulDiv(client.right - client.left, value, range);
  RECT rest = client;
  rest.left = done.right;
  FillRect(dc, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
  FillRect(dc, &rest, GetSysColorBrush(COLOR_WINDOW));
  if (bar.show_text) {
    char text[64];
    snprintf(text, sizeof text, bar.pattern.c_str(), MulDiv(value, 100, range));
    HGDIOBJ old = bar.font ? SelectObject(dc, bar.font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    // The text reads in both halves: highlight text over the done part.
    HRGN clip = CreateRectRgnIndirect(&done);
    SelectClipRgn(dc, clip);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawTextA(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SetRectRgn(clip, rest.left, rest.top, rest.right, rest.bottom);
    SelectClipRgn(dc, clip);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextA(dc, text, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    if (old) SelectObject(dc, old);
  }
}

void Paint(HWND w, Bar& bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(w, &ps);
  Draw(w, dc, bar);
  EndPaint(w, &ps);
}

LRESULT CALLBACK BarProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  Bar* bar = BarOf(w);
  switch (message) {
    case WM_NCCREATE:
      SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(new Bar));
      break;
    case WM_NCDESTROY:
      delete bar;
      SetWindowLongPtrA(w, 0, 0);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      if (bar) Paint(w, *bar);
      return 0;
    case WM_PRINTCLIENT:
      // Pictures of the dialog (PrintWindow) show the bar as it is.
      if (bar) Draw(w, reinterpret_cast<HDC>(wp), *bar);
      return 0;
    case WM_USER:
    case kBarSetRange:
    case kBarSetPattern:
    case kBarSetFont:
    case kBarShowText:
    case kBarReset:
      if (!bar) return 0;
      // The run reports its share at every step: an unchanged bar is not
      // drawn again.
      if (message == WM_USER && bar->value == static_cast<int>(wp)) return 0;
      if (message == WM_USER) bar->value = static_cast<int>(wp);
      else if (message == kBarSetRange) bar->range = static_cast<int>(wp);
      else if (message == kBarSetPattern && lp) bar->pattern = reinterpret_cast<const char*>(lp);
      else if (message == kBarSetFont) bar->font = reinterpret_cast<HFONT>(wp);
      else if (message == kBarShowText) bar->show_text = true;
      else if (message == kBarReset) bar->value = 0;
      InvalidateRect(w, nullptr, FALSE);
      return 0;
  }
  return DefWindowProcA(w, message, wp, lp);
}

}  // namespace

bool RegisterProgressBarClass(HINSTANCE instance) {
  WNDCLASSA wc = {};
  wc.style = 0x1003;  // redrawn whole on resizing
  wc.lpfnWndProc = BarProc;
  wc.cbWndExtra = 32;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = identity().progress_bar_class;
  return RegisterClassA(&wc) != 0;
}

void UnregisterProgressBarClass(HINSTANCE instance) { UnregisterClassA(identity().progress_bar_class, instance); }

}  // namespace vxlog
