// Report order of the section tables: top counts, ties, company rows, sort
// columns and path positions.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis_tables.h"
#include "report_sections.h"
#include "run_context.h"
#include "section_ordering.h"
#include "top_lists.h"

namespace {

// Builds summary tables from short row lists, runs the selection, sort, merge and section-ordering
// code on them, and checks where the rows end up. Row specs go through Table, which copies them
// into heap rows and hands those to the table-freeing code when it goes out of scope. Ordering
// moves row pointers in place, so a test that sorts more than once builds a new table or swaps
// rows back first. The section tests copy a table's struct into a section list; both copies then
// share one row array, which the Table frees.
struct RowSpec {
  const char* label;
  uint32_t hits;
  uint32_t users;
};

// A section table owning its rows, freed by the analysis-table code.
struct Table {
  SummaryTable t{};
  explicit Table(const std::vector<RowSpec>& rows) {
    t.size = SUMMARY_TABLE_SIZE;
    t.ChunkSize = static_cast<uint32_t>(rows.size());
    t.ItemArray = static_cast<NameTable**>(calloc(rows.size() + 1, sizeof(NameTable*)));
    for (const RowSpec& r : rows) {
      auto* item = static_cast<NameTable*>(calloc(1, sizeof(NameTable)));
      item->vxString = r.label ? _strdup(r.label) : nullptr;
      item->vxTotalByHits = r.hits;
      item->vxTotalByUsers = r.users;
      t.ItemArray[t.vxCount++] = item;
    }
  }
  ~Table() { FreeSummaryTableItems(&t); }
  std::string Label(uint32_t i) const { return t.ItemArray[i]->vxString ? t.ItemArray[i]->vxString : ""; }
  std::vector<std::string> Labels() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < t.vxCount; ++i) out.push_back(Label(i));
    return out;
  }
};

// The specs point into a static list of names, which keeps them valid after the return but only
// until the next call. All names are stored before the first pointer is taken, because growth of
// the list would move the strings.
std::vector<RowSpec> Numbered(int count, uint32_t (*hits)(int)) {
  static std::vector<std::string> names;
  names.clear();
  for (int i = 0; i < count; ++i) names.push_back("row" + std::to_string(i));
  std::vector<RowSpec> rows;
  for (int i = 0; i < count; ++i) rows.push_back({names[i].c_str(), hits(i), 0});
  return rows;
}

}  // namespace

TEST(TableOrdering, SmallTopCountMovesOnlyTheRowsItShows) {
  // Hits grow with the position, so the best rows lie at the end.
  Table table(Numbered(10000, [](int i) { return static_cast<uint32_t>(i % 5000); }));
  std::vector<NameTable*> before(table.t.ItemArray, table.t.ItemArray + 10000);
  SelectTopRowsOfTable(&table.t, ORDER_BY_HITS, 10);
  // Ties take the first row: 4999 (row4999) before row9999.
  EXPECT_EQ(table.Label(0), "row4999");
  // Hits repeat after 5000 rows, so row4999 and row9999 tie at 4999 hits and row4998 and row9998
  // at 4998.
  EXPECT_EQ(table.Label(1), "row9999");
  EXPECT_EQ(table.Label(2), "row4998");
  // The ten best rows come from positions 4995 to 4999 and 9995 to 9999 and trade places with rows
  // 0 to 9; positions 10 to 4994 must be untouched.
  for (uint32_t i = 10; i < 4995; ++i) ASSERT_EQ(table.t.ItemArray[i], before[i]) << i;
}

TEST(TableOrdering, LargeTopCountSortsWholeTableWithTiesByLabel) {
  Table table(Numbered(300, [](int i) { return static_cast<uint32_t>(i % 3); }));
  SelectTopRowsOfTable(&table.t, ORDER_BY_HITS, 250);
  for (uint32_t i = 1; i < 300; ++i) {
    NameTable* a = table.t.ItemArray[i - 1];
    NameTable* b = table.t.ItemArray[i];
    ASSERT_GE(a->vxTotalByHits, b->vxTotalByHits);
    if (a->vxTotalByHits == b->vxTotalByHits) {
      ASSERT_LT(_stricmp(a->vxString, b->vxString), 0);
    }
  }
  EXPECT_EQ(table.Label(0), "row101");  // "row101" < "row104" < ...
}

