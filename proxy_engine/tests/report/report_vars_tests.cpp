// The header and statistics variables of a proxy report over a tables
// block filled by hand: report days, the family names without a value,
// bandwidth slots past the report, the style's rows and column markers.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "proxy_report_vars.h"
#include "proxy_tables.h"

namespace {

// Owns one tables block for the length of a test, so it is freed even when an ASSERT returns
// early. The allocation can fail, which is why each test checks t before using it.
struct Tables {
  Tables() : t(ProxAllocAnalysisTables()) {}
  ~Tables() { ProxFreeAnalysisTables(t, 0); }
  ProxAnalysisTables* t;
};

TEST(ProxReportDays, AStartedDayCountsWholeAndTheFutureDoesNotCount) {
  Tables tables;
  ASSERT_NE(tables.t, nullptr);
  const time_t start = 1700000000, now = start + 10 * 86400;
  // Part days round up: 25 hours make 2 days and a single hour makes 1, but an end equal to the
  // start makes 0. An end 40 days on is cut to now, 10 days after the start.
  struct Case {
    time_t end;
    uint32_t days;
  } cases[] = {
      {start + 24 * 3600, 1},
      {start + 25 * 3600, 2},
      {start + 3600, 1},
      {start, 0},
      {start + 40 * 86400, 10},  // an end after now counts up to now
  };
  for (const Case& c : cases) {
    tables.t->Settings.reportStart = start;
    tables.t->Settings.reportEnd = c.end;
    EXPECT_EQ(ProxReportDays(tables.t, now), c.days) << c.end - start;
  }
}

TEST(ProxReportVariables, NamesAnsweredFromTheTablesAndTheStyle) {
  Tables tables;
  ASSERT_NE(tables.t, nullptr);
  ProxReportRun run;
  run.tables = tables.t;
  run.style.columns[kProxColumnHits] = 1;
  run.style.columns[kProxColumnPercent] = 1;
  // The one hidden column shows in the ColumnCount names: from 5, HPU loses the users column and
  // gives 4, while HP loses none and stays 5.
  run.style.columns[kProxColumnUsers] = 0;
  snprintf(run.style.colours[kProxOddRowText], 8, "#111111");
  snprintf(run.style.colours[kProxEvenRowText], 8, "#222222");
  tables.t->IntervalCount = 2;
  // 1025 is one byte over a kilobyte, so the expected "2" shows that the figure rounds up.
  tables.t->Template.InternetBytes[0] = 1025;
  tables.t->Template.InternetBytes[5] = 4096;  // a slot past the report
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. The sum is doubled and the count is 2, so
  // the average must come out as 01:02:05.
  tables.t->Template.UserSessionsTime = 3725 * 2;
  tables.t->Template.UserSessionsTimeCount = 2;
  // The largest value stands for a quietest day not yet found and reads "N/A", while the busiest
  // day starts from 0 and reads "0".
  tables.t->Template.QuietestHitsDayHits = 0xFFFFFFFFu;
  struct Case {
    const char* name;
    int result;
    const char* value;
    int marker;
  } cases[] = {
      {"HeaderAverageUsersTime", 1, "01:02:05", 0},
      {"HeaderAverageNoSuchName", 1, "", 0},
      {"SummaryByDayNoSuchName", 1, "", 0},
      {"SummaryByDayLeastActiveDayEverHits", 1, "N/A", 0},
      {"SummaryByDayMostActiveDayEverHits", 1, "0", 0},
      {"SummaryByDayAvgHitsOnWeekends", 1, "0", 0},
      {"TopBandwidthBandwidth[0]", 1, "2", 0},
      {"TopBandwidthBandwidth[5]", 1, "", 0},
      {"TopBandwidthBandwidth[40]", 1, "", 0},
      {"TopBandwidthInterval[40]", 1, "", 1},
      {"Style_RepeatRowTextColor[0]", 1, "#111111", 0},
      {"Style_RepeatRowTextColor[1]", 1, "#222222", 0},
      {"Style_NoSuchStyle", 0, "", 0},
      {"ColumnCount_HPU[5]", 1, "4", 0},
      {"ColumnCount_HP[5]", 1, "5", 0},
      {"EndColumn_UserSessions", 1, "%%RemoveColumn%%", 1},
      {"EndColumn_Hits", 1, "", 0},
      {"BeginColumn_Anything", 1, "%%BookMarkColumn%%", 1},
      {"MSWordProgressWindow", 1, "", 0},
      {"MSWordAutoPrintOrNot", 1, "", 1},
      {"TopUserSessionsBeginSection", 1, "%%BookMark%%", 1},
      {"NoSuchVariable", 0, "", 0},
  };
  for (const Case& c : cases) {
    // Starting from "stale" proves that the value is overwritten, also for names that are answered
    // with 0.
    std::string value = "stale";
    int marker = 0;
    EXPECT_EQ(ProxExpandReportVariable(run, c.name, value, &marker), c.result) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
    EXPECT_EQ(marker, c.marker) << c.name;
  }
  // A template without the bandwidth table answers none of its names.
  tables.t->Template.TopTablesCount = PROX_TopBandwidth;
  // The count now equals the section's own index, which puts the section just past the last table.
  // This follows the loop, where the same name still has to answer "2".
  std::string value;
  int marker = 0;
  EXPECT_EQ(ProxExpandReportVariable(run, "TopBandwidthBandwidth[0]", value, &marker), 1);
  EXPECT_EQ(value, "");
  // No tables, no answer.
  run.tables = nullptr;
  EXPECT_EQ(ProxExpandReportVariable(run, "HeaderTotalHits", value, &marker), 0);
}

}  // namespace
