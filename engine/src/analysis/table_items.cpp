// The interval counters of a table item, and the release of items with
// their detail entries.
#include "table_items.h"

#include "engine_hooks.h"
#include "table_memory.h"

void CountIntervalHit(NameTable* item, uint16_t slot) {
  if (!item || slot >= INTERVAL_SLOTS) return;
  ++item->vxIntervalHits[slot];
  ++item->vxTotalByHits;
}

void CountIntervalUser(NameTable* item, uint16_t slot) {
  if (!item || slot >= INTERVAL_SLOTS) return;
  ++item->vxIntervalUsers[slot];
  ++item->vxTotalByUsers;
}

void CountIntervalHitAndUser(NameTable* item, uint16_t slot, uint32_t user) {
  CountIntervalHit(item, slot);
  if (user) CountIntervalUser(item, slot);
}

void FreeEntryArray(SummaryTable* table, NameTable* item) {
  if (!item || !item->vxTopNames) return;
  auto* entries = static_cast<TopNameTable*>(item->vxTopNames);
  for (uint32_t i = 0; i < item->vxTopNamesCount; ++i) {
    // Most entries of a visit stay empty.
    if (!entries[i].values) continue;
    size_t width = EngineHook_TopNameWidth(i);
    ReleaseDetailRoom(table, entries[i].values, entries[i].count * width);
    entries[i].values = nullptr;
  }
  ReleaseDetailRoom(table, entries, item->vxTopNamesCount * sizeof(TopNameTable));
  item->vxTopNames = nullptr;
  item->vxTopNamesCount = 0;
}

void FreeItemTopNames(SummaryTable* table, uint32_t itemNumber) {
  if (!table || !table->ItemArray || itemNumber >= table->vxCount + table->DeleteCount) return;
  FreeEntryArray(table, table->ItemArray[itemNumber]);
}

void FreeSummaryTableItems(SummaryTable* table) {
  if (!table) return;
  if (table->ItemArray) {
    uint32_t used = table->vxCount + table->DeleteCount;
    for (uint32_t i = 0; i < used && i < table->ChunkSize; ++i)
      if (NameTable* item = table->ItemArray[i]) FreeEntryArray(table, item);
  }
  FreeTableItems(table);
}

void FreeSectionDetailArrays(SummaryTable* table, uint32_t section) {
  EngineHook_FreeSectionDetailArrays(table, section);
}
