// The section tables and top-users table that hang on a TemplateTable, as
// the database makes and frees them: empty tables for a day without data,
// and freeing what the interval reader or the analysis built.
#include <stdlib.h>

#include "brisklane_db.h"
#include "progress_hub.h"
#include "report_sections.h"
#include "search_engines.h"
#include "table_memory.h"

namespace {

// The host hears from a long free now and then, so that its window stays
// responsive. A call per item cost more than the freeing: the host's answer
// to each looks up a control of its panel, a round trip to the window
// system (some 40 us under Wine), and a day's tables hold some 30,000 items.
constexpr uint32_t kItemsPerHostCall = 4096;

class HostKeeper {
 public:
  void Item() {
    if (--left_) return;
    left_ = kItemsPerHostCall;
    ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0);
  }

 private:
  uint32_t left_ = kItemsPerHostCall;
};

// The detail array of one item, in the form its table gives it.
void FreeItemDetail(SummaryTable* table, NameTable* item, uint32_t section, bool visitors) {
  if (!TableItemsHaveDetails(table) || !item->vxTopNames) return;
  if (visitors) {
    FreeEntryArray(table, item);
    return;
  }
  switch (section) {
    case SECTION_TopSearchEngines:
    case SECTION_TopSearchKeywords:
    case SECTION_TopSearchKeyPhrases:
    case SECTION_TopSearchPhraseEngines:
      FreeSearchDetails(&item->vxTopNamesCount, &item->vxTopNames);
      return;
    case SECTION_TopCountries:
    case SECTION_TopServerErrors:
    case SECTION_TopClientErrors:
    case SECTION_Top404Errors:
    case SECTION_TopBandwidth:
      free(item->vxTopNames);
      item->vxTopNames = nullptr;
      item->vxTopNamesCount = 0;
      return;
    default:
      FreeEntryArray(table, item);
  }
}

struct FreeWalk {
  uint32_t section;
  bool visitors;
  HostKeeper& host;
};

void FreeTable(SummaryTable* table, uint32_t section, bool visitors, HostKeeper& host) {
  RetireTableRooms(table);
  FreeWalk walk{section, visitors, host};
  FreeTableItemsAfter(
      table,
      [](SummaryTable* owner, NameTable* item, void* context) {
        auto* w = static_cast<FreeWalk*>(context);
        w->host.Item();
        FreeItemDetail(owner, item, w->section, w->visitors);
      },
      &walk);
}

void InitEmptyTable(SummaryTable* table) {
  *table = SummaryTable{};
  table->size = SUMMARY_TABLE_SIZE;
  table->version = TABLES_VERSION;
}

}  // namespace

void FreeTemplateTables(TemplateTable* summary) {
  if (!summary) return;
  HostKeeper host;
  if (summary->TopTablesPtr) {
    for (uint32_t i = 0; i < summary->TopTablesCount; ++i) FreeTable(&summary->TopTablesPtr[i], i, false, host);
    free(summary->TopTablesPtr);
    summary->TopTablesPtr = nullptr;
  }
  if (summary->TopUsersPtr) {
    FreeTable(summary->TopUsersPtr, 0, true, host);
    free(summary->TopUsersPtr);
    summary->TopUsersPtr = nullptr;
  }
}

int InitEmptyTables(AnalysisTables* tables) {
  if (!tables) return 0;
  TemplateTable& summary = tables->Template;
  FreeTemplateTables(&summary);
  auto* sections = static_cast<SummaryTable*>(calloc(REPORT_SECTION_COUNT, sizeof(SummaryTable)));
  auto* users = static_cast<SummaryTable*>(calloc(1, sizeof(SummaryTable)));
  if (!sections || !users) {
    free(sections);
    free(users);
    summary.TopTablesCount = 0;
    return 0;
  }
  for (uint32_t i = 0; i < REPORT_SECTION_COUNT; ++i) InitEmptyTable(&sections[i]);
  InitEmptyTable(users);
  summary.TopTablesCount = REPORT_SECTION_COUNT;
  summary.TopTablesPtr = sections;
  summary.TopUsersPtr = users;
  return 1;
}
