// Next-run arithmetic: every unit, month ends, leap years, daylight saving.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "schedule_zones.h"
#include "vx_schedule_step.h"

using namespace schedtest;

namespace {

// Checks how vxh::AdvanceEvent moves an event's NextRun, with local start times turned into UTC
// and the results compared as local text to the minute. Single steps of each unit come first, then
// chains of monthly runs, then 400 daily steps across the clock changes, and last long jumps made
// in one call. The anchor passed along with the event carries state between calls, so a chain
// keeps one anchor while an independent case starts with a new one.
std::string Text(const TIME_ZONE_INFORMATION& zone, time_t t) {
  vxh::CivilTime c = Shown(zone, t);
  char out[32];
  snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", c.year, c.month, c.day, c.hour, c.minute);
  return out;
}

SCHEDULE_EVENT Event(INT32 unit, INT32 count, time_t next) {
  SCHEDULE_EVENT e = {};
  e.Unit = unit, e.Count = count, e.NextRun = next, e.Active = 1;
  return e;
}

}  // namespace

TEST(ScheduleStep, OneStepOfEveryUnit) {
  const TIME_ZONE_INFORMATION utc = Utc(), cet = CentralEurope(), est = UsEastern();
  struct Case {
    const char* what;
    const TIME_ZONE_INFORMATION* zone;
    INT32 unit, count;
    vxh::CivilTime from;
    const char* next;  // "" when the event ends
  } cases[] = {
      {"15 minutes", &utc, SU_Minutes, 15, {2024, 1, 1, 10, 50}, "2024-01-01 11:05"},
      {"2 hours over midnight", &utc, SU_Hours, 2, {2024, 1, 1, 23, 0}, "2024-01-02 01:00"},
      {"a day into 29 February", &utc, SU_Days, 1, {2024, 2, 28, 9, 0}, "2024-02-29 09:00"},
      {"a day past 28 February", &utc, SU_Days, 1, {2023, 2, 28, 9, 0}, "2023-03-01 09:00"},
      {"3 days over the year", &utc, SU_Days, 3, {2023, 12, 30, 9, 0}, "2024-01-02 09:00"},
      {"a week over the year", &utc, SU_Weeks, 1, {2023, 12, 28, 9, 0}, "2024-01-04 09:00"},
      {"a month from 31 January", &utc, SU_Months, 1, {2023, 1, 31, 9, 0}, "2023-02-28 09:00"},
      {"a month from 31 January, leap", &utc, SU_Months, 1, {2024, 1, 31, 9, 0}, "2024-02-29 09:00"},
      {"2 months from 15 January", &utc, SU_Months, 2, {2024, 1, 15, 9, 0}, "2024-03-15 09:00"},
      {"12 months from 29 February", &utc, SU_Months, 12, {2024, 2, 29, 9, 0}, "2025-02-28 09:00"},
      {"a month from 31 December", &utc, SU_Months, 1, {2023, 12, 31, 9, 0}, "2024-01-31 09:00"},
      {"a day over spring forward", &cet, SU_Days, 1, {2024, 3, 30, 9, 0}, "2024-03-31 09:00"},
      {"a day over fall back", &cet, SU_Days, 1, {2024, 10, 26, 9, 0}, "2024-10-27 09:00"},
      {"a week over fall back", &est, SU_Weeks, 1, {2024, 10, 30, 9, 0}, "2024-11-06 09:00"},
      {"a month over spring forward", &est, SU_Months, 1, {2024, 2, 20, 9, 0}, "2024-03-20 09:00"},
      {"into the skipped hour", &cet, SU_Days, 1, {2024, 3, 30, 2, 30}, "2024-03-31 03:30"},
      {"into the doubled hour", &cet, SU_Days, 1, {2024, 10, 26, 2, 30}, "2024-10-27 02:30"},
      {"an hour over fall back", &cet, SU_Hours, 1, {2024, 10, 27, 1, 30}, "2024-10-27 02:30"},
      {"count 0", &utc, SU_Days, 0, {2024, 1, 1, 9, 0}, ""},
      {"negative count", &utc, SU_Days, -1, {2024, 1, 1, 9, 0}, ""},
      {"unknown unit", &utc, 9, 1, {2024, 1, 1, 9, 0}, ""},
      {"once, its time come", &utc, SU_Once, 1, {2024, 1, 1, 9, 0}, ""},
  };
  for (const Case& c : cases) {
    time_t from = vxh::LocalToUtc(c.from, c.zone);
    SCHEDULE_EVENT e = Event(c.unit, c.count, from);
    // A new anchor for each case, so that no remembered day or hour passes from one row to the
    // next.
    vxh::ScheduleAnchor anchor;
    // With now equal to NextRun the event still has to move: the run at that moment counts as
    // made, and the result is one step on.
    vxh::AdvanceEvent(&e, from, &anchor, c.zone);
    if (!*c.next) {
      // An event that cannot repeat is switched off and its NextRun stays where it was. Zero and
      // negative counts and an unknown unit end this way too, rather than looping or moving back.
      EXPECT_EQ(e.Active, 0) << c.what;
      EXPECT_EQ(e.NextRun, from) << c.what;
    } else {
      EXPECT_EQ(e.Active, 1) << c.what;
      EXPECT_EQ(Text(*c.zone, e.NextRun), c.next) << c.what;
    }
  }
  // Elapsed units count real time: the hour after 02:30 summer time on the
  // night clocks go back is 02:30 winter time.
  time_t summer = At(cet, 2024, 10, 27, 2, 30);
  SCHEDULE_EVENT e = Event(SU_Hours, 1, summer);
  vxh::ScheduleAnchor anchor;
  vxh::AdvanceEvent(&e, summer, &anchor, &cet);
  // Both passes of 02:30 print the same text, so only the difference in seconds proves that the
  // event moved at all.
  EXPECT_EQ(e.NextRun - summer, 3600);
  EXPECT_EQ(Text(cet, e.NextRun), "2024-10-27 02:30");
}

