// Report order of the section tables (see table_ordering.h).
#include "table_ordering.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "table_memory.h"
#include "top_lists.h"
#include "top_lists_keys.h"

namespace {

// Above this many rows a selection gives way to a full sort.
constexpr uint32_t kSelectionLimit = 200;

// Rows in use, deleted ones included: time-out tables keep deleted rows
// among the live ones.
uint32_t Rows(const SummaryTable* table) {
  if (!table || !table->ItemArray) return 0;
  return std::min(table->vxCount + table->DeleteCount, table->ChunkSize);
}

uint32_t AverageVisit(const NameTable* row) {
  if (!row->vxTimeOnPages || !row->vxTimeOnPagesCount) return 0;
  return row->vxTimeOnPages / row->vxTimeOnPagesCount;
}

// The value a kind orders by; a missing row counts as nothing.
uint32_t ValueOf(const NameTable* row, uint32_t kind) {
  if (!row) return 0;
  switch (kind) {
    case ORDER_BY_HITS: return row->vxTotalByHits;
    case ORDER_BY_USERS: return row->vxTotalByUsers;
    case ORDER_BY_VISIT_TIME: return AverageVisit(row);
    default: return 0;
  }
}

// The same for a row of a table whose items may have no visit fields
// (TableItemsHaveDetails): they have no visit time then.
uint32_t RowValue(bool details, const NameTable* row, uint32_t kind) {
  return kind == ORDER_BY_VISIT_TIME && !details ? 0 : ValueOf(row, kind);
}

int CompareValues(uint32_t a, uint32_t b) { return a > b ? -1 : a < b ? 1 : 0; }

const NameTable* RowOf(const void* element) { return *static_cast<NameTable* const*>(element); }

const char* LabelText(const NameTable* row) { return row && row->vxString ? row->vxString : ""; }

int CompareLabels(const NameTable* a, const NameTable* b) { return CompareItemLabels(LabelText(a), LabelText(b)); }

// A row in a sort: its value, numbers from its label's first sixteen bytes
// (top_lists_keys.h) and its place before the sort, which orders rows alike
// in both, so that a plain sort gives the stable order.
struct RowKey {
  uint64_t key;
  uint64_t next;
  uint32_t value;
  uint32_t position;
};

// The rows by value, largest first, then by label, then in their order:
// what the stable sort below gives, but each row is read once, not in every
// comparison (in a table of 200,000 clients most rows tie on their few hits
// and every comparison read two labels). False when memory ran out.
bool SortByKeys(NameTable** items, uint32_t rows, uint32_t kind, bool details) {
  std::vector<RowKey> keys;
  try {
    keys.resize(rows);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t i = 0; i < rows; ++i) {
    const char* label = LabelText(items[i]);
    uint64_t key = label_keys::OrderKey(label);
    uint32_t value = kind == ORDER_BY_LABEL ? 0 : RowValue(details, items[i], kind);
    keys[i] = RowKey{key, (key & 0xFF) ? label_keys::NextOrderKey(label) : 0, value, i};
  }
  std::sort(keys.begin(), keys.end(), [items](const RowKey& a, const RowKey& b) {
    if (a.value != b.value) return a.value > b.value;
    int order = label_keys::CompareKeyedLabels(a.key, a.next, b.key, b.next, [&] {
      return std::make_pair(LabelText(items[a.position]), LabelText(items[b.position]));
    });
    if (order) return order < 0;
    return a.position < b.position;
  });
  // Row i takes the row that stood at keys[i].position, cycle by cycle;
  // a key whose row is placed is marked with the row count.
  for (uint32_t i = 0; i < rows; ++i) {
    if (keys[i].position == rows) continue;
    NameTable* first = items[i];
    for (uint32_t at = i;;) {
      uint32_t from = keys[at].position;
      keys[at].position = rows;
      if (from == i) {
        items[at] = first;
        break;
      }
      items[at] = items[from];
      at = from;
    }
  }
  return true;
}

uint32_t FindBest(const SummaryTable* table, uint32_t start, uint32_t kind) {
  uint32_t rows = Rows(table), best = start;
  if (start >= rows) return start;
  const bool details = TableItemsHaveDetails(table);
  uint32_t bestValue = RowValue(details, table->ItemArray[start], kind);
  for (uint32_t i = start + 1; i < rows; ++i) {
    uint32_t v = RowValue(details, table->ItemArray[i], kind);
    if (v > bestValue) best = i, bestValue = v;
  }
  return best;
}

uint32_t FindWorst(const SummaryTable* table, uint32_t k, uint32_t kind) {
  if (k >= Rows(table) || k < 1) return k;
  const bool details = TableItemsHaveDetails(table);
  uint32_t worst = k, worstValue = RowValue(details, table->ItemArray[k], kind);
  for (uint32_t i = k; i >= 1; --i) {
    uint32_t v = RowValue(details, table->ItemArray[i], kind);
    if (v < worstValue) worst = i, worstValue = v;
  }
  return worst;
}

}  // namespace

int CompareItemHits(const void* a, const void* b) {
  return CompareValues(ValueOf(RowOf(a), ORDER_BY_HITS), ValueOf(RowOf(b), ORDER_BY_HITS));
}
int CompareItemUsers(const void* a, const void* b) {
  return CompareValues(ValueOf(RowOf(a), ORDER_BY_USERS), ValueOf(RowOf(b), ORDER_BY_USERS));
}
int CompareItemVisitTime(const void* a, const void* b) {
  return CompareValues(ValueOf(RowOf(a), ORDER_BY_VISIT_TIME), ValueOf(RowOf(b), ORDER_BY_VISIT_TIME));
}
int CompareItemRowLabels(const void* a, const void* b) { return CompareLabels(RowOf(a), RowOf(b)); }

