// Merging stored days into a real-time report: hours into report slots,
// items by label (including live items stored beyond vxCount), detail
// arrays, path labels rewritten to report item numbers, and the switches
// that drop big or disabled sections.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis_tables_report.h"
#include "brisklane_db.h"
#include "day_merge.h"
#include "folders.h"
#include "progress_hub.h"
#include "report_sections.h"
#include "search_engines.h"
#include "top_lists.h"
#include "run_context.h"
#include "vx_testkit.h"

namespace {

const uint32_t kMonday = 0x386bf200 + 3 * 86400;  // 2000-01-03
// Five days after the Monday, used as the weekend day in the summary test.
const uint32_t kSaturday = kMonday + 5 * 86400;

struct Tables {
  std::unique_ptr<AnalysisTables> t{new AnalysisTables()};

  // The defaults describe a day of 24 hourly slots, the shape of a stored day. Reports pass their
  // own length and count, such as 86400 and 7 for a week of daily slots.
  explicit Tables(uint32_t intervalLength = 3600, uint16_t intervals = 24) {
    EXPECT_EQ(InitEmptyTables(t.get()), 1);
    t->IntervalLength = intervalLength;
    t->IntervalCount = intervals;
    t->CachedTime = 1800;
    // The minimum starts at the highest value, so the first day with hits becomes the quietest so
    // far. Left at 0, no day could ever be lower.
    t->Template.QuietestHitsDayHits = UINT32_MAX;
    t->Template.QuietestVisitsDayVisits = UINT32_MAX;
  }
  ~Tables() { FreeTemplateTables(&t->Template); }
  TemplateTable& summary() { return t->Template; }
  SummaryTable& section(int i) { return t->Template.TopTablesPtr[i]; }
  NameTable* add(int i, const char* label) {
    uint32_t n = InsertTopItem(&section(i), label);
    EXPECT_NE(n, 0u);
    return section(i).ItemArray[n - 1];
  }
  // The search gives a position in the sorted order, not an item number, so it has to go through
  // SortIndex to reach the item. Returns null when the label is absent.
  NameTable* find(int i, const char* label) {
    uint32_t position = 0;
    if (!FindItemByName(label, &section(i), 0, &position)) return nullptr;
    return section(i).ItemArray[section(i).SortIndex[position]];
  }
};

// Merges one day and returns 1 when done or 0 when the host stops it. dayNumber counts days from
// the report's first day and firstHour is the hour at which that first day begins.
int Merge(Tables& report, Tables& day, uint32_t dayNumber, int flag = 0, uint32_t firstHour = 0) {
  return MergeIntervalTables(report.t.get(), day.t.get(), dayNumber, 0, 100, flag, 0, firstHour, kMonday);
}

// Writes each step as eight hexadecimal digits: the kind in the upper 16 bits, with 0 for a
// document and 1 for a form, and the item number in the lower. The steps 0x10000 and 1 give
// "0001000000000001".
std::string PathLabel(std::initializer_list<uint32_t> steps) {
  std::string label;
  char group[9];
  for (uint32_t s : steps) {
    snprintf(group, sizeof group, "%08x", s);
    label += group;
  }
  return label;
}

int WINAPI StopAtOnce(int) { return 0; }

}  // namespace

