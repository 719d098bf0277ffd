// Report intervals: the choice by period, session texts, hour sums and the
// big-table cut-off.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <string>
#include <vector>

#include "analysis_tables.h"
#include "quillan_time.h"
#include "report_intervals.h"
#include "report_language.h"
#include "report_session.h"

namespace {

constexpr uint32_t kHour = 3600, kDay = 86400;
// 2021-03-01 00:00:00 UTC
constexpr uint32_t kMarch1 = 1614556800;

// Scale 0 covers a day in hours, 1 covers 32 hours, 2 two days; the rest
// (up to the month scales 17 and 18) cover at most 31 days.
struct Fixture {
  // The vector owns the scales and lang.intervals only borrows its storage, so nothing may be
  // added after the constructor has taken data().
  std::vector<IntervalScale> scales;
  ReportLanguage lang{};
  AnalysisTables tables{};
  Fixture() {
    // Nineteen entries, because the realtime cases expect kinds 17 and 18 to exist. Each pair is
    // step length in seconds, then step count.
    for (int k = 0; k < 19; ++k) scales.push_back({kDay, 31});
    scales[0] = {kHour, 24};
    scales[1] = {kHour, 32};
    scales[2] = {2 * kHour, 24};
    scales[17] = {2592000, 1};  // month scales: only their length counts
    scales[18] = {2678400, 1};
    lang.intervals = scales.data();
    lang.intervalCount = static_cast<uint16_t>(scales.size());
    tables.Language = &lang;
  }
  void Choose(uint32_t start, uint32_t end, int realtime = 0) {
    ChooseIntervalsForPeriod(&tables, start, end, realtime);
  }
};

}  // namespace

// Kind is the index of the chosen scale. Partial days count in full from the first midnight: the
// 1st at 12:00 to the 7th at 11:00 reaches 6 days 11 hours past midnight, so 7 daily steps. With a
// realtime month count the period plays no part: one hour with 12 still gives scale 17 and 12
// steps.
TEST(ReportIntervals, ChoiceByPeriod) {
  struct Case {
    const char* what;
    uint32_t start, end;
    int realtime;
    uint16_t kind, count;
    uint32_t length;
  } cases[] = {
      // 23 hours from 10:00: the span counts from midnight (33 hours).
      {"10:00 to 09:00 next day", kMarch1 + 10 * kHour, kMarch1 + kDay + 9 * kHour, 0, 2, 24, 2 * kHour},
      {"exactly one day", kMarch1, kMarch1 + kDay, 0, 0, 24, kHour},
      {"1st 12:00 to 7th 11:00", kMarch1 + 12 * kHour, kMarch1 + 6 * kDay + 11 * kHour, 0, 9, 7, kDay},
      {"1st 12:00 to 8th 11:00", kMarch1 + 12 * kHour, kMarch1 + 7 * kDay + 11 * kHour, 0, 10, 8, kDay},
      {"15 days", kMarch1, kMarch1 + 15 * kDay, 0, 11, 15, kDay},
      {"30 days and a bit", kMarch1, kMarch1 + 30 * kDay + 1, 0, 12, 31, kDay},
      {"40 days: no scale, fresh tables take scale 0", kMarch1, kMarch1 + 40 * kDay, 0, 0, 24, kHour},
      {"realtime 12 months", kMarch1, kMarch1 + kHour, 12, 17, 12, 2592000},
      {"realtime 24 months", kMarch1, kMarch1 + 3 * kDay, 24, 18, 24, 2678400},
  };
  for (const Case& c : cases) {
    // Each case needs fresh tables, because a period that no scale covers leaves the fields as
    // they were and would show the previous case's choice.
    Fixture f;
    f.Choose(c.start, c.end, c.realtime);
    EXPECT_EQ(f.tables.IntervalKind, c.kind) << c.what;
    EXPECT_EQ(f.tables.IntervalCount, c.count) << c.what;
    EXPECT_EQ(f.tables.IntervalLength, c.length) << c.what;
  }
}

