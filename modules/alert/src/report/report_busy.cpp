#include "report_busy.h"

#include <atomic>

namespace vxalrt::report {
namespace {

SRWLOCK g_lock = SRWLOCK_INIT;
std::atomic<DWORD> g_owner{0};        // the thread that holds the lock
std::atomic<bool> g_background{false};  // the holder is a background run

void PumpOnce() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

ReportBusyGuard::ReportBusyGuard(bool background, bool pump) : background_(background) {
  DWORD me = GetCurrentThreadId();
  for (;;) {
    if (TryAcquireSRWLockExclusive(&g_lock)) {
      g_owner = me;
      g_background = background;
      held_ = true;
      return;
    }
    if (g_owner == me || (background && g_background)) return;
    // Wake for the next message or after a short wait, never spin.
    if (pump) {
      PumpOnce();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } else {
      Sleep(10);
    }
  }
}

ReportBusyGuard::~ReportBusyGuard() {
  if (!held_) return;
  g_background = false;
  g_owner = 0;
  ReleaseSRWLockExclusive(&g_lock);
}

}  // namespace vxalrt::report
