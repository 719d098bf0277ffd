// UTC and wall-clock conversion over the Win32 time-zone rules.
#include "vx_local_time.h"

#include <algorithm>

namespace vxh {
namespace {

constexpr int64_t kUnixEpochInFileTime = 11644473600LL;  // seconds 1601-01-01 .. 1970-01-01

bool ToSystemTime(time_t t, SYSTEMTIME* out) {
  // FILETIME counts units of 100 nanoseconds from 1601, hence the shift and the factor of
  // 10000000. Moments before 1601 are refused, since the value is unsigned.
  int64_t since1601 = static_cast<int64_t>(t) + kUnixEpochInFileTime;
  if (since1601 < 0) return false;
  ULARGE_INTEGER v;
  v.QuadPart = static_cast<uint64_t>(since1601) * 10000000ULL;
  FILETIME ft{v.LowPart, v.HighPart};
  return FileTimeToSystemTime(&ft, out) != 0;
}

CivilTime FromSystemTime(const SYSTEMTIME& s) {
  return CivilTime{s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond};
}

bool SameFields(const CivilTime& a, const CivilTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute &&
         a.second == b.second;
}

// The zone's rules: the given ones, or the system's read now.
const TIME_ZONE_INFORMATION* Resolve(const TIME_ZONE_INFORMATION* zone, TIME_ZONE_INFORMATION* scratch) {
  if (zone) return zone;
  // If the system gives no rules, zeroed ones stand in: no bias and no daylight time, so local
  // time equals UTC.
  if (GetTimeZoneInformation(scratch) == TIME_ZONE_ID_INVALID) *scratch = TIME_ZONE_INFORMATION{};
  return scratch;
}

}  // namespace

// Counts days from 1970-01-01, negative before it. Years are taken to begin in March, which puts
// the leap day last, and are grouped into eras of 400 years with 146097 days. For 1970-01-01, y is
// 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is 719468, so the result is 0.
int64_t DaysFromCivil(int year, int month, int day) {
  int64_t y = static_cast<int64_t>(year) - (month <= 2);
  // Division truncates toward zero, so 399 is subtracted first to round down: y = -1 belongs to
  // era -1, not 0.
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same March years and eras.
void CivilFromDays(int64_t days, int* year, int* month, int* day) {
  days += 719468;
  int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  int64_t doe = days - era * 146097;
  // Takes the leap days out before dividing. The last day of an era, 146096, would give year 400
  // without this; with it, (146096 - 100 + 4 - 1) / 365 is 399.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (m <= 2));
  *month = m;
  *day = d;
}

bool UtcFields(time_t t, CivilTime* out) {
  SYSTEMTIME s;
  if (!ToSystemTime(t, &s)) return false;
  *out = FromSystemTime(s);
  return true;
}

bool LocalFields(time_t t, CivilTime* out, const TIME_ZONE_INFORMATION* zone) {
  TIME_ZONE_INFORMATION scratch;
  const TIME_ZONE_INFORMATION* z = Resolve(zone, &scratch);
  SYSTEMTIME utc, local;
  if (!ToSystemTime(t, &utc)) return false;
  // The API takes a non-const pointer but does not change the rules.
  if (!SystemTimeToTzSpecificLocalTime(const_cast<TIME_ZONE_INFORMATION*>(z), &utc, &local)) return false;
  *out = FromSystemTime(local);
  return true;
}

time_t LocalToUtc(const CivilTime& local, const TIME_ZONE_INFORMATION* zone) {
  TIME_ZONE_INFORMATION scratch;
  const TIME_ZONE_INFORMATION* z = Resolve(zone, &scratch);
  if (local.year < 1601 || local.year > 30000) return -1;
  int64_t naive = DaysFromCivil(local.year, local.month, local.day) * 86400 + local.hour * 3600 +
                  local.minute * 60 + local.second;
  // The moment is naive + bias in minutes, with the standard or the
  // daylight bias; try both and keep the one whose clock shows `local`.
  int64_t standard = naive + (static_cast<int64_t>(z->Bias) + z->StandardBias) * 60;
  // Bias is what has to be added to local time to get UTC. With Bias -60, StandardBias 0 and
  // DaylightBias -60, a clock reading of 12:00 becomes 11:00 UTC as standard and 10:00 UTC as
  // daylight time.
  int64_t daylight = naive + (static_cast<int64_t>(z->Bias) + z->DaylightBias) * 60;
  bool has_daylight = z->DaylightDate.wMonth != 0 && z->DaylightBias != z->StandardBias;
  CivilTime shown;
  bool standard_ok = LocalFields(static_cast<time_t>(standard), &shown, z) && SameFields(shown, local);
  bool daylight_ok =
      has_daylight && LocalFields(static_cast<time_t>(daylight), &shown, z) && SameFields(shown, local);
  // When the clocks go back, an hour occurs twice and both candidates show the wanted time; the
  // earlier moment is chosen.
  if (standard_ok && daylight_ok) return static_cast<time_t>(std::min(standard, daylight));
  if (standard_ok) return static_cast<time_t>(standard);
  if (daylight_ok) return static_cast<time_t>(daylight);
  if (!has_daylight) return -1;
  // The clock skipped this reading. With the biases above and a jump from 02:00 to 03:00, 02:30
  // gives 01:30 UTC, which the clock shows as 03:30.
  return static_cast<time_t>(std::max(standard, daylight));  // inside the gap
}

}  // namespace vxh
