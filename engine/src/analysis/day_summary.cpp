// The day summary: days close as hits cross midnight of the language's day
// format, into the busiest and quietest days and the weekday and weekend
// totals; a stored day's summary merges into a report's the same way.
#include "day_summary.h"

#include <string.h>
#include <time.h>

#include "quillan_time.h"
#include "report_language.h"

namespace {

constexpr int kIntlDayFormat = 3;  // ReportActivityTimeFmt
constexpr uint32_t kSecondsPerDay = 86400;

void CopyDay(char (&field)[60], const char* text) {
  strncpy(field, text, sizeof field - 1);
  // strncpy writes no terminator when the text fills the field.
  field[sizeof field - 1] = '\0';
}

// Time 0 gives an empty text. It differs from the text of an open day, which is how a call with
// time 0 closes that day. Without a language, or without a format in it, the built-in row is used.
void FormatDay(const ReportPeriod* tables, uint32_t time, char (&day)[60]) {
  day[0] = '\0';
  if (time == 0) return;
  const ReportLanguage* language = tables->Language;
  const char* format = language && language->intlTexts[kIntlDayFormat] ? language->intlTexts[kIntlDayFormat]
                                                                         : kIntlRows[kIntlDayFormat].text;
  time_t t = time;
  FormatIntlDateTime(day, sizeof day, format, GetGmTm(&t), language);
}

void CopyDayText(char (&field)[60], const char (&text)[60]) {
  // The bound allows for a stored text that fills its 60 bytes without a NUL.
  size_t length = strnlen(text, sizeof field - 1);
  memcpy(field, text, length);
  field[length] = '\0';
}

}  // namespace

void UpdateDailySummary(const ReportPeriod* tables, DaySummary* summary, uint32_t time) {
  if (!tables || !summary) return;
  DaySummary& t = *summary;
  // Hits of the open calendar day cannot change a day text made of the date.
  if (time != 0 && t.TodayDateTime != 0 && time >= t.TodayDateTime &&
      time / kSecondsPerDay == t.TodayDateTime / kSecondsPerDay)
    return;
  char day[60];
  FormatDay(tables, time, day);
  // A hit older than the open day does not reopen an earlier one. Time 0 passes that test, but a
  // second call with 0 finds Today already empty and does nothing.
  if (strcmp(day, t.Today) == 0 || (time != 0 && time < t.TodayDateTime)) return;

  // The comparison is strict, so of two equally busy days the one closed first keeps the mark.
  if (t.TodaysHits > t.BusiestHitsDayHits) {
    t.BusiestHitsDayHits = t.TodaysHits;
    CopyDay(t.BusiestHitsDay, t.Today);
  }
  // Days without hits do not count as quiet. The mark has to start above any real count, since
  // nothing is smaller than a mark of 0.
  if (t.TodaysHits > 0 && t.TodaysHits < t.QuietestHitsDayHits) {
    t.QuietestHitsDayHits = t.TodaysHits;
    CopyDay(t.QuietestHitsDay, t.Today);
  }
  if (t.TodaysUsers > t.BusiestVisitsDayVisits) {
    t.BusiestVisitsDayVisits = t.TodaysUsers;
    CopyDay(t.BusiestVisitsDay, t.Today);
  }
  if (t.TodaysUsers > 0 && t.TodaysUsers < t.QuietestVisitsDayVisits) {
    t.QuietestVisitsDayVisits = t.TodaysUsers;
    CopyDay(t.QuietestVisitsDay, t.Today);
  }
  CopyDay(t.Today, day);
  // With no dated day open there is nothing to add to the totals, and the counts gathered so far
  // stay for the day that opens now.
  if (t.TodayDateTime != 0) {
    ++t.DaysCounted;
    // 0 is Sunday and 6 Saturday: 3 January 1970 is day 2, and (2 + 4) % 7 = 6.
    uint32_t weekday = (t.TodayDateTime / kSecondsPerDay + 4) % 7;  // 1 January 1970 was a Thursday
    if (weekday == 0 || weekday == 6) {
      ++t.WeekendCount;
      t.WeekendHits += t.TodaysHits;
      t.WeekendVisits += t.TodaysUsers;
    } else {
      ++t.WeekdayCount;
      t.WeekdayHits += t.TodaysHits;
      t.WeekdayVisits += t.TodaysUsers;
    }
    t.TodaysHits = 0;
    t.TodaysUsers = 0;
  }
  // Holds the time of the hit that opened the day, not midnight. After a call with time 0 it is 0,
  // meaning that no day is open.
  t.TodayDateTime = time;
}

// Treats the stored day as if it closed into the report: its Today counts are compared and added,
// while its own busiest and quietest marks are not read. The report's open day is left alone.
void MergeDaySummary(DaySummary* report, const DaySummary* day) {
  if (day->TodaysHits > report->BusiestHitsDayHits) {
    report->BusiestHitsDayHits = day->TodaysHits;
    CopyDayText(report->BusiestHitsDay, day->Today);
  }
  if (day->TodaysHits != 0 && day->TodaysHits < report->QuietestHitsDayHits) {
    report->QuietestHitsDayHits = day->TodaysHits;
    CopyDayText(report->QuietestHitsDay, day->Today);
  }
  if (day->TodaysUsers > report->BusiestVisitsDayVisits) {
    report->BusiestVisitsDayVisits = day->TodaysUsers;
    CopyDayText(report->BusiestVisitsDay, day->Today);
  }
  if (day->TodaysUsers != 0 && day->TodaysUsers < report->QuietestVisitsDayVisits) {
    report->QuietestVisitsDayVisits = day->TodaysUsers;
    CopyDayText(report->QuietestVisitsDay, day->Today);
  }
  // A summary without a date can set marks but has no weekday to be counted under.
  if (day->TodayDateTime == 0) return;
  ++report->DaysCounted;
  uint32_t weekday = (day->TodayDateTime / 86400 + 4) % 7;  // 1970-01-01 was a Thursday
  if (weekday == 0 || weekday == 6) {
    ++report->WeekendCount;
    report->WeekendHits += day->TodaysHits;
    report->WeekendVisits += day->TodaysUsers;
  } else {
    ++report->WeekdayCount;
    report->WeekdayHits += day->TodaysHits;
    report->WeekdayVisits += day->TodaysUsers;
  }
}
