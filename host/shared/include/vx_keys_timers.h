// The Tab-key hook that moves the focus through a list of controls, and
// timers that also work on Windows NT 3.x, where a window's timers without a
// procedure are kept by threads of our own.
#pragma once

#include <windows.h>

namespace vxh {

// Install the keyboard hook once / remove it; true when they acted.
bool InstallTabKeyHook();
bool RemoveTabKeyHook();
// The controls Tab and Shift+Tab cycle through (no wrapping); the array is
// copied. A count of 0 turns the cycling off.
void SetTabOrderList(int count, const HWND* controls);
// The hook's decision for a Tab key-down, for tests: true when the focus
// moved (the key is then swallowed).
bool MoveTabFocus(bool backwards);

constexpr int kCompatTimerSlots = 32;
// SetTimer, or on NT 3.x without a procedure a thread posting WM_TIMER with
// the id every interval; the id, 0 when no slot or thread was free.
UINT_PTR SetTimerCompat(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure);
// KillTimer, or on NT 3.x stops the slot's thread; false when not found.
bool KillTimerCompat(HWND window, UINT_PTR id);

}  // namespace vxh
