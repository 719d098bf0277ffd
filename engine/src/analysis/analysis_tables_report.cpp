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
#include "visit_book.h"

namespace {

constexpr int kIntlDayFormat = 3;  // ReportActivityTimeFmt
constexpr uint32_t kSecondsPerDay = 86400;

NameTable* ItemOf(SummaryTable* table, uint32_t number) {
  if (!table || !table->ItemArray || number >= table->vxCount + table->DeleteCount) return nullptr;
  NameTable* item = table->ItemArray[number];
  return item && !item->vxDeleted ? item : nullptr;
}

// What the end of a visit reads of its entries, from its record or its row.
struct VisitEnd {
  bool entries = false;  // the visit made its entries
  uint16_t documents = 0, forms = 0;
  uint32_t firstDocument = UINT32_MAX, firstForm = UINT32_MAX;
  uint16_t pathCount = 0;
  const uint32_t* path = nullptr;
};

VisitEnd VisitEndOf(const SummaryTable* visitors, uint32_t number, const NameTable* visitor) {
  VisitEnd end;
  if (const VisitRecord* visit = VisitBook_Find(visitors, number)) {
    end.entries = visit->entriesMade;
    end.documents = static_cast<uint16_t>(visit->Count(TOPNAME_DOCUMENTS, &end.firstDocument));
    end.forms = static_cast<uint16_t>(visit->Count(TOPNAME_FORMS, &end.firstForm));
    end.pathCount = visit->pathCount;
    end.path = visit->path;
    return end;
  }
  const auto* entries = static_cast<const TopNameTable*>(visitor->vxTopNames);
  if (!entries || visitor->vxTopNamesCount < VISITOR_TOP_NAMES) return end;
  end.entries = true;
  const TopNameTable& documents = entries[TOPNAME_DOCUMENTS];
  const TopNameTable& forms = entries[TOPNAME_FORMS];
  end.documents = documents.count;
  end.forms = forms.count;
  if (documents.itemNumbers && documents.count) end.firstDocument = documents.itemNumbers[0];
  if (forms.itemNumbers && forms.count) end.firstForm = forms.itemNumbers[0];
  const TopNameTable& path = entries[VISITOR_PATH_ENTRY];
  if (path.pathSteps) {
    end.pathCount = path.count;
    end.path = path.pathSteps;
  }
  return end;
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

// Asks for the hint KeptPageVisitEndRow reads for page `number`.
void PrefetchPageVisitEndHint(AnalysisTables* tables, int section, bool form, uint32_t number) {
  AnalysisRunCaches* caches = tables->RunCaches;
  if (!caches) return;
  const auto& rows = (section == SECTION_TopExit ? caches->exitItems : caches->singlePageItems)[form ? 1 : 0];
  if (number < rows.size()) __builtin_prefetch(&rows[number]);
}

// The paths row of a visit of one step, kept under the paths table's
// stamp; null when the path must be found by its label.
NameTable* KeptOneStepPathRow(AnalysisTables* tables, const VisitEnd& end) {
  if (end.pathCount != 1 || !end.path) return nullptr;
  uint32_t kind = end.path[0] >> 16;
  AnalysisRunCaches* caches = kind <= PATH_KIND_FORM ? AnalysisRunCaches_Of(tables) : nullptr;
  uint32_t number = end.path[0] & 0xFFFF;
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
void RecordVisitPath(AnalysisTables* tables, const VisitEnd& end) {
  if (PathsPastCutoff(tables)) return;
  if (!end.entries || end.pathCount == 0 || !end.path) return;
  uint16_t steps = end.pathCount < VISITOR_PATH_MAX_STEPS ? end.pathCount : VISITOR_PATH_MAX_STEPS;
  uint32_t kind = end.path[0] >> 16;
  // A row kept under the table's stamp needs no label.
  if (NameTable* kept = KeptOneStepPathRow(tables, end)) return CountIntervalHitAndUser(kept, 0, 1);
  AnalysisRunCaches* caches = steps == 1 && kind <= PATH_KIND_FORM ? AnalysisRunCaches_Of(tables) : nullptr;
  RowHint* hint = caches ? AnalysisRunCaches_Hint(caches->oneStepPaths[kind], end.path[0] & 0xFFFF) : nullptr;
  // Eight lower-case hex digits a step, written without a formatter: every
  // visit that ends comes here.
  static const char kHex[] = "0123456789abcdef";
  char label[VISITOR_PATH_MAX_STEPS * 8 + 1];
  for (uint16_t i = 0; i < steps; ++i) {
    uint32_t step = end.path[i];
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

namespace {

void CountVisitEnds(AnalysisTables* tables, uint32_t number) {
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

  const VisitEnd end = VisitEndOf(summary.TopUsersPtr, number, visitor);
  RecordVisitPath(tables, end);
  if (!end.entries) return;
  uint16_t documents = end.documents;
  uint16_t forms = end.forms;
  if ((documents == 1 && forms == 0) || (documents == 0 && forms == 1)) {
    bool form = forms == 1;
    uint32_t number = form ? end.firstForm : end.firstDocument;
    if (run.sections[SECTION_TopSinglePage].Empty) run.sections[SECTION_TopSinglePage].Empty = 0;
    if (NameTable* single = KeptPageVisitEndRow(tables, SECTION_TopSinglePage, form, number))
      return CountIntervalHitAndUser(single, slot, 1);
    NameTable* page = ItemOf(&summary.TopTablesPtr[form ? SECTION_TopForms : SECTION_TopDocuments], number);
    if (page && page->vxString) CountPageVisitEnd(tables, SECTION_TopSinglePage, page, form, number, slot);
  }
}

}  // namespace

void FinishVisit(AnalysisTables* tables, uint32_t number) {
  if (!tables || !tables->Template.TopTablesPtr) return;
  CountVisitEnds(tables, number);
  VisitBook_End(tables->Template.TopUsersPtr, number);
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
  // The visit that ends after this one (the next row of the date list) is
  // read here on its turn: its record is asked for now, and the exit row's
  // hint of its last page, which its turn reads before that row.
  if (visitor->vxPrevLink >= 0) {
    auto after = static_cast<uint32_t>(visitor->vxPrevLink);
    VisitBook_Prefetch(tables->Template.TopUsersPtr, after);
    if (const NameTable* next = ItemOf(tables->Template.TopUsersPtr, after))
      PrefetchPageVisitEndHint(tables, SECTION_TopExit, next->vxLastPageWasForm == 1, next->vxLastPageEntryItem);
  }
  const VisitEnd end = VisitEndOf(tables->Template.TopUsersPtr, number, visitor);
  if (!end.entries) return;
  if ((end.documents == 1 && end.forms == 0) || (end.documents == 0 && end.forms == 1)) {
    uint32_t only = end.forms == 1 ? end.firstForm : end.firstDocument;
    if (only != UINT32_MAX) fetch(KeptPageVisitEndRow(tables, SECTION_TopSinglePage, end.forms == 1, only));
  }
  fetch(KeptOneStepPathRow(tables, end));
}

}  // namespace

void FinishAnalysis(AnalysisTables* tables) {
  if (!tables) return;
  UpdateDailySummary(tables, &tables->Template, 0);
  SummaryTable* visitors = tables->Template.TopUsersPtr;
  if (!visitors) return;
  SyncVisitorRows(tables);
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
