/*
 * Moves the focus through a list of windows when Tab is pressed, using a keyboard hook on the
 * installing thread. The hook swallows the key only if MoveTabFocus found a window to go to;
 * otherwise, as with an empty list, Tab passes on.
 */
#include <vector>

#include "vx_keys_timers.h"

namespace vxh {
namespace {
HHOOK g_hook = nullptr;
std::vector<HWND> g_order;

bool usable(HWND w) { return IsWindow(w) && IsWindowEnabled(w) && IsWindowVisible(w); }

LRESULT CALLBACK tab_hook(int code, WPARAM key, LPARAM info) {
  // Bit 31 is set when the key is being released.
  const bool key_down = !(info & 0x80000000);
  if (code >= 0 && key == VK_TAB && key_down && MoveTabFocus(GetKeyState(VK_SHIFT) < 0)) return 1;
  return CallNextHookEx(g_hook, code, key, info);
}
}  // namespace

bool InstallTabKeyHook() {
  if (g_hook) return false;
  g_hook = SetWindowsHookExA(WH_KEYBOARD, tab_hook, nullptr, GetCurrentThreadId());
  return g_hook != nullptr;
}

bool RemoveTabKeyHook() {
  if (!g_hook) return false;
  UnhookWindowsHookEx(g_hook);
  g_hook = nullptr;
  return true;
}

void SetTabOrderList(int count, const HWND* controls) {
  g_order.assign(controls, controls + (controls && count > 0 ? count : 0));
}

bool MoveTabFocus(bool backwards) {
  if (g_order.empty() || !IsWindow(g_order.front())) return false;
  HWND focus = GetFocus();
  const int n = static_cast<int>(g_order.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (g_order[i] == focus) at = i;
  if (at < 0) return false;
  // Steps over unusable windows and does not wrap round: past either end the answer is false.
  for (int i = at + (backwards ? -1 : 1); i >= 0 && i < n; i += backwards ? -1 : 1)
    if (usable(g_order[i])) {
      SetFocus(g_order[i]);
      return true;
    }
  return false;
}

}  // namespace vxh
