/*
 * Provides window timers, with a thread for each one on old Windows NT and the system's own timers
 * elsewhere. SetTimerCompat takes a free slot in g_timers and starts timer_thread, which posts
 * WM_TIMER whenever its wait on the stop event times out. KillTimerCompat finds the slot by window
 * and id, ends the thread and empties the slot. A slot counts as free while its thread handle is
 * null.
 */
#include <array>

#include "vx_keys_timers.h"
#include "vx_windows.h"

namespace vxh {
namespace {
struct CompatTimer {
  HWND window = nullptr;
  UINT_PTR id = 0;
  UINT interval = 0;
  HANDLE thread = nullptr;
  HANDLE stop = nullptr;
};
std::array<CompatTimer, kCompatTimerSlots> g_timers;

DWORD WINAPI timer_thread(void* param) {
  CompatTimer* t = static_cast<CompatTimer*>(param);
  const HWND window = t->window;
  const UINT_PTR id = t->id;
  const UINT interval = t->interval;
  const HANDLE stop = t->stop;
  while (WaitForSingleObject(stop, interval) == WAIT_TIMEOUT) PostMessageA(window, WM_TIMER, id, 0);
  return 0;
}
}  // namespace

UINT_PTR SetTimerCompat(HWND window, UINT_PTR id, UINT interval, TIMERPROC procedure) {
  if (!IsOldWindowsNT() || procedure) return SetTimer(window, id, interval, procedure);
  for (auto& t : g_timers) {
    if (t.thread) continue;
    t.window = window;
    t.id = id;
    t.interval = interval;
    // The thread waits on an event instead of sleeping, so a kill ends it
    // at once and never leaves it running.
    t.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    t.thread = t.stop ? CreateThread(nullptr, 0, timer_thread, &t, 0, nullptr) : nullptr;
    if (!t.thread) {
      if (t.stop) CloseHandle(t.stop);
      t = CompatTimer{};
      return 0;
    }
    return id;
  }
  return 0;
}

bool KillTimerCompat(HWND window, UINT_PTR id) {
  if (!IsOldWindowsNT()) return KillTimer(window, id) != 0;
  for (auto& t : g_timers) {
    if (!t.thread || t.window != window || t.id != id) continue;
    SetEvent(t.stop);
    // The thread must have ended before the handles are closed, because it waits on the stop event
    // until then. WM_TIMER messages it has already posted stay in the window's queue.
    WaitForSingleObject(t.thread, INFINITE);
    CloseHandle(t.thread);
    CloseHandle(t.stop);
    t = CompatTimer{};
    return true;
  }
  return false;
}

}  // namespace vxh
