// The end of a proxy analysis: the open day closed, every surf session's
// time counted, and the report tables sorted best first, rows of equal
// value in label order so a report does not change from run to run.
#include <algorithm>

#include "day_summary.h"
#include "proxy_tables.h"
#include "table_ordering.h"
#include "top_lists.h"

namespace {

void SwitchOff(ProxAnalysisTables* tables, ProxSection section) {
  ProxSectionEntry& entry = tables->Settings.sections.entries[section];
  entry.selected = 0;
  entry.empty = 1;
}

}  // namespace

void ProxSortTable(SummaryTable* table, uint32_t key) {
  if (key <= ORDER_BY_VISIT_TIME) SortTableRows(table, key);
}

void ProxSortTableAfterFirst(SummaryTable* table, uint32_t key, int merge) {
  if (!table || !table->ItemArray || key > ORDER_BY_VISIT_TIME) return;
  if (merge) MergeDuplicateItems(table);
  uint32_t used = std::min(table->vxCount + table->DeleteCount, table->ChunkSize);
  if (used < 3) return;
  // Row 0 ("Others") keeps its place: the report lists from the second.
  SummaryTable rest = *table;
  rest.ItemArray = table->ItemArray + 1;
  rest.vxCount = used - 1;
  rest.DeleteCount = 0;
  rest.ChunkSize = used - 1;
  TableRowsChanged(table);
  SortTableRows(&rest, key);
}

void ProxSortAllTables(ProxAnalysisTables* tables, int mergeCompanies) {
  SummaryTable* t = tables->Sections;
  SetOriginalIndexes(&t[PROX_TopDocuments]);
  ProxSortTable(&t[PROX_TopDocuments], ORDER_BY_HITS);
  for (ProxSection s : {PROX_TopDownloads, PROX_TopExtensions, PROX_TopDirectory, PROX_TopCountries, PROX_TopSuffixes,
                        PROX_TopVisitedSites, PROX_TopReferers, PROX_TopBrowsers, PROX_TopPlatforms})
    ProxSortTable(&t[s], ORDER_BY_HITS);
  ProxSortTableAfterFirst(&t[PROX_TopCompanies], ORDER_BY_HITS, mergeCompanies);
  for (ProxSection s : {PROX_TopCities, PROX_TopStates, PROX_TopVisitors, PROX_TopServerErrors, PROX_TopClientErrors,
                        PROX_TopSpiders, PROX_TopNetscape, PROX_TopExplorer, PROX_TopUploads, PROX_TopUsers,
                        PROX_TopSearchEngines, PROX_TopSearchKeywords, PROX_DetailedProxyStatus})
    ProxSortTable(&t[s], ORDER_BY_HITS);
  // One source class is no summary worth a section.
  if (t[PROX_SummaryProxyStatus].vxCount == 1)
    SwitchOff(tables, PROX_SummaryProxyStatus);
  else
    ProxSortTable(&t[PROX_SummaryProxyStatus], ORDER_BY_HITS);
  ProxSortTable(&t[PROX_TopAuthUsers], ORDER_BY_HITS);
  if (!t[PROX_TopUsers].ItemArray) SwitchOff(tables, PROX_TopUsers);
  if (!t[PROX_TopAuthUsers].ItemArray) SwitchOff(tables, PROX_TopAuthUsers);
}

void ProxFinishAnalysis(ProxAnalysisTables* tables) {
  UpdateDailySummary(tables, &tables->Template, 0);
  const SummaryTable& sessions = tables->SurfSessions;
  if (sessions.ItemArray)
    for (uint32_t i = 0, used = std::min(sessions.vxCount + sessions.DeleteCount, sessions.ChunkSize); i < used; ++i)
      ProxFinishVisit(tables, i);
  ProxSortAllTables(tables, 1);
}
