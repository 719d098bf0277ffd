// Time zones for schedule tests: one without daylight saving and two with
// it (northern rules of central Europe and the US east coast).
#pragma once

#include <windows.h>

#include <ctime>

#include "vx_local_time.h"

namespace schedtest {

inline TIME_ZONE_INFORMATION Utc() { return TIME_ZONE_INFORMATION{}; }

// Summer time from the last Sunday of March 02:00 to the last Sunday of
// October 03:00, one hour ahead of UTC in winter.
inline TIME_ZONE_INFORMATION CentralEurope() {
  TIME_ZONE_INFORMATION z = {};
  z.Bias = -60;
  z.StandardDate.wMonth = 10, z.StandardDate.wDayOfWeek = 0, z.StandardDate.wDay = 5, z.StandardDate.wHour = 3;
  z.DaylightDate.wMonth = 3, z.DaylightDate.wDayOfWeek = 0, z.DaylightDate.wDay = 5, z.DaylightDate.wHour = 2;
  z.DaylightBias = -60;
  return z;
}

// Second Sunday of March 02:00 to the first Sunday of November 02:00.
inline TIME_ZONE_INFORMATION UsEastern() {
  TIME_ZONE_INFORMATION z = {};
  z.Bias = 300;
  z.StandardDate.wMonth = 11, z.StandardDate.wDayOfWeek = 0, z.StandardDate.wDay = 1, z.StandardDate.wHour = 2;
  z.DaylightDate.wMonth = 3, z.DaylightDate.wDayOfWeek = 0, z.DaylightDate.wDay = 2, z.DaylightDate.wHour = 2;
  z.DaylightBias = -60;
  return z;
}

inline time_t At(const TIME_ZONE_INFORMATION& zone, int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return vxh::LocalToUtc(vxh::CivilTime{y, mo, d, h, mi, s}, &zone);
}

inline vxh::CivilTime Shown(const TIME_ZONE_INFORMATION& zone, time_t t) {
  vxh::CivilTime c;
  vxh::LocalFields(t, &c, &zone);
  return c;
}

}  // namespace schedtest
