// Schedule arithmetic: one period of an event and the catch-up to now.
#include "vx_schedule_step.h"

#include <algorithm>

#include "vx_dates.h"

namespace vxh {
namespace {

long long ElapsedSeconds(INT32 unit) { return unit == SU_Minutes ? 60 : 3600; }

}  // namespace

ScheduleAnchor AnchorAt(time_t run, const TIME_ZONE_INFORMATION* zone) {
  ScheduleAnchor a;
  CivilTime local;
  if (!LocalFields(run, &local, zone)) return a;
  a.day = local.day;
  a.hour = local.hour, a.minute = local.minute, a.second = local.second;
  a.planned = run;
  return a;
}

time_t StepRun(time_t from, INT32 unit, INT32 count, long long periods, const ScheduleAnchor& anchor,
               const TIME_ZONE_INFORMATION* zone) {
  if (count < 1 || periods < 1) return -1;
  if (unit == SU_Minutes || unit == SU_Hours) return from + ElapsedSeconds(unit) * count * periods;
  if (unit != SU_Days && unit != SU_Weeks && unit != SU_Months) return -1;

  CivilTime local;
  if (!LocalFields(from, &local, zone)) return -1;
  CivilTime target = local;
  target.hour = anchor.hour, target.minute = anchor.minute, target.second = anchor.second;
  if (unit == SU_Months) {
    long long months = static_cast<long long>(local.year) * 12 + (local.month - 1) + count * periods;
    if (months < 0 || months / 12 > 30000) return -1;
    target.year = static_cast<int>(months / 12);
    target.month = static_cast<int>(months % 12) + 1;
    target.day = std::min(anchor.day, DaysInMonth(target.month - 1, target.year - 1900));
  } else {
    long long days = static_cast<long long>(count) * periods * (unit == SU_Weeks ? 7 : 1);
    if (days > 30000LL * 366) return -1;
    CivilFromDays(DaysFromCivil(local.year, local.month, local.day) + days, &target.year, &target.month,
                  &target.day);
  }
  return LocalToUtc(target, zone);
}

void AdvanceEvent(SCHEDULE_EVENT* e, time_t now, ScheduleAnchor* anchor, const TIME_ZONE_INFORMATION* zone) {
  if (e->Unit == SU_Once) {
    if (e->NextRun <= now) e->Active = 0;
    return;
  }
  if (anchor->day == 0 || anchor->planned != e->NextRun) *anchor = AnchorAt(e->NextRun, zone);

  // Skip ahead over whole periods that lie behind now (an event left for
  // years takes one jump, not one step per period), stopping one period
  // short so the final steps below land on the first run at or after now.
  long long skip = 0;
  if (e->NextRun < now && e->Count > 0) {
    long long approx = 0;
    switch (e->Unit) {
      case SU_Minutes: approx = 60LL * e->Count; break;
      case SU_Hours: approx = 3600LL * e->Count; break;
      case SU_Days: approx = 86400LL * e->Count; break;
      case SU_Weeks: approx = 604800LL * e->Count; break;
      case SU_Months: approx = 2678400LL * e->Count; break;  // 31 days: never overshoots
      default: break;
    }
    // Calendar steps can be an hour short of the approximation across a
    // daylight-saving change; one more period of margin keeps them behind.
    if (approx > 0) skip = std::max(0LL, (static_cast<long long>(now) - e->NextRun) / approx - 2);
  }

  time_t run = e->NextRun;
  long long periods = 1 + skip;
  for (;;) {
    time_t next = StepRun(run, e->Unit, e->Count, periods, *anchor, zone);
    if (next < 0) {
      e->Active = 0;
      break;
    }
    run = next;
    periods = 1;
    if (run >= now) break;
  }
  e->NextRun = run;
  anchor->planned = run;
}

}  // namespace vxh
