// Conversion between time_t (UTC seconds) and the wall-clock time of a time
// zone, through the Win32 zone rules. A null zone is the system's own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

namespace vxh {

struct CivilTime {
  int year = 1970;  // full year
  int month = 1;    // 1-12
  int day = 1;
  int hour = 0, minute = 0, second = 0;
};

// Days since 1 January 1970 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int* year, int* month, int* day);

// The UTC fields of t; false when t is outside what Windows can express.
bool UtcFields(time_t t, CivilTime* out);
// The wall-clock fields of t in the zone.
bool LocalFields(time_t t, CivilTime* out, const TIME_ZONE_INFORMATION* zone = nullptr);

// The moment that shows `local` on the zone's clocks; -1 when it cannot be
// expressed. A time that occurs twice (clocks set back) gives the first; a
// time skipped by clocks set forward gives the moment just as far past the
// gap, so a run planned inside the gap still happens once on that day.
time_t LocalToUtc(const CivilTime& local, const TIME_ZONE_INFORMATION* zone = nullptr);

}  // namespace vxh
