// The closing side of an analysis: days close as hits cross midnight of the
// language's day format, visits close when their visitor expires or the
// analysis ends, and what a closed visit leaves in the exit, path and
// single-page sections.
#include "analysis_tables_report.h"

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <windows.h>

#include "analysis_run_caches.h"
#include "analysis_tables.h"
#include "per_hit_analysis.h"
#include "per_hit_analysis_internal.h"
#include "quillan_time.h"
#include "report_intervals.h"
#include "report_language.h"
#include "report_sections.h"
#include "run_context.h"
#include "top_lists.h"

namespace {

constexpr int kIntlDayFormat = 3;  // ReportActivityTimeFmt
constexpr uint32_t kSecondsPerDay = 86400;

NameTable* ItemOf(SummaryTable* table, uint32_t number) {
  if (!table || !table->ItemArray || number >= table->vxCount + table->DeleteCount) return nullptr;
  NameTable* item = table->ItemArray[number];
  return item && !item->vxDeleted ? item : nullptr;
}

// A label into a section as one visit of the slot.
void CountVisitEndNow(AnalysisTables* tables, int section, const char* label, uint16_t slot) {
  SummaryTable* table = &tables->Template.TopTablesPtr[section];
  uint32_t n = InsertTopItem(table, label);
  if (n) CountIntervalHitAndUser(table->ItemArray[n - 1], slot, 1);
}

// An ended visit's page (item `number` of the documents or forms section)
// into the exit or single-page section. Visits end on few pages, so each
// page keeps its row and the label is looked up once. The rows are kept by
// page number, so they go when the page section's rows change.
void CountPageVisitEnd(AnalysisTables* tables, int section, const NameTable* page, bool form, uint32_t number,
                       uint16_t slot) {
  AnalysisRunCaches* caches = AnalysisRunCaches_Of(tables);
  RowHint* hint = nullptr;
  if (caches && page->vxString) {
    uint32_t kind = form ? 1 : 0;
    uint32_t pages = TableRowStamp(&tables->Template.TopTablesPtr[form ? SECTION_TopForms : SECTION_TopDocuments]);
    if (!pages || pages != caches->pageStamps[kind]) {
      caches->exitItems[kind].clear();
      caches->singlePageItems[kind].clear();
      caches->pageStamps[kind] = pages;
    }
    auto& rows = section == SECTION_TopExit ? caches->exitItems : caches->singlePageItems;
    hint = AnalysisRunCaches_Hint(rows[kind], number);
  }
  if (!hint) return CountVisitEnd(tables, section, page->vxString, slot);
  NameTable* item = CountLabelHinted(tables, section, page->vxString, hint);
  if (item) CountIntervalHitAndUser(item, slot, 1);
}

// The exit or single-page row that page `number` of the documents or forms
// section was counted in last, while neither that section's rows nor the
// counted section's have changed since: taken without a look at the page's
// row, which an ended visit would otherwise fetch from memory only for its
// label. Null when the row must be found by the page's label.
NameTable* KeptPageVisitEndRow(AnalysisTables* tables, int section, bool form, uint32_t number) {
  AnalysisRunCaches* caches = AnalysisRunCaches_Of(tables);
  if (!caches) return nullptr;
  uint32_t kind = form ? 1 : 0;
  const SummaryTable& pages = tables->Template.TopTablesPtr[form ? SECTION_TopForms : SECTION_TopDocuments];
  if (!pages.RowStamp || pages.RowStamp != caches->pageStamps[kind]) return nullptr;
  const auto& rows = (section == SECTION_TopExit ? caches->exitItems : caches->singlePageItems)[kind];
  if (number >= rows.size()) return nullptr;
  const RowHint& hint = rows[number];
  SummaryTable* table = &tables->Template.TopTablesPtr[section];
  return hint.stamp && hint.stamp == table->RowStamp ? table->ItemArray[hint.item - 1] : nullptr;
}

// The paths row of a visit of one step, kept under the paths table's
// stamp; null when the path must be found by its label.
NameTable* KeptOneStepPathRow(AnalysisTables* tables, const TopNameTable& path) {
  if (path.count != 1 || !path.pathSteps) return nullptr;
  uint32_t kind = path.pathSteps[0] >> 16;
  AnalysisRunCaches* caches = kind <= PATH_KIND_FORM ? AnalysisRunCaches_Of(tables) : nullptr;
  uint32_t number = path.pathSteps[0] & 0xFFFF;
  if (!caches || number >= caches->oneStepPaths[kind].size()) return nullptr;
  const RowHint& hint = caches->oneStepPaths[kind][number];
  SummaryTable* paths = &tables->Template.TopTablesPtr[SECTION_TopPaths];
  return hint.stamp && hint.stamp == paths->RowStamp ? paths->ItemArray[hint.item - 1] : nullptr;
}

// Paths stop for good once their table has passed the cut-off: a big site
// would otherwise add a row for nearly every visit. The section then drops
// out of the report.
bool PathsPastCutoff(AnalysisTables* tables) {
  if (tables->Template.TopTablesCount <= SECTION_TopPaths) return true;
  const SummaryTable& paths = tables->Template.TopTablesPtr[SECTION_TopPaths];
  if (paths.vxCount <= GetBigTableCutoff()) return false;
  RunContext& run = AnalysisTables_Run(tables);
  run.sections[SECTION_TopPaths].Selected = 0;
  run.sections[SECTION_TopPaths].Empty = 1;
  return true;
}

// The visit's path as one row of the paths table. Paths are not kept per
// interval: they all count in slot 0.
void RecordVisitPath(AnalysisTables* tables, const NameTable* visitor) {
  if (PathsPastCutoff(tables)) return;
  const auto* entries = static_cast<const TopNameTable*>(visitor->vxTopNames);
  if (!entries || visitor->vxTopNamesCount < VISITOR_TOP_NAMES) return;
  const TopNameTable& path = entries[VISITOR_PATH_ENTRY];
  if (path.count == 0 || !path.pathSteps) return;
  uint16_t steps = path.count < VISITOR_PATH_MAX_STEPS ? path.count : VISITOR_PATH_MAX_STEPS;
  uint32_t kind = path.pathSteps[0] >> 16;
  // A row kept under the table's stamp needs no label.
  if (NameTable* kept = KeptOneStepPathRow(tables, path)) return CountIntervalHitAndUser(kept, 0, 1);
  AnalysisRunCaches* caches = steps == 1 && kind <= PATH_KIND_FORM ? AnalysisRunCaches_Of(tables) : nullptr;
  RowHint* hint = caches ? AnalysisRunCaches_Hint(caches->oneStepPaths[kind], path.pathSteps[0] & 0xFFFF) : nullptr;
  // Eight lower-case hex digits a step, written without a formatter: every
  // visit that ends comes here.
  static const char kHex[] = "0123456789abcdef";
  char label[VISITOR_PATH_MAX_STEPS * 8 + 1];
  for (uint16_t i = 0; i < steps; ++i) {
    uint32_t step = path.pathSteps[i];
    for (int digit = 7; digit >= 0; --digit, step >>= 4) label[8 * i + digit] = kHex[step & 15];
  }
  label[8 * steps] = '\0';
  if (!hint) return CountVisitEndNow(tables, SECTION_TopPaths, label, 0);
  if (NameTable* item = CountLabelHinted(tables, SECTION_TopPaths, label, hint)) CountIntervalHitAndUser(item, 0, 1);
}

}  // namespace