TEST(ReportIntervals, UncoveredPeriodKeepsAnEarlierChoice) {
  // Three days select scale 9 with 3 steps; the 40 days after that fit no scale, so kind and count
  // must both stay.
  Fixture f;
  f.Choose(kMarch1, kMarch1 + 3 * kDay);
  f.Choose(kMarch1, kMarch1 + 40 * kDay);
  EXPECT_EQ(f.tables.IntervalKind, 9);
  EXPECT_EQ(f.tables.IntervalCount, 3);
}

TEST(ReportIntervals, SessionPeriodAndTexts) {
  Fixture f;
  ReportSession session;
  session.tables = &f.tables;
  session.startTime = kMarch1 + 12 * kHour;
  session.endTime = kMarch1 + 6 * kDay + 11 * kHour;
  ChooseReportIntervals(&session);
  EXPECT_EQ(f.tables.IntervalKind, 9);
  // String literals can stand in these slots because the fixture does not hand its language to
  // FreeReportLanguage, which would try to free them.
  f.lang.intlTexts[0] = const_cast<char*>("/");
  f.lang.intlTexts[1] = const_cast<char*>(":");
  SetReportPeriodText(&session);
  // Slot 0 separates the date parts and slot 1 the time parts. The hours read exactly as added to
  // the UTC midnight, so no local time shift is applied.
  EXPECT_STREQ(f.tables.ReportPeriodText, "03/01/21 12:00:00 - 03/07/21 11:00:00");
  f.lang.intlTexts[0] = f.lang.intlTexts[1] = nullptr;

  char year[8];
  // Slot 2 is the strftime format of the creation time. Reduced to the year, the expected text
  // does not depend on the seconds that pass between the two clock readings.
  f.lang.intlTexts[2] = const_cast<char*>("%Y");
  time_t now = time(nullptr);
  strftime(year, sizeof year, "%Y", localtime(&now));
  SetReportCreatedText(&f.tables);
  EXPECT_STREQ(f.tables.ReportCreatedText, year);
  f.lang.intlTexts[2] = nullptr;
}

TEST(ReportIntervals, HourSums) {
  Fixture f;
  NameTable rows[3] = {};
  rows[0].vxString = const_cast<char*>("08:00-08:59");
  rows[0].vxTotalByHits = 5;
  rows[1].vxString = const_cast<char*>("09:00-09:59");
  rows[1].vxTotalByHits = 7;
  rows[2].vxString = const_cast<char*>("23:00-23:59");
  rows[2].vxTotalByHits = 100;
  // Rows are found by the hour their label starts with, not by position: row 0 stands for hour 8.
  NameTable* items[3] = {&rows[0], &rows[1], &rows[2]};
  SummaryTable hours{};
  hours.ItemArray = items;
  hours.vxCount = 3;
  f.lang.workHourCount = 2;
  f.lang.workHours[0] = 8;
  f.lang.workHours[1] = 9;
  f.lang.afterHourCount = 2;
  f.lang.afterHours[0] = 23;
  f.lang.afterHours[1] = 0;  // no row: adds 0
  // Hours 8 and 9 give 5 + 7 = 12; hours 23 and 0 give 100 + 0.
  EXPECT_EQ(SumWorkHoursHits(&f.tables, &hours), 12u);
  EXPECT_EQ(SumAfterHoursHits(&f.tables, &hours), 100u);
  // Hour 10 has no row, so only the 5 hits of hour 8 remain.
  f.lang.workHours[1] = 10;
  EXPECT_EQ(SumWorkHoursHits(&f.tables, &hours), 5u);
}

TEST(ReportIntervals, BigTableCutoffDefaultsAndIsKept) {
  EXPECT_EQ(GetBigTableCutoff(), 10000u);
  EXPECT_EQ(GetBigTableCutoff(), 10000u);
}