TEST(DayMerge, HoursGoToTheReportsSlots) {
  // Hourly report from 06:00 of day 0: day 0's hours 6-23 fill slots 0-17,
  // day 1's hour h goes to h + 18, and what falls past slot 31 is dropped.
  Tables report(3600, 32);
  Tables day0, day1;
  for (int h = 0; h < 24; ++h) {
    day0.summary().IntervalHits[h] = 100 + h;
    day1.summary().IntervalHits[h] = 200 + h;
    day1.summary().IntervalBytes[h] = h * 0.5;
  }
  NameTable* page = day1.add(SECTION_TopDocuments, "/a");
  // Hour 13 of day 1 lands in slot 13 + 18 = 31, the last one. Hour 14 would need slot 32 and has
  // to vanish without touching anything else.
  SetIntervalHits(page, 13, 7);
  SetIntervalHits(page, 14, 9);
  ASSERT_EQ(Merge(report, day0, 0, 1, 6), 1);
  ASSERT_EQ(Merge(report, day1, 1, 0, 6), 1);
  for (int slot = 0; slot < 18; ++slot) EXPECT_EQ(report.summary().IntervalHits[slot], 106u + slot) << slot;
  for (int slot = 18; slot < 32; ++slot) {
    EXPECT_EQ(report.summary().IntervalHits[slot], 200u + slot - 18) << slot;
    EXPECT_EQ(report.summary().IntervalBytes[slot], (slot - 18) * 0.5) << slot;
  }
  EXPECT_EQ(IntervalHits(report.find(SECTION_TopDocuments, "/a"), 31), 7u);

  // Daily slots: each day's 24 hours add into the slot of its day.
  Tables daily(86400, 7);
  Tables day3;
  for (int h = 0; h < 24; ++h) day3.summary().IntervalHits[h] = 1;
  ASSERT_EQ(Merge(daily, day3, 3), 1);
  EXPECT_EQ(daily.summary().IntervalHits[3], 24u);
  EXPECT_EQ(daily.summary().IntervalHits[2], 0u);

  struct Case {
    // An offset on day 0 already counts from the first hour, so 5 stays slot 5. On day 1 the hours
    // before the start come off: 24 - 6 = 18. With 48-hour slots, day 5 is hour 120, and 120 / 48
    // rounds down to slot 2.
    uint32_t hours, day, offset, first, slot;
  } cases[] = {{1, 0, 5, 6, 5}, {1, 1, 0, 6, 18}, {1, 2, 0, 0, 48}, {24, 4, 3, 0, 4}, {48, 5, 0, 0, 2}, {2, 3, 0, 0, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(GetIntervalSlot(report.t.get(), c.hours, c.day, c.offset, c.first, 0), c.slot)
        << c.hours << "h day " << c.day;
  // 5400 seconds are one and a half hours. The length is rounded up to 2 hours, and the new value
  // is also written back to the tables.
  Tables odd(5400, 24);
  EXPECT_EQ(RoundIntervalToHours(odd.t.get()), 2u);
  EXPECT_EQ(odd.t->IntervalLength, 7200u);
}

TEST(DayMerge, SummaryOfTheDay) {
  RunContext run;
  // The selection decides which failures are added: server errors are off, so the 503 counts must
  // not reach the report, while the 404 counts must.
  run.sections[SECTION_TopServerErrors].Selected = 0;
  run.sections[SECTION_TopClientErrors].Selected = 1;
  Tables report(86400, 7);
  report.t->Run = &run;
  Tables busy, quiet, empty;
  auto set = [](Tables& d, const char* text, uint32_t time, uint32_t hits, uint32_t visits) {
    strcpy(d.summary().Today, text);
    d.summary().TodayDateTime = time;
    d.summary().TodaysHits = hits;
    d.summary().TodaysUsers = visits;
    d.summary().Failed404 = 2;
    d.summary().Failed503 = 5;
    d.summary().FormHits = 1;
  };
  set(busy, "Mon", kMonday, 50, 5);
  set(quiet, "Sat", kSaturday, 3, 1);
  set(empty, "Tue", kMonday + 86400, 0, 0);
  ASSERT_EQ(Merge(report, busy, 0), 1);
  ASSERT_EQ(Merge(report, quiet, 5), 1);
  // The empty Tuesday counts as a day, making 3 in total and 2 weekdays, but its zero hits must
  // not replace Saturday's 3 as the minimum.
  ASSERT_EQ(Merge(report, empty, 1), 1);
  const TemplateTable& s = report.summary();
  EXPECT_STREQ(s.BusiestHitsDay, "Mon");
  EXPECT_EQ(s.BusiestHitsDayHits, 50u);
  EXPECT_STREQ(s.QuietestHitsDay, "Sat");  // a day without hits is not the quietest
  EXPECT_EQ(s.QuietestHitsDayHits, 3u);
  EXPECT_STREQ(s.QuietestVisitsDay, "Sat");
  EXPECT_EQ(s.DaysCounted, 3u);
  EXPECT_EQ(s.WeekendCount, 1u);
  EXPECT_EQ(s.WeekendHits, 3u);
  EXPECT_EQ(s.WeekdayCount, 2u);
  EXPECT_EQ(s.WeekdayHits, 50u);
  // Three days with 2 failures each.
  EXPECT_EQ(s.Failed404, 6u);
  EXPECT_EQ(s.Failed503, 0u);  // server errors not in the report
  EXPECT_EQ(s.FormHits, 3u);
}

TEST(DayMerge, ItemsAddByLabelWithTheirDetails) {
  Tables report(86400, 7);
  report.add(SECTION_TopDocuments, "/index.html")->vxTotalByHits = 10;
  Tables day;
  NameTable* page = day.add(SECTION_TopDocuments, "/index.html");
  page->vxTotalByHits = 4;
  SetIntervalHits(page, 2, 4);
  page->vxTotalBytes = 100.5;
  day.add(SECTION_TopDocuments, "/new.html")->vxTotalByUsers = 2;

  // Companies kept with a time-out: a and b expire to the free list and c
  // takes b's slot, beyond vxCount.
  SummaryTable& companies = day.section(SECTION_TopCompanies);
  WebTableOwner owner(day.t.get());
  for (auto [label, time] : {std::pair{"a.example", 100u}, {"b.example", 200u}, {"c.example", 5000u}})
    ASSERT_NE(InsertTopItemEx(0, nullptr, &owner, &companies, label, nullptr, time, 1800, 4000, 0), 0u);
  ASSERT_EQ(companies.vxCount, 2u);
  // Slot 0 is the overflow item, slot 1 the expired a and slot 2 the live c. With vxCount at 2, c
  // is reached only if the deleted slots are counted in.
  companies.ItemArray[2]->vxTotalByHits = 3;
  companies.ItemArray[0]->vxTotalByHits = 99;  // the overflow item stays behind

  NameTable* country = day.add(SECTION_TopCountries, "Germany");
  country->vxTopNames = calloc(2, sizeof(uint32_t));
  country->vxTopNamesCount = 2;
  // One nonzero count at index 1; after two merges the report must show 6 + 6 = 12 at the same
  // index.
  static_cast<uint32_t*>(country->vxTopNames)[1] = 6;
  NameTable* bandwidth = day.add(SECTION_TopBandwidth, "all");
  bandwidth->vxTopNames = calloc(32, sizeof(double));
  bandwidth->vxTopNamesCount = 32;
  static_cast<double*>(bandwidth->vxTopNames)[5] = 2.25;
  NameTable* engine = day.add(SECTION_TopSearchEngines, "Example Search");
  CountSearchDetail(&engine->vxTopNamesCount, &engine->vxTopNames, "shoes", 1);

  ASSERT_EQ(Merge(report, day, 2), 1);
  // The same tables are merged a second time as another day. Totals double, as in 10 + 4 + 4 = 18
  // hits, while the slots for day 2 and day 3 each get their own 4. This works only because a
  // merge leaves the day's tables usable.
  ASSERT_EQ(Merge(report, day, 3), 1);

  NameTable* merged = report.find(SECTION_TopDocuments, "/index.html");
  EXPECT_EQ(merged->vxTotalByHits, 18u);
  EXPECT_EQ(IntervalHits(merged, 2), 4u);
  EXPECT_EQ(IntervalHits(merged, 3), 4u);
  EXPECT_EQ(merged->vxTotalBytes, 201.0);
  EXPECT_EQ(report.find(SECTION_TopDocuments, "/new.html")->vxTotalByUsers, 4u);

  NameTable* c = report.find(SECTION_TopCompanies, "c.example");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->vxTotalByHits, 6u);
  EXPECT_EQ(report.find(SECTION_TopCompanies, "a.example"), nullptr);
  // The report has an overflow item of its own, and the day's 99 hits were not added to it.
  EXPECT_TRUE(report.section(SECTION_TopCompanies).ItemArray[0]->vxOverflow);
  EXPECT_EQ(report.section(SECTION_TopCompanies).ItemArray[0]->vxTotalByHits, 0u);

  EXPECT_EQ(static_cast<uint32_t*>(report.find(SECTION_TopCountries, "Germany")->vxTopNames)[1], 12u);
  auto* bytes = static_cast<double*>(report.find(SECTION_TopBandwidth, "all")->vxTopNames);
  EXPECT_EQ(bytes[2], 2.25);  // hour 5 of day 2 into the day's slot
  EXPECT_EQ(bytes[3], 2.25);
  NameTable* search = report.find(SECTION_TopSearchEngines, "Example Search");
  ASSERT_EQ(search->vxTopNamesCount, 1u);
  auto* detail = static_cast<SearchDetail**>(search->vxTopNames)[0];
  EXPECT_STREQ(detail->Text, "shoes");
  EXPECT_EQ(detail->Hits, 2u);
  EXPECT_EQ(detail->Sessions, 2u);
}

TEST(DayMerge, PathLabelsTakeTheReportsItemNumbers) {
  Tables report(86400, 7);
  report.add(SECTION_TopDocuments, "/x");  // 0
  report.add(SECTION_TopForms, "/g");      // 0
  Tables day;
  day.add(SECTION_TopDocuments, "/a");  // 0, becomes report item 1
  day.add(SECTION_TopDocuments, "/b");  // 1, becomes report item 2
  day.add(SECTION_TopForms, "/f");      // form 0, becomes report form 1
  // Document 5 is in neither table and keeps its day number.
  std::string stored = PathLabel({0x00000, 0x10000, 0x00001, 0x00005});
  day.add(SECTION_TopPaths, stored.c_str())->vxTotalByHits = 1;
  std::string other = PathLabel({0x00001, 0x00000});
  day.add(SECTION_TopPaths, other.c_str())->vxTotalByHits = 1;

  ASSERT_EQ(Merge(report, day, 0), 1);
  EXPECT_NE(report.find(SECTION_TopPaths, PathLabel({0x00001, 0x10001, 0x00002, 0x00005}).c_str()), nullptr);
  EXPECT_NE(report.find(SECTION_TopPaths, PathLabel({0x00002, 0x00001}).c_str()), nullptr);
  EXPECT_EQ(report.section(SECTION_TopPaths).vxCount, 2u);
  // The day keeps its own labels.
  EXPECT_NE(day.find(SECTION_TopPaths, stored.c_str()), nullptr);
  EXPECT_NE(day.find(SECTION_TopPaths, other.c_str()), nullptr);
}

// Many paths sharing steps, some steps renumbered onto others' old numbers
// and some without a report item: the remap writes the groups that
// replacing each step's later copies, path after path, writes.
TEST(DayMerge, PathRemapMatchesStepByStepReplacement) {
  Tables report(86400, 7);
  // The odd documents go in from /d29 down to /d1, so /d29 is report item 0 and /d1 is item 14.
  // New numbers thus collide with old numbers of other documents, and the even ones have no report
  // item at all.
  for (int i = 29; i >= 0; i -= 2) report.add(SECTION_TopDocuments, ("/d" + std::to_string(i)).c_str());
  for (int i = 0; i < 5; ++i) report.add(SECTION_TopForms, ("/f" + std::to_string(i)).c_str());
  Tables fast, slow;
  // Two identical days are needed because remapping rewrites the labels in place: one goes through
  // the fast way, the other through the reference loop.
  for (Tables* day : {&fast, &slow}) {
    for (int i = 0; i < 40; ++i) day->add(SECTION_TopDocuments, ("/d" + std::to_string(i)).c_str());
    for (int i = 0; i < 8; ++i) day->add(SECTION_TopForms, ("/f" + std::to_string(i)).c_str());
  }
  // A fixed seed gives the same 300 labels in each run, so a failure can be repeated.
  uint32_t seed = 7;
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % below;
  };
  for (int p = 0; p < 300; ++p) {
    std::string label;
    char group[9];
    for (uint32_t g = 0, n = 1 + next(8); g < n; ++g) {
      uint32_t kind = next(10) < 7 ? 0 : next(4) ? 1 : 2;  // documents, forms, another kind
      // Numbers reach past the day's tables, up to 44 for 40 documents and up to 9 for 8 forms, so
      // some steps name no item.
      snprintf(group, sizeof group, "%08x", kind << 16 | next(kind == 1 ? 10 : 45));
      label += group;
    }
    fast.add(SECTION_TopPaths, label.c_str());
    slow.add(SECTION_TopPaths, label.c_str());
  }
  std::vector<std::string> before;
  for (uint32_t n = 0; n < fast.section(SECTION_TopPaths).vxCount; ++n)
    before.push_back(fast.section(SECTION_TopPaths).ItemArray[n]->vxString);
  RemapPathLabels(report.t.get(), fast.t.get(), &fast.section(SECTION_TopPaths));

  SummaryTable& paths = slow.section(SECTION_TopPaths);
  for (uint32_t n = 0; n < paths.vxCount; ++n) {
    const char* label = paths.ItemArray[n]->vxString;
    // The label is read again for each group, because replacing a step also changes its later
    // copies.
    for (size_t g = 0, groups = strlen(label) / 8; g < groups; ++g) {
      uint32_t step = static_cast<uint32_t>(strtoul(std::string(label + g * 8, 8).c_str(), nullptr, 16));
      // The top bit marks a step that has been replaced. Without this test its new number would be
      // taken for a day number and replaced again. ClearPathMarks removes the marks after the
      // loop.
      if (step & 0x80000000u) continue;
      // Kind 1 is looked up among the forms and any other kind among the documents, so the third
      // kind made above goes through the document tables too.
      bool form = (step >> 16 & 0x7FFF) == 1;
      SummaryTable& days = slow.section(form ? SECTION_TopForms : SECTION_TopDocuments);
      if ((step & 0xFFFF) >= days.vxCount) continue;
      SummaryTable& into = report.section(form ? SECTION_TopForms : SECTION_TopDocuments);
      uint32_t position = 0;
      if (!FindItemByName(days.ItemArray[step & 0xFFFF]->vxString, &into, 0, &position)) continue;
      // Replaces this step and its later copies, in this path and in the ones after it, which is
      // why the order of both loops matters.
      ReplacePathStep(&paths, n, step, into.SortIndex[position], form);
    }
  }
  ClearPathMarks(&paths);

  ASSERT_EQ(fast.section(SECTION_TopPaths).vxCount, paths.vxCount);
  int changed = 0;
  for (uint32_t n = 0; n < paths.vxCount; ++n) {
    EXPECT_STREQ(fast.section(SECTION_TopPaths).ItemArray[n]->vxString, paths.ItemArray[n]->vxString) << n;
    changed += before[n] != paths.ItemArray[n]->vxString;
  }
  // Guards against an empty success: two remaps that changed nothing would also agree.
  EXPECT_GT(changed, 100);
}