void CountVisitEnd(AnalysisTables* tables, int section, const char* label, uint16_t slot) {
  if (label) CountVisitEndNow(tables, section, label, slot);
}

void FinishVisit(AnalysisTables* tables, uint32_t number) {
  if (!tables || !tables->Template.TopTablesPtr) return;
  TemplateTable& summary = tables->Template;
  NameTable* visitor = ItemOf(summary.TopUsersPtr, number);
  if (!visitor || visitor->vxOverflow || visitor->vxLastPageTime == 0) return;

  // The visit's time and pages are the visit's own: a last page whose row
  // has left its table costs the exit row only.
  RunContext& run = AnalysisTables_Run(tables);
  if (run.sections[SECTION_TopExit].Empty) run.sections[SECTION_TopExit].Empty = 0;
  if (visitor->vxTimeOnPages > 0 && visitor->vxTimeOnPagesCount > 0) {
    summary.UserSessionsTime += visitor->vxTimeOnPages;
    ++summary.UserSessionsTimeCount;
  }
  uint16_t slot = AnalysisIntervalSlot(tables, visitor->vxLastPageTime);
  SummaryTable* pages =
      &summary.TopTablesPtr[visitor->vxLastPageWasForm == 1 ? SECTION_TopForms : SECTION_TopDocuments];
  bool lastForm = visitor->vxLastPageWasForm == 1;
  if (NameTable* exit = KeptPageVisitEndRow(tables, SECTION_TopExit, lastForm, visitor->vxLastPageEntryItem)) {
    CountIntervalHitAndUser(exit, slot, 1);
  } else {
    NameTable* lastPage = ItemOf(pages, visitor->vxLastPageEntryItem);
    if (lastPage && lastPage->vxString)
      CountPageVisitEnd(tables, SECTION_TopExit, lastPage, lastForm, visitor->vxLastPageEntryItem, slot);
  }

  RecordVisitPath(tables, visitor);
  const auto* entries = static_cast<const TopNameTable*>(visitor->vxTopNames);
  if (!entries || visitor->vxTopNamesCount < VISITOR_TOP_NAMES) return;
  uint16_t documents = entries[TOPNAME_DOCUMENTS].count;
  uint16_t forms = entries[TOPNAME_FORMS].count;
  if ((documents == 1 && forms == 0) || (documents == 0 && forms == 1)) {
    bool form = forms == 1;
    const TopNameTable& only = entries[form ? TOPNAME_FORMS : TOPNAME_DOCUMENTS];
    uint32_t number = only.itemNumbers ? only.itemNumbers[0] : UINT32_MAX;
    if (run.sections[SECTION_TopSinglePage].Empty) run.sections[SECTION_TopSinglePage].Empty = 0;
    if (NameTable* single = KeptPageVisitEndRow(tables, SECTION_TopSinglePage, form, number))
      return CountIntervalHitAndUser(single, slot, 1);
    NameTable* page = ItemOf(&summary.TopTablesPtr[form ? SECTION_TopForms : SECTION_TopDocuments], number);
    if (page && page->vxString) CountPageVisitEnd(tables, SECTION_TopSinglePage, page, form, number, slot);
  }
}

