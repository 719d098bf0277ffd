// The window that warns before a local reboot and counts the seconds down.
// Reboot requests reach it as WM_REBOOT_REQUEST with the reboot step; a
// second request can shorten the count, never lengthen it.
#pragma once
#include <windows.h>

#include "recovery_actions.h"

namespace vxalrt {

constexpr UINT WM_REBOOT_REQUEST = WM_USER + 5;

// What happens when the count reaches its end: saving the monitor state and
// rebooting this computer. Replaceable, so that tests restart nothing.
using RebootWarningExpired = void (*)(const RebootRecoveryAction* step);
void SetRebootWarningExpired(RebootWarningExpired action);

// Creates the window hidden, from the dialog resource of `instance`.
HWND CreateRebootWarningWindow(HINSTANCE instance, HWND owner);
// Seconds left, 999 while no count-down runs.
int RebootWarningSecondsLeft(HWND window);

}  // namespace vxalrt
