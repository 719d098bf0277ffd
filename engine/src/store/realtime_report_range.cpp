// The named ranges of a real-time report as start and end times, and the
// month tables of ranges reported by months.
#include <cstring>

#include "realtime_report.h"
#include "realtime_slots.h"
#include "y2k_time.h"
#include "export_barrier.h"

namespace {

bool IsLeap(int year) {  // tm_year
  int y = year + 1900;
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must already be in 0-11, as it indexes the table unchecked; StepMonth brings it there
// first.
int DaysInMonth(int mon, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return mon == 1 && IsLeap(year) ? 29 : kDays[mon];
}

// Daylight saving of the fields taken as local time.
void RefreshDst(struct tm* t) {
  // mktime rewrites the fields it is given, so a copy takes the call and only the flag comes back;
  // if it fails, the old flag stays.
  struct tm copy = *t;
  copy.tm_isdst = -1;
  if (mktime(&copy) != static_cast<time_t>(-1)) t->tm_isdst = copy.tm_isdst;
}

// The day of the month is left alone and may not exist in the new month, so callers correct it
// afterwards.
void StepMonth(struct tm* t, int by) {
  t->tm_mon += by;
  while (t->tm_mon < 0) {
    t->tm_mon += 12;
    --t->tm_year;
  }
  while (t->tm_mon > 11) {
    t->tm_mon -= 12;
    ++t->tm_year;
  }
}

// Borrows at most one month: callers go back less than a month.
void BackDays(struct tm* t, int days) {
  // 3 March less 6 days gives -3; stepping to February first makes the length added 28, so the
  // result is 25 February in a common year.
  t->tm_mday -= days;
  if (t->tm_mday < 1) {
    StepMonth(t, -1);
    t->tm_mday += DaysInMonth(t->tm_mon, t->tm_year);
  }
  RefreshDst(t);
}

void AddDays(struct tm* t, int days) {
  t->tm_mday += days;
  // The length is read before the step because the overflow is measured against the month being
  // left: 28 April plus 6 is 34, less 30 is 4 May.
  int length = DaysInMonth(t->tm_mon, t->tm_year);
  if (t->tm_mday > length) {
    t->tm_mday -= length;
    StepMonth(t, 1);
  }
  RefreshDst(t);
}

// The month counts from January of the year in t and may lie outside 0-11: -3 is October of the
// year before, -12 its January.
void MonthStart(struct tm* t, int mon) {
  t->tm_mon = 0;
  StepMonth(t, mon);
  t->tm_mday = 1;
  RefreshDst(t);
}

void MonthEnd(struct tm* t, int mon) {
  t->tm_mon = 0;
  StepMonth(t, mon);
  t->tm_mday = DaysInMonth(t->tm_mon, t->tm_year);
  RefreshDst(t);
}

// Month starts (local) of count months from January of the start's year,
// and the start of the month after them. The start was made from local
// fields, so its year is read back as local time: east of UTC its UTC fields
// still fall in the year before.
void FillMonthStarts(uint32_t start, uint32_t* out, int count) {
  time_t t = start;
  struct tm base {};
  localtime_s(&base, &t);
  // Writes count + 1 entries, so out needs room for the closing bound too.
  for (int i = 0; i <= count; ++i) {
    struct tm m = base;
    m.tm_mday = 1;
    m.tm_hour = m.tm_min = m.tm_sec = 0;
    m.tm_mon = 0;
    StepMonth(&m, i);
    // The start's flag need not hold in the other months, so it is marked unknown for each one.
    m.tm_isdst = -1;
    out[i] = static_cast<uint32_t>(Y2K_mktime(&m));
  }
}

bool IsByMonths(uint16_t kind) { return kind == 21 || kind == 23 || kind == 39 || kind == 41 || kind == 48; }

}  // namespace

void CalculateRealtimeRange(uint16_t kind, uint32_t* start, uint32_t* end, time_t now) {
  // Cleared before any return, so a range without month slots does not inherit the flags of an
  // earlier call.
  RealtimeMonthTables& months = Realtime_MonthTables();
  months.byMonths = 0;
  months.twoYears = 0;
  if (!start || !end || kind > kRangeFirstYearOfLogByMonths || kind <= kRangeSpecified) return;

  // Whole steps ending with the current partial one: 15 of a minute, 12 of five minutes or 12 of
  // an hour. For kind 2 at 25 seconds past the minute, the candidate lies 865 seconds back.
  if (kind >= 2 && kind <= 4) {
    uint32_t n = static_cast<uint32_t>(now);
    uint32_t candidate = kind == 2   ? n - n % 60 - 840
                         : kind == 3 ? n - n % 300 - 3300
                                     : n - n % 3600 - 39600;
    *start = *start <= candidate ? candidate : n;
    *end = n;
    return;
  }

  // Kinds below 25 count from the current time, 25 to 41 from the end passed in, and 42 to 48 from
  // the start passed in.
  time_t base = kind < 25 ? now : kind <= 41 ? static_cast<time_t>(*end) : static_cast<time_t>(*start);
  if (kind == 6 || kind == 26) base -= 86400;
  if (kind == 8 || kind == 28) base -= 604800;
  struct tm b {};
  if (kind < 25) {
    localtime_s(&b, &base);
  } else {
    struct tm local {};
    localtime_s(&local, &base);
    gmtime_s(&b, &base);
    // gmtime_s reports no daylight saving, so the flag comes from the local reading of the same
    // time.
    b.tm_isdst = local.tm_isdst;
  }
  // Both ends begin on the base day, from 00:00:00 to 23:59:59, so the single-day kinds need no
  // further change.
  struct tm s = b, e = b;
  s.tm_hour = s.tm_min = s.tm_sec = 0;
  e.tm_hour = 23;
  e.tm_min = e.tm_sec = 59;
  // First month of the quarter, counted from 0: August (7) gives 6, which is July.
  int quarter = b.tm_mon / 3 * 3;
  int half = b.tm_mon < 6 ? 0 : 6;
  switch (kind) {
    case 5: case 6: case 25: case 26: case 42:
      break;
    case 7: case 8: case 27: case 28: case 43:
      // tm_wday is 0 on Sunday, so this reaches the week's Sunday; the end is copied from the
      // moved start and lands on Saturday.
      BackDays(&s, b.tm_wday);
      e = s, e.tm_hour = 23, e.tm_min = e.tm_sec = 59;
      AddDays(&e, 6);
      break;
    // The base day counts as well, so going back 6 days covers seven.
    case 9: case 29: BackDays(&s, 6); break;
    case 12: case 32: BackDays(&s, 13); break;
    case 15: case 35: BackDays(&s, 29); break;
    case 10: case 30: case 44: case 11: case 31:
      // Two full weeks from a Sunday: 7 extra days back ends them with the base day's week, 14
      // with the week before it.
      BackDays(&s, b.tm_wday + (kind == 11 || kind == 31 ? 14 : 7));
      e = s, e.tm_hour = 23, e.tm_min = e.tm_sec = 59;
      AddDays(&e, 13);
      break;
    case 13: case 33: case 45: MonthStart(&s, b.tm_mon); MonthEnd(&e, b.tm_mon); break;
    case 14: case 34: MonthStart(&s, b.tm_mon - 1); MonthEnd(&e, b.tm_mon - 1); break;
    case 16: case 36: case 46: MonthStart(&s, quarter); MonthEnd(&e, quarter + 2); break;
    // In February the quarter starts at 0, so -3 and -1 give October to December of the year
    // before.
    case 17: case 37: MonthStart(&s, quarter - 3); MonthEnd(&e, quarter - 1); break;
    case 18: MonthStart(&s, half); MonthEnd(&e, half + 5); break;
    case 19: MonthStart(&s, half - 6); MonthEnd(&e, half - 1); break;
    case 20: case 21: case 38: case 39: case 47: case 48: MonthStart(&s, 0); MonthEnd(&e, 11); break;
    case 22: case 23: case 40: case 41: MonthStart(&s, -12); MonthEnd(&e, -1); break;
    case 24: MonthStart(&s, -12); MonthEnd(&e, 11); break;
  }
  *start = static_cast<uint32_t>(Y2K_mktime(&s));
  *end = static_cast<uint32_t>(Y2K_mktime(&e));

  // Runs after the start is stored, since the tables take their year from it.
  if (IsByMonths(kind)) {
    months.byMonths = 1;
    FillMonthStarts(*start, months.twelve, 12);
  } else if (kind == kRangeThisAndLastYearByMonths) {
    months.twoYears = 1;
    FillMonthStarts(*start, months.twentyFour, 24);
  }
}

// Works on local copies, so either pointer may be null: a missing value is read as 0 and not
// written back.
extern "C" QUILLAN_API void WINAPI RIR_CalculateRealtimeReportRange(WORD kind, DWORD* start, DWORD* end) try {
  uint32_t s = start ? *start : 0, e = end ? *end : 0;
  CalculateRealtimeRange(kind, &s, &e, time(nullptr));
  if (start) *start = s;
  if (end) *end = e;
} QUILLAN_BARRIER()