namespace {

// Asks for the rows that the end of item `number`'s visit will count in
// (the exit, single-page and one-step path rows kept for its pages) ahead of
// FinishVisit; changes nothing.
void FetchVisitEndRows(AnalysisTables* tables, uint32_t number) {
  if (!tables || !tables->Template.TopTablesPtr) return;
  const NameTable* visitor = ItemOf(tables->Template.TopUsersPtr, number);
  if (!visitor || visitor->vxOverflow || visitor->vxLastPageTime == 0) return;
  // Only the rows that FinishVisit would take under their stamps: their
  // totals and the few slots' counters, which it writes, share a line.
  auto fetch = [](const NameTable* row) {
    if (!row) return;
    __builtin_prefetch(&row->vxTotalByHits, 1);
    __builtin_prefetch(&row->vxIntervals.few[kFewIntervalSlots - 1], 1);
  };
  fetch(KeptPageVisitEndRow(tables, SECTION_TopExit, visitor->vxLastPageWasForm == 1, visitor->vxLastPageEntryItem));
  const auto* entries = static_cast<const TopNameTable*>(visitor->vxTopNames);
  if (!entries || visitor->vxTopNamesCount < VISITOR_TOP_NAMES) return;
  uint16_t documents = entries[TOPNAME_DOCUMENTS].count;
  uint16_t forms = entries[TOPNAME_FORMS].count;
  if ((documents == 1 && forms == 0) || (documents == 0 && forms == 1)) {
    const TopNameTable& only = entries[forms == 1 ? TOPNAME_FORMS : TOPNAME_DOCUMENTS];
    if (only.itemNumbers) fetch(KeptPageVisitEndRow(tables, SECTION_TopSinglePage, forms == 1, only.itemNumbers[0]));
  }
  fetch(KeptOneStepPathRow(tables, entries[VISITOR_PATH_ENTRY]));
}

}  // namespace

void FinishAnalysis(AnalysisTables* tables) {
  if (!tables) return;
  UpdateDailySummary(tables, &tables->Template, 0);
  SummaryTable* visitors = tables->Template.TopUsersPtr;
  if (!visitors) return;
  for (uint32_t n = 0; n < visitors->vxCount + visitors->DeleteCount; ++n) {
    FinishVisit(tables, n);
    // An ended visit must not be ended again by a later close.
    if (NameTable* visitor = ItemOf(visitors, n)) visitor->vxLastPageTime = 0;
  }
}

static void EndWebVisit(void* context, uint32_t visitor) {
  FinishVisit(static_cast<AnalysisTables*>(context), visitor);
}

static void FetchWebVisitEnd(void* context, uint32_t visitor) {
  FetchVisitEndRows(static_cast<AnalysisTables*>(context), visitor);
}

WebTableOwner::WebTableOwner(AnalysisTables* tables)
    : TableOwner{tables, EndWebVisit, AnalysisOthersLabel(tables), FetchWebVisitEnd} {}

const char* AnalysisOthersLabel(const AnalysisTables* tables) {
  const int others = 2;  // [Generic] Others, in the language record's order
  if (tables && tables->Language && tables->Language->genericTexts[others])
    return tables->Language->genericTexts[others];
  return "Others";
}