TEST(ScheduleStep, MonthlyRunsReturnToTheirDayAfterShortMonths) {
  const TIME_ZONE_INFORMATION utc = Utc();
  struct Case {
    INT32 count;
    vxh::CivilTime from;
    std::vector<const char*> runs;
  } cases[] = {
      {1, {2023, 1, 31, 9, 0}, {"2023-02-28", "2023-03-31", "2023-04-30", "2023-05-31", "2023-06-30", "2023-07-31"}},
      {1, {2024, 1, 30, 9, 0}, {"2024-02-29", "2024-03-30", "2024-04-30"}},
      {2, {2024, 1, 15, 9, 0}, {"2024-03-15", "2024-05-15", "2024-07-15"}},
      {3, {2023, 11, 30, 9, 0}, {"2024-02-29", "2024-05-30", "2024-08-30"}},
      {12, {2024, 2, 29, 9, 0}, {"2025-02-28", "2026-02-28", "2027-02-28", "2028-02-29"}},
  };
  for (const Case& c : cases) {
    SCHEDULE_EVENT e = Event(SU_Months, c.count, vxh::LocalToUtc(c.from, &utc));
    // Lives as long as the chain, because NextRun alone forgets the wanted day. From 31 January
    // the first step stores 28 February; a step computed from that alone would give 28 March,
    // while the anchor brings back 31 March.
    vxh::ScheduleAnchor anchor;
    for (const char* want : c.runs) {
      // Passing NextRun as now makes exactly one step per expected date.
      vxh::AdvanceEvent(&e, e.NextRun, &anchor, &utc);
      EXPECT_EQ(Text(utc, e.NextRun), std::string(want) + " 09:00") << "every " << c.count << " months";
    }
  }
}

TEST(ScheduleStep, DaylightSavingNeitherSkipsNorDoublesADailyRun) {
  for (const TIME_ZONE_INFORMATION& zone : {CentralEurope(), UsEastern()}) {
    for (int hour : {9, 2, 1}) {  // 02:xx is skipped once a year, 01:xx (or 02:xx) doubled once
      // 400 days from 1 January 2024 end on 4 February 2025, so each zone goes through one spring
      // and one autumn change.
      time_t first = At(zone, 2024, 1, 1, hour, 30);
      SCHEDULE_EVENT e = Event(SU_Days, 1, first);
      vxh::ScheduleAnchor anchor;
      int64_t day = vxh::DaysFromCivil(2024, 1, 1);
      int moved = 0;
      for (int i = 0; i < 400; ++i) {
        time_t before = e.NextRun;
        vxh::AdvanceEvent(&e, e.NextRun, &anchor, &zone);
        vxh::CivilTime c = Shown(zone, e.NextRun);
        ++day;
        ASSERT_GT(e.NextRun, before);
        // The day number must grow by exactly one each step: a skipped day would show as two, a
        // doubled one as zero.
        ASSERT_EQ(vxh::DaysFromCivil(c.year, c.month, c.day), day) << Text(zone, e.NextRun);
        // Off the wall-clock hour only on the day that hour does not exist.
        if (c.hour != hour) {
          ASSERT_EQ(c.hour, hour + 1) << Text(zone, e.NextRun);
          ++moved;
        }
      }
      // Only 02:30 falls into the skipped hour, on 31 March in central Europe and 10 March on the
      // US east coast. A count above one would mean that the run stayed at 03:30 afterwards.
      EXPECT_EQ(moved, hour == 2 ? 1 : 0) << "at " << hour << ":30";
    }
  }
}

TEST(ScheduleStep, CatchingUpLandsOnTheFirstRunAtOrAfterNow) {
  const TIME_ZONE_INFORMATION cet = CentralEurope();
  struct Case {
    INT32 unit, count;
    vxh::CivilTime from, now;
    const char* next;
  } cases[] = {
      {SU_Minutes, 1, {2014, 1, 1, 0, 0}, {2024, 6, 1, 12, 0, 30}, "2024-06-01 12:01"},
      {SU_Hours, 5, {2024, 5, 1, 0, 0}, {2024, 6, 1, 12, 0}, "2024-06-01 16:00"},
      {SU_Days, 1, {2024, 6, 1, 9, 0}, {2024, 6, 2, 10, 0}, "2024-06-03 09:00"},
      {SU_Days, 1, {2004, 1, 1, 9, 0}, {2024, 6, 1, 9, 0}, "2024-06-01 09:00"},
      {SU_Weeks, 2, {2010, 1, 4, 9, 0}, {2024, 6, 1, 9, 0}, "2024-06-03 09:00"},
      {SU_Months, 1, {1990, 1, 31, 9, 0}, {2024, 2, 29, 10, 0}, "2024-03-31 09:00"},
  };
  for (const Case& c : cases) {
    SCHEDULE_EVENT e = Event(c.unit, c.count, vxh::LocalToUtc(c.from, &cet));
    vxh::ScheduleAnchor anchor;
    // One call covers the whole gap and keeps the rhythm of the start. For 5 hours from 1 May
    // 00:00, now is 756 hours later; 151 steps reach 755 and 152 reach 760, which is 16:00. A run
    // exactly at now is kept, as the daily case from 2004 shows.
    vxh::AdvanceEvent(&e, vxh::LocalToUtc(c.now, &cet), &anchor, &cet);
    EXPECT_EQ(Text(cet, e.NextRun), c.next) << "unit " << c.unit;
    EXPECT_EQ(e.Active, 1);
  }
}