// The whole-table sort orders ties by label exactly as CompareItemLabels
// does, labels that compare equal keeping their order, whatever sets them
// apart: case, the signed first byte, bytes past the first eight or
// sixteen, a label that is another's start, an empty or missing label.
TEST(TableOrdering, WholeSortTiesFollowTheLabelOrder) {
  const char* labels[] = {"abc", "ABC", "abcd", "Abc", "_x", "x_", "xa", "XA", "\xE9t\xE9", "\x7F", "a", "",
                          nullptr, "10.0.13.64", "10.0.13.6", "10.0.13.640", "host-0123456789abcdef",
                          "host-0123456789ABCDEF", "host-0123456789abcdeg", "host-0123456789abcde", "12345678",
                          "1234567", "123456789", "1234567812345678", "1234567812345678x", "1234567812345678X",
                          "a\x80", "a\x7F", "Z", "z", "[", "`"};
  // Each label comes three times. Its copies hold 0, 1 and 2 hits in some order but the same
  // users, so they tie by users and by label and show whether equal rows keep their order.
  std::vector<RowSpec> rows;
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < sizeof labels / sizeof *labels; ++i)
      rows.push_back({labels[i], static_cast<uint32_t>((i * 7 + round) % 3), static_cast<uint32_t>(i % 2)});
  for (uint32_t kind : {ORDER_BY_HITS, ORDER_BY_USERS, ORDER_BY_LABEL}) {
    Table table(rows);
    std::vector<NameTable*> expected(table.t.ItemArray, table.t.ItemArray + table.t.vxCount);
    // By label the value is 0 for every row, which leaves the whole order to the label comparison.
    auto value = [kind](const NameTable* row) {
      return kind == ORDER_BY_HITS ? row->vxTotalByHits : kind == ORDER_BY_USERS ? row->vxTotalByUsers : 0;
    };
    std::stable_sort(expected.begin(), expected.end(), [&](const NameTable* a, const NameTable* b) {
      if (value(a) != value(b)) return value(a) > value(b);
      return CompareItemLabels(a->vxString ? a->vxString : "", b->vxString ? b->vxString : "") < 0;
    });
    SortTableRows(&table.t, kind);
    for (size_t i = 0; i < expected.size(); ++i)
      ASSERT_EQ(table.t.ItemArray[i], expected[i]) << "kind " << kind << " row " << i << " " << table.Label(i);
  }
}

TEST(TableOrdering, SelectionEdgeCases) {
  {  // bottom 5 of 3 rows: row 0 is never taken
    Table table({{"a", 1, 0}, {"b", 9, 0}, {"c", 5, 0}});
    // Row 0 has the fewest hits and still stays put; only b and c are ordered, and c with 5 hits
    // is already last.
    SelectBottomRowsOfTable(&table.t, ORDER_BY_HITS, 5);
    EXPECT_EQ(table.Label(0), "a");
    EXPECT_EQ(table.Label(2), "c");
  }
  {  // worst last; equal values: the highest position wins
    Table table({{"a", 7, 0}, {"b", 2, 0}, {"c", 9, 0}, {"d", 2, 0}, {"e", 4, 0}});
    // First d, the later of the two rows with 2 hits, swaps with e at the end; then b swaps with
    // e, now at position 3, giving a, e, c, b, d.
    SelectBottomRowsOfTable(&table.t, ORDER_BY_HITS, 2);
    EXPECT_EQ(table.Labels(), (std::vector<std::string>{"a", "e", "c", "b", "d"}));
  }
  {  // all users 0 from p on: the row at p stays
    Table table({{"x", 0, 5}, {"y", 0, 0}, {"z", 0, 0}});
    // x with 5 users lies before position 1 and is left out, so y and z tie at 0 and neither
    // moves.
    SelectTopRows(&table.t, ORDER_BY_USERS, 2, 1, 3);
    EXPECT_EQ(table.Labels(), (std::vector<std::string>{"x", "y", "z"}));
  }
  {  // average visit time: 0 where either part is 0
    Table table({{"a", 0, 0}, {"b", 0, 0}, {"c", 0, 0}});
    table.t.ItemArray[1]->vxTimeOnPages = 100;  // no count
    table.t.ItemArray[2]->vxTimeOnPages = 30;
    // 30 over a count of 2 averages 15, which beats b's larger time of 100 that has no count to
    // divide by.
    table.t.ItemArray[2]->vxTimeOnPagesCount = 2;
    SelectTopRowsOfTable(&table.t, ORDER_BY_VISIT_TIME, 1);
    EXPECT_EQ(table.Label(0), "c");
  }
}

TEST(TableOrdering, FoldsCompanyRowsOfOneNameIntoTheTopRow) {
  Table table({{"overflow", 0, 0}, {"Example Corp", 4, 2}, {"Other", 1, 1}, {"EXAMPLE CORP", 3, 1}});
  NameTable* top = table.t.ItemArray[1];
  NameTable* twin = table.t.ItemArray[3];
  top->vxTopFlag = 1;
  // Setting a slot leaves the row's totals alone: top still totals 4 hits, so the merge gives 4 +
  // 3 = 7 in the slot and in the total.
  SetIntervalHits(top, 5, 4);
  SetIntervalHits(twin, 5, 3);
  SetIntervalUsers(twin, 31, 1);
  twin->vxLastDateTime = 777;
  twin->vxTotalBytes = 1.5;
  MergeDuplicateItems(&table.t);
  EXPECT_EQ(top->vxTotalByHits, 7u);
  EXPECT_EQ(top->vxTotalByUsers, 3u);
  EXPECT_EQ(IntervalHits(top, 5), 7u);
  EXPECT_EQ(IntervalUsers(top, 31), 1u);
  EXPECT_EQ(top->vxLastDateTime, 777u);
  EXPECT_DOUBLE_EQ(top->vxTotalBytes, 1.5);
  // The merged row keeps its position, marked deleted and without label or hits, so the table
  // count and the numbers of later rows do not shift.
  EXPECT_EQ(twin->vxDeleted, 1u);
  EXPECT_EQ(twin->vxTotalByHits, 0u);
  EXPECT_EQ(twin->vxString, nullptr);
  EXPECT_EQ(table.t.vxCount, 4u);
  EXPECT_EQ(table.t.ItemArray[2]->vxDeleted, 0u);  // no top row of its name
}

