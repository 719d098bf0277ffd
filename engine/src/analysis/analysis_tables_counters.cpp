// Server counts on a table item, and the per-visitor detail entries that make a
// user count once per item and record the visitor's path.
#include <stdlib.h>
#include <string.h>

#include "analysis_tables.h"
#include "table_memory.h"

void CountServerHit(NameTable* item, uint32_t server, const ServerList* servers) {
  if (!item) return;
  if (!item->vxTopNames) {
    uint32_t count = ServerList_Count(servers);
    if (count == 0) return;
    item->vxTopNames = calloc(count, sizeof(uint32_t));
    if (!item->vxTopNames) return;
    item->vxTopNamesCount = count;
  }
  // The array is sized by the list at the first hit; a later, longer list
  // must not write past it.
  if (server >= item->vxTopNamesCount) return;
  ++static_cast<uint32_t*>(item->vxTopNames)[server];
}

namespace {

// The table whose memory holds the detail arrays of a visitor of `tables`.
SummaryTable* VisitorsOf(AnalysisTables* tables) { return tables ? tables->Template.TopUsersPtr : nullptr; }

}  // namespace

int InitTopNames(AnalysisTables* tables, NameTable* visitor) {
  if (!visitor) return 0;
  if (visitor->vxTopNames) return 1;
  constexpr size_t bytes = VISITOR_TOP_NAMES * sizeof(TopNameTable);
  auto* entries = static_cast<TopNameTable*>(NewDetailRoom(VisitorsOf(tables), bytes));
  if (!entries) return 0;
  memset(entries, 0, bytes);
  for (int i = 0; i < VISITOR_TOP_NAMES; ++i) {
    entries[i].size = TOP_NAME_TABLE_SIZE;
    entries[i].version = TABLES_VERSION;
  }
  visitor->vxTopNames = entries;
  visitor->vxTopNamesCount = VISITOR_TOP_NAMES;
  return 1;
}

int AddVisitorTopName(AnalysisTables* tables, NameTable* visitor, uint32_t type, uint32_t itemNumber) {
  // The path entry holds 32-bit steps; it is filled by AppendPathStep only.
  if (type >= VISITOR_PATH_ENTRY) return 0;
  // A number past 16 bits would wrap onto another item's.
  if (itemNumber > UINT16_MAX) return 0;
  if (!InitTopNames(tables, visitor) || type >= visitor->vxTopNamesCount) return 0;
  TopNameTable& entry = static_cast<TopNameTable*>(visitor->vxTopNames)[type];
  auto value = static_cast<uint16_t>(itemNumber);
  for (uint16_t i = 0; i < entry.count; ++i)
    if (entry.itemNumbers[i] == value) return 0;
  if (entry.count == UINT16_MAX) return 0;
  auto* grown = static_cast<uint16_t*>(GrowDetailRoom(VisitorsOf(tables), entry.itemNumbers,
                                                      entry.count * sizeof(uint16_t),
                                                      (entry.count + 1u) * sizeof(uint16_t)));
  if (!grown) return 0;
  grown[entry.count++] = value;
  entry.itemNumbers = grown;
  return 1;
}

int AppendPathStep(AnalysisTables* tables, uint16_t* count, uint32_t** values, uint32_t itemNumber, uint32_t kind) {
  if (!count || !values || *count >= VISITOR_PATH_MAX_STEPS || itemNumber > UINT16_MAX) return 0;
  uint32_t step = (itemNumber & 0xFFFF) | (kind << 16);
  if (*count > 0 && *values && (*values)[*count - 1] == step) return 0;
  auto* grown = static_cast<uint32_t*>(GrowDetailRoom(VisitorsOf(tables), *values, *count * sizeof(uint32_t),
                                                      (*count + 1u) * sizeof(uint32_t)));
  if (!grown) return 0;
  grown[(*count)++] = step;
  *values = grown;
  return 1;
}