void SwapTableRows(SummaryTable* table, uint32_t i, uint32_t j) {
  if (!table || !table->ItemArray || i == j) return;
  TableRowsChanged(table);
  std::swap(table->ItemArray[i], table->ItemArray[j]);
}

void SortTableRows(SummaryTable* table, uint32_t kind) {
  uint32_t rows = Rows(table);
  if (rows < 2 || kind > ORDER_BY_LABEL) return;
  TableRowsChanged(table);
  const bool details = TableItemsHaveDetails(table);
  if (SortByKeys(table->ItemArray, rows, kind, details)) return;
  // Equal values fall back to the label, and equal labels keep their order:
  // the same log always gives the same report.
  std::stable_sort(table->ItemArray, table->ItemArray + rows, [kind, details](NameTable* a, NameTable* b) {
    if (kind != ORDER_BY_LABEL) {
      int byValue = CompareValues(RowValue(details, a, kind), RowValue(details, b, kind));
      if (byValue) return byValue < 0;
    }
    return CompareLabels(a, b) < 0;
  });
}

uint32_t FindMostHitsRow(const SummaryTable* t, uint32_t start) { return FindBest(t, start, ORDER_BY_HITS); }
uint32_t FindMostUsersRow(const SummaryTable* t, uint32_t start) { return FindBest(t, start, ORDER_BY_USERS); }
uint32_t FindLongestVisitRow(const SummaryTable* t, uint32_t start) { return FindBest(t, start, ORDER_BY_VISIT_TIME); }
uint32_t FindFewestHitsRow(const SummaryTable* t, uint32_t k) { return FindWorst(t, k, ORDER_BY_HITS); }
uint32_t FindFewestUsersRow(const SummaryTable* t, uint32_t k) { return FindWorst(t, k, ORDER_BY_USERS); }
uint32_t FindShortestVisitRow(const SummaryTable* t, uint32_t k) { return FindWorst(t, k, ORDER_BY_VISIT_TIME); }

void SelectTopRows(SummaryTable* table, uint32_t kind, uint32_t n, uint32_t start, uint32_t limit) {
  n = std::min(n, limit);
  if (n == 0 || !table || !table->ItemArray) return;
  if (kind == ORDER_BY_LABEL || n > kSelectionLimit) {
    SortTableRows(table, kind);
    return;
  }
  if (kind > ORDER_BY_VISIT_TIME) return;
  uint32_t positions = std::min(table->vxCount, Rows(table));
  for (uint32_t p = start; p < start + n && p < positions; ++p) SwapTableRows(table, p, FindBest(table, p, kind));
}

void SelectTopRowsOfTable(SummaryTable* table, uint32_t kind, uint32_t n) {
  SelectTopRows(table, kind, n, 0, table ? table->vxCount : 0);
}

void SelectBottomRows(SummaryTable* table, uint32_t kind, uint32_t n, uint32_t limit) {
  n = std::min(n, limit);
  if (n == 0 || !table || !table->ItemArray) return;
  if (n > kSelectionLimit) {
    SortTableRows(table, kind);
    return;
  }
  if (kind > ORDER_BY_VISIT_TIME) return;
  uint32_t rows = Rows(table);
  for (uint32_t k = 0; k < n && k < rows; ++k) {
    uint32_t p = rows - 1 - k;
    SwapTableRows(table, p, FindWorst(table, p, kind));
  }
}

void SelectBottomRowsOfTable(SummaryTable* table, uint32_t kind, uint32_t n) {
  SelectBottomRows(table, kind, n, table ? table->vxCount : 0);
}

void SelectTopCompanies(SummaryTable* table, uint32_t kind, int merge, uint32_t n) {
  if (!table || !table->ItemArray) return;
  if (merge) MergeDuplicateItems(table);
  uint32_t used = table->vxCount + table->DeleteCount;
  SelectTopRows(table, kind, n, 1, used ? used - 1 : 0);
}

void MergeDuplicateItems(SummaryTable* table) {
  if (!table || !table->ItemArray) return;
  UpdateSortIndex(table);
  FreeTopListIndex(table);
  TableRowsChanged(table);
  uint32_t used = Rows(table);
  std::vector<NameTable*> tops;
  try {
    tops.reserve(used);
  } catch (...) {
    return;  // without the working list nothing is folded
  }
  for (uint32_t i = 1; i < used; ++i) {
    NameTable* row = table->ItemArray[i];
    if (row && row->vxTopFlag && !row->vxDeleted) tops.push_back(row);
  }
  for (uint32_t i = 1; i < used; ++i) {
    NameTable* r = table->ItemArray[i];
    if (!r || r->vxTopFlag || r->vxDeleted) continue;
    for (NameTable* t : tops) {
      if (!t->vxString || !r->vxString) return;
      if (_stricmp(t->vxString, r->vxString) != 0) continue;
      t->vxLastDateTime = r->vxLastDateTime;
      t->vxTotalByHits += r->vxTotalByHits;
      t->vxTotalByUsers += r->vxTotalByUsers;
      t->vxNonCachedTotalByHits += r->vxNonCachedTotalByHits;
      t->vxTotalBytes += r->vxTotalBytes;
      AddItemIntervals(t, r);
      ReleaseTableLabel(table, r->vxString);
      if (TableItemsHaveDetails(table)) free(r->vxTopNames);
      ReleaseIntervals(r);
      memset(r, 0, TableItemBytes(table));
      r->vxDeleted = 1;
      break;
    }
  }
}

void SetOriginalIndexes(SummaryTable* table) {
  if (!table || !table->ItemArray) return;
  for (uint32_t i = 0, used = Rows(table); i < used; ++i)
    if (table->ItemArray[i]) table->ItemArray[i]->vxOriginalIndex = i;
}
