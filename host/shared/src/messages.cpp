/*
 * Keeps the message queue moving during long work by draining what is pending without waiting,
 * with one registered modeless dialog offered each message first. ThrottleAnalysis pumps when the
 * interval has passed and, in a scheduled run with no panel command busy, yields the processor now
 * and then.
 */
#include "vx_messages.h"

#include <algorithm>

#include "vx_base_settings.h"
#include "vx_panel_state.h"
#include "vx_scheduler.h"

namespace vxh {
namespace {
HWND g_modeless = nullptr;
ULONGLONG g_last_pump = 0;
int g_cpu_usage = -1;  // -1: not read yet
int g_throttle_count = 0;

// false when a WM_QUIT was met (and posted again).
bool dispatch_pending(bool stop_at_quit) {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT && stop_at_quit) {
      PostQuitMessage(0);
      return false;
    }
    if (g_modeless && IsWindow(g_modeless) && IsDialogMessageA(g_modeless, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return true;
}
}  // namespace

void set_current_modeless_dialog(HWND dialog) { g_modeless = dialog; }
HWND current_modeless_dialog() { return g_modeless; }

void PumpMessages() {
  g_last_pump = GetTickCount64();
  dispatch_pending(true);
}

void PumpAllMessages() {
  g_last_pump = GetTickCount64();
  dispatch_pending(false);
}

void PumpMessagesWhenDue(bool flagged) {
  if (flagged || GetTickCount64() - g_last_pump >= kPumpIntervalMs) PumpMessages();
}

void SetThrottleCpuUsage(int percent) { g_cpu_usage = std::clamp(percent, 0, 100); }

void ThrottleAnalysis() {
  PumpMessagesWhenDue(false);
  if (!scheduler().InScheduledRun() || PanelCommandBusy()) return;
  if (--g_throttle_count > 0) return;
  if (g_cpu_usage < 0) SetThrottleCpuUsage(ReadCPUUsage());
  // The usage figure doubles as the number of calls per yield: at 50 one call in 50 gets to Sleep,
  // at 0 or 1 each one does.
  g_throttle_count = g_cpu_usage;
  if (g_cpu_usage < 100) Sleep(0);
}

}  // namespace vxh