TEST(DayMerge, BigAndDisabledSectionsAreDropped) {
  Tables report(86400, 7);
  char label[16];
  // Inserts 10001 users, enough for the section to count as big.
  for (int i = 0; i <= 10000; ++i) {
    snprintf(label, sizeof label, "%06d", i);
    ASSERT_NE(InsertTopItem(&report.section(SECTION_TopUsers), label), 0u);
  }
  Tables day;
  day.add(SECTION_TopUsers, "newcomer");
  day.add(SECTION_TopCompanies, "example.com");
  day.add(SECTION_TopPaths, PathLabel({1}).c_str());
  RunContext run;
  report.t->Run = &run;
  run.sections[SECTION_TopUsers].Selected = 1;
  run.sections[SECTION_TopPaths].Selected = 1;

  vxtest::TempFolder program;
  program.write("vxm_log\\vxm_log.ini", "[Defaults]\r\nDisableTopPathsThroughSite=1\r\n");
  std::string previous = Engine_ProgramFolder();
  Engine_SetProgramFolder(program.path());
  int merged = Merge(report, day, 0);
  // The program folder is global, so it is put back before the first ASSERT, which could leave the
  // test early.
  if (!previous.empty()) Engine_SetProgramFolder(previous);

  ASSERT_EQ(merged, 1);
  // The big section takes no new items and is marked as unselected and empty in the run, while the
  // small companies section beside it still merges.
  EXPECT_EQ(report.find(SECTION_TopUsers, "newcomer"), nullptr);
  EXPECT_EQ(run.sections[SECTION_TopUsers].Selected, 0u);
  EXPECT_EQ(run.sections[SECTION_TopUsers].Empty, 1u);
  EXPECT_NE(report.find(SECTION_TopCompanies, "example.com"), nullptr);
  // Selected above, then switched off by the ini file's entry.
  EXPECT_EQ(run.sections[SECTION_TopPaths].Selected, 0u);
  EXPECT_EQ(report.section(SECTION_TopPaths).vxCount, 0u);
}

TEST(DayMerge, TheHostCanStopIt) {
  Tables report(86400, 7);
  Tables day;
  day.add(SECTION_TopReferers, "http://example.com/");
  ProgressHub_InstallSummary(StopAtOnce);
  int merged = Merge(report, day, 0);
  // Removes the stopping callback before the checks, so that it cannot stop a merge in a later
  // test.
  ProgressHub_RestorePump();
  EXPECT_EQ(merged, 0);
  EXPECT_EQ(report.section(SECTION_TopReferers).vxCount, 0u);
}
