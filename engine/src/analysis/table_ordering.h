// Report order of the section tables: once the counting is over, the rows
// the template shows are brought to the front of each table, best first (and
// the least requested pages to the end), and company rows of one name are
// folded together. Only item pointers move.
//
// Small top counts are served by selection (about n x rows comparisons) so
// that big tables keep the rest of their rows in counting order; above 200
// rows, or for label order, the whole table is sorted.
#pragma once

#include <stdint.h>

#include "table_items.h"

enum RowOrderKind : uint32_t {
  ORDER_BY_HITS = 0,
  ORDER_BY_USERS = 1,
  ORDER_BY_VISIT_TIME = 2,  // average time of a visit
  ORDER_BY_LABEL = 3,
};

// Best n rows (n cut to limit) into positions start.. in order.
void SelectTopRows(SummaryTable* table, uint32_t kind, uint32_t n, uint32_t start, uint32_t limit);
void SelectTopRowsOfTable(SummaryTable* table, uint32_t kind, uint32_t n);
// Worst n rows (n cut to limit) into the last positions, the worst last.
// Row 0 is never moved by the selection.
void SelectBottomRows(SummaryTable* table, uint32_t kind, uint32_t n, uint32_t limit);
void SelectBottomRowsOfTable(SummaryTable* table, uint32_t kind, uint32_t n);
// Top rows of the companies table from row 1 on; row 0 stays in place
// unless the whole table is sorted.
void SelectTopCompanies(SummaryTable* table, uint32_t kind, int merge, uint32_t n);

// Sorts the whole table by the kind; rows of equal value stand in label
// order, so a report does not depend on the sort's whims. Other kinds do
// nothing.
void SortTableRows(SummaryTable* table, uint32_t kind);
void SwapTableRows(SummaryTable* table, uint32_t i, uint32_t j);

// Row with the largest value from start on (the first of equal ones).
uint32_t FindMostHitsRow(const SummaryTable* table, uint32_t start);
uint32_t FindMostUsersRow(const SummaryTable* table, uint32_t start);
uint32_t FindLongestVisitRow(const SummaryTable* table, uint32_t start);
// Row with the smallest value among k down to 1 (the highest of equal
// ones); k itself when that range is empty.
uint32_t FindFewestHitsRow(const SummaryTable* table, uint32_t k);
uint32_t FindFewestUsersRow(const SummaryTable* table, uint32_t k);
uint32_t FindShortestVisitRow(const SummaryTable* table, uint32_t k);

// Folds each company row outside the top list into the top row of the same
// label (case ignored): counters added, the folded row cleared and marked
// deleted. Counts of the table stay as they were.
void MergeDuplicateItems(SummaryTable* table);
// vxOriginalIndex = position for every row.
void SetOriginalIndexes(SummaryTable* table);

// qsort comparators over NameTable* elements: -1 when the first row's
// value is larger, 0 equal, 1 smaller. Labels: ascending (CompareItemLabels
// of top_lists.h).
int CompareItemHits(const void* a, const void* b);
int CompareItemUsers(const void* a, const void* b);
int CompareItemVisitTime(const void* a, const void* b);
int CompareItemRowLabels(const void* a, const void* b);
