// Report order of the web engine's section tables (see section_ordering.h).
#include "section_ordering.h"

#include "report_sections.h"
#include "run_context.h"
#include "top_lists.h"

namespace {

// Brings the label sort index of each section table up to date, frees its look-up, then selects
// the rows that the report shows. SortSectionTables goes through the sections in a fixed sequence,
// taking each limit from the run's section list and each table through SectionTable. That helper
// yields null for a section number the template does not hold.
SummaryTable* SectionTable(AnalysisTables* tables, uint32_t section) {
  TemplateTable& t = tables->Template;
  if (!t.TopTablesPtr || section >= t.TopTablesCount) return nullptr;
  return &t.TopTablesPtr[section];
}

}  // namespace

void SortSectionTables(AnalysisTables* tables, int merge) {
  if (!tables) return;
  // Ordering moves items to new numbers: bring each sort index up to date
  // and drop the label look-ups that would point at the old numbers.
  for (uint32_t s = 0; tables->Template.TopTablesPtr && s < tables->Template.TopTablesCount; ++s) {
    UpdateSortIndex(&tables->Template.TopTablesPtr[s]);
    FreeTopListIndex(&tables->Template.TopTablesPtr[s]);
  }
  SetOriginalIndexes(SectionTable(tables, SECTION_TopDocuments));
  SetOriginalIndexes(SectionTable(tables, SECTION_TopForms));
  // Only SortColumn 2 ranks by users; any other value ranks by hits. A few sections below pass a
  // fixed order instead of k.
  const uint32_t k = tables->SortColumn == 2 ? ORDER_BY_USERS : ORDER_BY_HITS;
  const RunContext& run = AnalysisTables_Run(tables);
  auto TopCountOf = [&run](uint32_t section) { return run.sections[section].TopCount; };

  auto top = [&](uint32_t section, uint32_t kind) {
    SelectTopRowsOfTable(SectionTable(tables, section), kind, TopCountOf(section));
  };
  top(SECTION_TopDocuments, k);
  // The bottom rows come from the documents table too, but their number is the TopCount of
  // SECTION_TopBottom.
  SelectBottomRowsOfTable(SectionTable(tables, SECTION_TopDocuments), k, TopCountOf(SECTION_TopBottom));
  top(SECTION_TopDatabases, ORDER_BY_HITS);
  for (uint32_t s : {41, 37, 5, 6, 2, 8, 4, 3, 11, 12, 13, 10}) top(s, k);
  SelectTopCompanies(SectionTable(tables, SECTION_TopCompanies), k, merge, TopCountOf(SECTION_TopCompanies));
  for (uint32_t s : {14, 15, 16, 17, 18, 19}) top(s, k);
  top(SECTION_TopReferingSites, ORDER_BY_USERS);
  for (uint32_t s : {25, 26, 27, 38, 29, 30, 31, 32, 33, 34, 35}) top(s, k);
  // With 36 tables the last valid number is 35, so this group, which starts at 36, is left out.
  if (tables->Template.TopTablesCount > 36)
    for (uint32_t s : {36, 39, 40, 43, 44}) top(s, k);
  top(SECTION_TopHours, ORDER_BY_LABEL);
}
