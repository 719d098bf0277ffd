// TODO(progress window): stand-in, see progress.h.
#include <cstdio>

#include "host_state.h"
#include "modules.h"
#include "panel_state.h"
#include "progress.h"
#include "vx_scheduler.h"

namespace vxh {
namespace {
bool g_cancel_requested = false;
bool g_pass_running = false;
bool g_countdown_active = false;
int g_first_delay = 10, g_countdown = 10;

void set_line(int id, const char* text) {
  // Without a panel the text is dropped; a null text empties the line.
  if (HWND panel = panel_state().panel) SetDlgItemTextA(panel, id, text ? text : "");
}
}  // namespace

void CreateProgressBar() {}

void SetProgressLine1(const char* text) { set_line(19200, text); }

void ClearProgressPanes(HWND panel) {
  for (int id : {19200, 19210, 19220}) set_line(id, "");
  if (panel) UpdateWindow(panel);
}

int CancelRealtimeAnalyses(HWND panel, INT_PTR argument) {
  if (!g_cancel_requested) {
    // Set before the loop, so a cancel made from inside an abort does not call the modules again.
    g_cancel_requested = true;
    for (const auto& m : modules())
      if (auto abort = m->function<FN_VXM_AbortRealtime>()) abort(panel, argument);
    g_countdown_active = false;
    ClearProgressPanes(panel);
    g_first_delay = g_countdown = 10;
  }
  // Nothing consumes the request without the progress window: it holds for
  // one call only.
  g_cancel_requested = false;
  // Tells the caller that work is still executing and has to end first; the aborts above only ask
  // for it.
  return scheduler().InScheduledRun() || g_pass_running;
}

// Ticks one to five only lower first_delay from 10 to 0, ticks six to ten show 10 down to 2, and
// tick eleven answers 1 with both counters back at 10. The countdown stays active after that,
// until a cancel stops it.
int TickRealtimeCountdown(HWND) {
  if (!g_countdown_active) return 0;
  if (g_countdown <= 0) {
    g_first_delay = g_countdown = 10;
    return 1;
  }
  if (g_first_delay > 0) {
    g_first_delay -= 2;
    return 0;
  }
  char text[400];
  std::snprintf(text, sizeof text, text_string(32008).c_str(), g_countdown);
  SetProgressLine1(text);
  g_countdown -= 2;
  return 0;
}

void ResetRealtimeCountdown() {
  g_first_delay = g_countdown = 10;
  g_countdown_active = true;
}

void BeginRealtimePass() { g_pass_running = true; }
void EndRealtimePass() { g_pass_running = false; }
bool RealtimePassRunning() { return g_pass_running; }

}  // namespace vxh
