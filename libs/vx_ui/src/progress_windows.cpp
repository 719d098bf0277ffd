// Progress bars and progress windows driven by posted messages, so code deep
// in a long run can report progress as long as it pumps messages; and
// modeless dialogs from a module's templates.
#include <cstdio>
#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace {

// Draws a percentage bar and hosts it either in a caller's dialog or in a small window with text
// and an optional Cancel button. Each bar owns a BarState, made when its window is created and
// deleted when it is destroyed. Position, range and format arrive as messages, which the progress
// window forwards to its bar, and a change marks the bar for repainting. Cancelling sets a flag
// supplied by the caller and leaves the window open, so the running code must look at the flag and
// destroy the window itself.
constexpr char kBarClass[] = "VXUI Progress Bar";
constexpr char kWindowClass[] = "VXUI Progress Window";

// Kept in the bar's GWLP_USERDATA and reached there by both window procedures. The font and the
// cancel flag belong to the caller and must outlive the bar, since only their handle and address
// are held.
struct BarState {
  int range = 100;
  int position = 0;
  char format[64] = "%d%%";
  HFONT font = nullptr;
  volatile LONG* cancel = nullptr;
};

HINSTANCE Self() { return VXUI_GetBitmapInstance(); }

// Gives 0 for a range of zero or less, which also avoids the division, and clamps the rest to 0
// through 100. The product is taken in 64 bits because a position of 30,000,000 times 100 no
// longer fits an int.
int Percent(const BarState& s) {
  if (s.range <= 0) return 0;
  long long p = static_cast<long long>(s.position) * 100 / s.range;
  return static_cast<int>(p < 0 ? 0 : p > 100 ? 100 : p);
}

// Only one "%d" (or "%%") may reach the formatter: the format comes from
// the caller and a stray conversion would read past the arguments.
bool SafeFormat(const char* format) {
  int conversions = 0;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (p[1] == '%') {
      ++p;
    } else if (p[1] == 'd') {
      ++conversions;
      ++p;
    } else {
      return false;
    }
  }
  // "%d%% done" passes with one conversion; "%d/%d" fails because PaintBar supplies a single
  // number. A lone '%' at the end has already failed above.
  return conversions <= 1;
}

