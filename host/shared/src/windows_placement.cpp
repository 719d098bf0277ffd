// Centring and sizing windows, and the version checks for old systems.
#include "vx_windows.h"

#include <algorithm>

namespace vxh {
namespace {
// Zero means that no test version is set and the real one is asked for.
int g_test_major = 0;
bool g_test_nt = false;

void move_to(HWND window, int x, int y) {
  SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Screen position of a top-level window, parent position of a child.
void move_to_screen(HWND window, int x, int y) {
  POINT p{x, y};
  HWND parent = GetParent(window);
  // GetParent returns the owner for a popup window, so the WS_CHILD test keeps an owned dialog in
  // screen coordinates.
  if (parent && (GetWindowLongPtrA(window, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &p);
  move_to(window, p.x, p.y);
}
}  // namespace

void CenterWindowOnScreen(HWND window) {
  RECT r;
  if (!GetWindowRect(window, &r)) return;
  int x = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
  // A window 1200 wide on a screen of 1024 would start at -88; it starts at 0 instead, so its top
  // left corner stays visible.
  move_to(window, std::max(x, 0), std::max(y, 0));
}

void CenterDialog(HWND dialog) { CenterWindowOnScreen(dialog); }

void CenterWindowOnDesktop(HWND window) { CenterWindowOnDesktopEx(window, false); }

// Works from the client size plus estimated borders, menu and caption, not from the window
// rectangle. With a desktop of 1024 by 768, a client area of 400 by 300, no menu and a caption 20
// high, the window counts as 402 by 322 and goes to 311, 213. Negative positions are not clamped.
void CenterWindowOnDesktopEx(HWND window, bool caption) {
  RECT desk, client;
  GetClientRect(GetDesktopWindow(), &desk);
  if (!GetClientRect(window, &client)) return;
  int w = client.right + 2;
  int h = client.bottom + (GetMenu(window) ? GetSystemMetrics(SM_CYMENU) : 0);
  if (caption) h += GetSystemMetrics(SM_CYCAPTION) + 2;
  int x = (desk.right - w) / 2, y = (desk.bottom - h) / 2;
  if (caption) y -= GetSystemMetrics(SM_CYCAPTION) / 2;
  move_to(window, x, y);
}

void CenterWindowInWindow(HWND window, HWND other) {
  RECT area, client;
  if (!GetClientRect(other, &area) || !GetClientRect(window, &client)) return;
  // The area becomes screen coordinates here; move_to_screen converts the result back if the
  // window is a child.
  MapWindowPoints(other, nullptr, reinterpret_cast<POINT*>(&area), 2);
  int w = client.right + 2;
  int h = client.bottom + GetSystemMetrics(SM_CYCAPTION) + 2 + (GetMenu(window) ? GetSystemMetrics(SM_CYMENU) : 0);
  move_to_screen(window, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2);
}

void SizeWindowToWindow(HWND window, HWND other, bool repaint) {
  RECT target, outer, client;
  if (!GetClientRect(other, &target) || !GetWindowRect(window, &outer) || !GetClientRect(window, &client)) return;
  // Adding the window's own border makes its client area match the other one: an outer width of
  // 310 around a client width of 300 and a target of 500 give 510.
  int w = target.right + (outer.right - outer.left) - client.right;
  int h = target.bottom + (outer.bottom - outer.top) - client.bottom;
  SetWindowPos(window, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

void GetChildRectInParent(HWND parent, HWND child, RECT* out) {
  GetWindowRect(child, out);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(out), 2);
}

// The caller's handle is cleared even if the window was already gone, so a second call just
// returns FALSE.
BOOL DestroyWindowAndClear(HWND* window) {
  BOOL done = FALSE;
  if (window && *window && IsWindow(*window)) done = DestroyWindow(*window);
  if (window) *window = nullptr;
  return done;
}

void EnableOwner(HWND window) {
  if (!window) return;
  // Enabled first, because a disabled window cannot take the focus.
  EnableWindow(window, TRUE);
  SetFocus(window);
  UpdateWindow(window);
}

bool IsOldWindows() {
  int major = g_test_major ? g_test_major : LOBYTE(LOWORD(GetVersion()));
  return major <= 3;
}

bool IsOldWindowsNT() {
  // Once a test version is set, it decides alone and the system is not asked.
  if (g_test_major) return g_test_nt && g_test_major <= 3;
  DWORD v = GetVersion();
  // GetVersion leaves the top bit clear on Windows NT and gives the major version in the lowest
  // byte.
  return !(v & 0x80000000u) && LOBYTE(LOWORD(v)) <= 3;
}

// A major version of 0 brings the real version back.
void SetWindowsVersionForTest(int major, bool nt) {
  g_test_major = major;
  g_test_nt = nt;
}

}  // namespace vxh
