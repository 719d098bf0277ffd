// When a scheduled event runs next. Minutes and hours are spans of elapsed
// time; days, weeks and calendar months are steps on the local calendar that
// keep the event's day of the month and time of day, so a month end or a
// daylight-saving change neither skips nor doubles a run.
#pragma once

#include <windows.h>

#include <ctime>

#include "vx_local_time.h"
#include "vx_protocol.h"

namespace vxh {

// What a repeating event keeps to: the local day of the month and time of
// day it was planned for, and the run time they were taken from. A month
// step that had to stop at a shorter month's last day returns to `day` in
// the next month that has it.
struct ScheduleAnchor {
  int day = 0;  // 0: not taken yet
  int hour = 0, minute = 0, second = 0;
  time_t planned = 0;
};

ScheduleAnchor AnchorAt(time_t run, const TIME_ZONE_INFORMATION* zone);

// The run `periods` periods after `from`; -1 when the unit and count give
// no step (once, count below 1, an unknown unit) or the result cannot be
// expressed.
time_t StepRun(time_t from, INT32 unit, INT32 count, long long periods, const ScheduleAnchor& anchor,
               const TIME_ZONE_INFORMATION* zone);

// Moves the event's NextRun at least one period forward and on until it is
// at or after now; clears Active when there is no further run (a once-only
// event whose time has come, or no step). The anchor follows the event and
// is taken afresh whenever NextRun was changed elsewhere.
void AdvanceEvent(SCHEDULE_EVENT* event, time_t now, ScheduleAnchor* anchor, const TIME_ZONE_INFORMATION* zone);

}  // namespace vxh