TEST(TableOrdering, CompaniesKeepRowZero) {
  Table table({{"overflow", 1, 0}, {"b", 5, 0}, {"c", 50, 0}, {"d", 9, 0}});
  // From position 1 on, c swaps with b and then d with b; row 0 has the fewest hits but takes no
  // part.
  SelectTopCompanies(&table.t, ORDER_BY_HITS, 1, 2);
  EXPECT_EQ(table.Labels(), (std::vector<std::string>{"overflow", "c", "d", "b"}));
}

TEST(TableOrdering, SectionTablesFollowTheSortColumnExceptWhereFixed) {
  AnalysisTables tables{};
  std::vector<SummaryTable> sections(REPORT_SECTION_COUNT);
  tables.Template.TopTablesPtr = sections.data();
  tables.Template.TopTablesCount = REPORT_SECTION_COUNT;
  // More hits in "h", more users in "u".
  const std::vector<RowSpec> rows = {{"h", 10, 1}, {"u", 2, 8}};
  Table browsers(rows), databases(rows), referring(rows), hours({{"23:00-23:59", 9, 9}, {"00:00-00:59", 1, 1}});
  sections[SECTION_TopBrowsers] = browsers.t;
  sections[SECTION_TopDatabases] = databases.t;
  sections[SECTION_TopReferingSites] = referring.t;
  sections[SECTION_TopHours] = hours.t;
  RunContext run;
  tables.Run = &run;
  for (ReportSection& s : run.sections) s.TopCount = 10;

  // Browsers follow the column: only 2 puts the row with more users first. Referring sites go by
  // users and databases by hits in all three cases.
  struct Case {
    uint32_t sortColumn;
    const char* browsersFirst;
    const char* referringFirst;
  } cases[] = {{0, "h", "u"}, {2, "u", "u"}, {1, "h", "u"}};
  // Rows are swapped in place; restore them before each case.
  for (const Case& c : cases) {
    for (SummaryTable* t : {&sections[SECTION_TopBrowsers], &sections[SECTION_TopReferingSites]}) {
      // Starting with h means that a first place for u comes from this sort, not from the case
      // before.
      if (strcmp(t->ItemArray[0]->vxString, "u") == 0) std::swap(t->ItemArray[0], t->ItemArray[1]);
    }
    tables.SortColumn = c.sortColumn;
    SortSectionTables(&tables, 1);
    EXPECT_STREQ(sections[SECTION_TopBrowsers].ItemArray[0]->vxString, c.browsersFirst) << c.sortColumn;
    EXPECT_STREQ(sections[SECTION_TopReferingSites].ItemArray[0]->vxString, c.referringFirst) << c.sortColumn;
    EXPECT_STREQ(sections[SECTION_TopDatabases].ItemArray[0]->vxString, "h") << c.sortColumn;
    // The 23:00 row has more hits and users and was put in first, yet the hours come out in clock
    // order.
    EXPECT_STREQ(sections[SECTION_TopHours].ItemArray[0]->vxString, "00:00-00:59") << c.sortColumn;
  }
}

TEST(TableOrdering, PositionsBeforeOrderingAreKeptForPaths) {
  AnalysisTables tables{};
  std::vector<SummaryTable> sections(REPORT_SECTION_COUNT);
  tables.Template.TopTablesPtr = sections.data();
  tables.Template.TopTablesCount = REPORT_SECTION_COUNT;
  Table docs({{"/a", 1, 0}, {"/b", 5, 0}, {"/c", 3, 0}});
  sections[SECTION_TopDocuments] = docs.t;
  RunContext run;
  tables.Run = &run;
  run.sections[SECTION_TopDocuments].TopCount = 3;
  SortSectionTables(&tables, 0);
  NameTable** rows = sections[SECTION_TopDocuments].ItemArray;
  EXPECT_STREQ(rows[0]->vxString, "/b");
  EXPECT_EQ(rows[0]->vxOriginalIndex, 1u);
  // This row is /c, which stood at position 2 before ordering; the old position travels with the
  // row.
  EXPECT_EQ(rows[1]->vxOriginalIndex, 2u);
  EXPECT_EQ(rows[2]->vxOriginalIndex, 0u);
}
