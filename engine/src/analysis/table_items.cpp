// The interval counters of a table item.
#include "table_items.h"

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
