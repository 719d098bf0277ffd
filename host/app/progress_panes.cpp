/*
 * Shows module progress on the main panel and carries a user's cancel back to the module at work.
 * Modules call the two exported callbacks, which pump messages, answer 1 if a cancel is pending,
 * and otherwise pass new values on to the lines and the bar. What was last shown, the cancel marks
 * and the countdown share the one ProgressState g, which has no lock. A pass must be bracketed by
 * BeginRealtimePass and EndRealtimePass, because CancelRealtimeAnalyses keeps its request pending
 * only while a pass or a scheduled run is executing.
 */
#include "progress_panes.h"

#include <commctrl.h>

#include <cstdio>
#include <string>

#include "host_state.h"
#include "modules.h"
#include "progress_bar.h"
#include "vx_language_resources.h"
#include "vx_list_view.h"
#include "vx_messages.h"
#include "vx_scheduler.h"

namespace vxh {
namespace {

struct ProgressState {
  HWND bar = nullptr;
  std::string last_name;
  int last_count = 0;
  int last_rate = 0;
  int last_percent = 0;
  // The next callback uses up cancel_requested; cancelled outlives it until EndRealtimePass or a
  // reset, so the code around the pass can still ask.
  bool cancel_requested = false;
  bool cancelled = false;
  bool pass_running = false;
  int first_delay = 10, countdown = 10;
  bool countdown_active = false;
};
ProgressState g;

HWND panel_control(int id) { return host().panel ? GetDlgItem(host().panel, id) : nullptr; }

void set_line(int index, int id, const char* text) {
  // Stored even when the panel or its control does not exist.
  host().status_lines[index] = text ? text : "";
  if (HWND line = panel_control(id)) SetWindowTextA(line, text ? text : "");
}

std::string format_string(UINT id, long value) {
  char format[kCallerTextSize];
  LoadTextString(id, format);
  char text[kCallerTextSize + 32];
  // The loaded text is itself the format, so its one conversion must fit a long.
  snprintf(text, sizeof text, format, value);
  return text;
}

void post_position(int percent) {
  if (g.bar) PostMessageA(g.bar, kPbSetPosition, static_cast<WORD>(percent), 0);
}

// Gives a profile's row of the panel list its still or next animated image.
void set_row_image(int index, bool animate) {
  // Idle calls name no profile; asking for the list costs a trip to the
  // window server, so it waits until there is a row to find.
  const auto& profiles = host().profiles;
  if (index < 0 || index >= static_cast<int>(profiles.size())) return;
  HWND list = panel_control(kProfileList);
  if (!list) return;
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = index;
  // Rows are matched by the profile index in their lParam, so the order of the rows does not
  // matter; -1 searches from the first row.
  int row = static_cast<int>(SendMessageA(list, LVM_FINDITEMA, -1, reinterpret_cast<LPARAM>(&find)));
  if (row < 0) return;
  LVITEMA item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  item.iImage = GetProfileIconIndex(profiles[index], animate);
  SendMessageA(list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// Step 4 of both callbacks: a pending cancel is consumed here.
bool consume_cancel() {
  if (!g.cancel_requested) return false;
  g.cancel_requested = false;
  ClearProgressPanes(host().panel);
  return true;
}

bool show_name(const char* text) {
  if (!text || !*text || g.last_name == text) return false;
  SetProgressLine1(text);
  g.last_name = text;
  return true;
}

// Posts only a new value (and 100's return to 0): a module reports every
// slice, and a post per report would flood the queue between pumps.
void show_percent(int percent) {
  if (percent == g.last_percent && percent != 100) return;
  post_position(percent);
  if (percent == 100) post_position(0);
  g.last_percent = percent;
}
}  // namespace

void SetProgressLine1(const char* text) { set_line(0, kStatusLine1, text); }
void SetProgressLine2(const char* text) { set_line(1, kStatusLine2, text); }
void SetProgressLine3(const char* text) { set_line(2, kStatusLine3, text); }

void SetProgressBarPosition(WORD position) {
  host().progress_position = position;
  post_position(position);
}

HWND CreateProgressBar() {
  if (g.bar && IsWindow(g.bar)) return g.bar;
  // Drops the handle of a destroyed window, so that nothing is posted to it if creation fails
  // below.
  g.bar = nullptr;
  HWND pane = panel_control(kProgressPane);
  if (!pane) return nullptr;
  RECT r;
  GetClientRect(pane, &r);
  g.bar = CreateWindowExA(0, kProgressBarClass, kProgressBarClass, WS_CHILD | WS_VISIBLE, 1, 1, r.right - 2,
                          r.bottom - 2, pane, nullptr, host().instance, nullptr);
  if (!g.bar) return nullptr;
  HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_STRING_PRECIS,
                           CLIP_DEFAULT_PRECIS, PROOF_QUALITY, VARIABLE_PITCH, "Arial");
  PostMessageA(g.bar, kPbSetFlags, kPbHideAtZero | kPbOwnsFont, 0);
  // Posted messages are handled after this function returns; the pointer stays valid because a
  // string literal lives as long as the program.
  PostMessageA(g.bar, kPbSetFormat, 0, reinterpret_cast<LPARAM>(""));
  PostMessageA(g.bar, kPbSetRange, 100, 0);
  PostMessageA(g.bar, kPbSetPosition, 0, 0);
  // Not deleted here: kPbOwnsFont has handed the font to the bar.
  PostMessageA(g.bar, kPbSetFont, 0, reinterpret_cast<LPARAM>(font));
  return g.bar;
}

HWND ProgressBarWindow() { return g.bar && IsWindow(g.bar) ? g.bar : nullptr; }

void ClearProgressPanes(HWND panel) {
  SetProgressLine1("");
  SetProgressLine2("");
  SetProgressLine3("");
  g.last_name.clear();
  g.last_count = 0;
  post_position(0);
  if (panel) UpdateWindow(panel);
}

int CancelRealtimeAnalyses(HWND panel, INT_PTR argument) {
  if (!g.cancel_requested) {
    // Set before the modules are called, so a cancel that arrives from inside an abort does not
    // call them all again.
    g.cancel_requested = true;
    for (const auto& m : modules())
      if (auto abort = m->function<FN_VXM_AbortRealtime>()) abort(panel, argument);
    g.countdown_active = false;
    ClearProgressPanes(panel);
    g.first_delay = g.countdown = 10;
    if (scheduler().InScheduledRun() || g.pass_running) g.cancelled = true;
  }
  if (scheduler().InScheduledRun() || g.pass_running) return 1;
  // Nothing to stop: a request left pending would cancel the next run at
  // its first callback, perhaps hours later.
  g.cancel_requested = false;
  return 0;
}

// From a reset, five ticks use up first_delay (10 to 0) in silence, the next five show 10, 8, 6, 4
// and 2, and the eleventh rearms both counters and answers 1.
int TickRealtimeCountdown(HWND) {
  if (!g.countdown_active) return 0;
  if (g.countdown <= 0) {
    g.first_delay = g.countdown = 10;
    return 1;
  }
  if (g.first_delay > 0) {
    g.first_delay -= 2;
    return 0;
  }
  SetProgressLine1(format_string(32008, g.countdown).c_str());
  g.countdown -= 2;
  return 0;
}

void ResetRealtimeCountdown() {
  g.first_delay = g.countdown = 10;
  g.countdown_active = true;
}

void BeginRealtimePass() {
  g.cancel_requested = false;
  g.pass_running = true;
}

void EndRealtimePass() {
  // Ask RealtimeRunCancelled before this call; afterwards the answer is lost.
  g.cancelled = false;
  g.pass_running = false;
}

bool RealtimePassRunning() { return g.pass_running; }
bool RealtimeRunCancelled() { return g.cancelled; }

void ResetProgressState() {
  HWND bar = g.bar;
  // All but a living bar is reset; losing its handle would make CreateProgressBar put a second bar
  // in the pane.
  g = ProgressState{};
  g.bar = bar && IsWindow(bar) ? bar : nullptr;
}

}  // namespace vxh

using namespace vxh;

extern "C" int WINAPI RealtimeAnalysisCallback(int index, const char* text, int count, int percent, int rate) {
  CreateProgressBar();
  // Pumps only every few milliseconds: a module reports every slice.
  ThrottleAnalysis();
  // Checked after the pump, which is where a click on cancel gets handled, so the module hears of
  // it in this same call.
  if (consume_cancel()) return 1;
  bool changed = show_name(text);
  if (count >= g.last_count + 500) {
    g.last_count = count;
    SetProgressLine2(count ? format_string(5671, count).c_str() : "");
    changed = true;
  }
  if (rate) {
    // Widened because rate * 60 overflows an int above 35,791,394. A rate of 50,000 gives 3;
    // results that round down to 0 leave the line as it is.
    const int per_minute = static_cast<int>(static_cast<long long>(rate) * 60 / 1000000);
    if (per_minute && per_minute != g.last_rate) {
      g.last_rate = per_minute;
      SetProgressLine3(format_string(5672, per_minute).c_str());
      changed = true;
    }
  }
  if (percent == -1) {
    set_row_image(index, false);
    g.last_count = 0;
  } else {
    if ((count - g.last_count) % 50 == 0) set_row_image(index, true);
    // Must come before show_percent, which overwrites last_percent.
    changed = changed || percent != g.last_percent;
    show_percent(percent);
  }
  // A change is drawn at once, so the panel follows the work.
  if (changed) PumpMessagesWhenDue(true);
  return 0;
}

extern "C" int WINAPI RealtimeReportCallback(INT_PTR, const char* text, int percent) {
  PumpMessages();
  if (consume_cancel()) return 1;
  show_name(text);
  if (percent == -1) return 0;
  show_percent(percent);
  return 0;
}