void PaintBar(HWND bar, const BarState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  RECT all;
  GetClientRect(bar, &all);
  RECT filled = all;
  // At 20 percent a bar 330 pixels wide is filled for 66 pixels, and the remainder starts exactly
  // there, so the two rectangles cover the whole client area.
  filled.right = all.left + (all.right - all.left) * Percent(s) / 100;
  RECT rest = all;
  rest.left = filled.right;
  FillRect(dc, &filled, GetSysColorBrush(COLOR_HIGHLIGHT));
  FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
  char label[96];
  snprintf(label, sizeof label, s.format, Percent(s));
  HGDIOBJ old = s.font ? SelectObject(dc, s.font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  // The label changes colour where the bar ends.
  SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  // The same label is drawn twice at the same place, clipped first to the filled part and then to
  // the rest, so a letter on the boundary shows both colours. SelectClipRgn copies the region,
  // which is why one region can be reshaped, used again and deleted.
  HRGN clip = CreateRectRgnIndirect(&filled);
  SelectClipRgn(dc, clip);
  DrawTextA(dc, label, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetRectRgn(clip, rest.left, rest.top, rest.right, rest.bottom);
  SelectClipRgn(dc, clip);
  DrawTextA(dc, label, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The clipping must go before the frame is drawn, or only the unfilled part would get its
  // border.
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  if (old) SelectObject(dc, old);
  FrameRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
  EndPaint(bar, &ps);
}

LRESULT CALLBACK BarProc(HWND bar, UINT msg, WPARAM wp, LPARAM lp) {
  auto* s = reinterpret_cast<BarState*>(GetWindowLongPtrA(bar, GWLP_USERDATA));
  switch (msg) {
    case WM_NCCREATE: {
      auto* state = new BarState;
      // Stored during WM_NCCREATE so that the state is there as soon as CreateWindowExA returns to
      // MakeBar.
      SetWindowLongPtrA(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
      break;
    }
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window gets, so nothing handled later needs the state;
      // s may be null here, which delete accepts.
      delete s;
      SetWindowLongPtrA(bar, GWLP_USERDATA, 0);
      break;
    case VXUI_PROGRESS_SETPOS:
      // An unchanged value causes no repaint, so a loop may report its position at every step.
      if (s && s->position != static_cast<int>(wp)) {
        s->position = static_cast<int>(wp);
        InvalidateRect(bar, nullptr, FALSE);
      }
      return 0;
    case VXUI_PROGRESS_SETRANGE:
      if (s && s->range != static_cast<int>(wp)) {
        s->range = static_cast<int>(wp);
        InvalidateRect(bar, nullptr, FALSE);
      }
      return 0;
    case VXUI_PROGRESS_SETFORMAT: {
      const char* format = reinterpret_cast<const char*>(lp);
      // A null, empty or rejected format falls back to the plain percentage. The text at lp is
      // read while the message is handled, so one that is posted must still exist then.
      if (s) vxw::CopyBounded(s->format, format && *format && SafeFormat(format) ? format : "%d%%");
      InvalidateRect(bar, nullptr, FALSE);
      return 0;
    }
    case VXUI_PROGRESS_GETPERCENT:
      return s ? Percent(*s) : 0;
    case WM_ERASEBKGND:
      // Claims the background as erased, because PaintBar covers all of it and a separate erase
      // would flicker.
      return 1;
    case WM_PAINT:
      if (s) {
        PaintBar(bar, *s);
        return 0;
      }
      break;
  }
  return DefWindowProcA(bar, msg, wp, lp);
}

// The progress window: its text, its bar and its Cancel button; the bar's
// messages sent to the window go on to the bar.
LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case VXUI_PROGRESS_SETPOS:
    case VXUI_PROGRESS_SETRANGE:
    case VXUI_PROGRESS_SETFORMAT:
    case VXUI_PROGRESS_GETPERCENT:
      return SendDlgItemMessageA(window, VXUI_PROGRESS_BAR_ID, msg, wp, lp);
    case WM_COMMAND:
      if (LOWORD(wp) == IDCANCEL) {
        // The window keeps no state of its own; the flag's address lies in the bar's BarState. The
        // exchange is atomic, so another thread may poll the flag, and the disabled button shows
        // that the request was taken.
        HWND bar = GetDlgItem(window, VXUI_PROGRESS_BAR_ID);
        auto* s = reinterpret_cast<BarState*>(GetWindowLongPtrA(bar, GWLP_USERDATA));
        if (s && s->cancel) InterlockedExchange(s->cancel, 1);
        EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
        return 0;
      }
      break;
    case WM_CLOSE:
      // Closing counts as Cancel. The message does not reach DefWindowProcA, which would destroy
      // the window under the running code.
      SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
      return 0;
  }
  return DefWindowProcA(window, msg, wp, lp);
}

bool RegisterClasses() {
  // Runs once, and a failure is remembered as well, so later calls do not try again.
  static const bool registered = [] {
    WNDCLASSA wc = {};
    wc.hInstance = Self();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpfnWndProc = BarProc;
    wc.lpszClassName = kBarClass;
    // A class that is already registered is as good as a new one.
    bool ok = RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = kWindowClass;
    // Set only after the bar class is registered, so that just the window class has a background
    // brush; the bar paints its own.
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    return ok && (RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS);
  }();
  return registered;
}

HWND MakeBar(HWND parent, const RECT& r, int id, HFONT font, volatile LONG* cancel) {
  HWND bar = CreateWindowExA(0, kBarClass, "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Self(),
                             nullptr);
  if (!bar) return nullptr;
  auto* s = reinterpret_cast<BarState*>(GetWindowLongPtrA(bar, GWLP_USERDATA));
  s->font = font;
  s->cancel = cancel;
  return bar;
}

}  // namespace

extern "C" {

// Puts a bar where the placeholder control lies and hides that control. The bar's id is the
// placeholder's plus VXUI_PROGRESS_BAR_ID_OFFSET, so it can be found without keeping the handle.
HWND WINAPI VXUI_CreateProgressBar(HWND dialog, int placeholder_id, HFONT font, volatile LONG* cancel) try {
  HWND placeholder = GetDlgItem(dialog, placeholder_id);
  if (!placeholder || !RegisterClasses()) return nullptr;
  RECT r;
  VXUI_GetChildClientPosition(placeholder, &r);
  ShowWindow(placeholder, SW_HIDE);
  HWND bar = MakeBar(dialog, r, placeholder_id + VXUI_PROGRESS_BAR_ID_OFFSET, font, cancel);
  // Moves the bar directly behind the placeholder in the Z order, which is also the dialog's tab
  // order.
  if (bar) SetWindowPos(bar, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return bar;
} VXW_BARRIER(nullptr)

HWND WINAPI VXUI_OpenProgressBar(HWND owner, const char* caption, const char* text, const char* format,
                                 BOOL show_cancel, volatile LONG* cancel) try {
  if (!RegisterClasses()) return nullptr;
  HWND window = CreateWindowExA(WS_EX_DLGMODALFRAME, kWindowClass, caption ? caption : "",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 360, 136, owner,
                                nullptr, Self(), nullptr);
  if (!window) return nullptr;
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HWND label = CreateWindowExA(0, "STATIC", text ? text : "", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 12, 12, 330,
                               18, window, reinterpret_cast<HMENU>(VXUI_PROGRESS_TEXT_ID), Self(), nullptr);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  RECT r = {12, 36, 342, 58};
  HWND bar = MakeBar(window, r, VXUI_PROGRESS_BAR_ID, font, cancel);
  SendMessageA(bar, VXUI_PROGRESS_SETFORMAT, 0, reinterpret_cast<LPARAM>(format));
  if (show_cancel) {
    HWND button = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 136, 70,
                                  88, 24, window, reinterpret_cast<HMENU>(IDCANCEL), Self(), nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  if (!bar) {
    // Destroying the window takes the label and the button with it.
    DestroyWindow(window);
    return nullptr;
  }
  VXUI_CenterDialog(window);
  // SW_SHOWNA leaves the activation where it is, and UpdateWindow paints without waiting for the
  // caller to pump messages.
  ShowWindow(window, SW_SHOWNA);
  UpdateWindow(window);
  return window;
} VXW_BARRIER(nullptr)

HWND WINAPI VXUI_CreateModeless(HINSTANCE module, UINT template_id, HWND owner, DLGPROC procedure,
                                LPARAM parameter) try {
  LPCDLGTEMPLATEA dialog = VXUI_LANGDLGBOX_MAKEINTRESOURCE(template_id, module);
  if (!dialog) return nullptr;
  HWND window = CreateDialogIndirectParamA(module, dialog, owner, procedure, parameter);
  // Shown explicitly, so a template without WS_VISIBLE appears too.
  if (window) ShowWindow(window, SW_SHOW);
  return window;
} VXW_BARRIER(nullptr)

}  // extern "C"
