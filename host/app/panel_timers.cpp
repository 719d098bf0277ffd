// The panel's timers: the timer pass (list refresh, real-time passes, due
// scheduled events), the end of a batch run, and status line 1's count-down
// to the next scheduled run.
#include <cstdio>
#include <ctime>

#include "host_state.h"
#include "modules.h"
#include "panel_state.h"
#include "progress_panes.h"
#include "vx_base_settings.h"
#include "vx_keys_timers.h"
#include "vx_messages.h"
#include "vx_scheduler.h"

namespace vxh {
namespace {

bool any_realtime_profile() {
  for (PROFILE* p : host().profiles)
    if (p && p->Realtime) return true;
  return false;
}

// Closes the open dialogs one per tick, then ends the program with the
// batch's result.
void watch_batch_end(HWND panel) {
  PanelState& s = panel_state();
  if (s.run_under_way || !s.batch_finished) return;
  HWND popup = GetLastActivePopup(panel);
  if (!popup) return;
  if (popup != panel) {
    PostMessageA(popup, WM_COMMAND, IDCANCEL, 0);
    PumpMessages();
    return;
  }
  // Only the panel is left, and Cancel means nothing to it: it is drawn as
  // it stands and the program ends, without waiting on whatever else the
  // window system has queued for it.
  UpdateWindow(panel);
  host().exit_code = s.batch_failed ? 1 : s.batch_run_failed ? 2 : 0;
  PostQuitMessage(host().exit_code);
}

}  // namespace

std::string FormatTimeUntil(long seconds) {
  UINT format = 10175;
  long value = seconds;
  if (seconds > 86400) {
    format = 11080;
    value = seconds / 86400;
  } else if (seconds > 3600) {
    format = 10177;
    value = seconds / 3600;
  } else if (seconds > 60) {
    format = 10176;
    value = seconds / 60;
  }
  char text[400] = {};
  std::snprintf(text, sizeof text, text_string(format).c_str(), static_cast<unsigned>(value & 0xFFFF));
  return text;
}

void ShowNextScheduledRun(HWND panel) {
  PanelState& s = panel_state();
  Scheduler& sch = scheduler();
  if (sch.InScheduledRun() || s.run_under_way || RealtimePassRunning()) return;
  std::string text;
  if (!s.scheduler_on) {
    text = text_string(5728);
  } else {
    Scheduler::Lock lock(sch);
    if (SCHEDULE_EVENT* next = sch.NextEvent()) {
      time_t now = std::time(nullptr);
      text = now < next->NextRun ? FormatTimeUntil(static_cast<long>(next->NextRun - now)) : text_string(9105);
    }
  }
  SetProgressLine1(text.c_str());
  (void)panel;
}

void StartListRefreshTimer(HWND panel) {
  KillTimerCompat(panel, kTimerListRefresh);
  if (int seconds = ReadListRefreshRate()) SetTimerCompat(panel, kTimerListRefresh, seconds * 1000u, nullptr);
}

void RequestRedraw(HWND panel, bool full) {
  HostState& h = host();
  h.redraw_list = true;
  h.rebuild_list = h.refresh_profiles = full;
  PostMessageA(panel, kMsgTimerPassNow, 0, 0);
}

void OnPanelTimer(HWND panel, UINT_PTR id) {
  PanelState& s = panel_state();
  HostState& h = host();
  if (id == kTimerLayoutRetry) {
    PostMessageA(panel, kMsgLayout, 0, 0);
    return;
  }
  if (s.exiting || s.busy) return;
  if (id == kTimerBatchEnd) watch_batch_end(panel);
  if (id == kTimerListRefresh) {
    h.redraw_list = true;
    h.rebuild_list = false;
    h.refresh_profiles = true;
  }
  if (id > kTimerSchedule) return;
  ShowNextScheduledRun(panel);
  if (s.exiting || s.timer_pass_active || s.busy) return;
  s.timer_pass_active = true;
  if (h.redraw_list) {
    RefreshProfileListView(panel, h.rebuild_list, h.refresh_profiles);
    h.redraw_list = h.rebuild_list = h.refresh_profiles = false;
  }
  bool ran = true;
  if (any_realtime_profile() && TickRealtimeCountdown(panel)) {
    RunRealtimePasses(panel);
  } else {
    const int was_finished = s.batch_finished;
    const bool batch_run = s.batch_lines_taken > 0;
    INT_PTR result = 0;
    ran = scheduler().CheckSchedule(panel, &s.batch_lines_taken, &s.detached, &s.run_under_way, &s.batch_finished,
                                    &result);
    if (ran && batch_run && (result == MR_Failed || result == MR_Cancelled)) s.batch_run_failed = true;
    // The batch's last run has just ended: the end of the batch need not
    // wait up to a whole tick of its timer.
    if (!was_finished && s.batch_finished) PostMessageA(panel, WM_TIMER, kTimerBatchEnd, 0);
    // Nor need the batch's next line wait for the schedule timer.
    else if (ran && s.batch_lines_taken > 0) PostMessageA(panel, WM_TIMER, kTimerSchedule, 0);
  }
  s.timer_pass_active = false;
  // A command held during the run goes on now even when the module was not
  // asked to report the run's end (a stop was already requested before).
  if (ran && s.deferred.message) ResumeDeferredCommand();
}

}  // namespace vxh
