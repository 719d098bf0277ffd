// The shared table code as the proxy engine links it: items added and aged
// into a top list of three, visits ended through the owner, the overflow
// item under the owner's label, 32-bit detail values released whole, and
// the day summary closed day by day.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "day_summary.h"
#include "table_items.h"
#include "table_memory.h"
#include "top_lists.h"

namespace {

const uint32_t kTimeout = 1800;
const uint32_t kMaxTopCount = 3;

struct Run {
  std::vector<std::string> ended;
  SummaryTable* table = nullptr;
};

void EndVisit(void* context, uint32_t item) {
  auto* run = static_cast<Run*>(context);
  run->ended.push_back(run->table->ItemArray[item]->vxString);
}

struct AgedTable {
  SummaryTable t{};
  Run run;
  TableOwner owner{&run, EndVisit, "Andere"};
  AgedTable() { run.table = &t; }
  ~AgedTable() { FreeSummaryTableItems(&t); }

  NameTable* add(const char* label, uint32_t time, uint32_t hits) {
    uint32_t n = AddTableItem(1, nullptr, &owner, &t, label, nullptr, time, kTimeout, 0, kMaxTopCount, 0);
    EXPECT_NE(n, 0u) << label;
    NameTable* item = n ? t.ItemArray[n - 1] : nullptr;
    if (item) item->vxTotalByHits += hits;
    return item;
  }
  // Labels of the top list from its head, and the overflow item's hits.
  std::vector<std::string> topList() {
    std::vector<std::string> labels;
    for (int32_t i = t.TopTableListHead; i >= 0; i = t.ItemArray[i]->vxNextLink)
      labels.push_back(t.ItemArray[i]->vxString);
    return labels;
  }
  uint32_t others() { return t.ItemArray[0]->vxTotalByHits; }
};

TEST(ProxyTableItems, TopListOfThreeTakesTwoThenFoldsTheSmallestIntoOthers) {
  AgedTable a;
  a.add("10.0.0.1", 0, 5);
  a.add("10.0.0.2", 10, 2);
  a.add("10.0.0.3", 20, 7);
  EXPECT_STREQ(a.t.ItemArray[0]->vxString, "Andere");
  EXPECT_EQ(a.t.ItemArray[0]->vxOverflow, 1u);
  NameTableCommonRecord stored;
  ItemToCommonRecord(*a.t.ItemArray[1], &stored, true);
  EXPECT_EQ(stored.size, 400u);
  EXPECT_EQ(stored.version, 768u);

  // 1801 s after the first: .1 ages into the top list.
  a.add("10.0.0.9", 1801, 1);
  EXPECT_EQ(a.t.TopCount, 1u);
  // .2 follows: two top items now, the list's limit minus one.
  a.add("10.0.0.9", 1811, 0);
  EXPECT_EQ(a.t.TopCount, 2u);
  EXPECT_EQ(a.others(), 0u);
  // .3 ages: the top item with the fewest hits (.2, 2 hits) folds into
  // Others and .3 takes its place.
  a.add("10.0.0.9", 1821, 0);
  EXPECT_EQ(a.t.TopCount, 2u);
  EXPECT_EQ(a.others(), 2u);
  std::vector<std::string> top = a.topList();
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"10.0.0.1", "10.0.0.3"}));
  // Each aged item's visit was ended once, oldest first.
  EXPECT_EQ(a.run.ended, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "10.0.0.3"}));
}

TEST(ProxyTableItems, TopItemThatComesBackGetsItsTwinAndTakesItsCounts) {
  AgedTable a;
  a.add("10.0.0.1", 0, 4);
  a.add("10.0.0.5", 1801, 1);  // .1 into the top list
  NameTable* twin = a.add("10.0.0.1", 1802, 3);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->vxTopFlag, 0u);
  UpdateSortIndex(&a.t);
  uint32_t position = 0;
  ASSERT_EQ(FindItemByName("10.0.0.1", &a.t, 1, &position), 1);
  EXPECT_EQ(a.t.ItemArray[a.t.SortIndex[position]]->vxTopFlag, 1u);
  EXPECT_EQ(a.t.ItemArray[a.t.SortIndex[position + 1]], twin);
  // The twin ages: its hits go into the top item.
  a.add("10.0.0.7", 3700, 0);
  ASSERT_EQ(FindItemByName("10.0.0.1", &a.t, 1, &position), 1);
  EXPECT_EQ(a.t.ItemArray[a.t.SortIndex[position]]->vxTotalByHits, 7u);
}

TEST(ProxyTableItems, AgedItemGivesBackItsThirtyTwoBitValuesWhole) {
  AgedTable a;
  NameTable* session = a.add("10.0.0.1", 0, 1);
  ASSERT_NE(session, nullptr);
  const uint32_t values[] = {70000, 70001, 70002, 70003, 70004};
  auto* entries = static_cast<TopNameTable*>(NewDetailRoom(&a.t, 12 * sizeof(TopNameTable)));
  ASSERT_NE(entries, nullptr);
  memset(entries, 0, 12 * sizeof(TopNameTable));
  entries[5].count = 5;
  entries[5].values = NewDetailRoom(&a.t, sizeof values);
  ASSERT_NE(entries[5].values, nullptr);
  memcpy(entries[5].values, values, sizeof values);
  void* room = entries[5].values;
  session->vxTopNames = entries;
  session->vxTopNamesCount = 12;

  a.add("10.0.0.2", 1801, 1);  // the session ages and its entries go
  EXPECT_EQ(NewDetailRoom(&a.t, sizeof values), room) << "the room of five 32-bit values serves the next of its size";
}

}  // namespace

namespace {

// The day summary closes each day into the busiest and quietest marks and
// the weekday or weekend totals, with no report language loaded.
TEST(ProxyDaySummary, DaysCloseIntoBusiestQuietestAndWeekTotals) {
  ReportPeriod period{};
  DaySummary day{};
  day.QuietestHitsDayHits = day.QuietestVisitsDayVisits = UINT32_MAX;
  const uint32_t saturday = 1704499200;  // 2024-01-06 00:00 UTC
  struct Hits {
    uint32_t time, hits, users;
  } days[] = {{saturday + 3600, 5, 2}, {saturday + 86400 + 60, 3, 1}, {saturday + 2 * 86400 + 60, 1, 1}};
  for (const Hits& d : days) {
    UpdateDailySummary(&period, &day, d.time);
    day.TodaysHits += d.hits;
    day.TodaysUsers += d.users;
  }
  UpdateDailySummary(&period, &day, 0);
  EXPECT_EQ(day.DaysCounted, 3u);
  EXPECT_EQ(day.WeekendCount, 2u);
  EXPECT_EQ(day.WeekendHits, 8u);
  EXPECT_EQ(day.WeekdayCount, 1u);
  EXPECT_EQ(day.WeekdayHits, 1u);
  EXPECT_EQ(day.BusiestHitsDayHits, 5u);
  EXPECT_EQ(day.QuietestHitsDayHits, 1u);
  EXPECT_NE(std::string(day.BusiestHitsDay), std::string(day.QuietestHitsDay));
}

}  // namespace
