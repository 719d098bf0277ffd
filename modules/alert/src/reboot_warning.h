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

// Runs the window on a thread of its own: a worker's request is sent to
// it and waits only for the window, never for a busy or absent
// user-interface thread (a service has none that pumps).
class RebootWarningThread {
 public:
  RebootWarningThread() = default;
  ~RebootWarningThread() { Stop(); }
  RebootWarningThread(const RebootWarningThread&) = delete;
  RebootWarningThread& operator=(const RebootWarningThread&) = delete;

  // Creates the window (hidden) on a new thread; false when either fails.
  bool Start(HINSTANCE instance);
  HWND Window() const { return window_; }
  // Destroys the window, dropping a running count-down, and waits for the
  // thread to end.
  void Stop();

 private:
  static DWORD WINAPI Main(void* self);
  HINSTANCE instance_ = nullptr;
  HANDLE thread_ = nullptr;
  HANDLE ready_ = nullptr;
  DWORD thread_id_ = 0;
  HWND window_ = nullptr;
};

}  // namespace vxalrt
