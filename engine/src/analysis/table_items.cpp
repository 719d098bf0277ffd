// The interval counters of a table item, the conversion of an item's
// common stored part, and the release of items with their detail entries.
#include "table_items.h"

#include <stdlib.h>
#include <string.h>

#include "engine_hooks.h"
#include "table_memory.h"

namespace {

constexpr uint32_t kDenseBytes = 2 * INTERVAL_SLOTS * sizeof(uint32_t);

// The few entries move into a block of all 32 slots; false when memory ran
// out.
bool Spill(IntervalCounters& c) {
  auto* dense = static_cast<uint32_t*>(calloc(1, kDenseBytes));
  if (!dense) return false;
  for (unsigned i = 0; i < c.used; ++i) {
    dense[c.slot[i]] = c.few.hits[i];
    dense[INTERVAL_SLOTS + c.slot[i]] = c.few.users[i];
  }
  c.dense = dense;
  c.used = kDenseIntervals;
  return true;
}

// A slot's hits and, `usersStep` further on, its users.
struct Cell {
  uint32_t* hits;
  unsigned usersStep;
  uint32_t& users() const { return hits[usersStep]; }
};

// The cell of `slot` (below 32) when the item has one, else null.
uint32_t* FindCell(const IntervalCounters& c, uint32_t slot, unsigned* usersStep) {
  unsigned n = c.used;
  if (n == kDenseIntervals) {
    *usersStep = INTERVAL_SLOTS;
    return &c.dense[slot];
  }
  *usersStep = kFewIntervalSlots;
  // The entry added last is the one a log in time order counts next.
  for (unsigned i = n; i-- > 0;)
    if (c.slot[i] == slot) return const_cast<uint32_t*>(&c.few.hits[i]);
  return nullptr;
}

// The cell of `slot` (below 32), made when the item has none; null when
// memory ran out.
bool TakeCell(IntervalCounters& c, uint32_t slot, Cell* cell) {
  if ((cell->hits = FindCell(c, slot, &cell->usersStep))) return true;
  unsigned n = c.used;
  if (n < kFewIntervalSlots) {
    c.slot[n] = static_cast<uint8_t>(slot);
    c.few.hits[n] = c.few.users[n] = 0;
    c.used = static_cast<uint8_t>(n + 1);
    *cell = {&c.few.hits[n], kFewIntervalSlots};
    return true;
  }
  if (!Spill(c)) return false;
  *cell = {&c.dense[slot], INTERVAL_SLOTS};
  return true;
}

void AddToSlot(IntervalCounters& c, uint32_t slot, uint32_t hits, uint32_t users) {
  Cell cell;
  if (!TakeCell(c, slot, &cell)) return;
  *cell.hits += hits;
  cell.users() += users;
}

uint32_t ReadSlot(const NameTable* item, uint32_t slot, bool users) {
  if (!item || slot >= INTERVAL_SLOTS) return 0;
  unsigned step = 0;
  const uint32_t* hits = FindCell(item->vxIntervals, slot, &step);
  return !hits ? 0 : users ? hits[step] : *hits;
}

void SetSlot(NameTable* item, uint32_t slot, uint32_t value, bool users) {
  if (!item || slot >= INTERVAL_SLOTS || (!value && !ReadSlot(item, slot, users))) return;
  Cell cell;
  if (TakeCell(item->vxIntervals, slot, &cell)) (users ? cell.users() : *cell.hits) = value;
}

}  // namespace

void CountIntervalHit(NameTable* item, uint16_t slot) {
  if (!item || slot >= INTERVAL_SLOTS) return;
  AddToSlot(item->vxIntervals, slot, 1, 0);
  ++item->vxTotalByHits;
}

void CountIntervalUser(NameTable* item, uint16_t slot) {
  if (!item || slot >= INTERVAL_SLOTS) return;
  AddToSlot(item->vxIntervals, slot, 0, 1);
  ++item->vxTotalByUsers;
}

void CountIntervalHitAndUser(NameTable* item, uint16_t slot, uint32_t user) {
  if (!item || slot >= INTERVAL_SLOTS) return;
  AddToSlot(item->vxIntervals, slot, 1, user ? 1 : 0);
  ++item->vxTotalByHits;
  if (user) ++item->vxTotalByUsers;
}

void AddIntervalCounts(NameTable* item, uint32_t slot, uint32_t hits, uint32_t users) {
  if (!item || slot >= INTERVAL_SLOTS || (!hits && !users)) return;
  AddToSlot(item->vxIntervals, slot, hits, users);
}

void SetIntervalHits(NameTable* item, uint32_t slot, uint32_t hits) { SetSlot(item, slot, hits, false); }
void SetIntervalUsers(NameTable* item, uint32_t slot, uint32_t users) { SetSlot(item, slot, users, true); }
uint32_t IntervalHits(const NameTable* item, uint32_t slot) { return ReadSlot(item, slot, false); }
uint32_t IntervalUsers(const NameTable* item, uint32_t slot) { return ReadSlot(item, slot, true); }

void AddItemIntervals(NameTable* into, const NameTable* from) {
  if (!into || !from || into == from) return;
  const IntervalCounters& c = from->vxIntervals;
  if (c.used == kDenseIntervals) {
    for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s)
      AddIntervalCounts(into, s, c.dense[s], c.dense[INTERVAL_SLOTS + s]);
    return;
  }
  for (unsigned i = 0; i < c.used; ++i) AddIntervalCounts(into, c.slot[i], c.few.hits[i], c.few.users[i]);
}

void ExpandIntervals(const NameTable* item, uint32_t hits[INTERVAL_SLOTS], uint32_t users[INTERVAL_SLOTS]) {
  memset(hits, 0, INTERVAL_SLOTS * sizeof(uint32_t));
  memset(users, 0, INTERVAL_SLOTS * sizeof(uint32_t));
  if (!item) return;
  const IntervalCounters& c = item->vxIntervals;
  if (c.used == kDenseIntervals) {
    memcpy(hits, c.dense, INTERVAL_SLOTS * sizeof(uint32_t));
    memcpy(users, c.dense + INTERVAL_SLOTS, INTERVAL_SLOTS * sizeof(uint32_t));
    return;
  }
  for (unsigned i = 0; i < c.used; ++i) {
    hits[c.slot[i]] = c.few.hits[i];
    users[c.slot[i]] = c.few.users[i];
  }
}

void LoadIntervals(NameTable* item, const uint32_t hits[INTERVAL_SLOTS], const uint32_t users[INTERVAL_SLOTS]) {
  if (!item) return;
  ReleaseIntervals(item);
  unsigned counted = 0;
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) counted += (hits[s] | users[s]) != 0;
  // More slots than the few: straight into the block, no spill on the way.
  if (counted > kFewIntervalSlots && Spill(item->vxIntervals)) {
    memcpy(item->vxIntervals.dense, hits, INTERVAL_SLOTS * sizeof(uint32_t));
    memcpy(item->vxIntervals.dense + INTERVAL_SLOTS, users, INTERVAL_SLOTS * sizeof(uint32_t));
    return;
  }
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) AddIntervalCounts(item, s, hits[s], users[s]);
}

void ReleaseIntervals(NameTable* item) {
  if (!item) return;
  if (item->vxIntervals.used == kDenseIntervals) free(item->vxIntervals.dense);
  memset(&item->vxIntervals, 0, sizeof item->vxIntervals);
}

namespace {

// The fields an item and its common record both name.
template <typename To, typename From>
void CopyCommonFields(To* to, const From& from) {
  to->size = from.size;
  to->version = from.version;
  to->vxOverflow = from.vxOverflow;
  to->vxTopFlag = from.vxTopFlag;
  to->vxDeleted = from.vxDeleted;
  to->vxPrevLink = from.vxPrevLink;
  to->vxNextLink = from.vxNextLink;
  to->vxLastDateTime = from.vxLastDateTime;
  to->vxOriginalIndex = from.vxOriginalIndex;
  to->vxTotalByHits = from.vxTotalByHits;
  to->vxTotalByUsers = from.vxTotalByUsers;
  to->vxNonCachedTotalByHits = from.vxNonCachedTotalByHits;
  to->vxTotalBytes = from.vxTotalBytes;
  to->vxLastPageWasForm = from.vxLastPageWasForm;
  to->vxLastPageTime = from.vxLastPageTime;
  to->vxLastPageEntryItem = from.vxLastPageEntryItem;
  to->vxTimeOnPages = from.vxTimeOnPages;
  to->vxTimeOnPagesCount = from.vxTimeOnPagesCount;
}

}  // namespace

void ItemToCommonRecord(const NameTable& in, NameTableCommonRecord* out) {
  CopyCommonFields(out, in);
  uint32_t hits[INTERVAL_SLOTS], users[INTERVAL_SLOTS];
  ExpandIntervals(&in, hits, users);
  memcpy(out->vxIntervalHits, hits, sizeof hits);
  memcpy(out->vxIntervalUsers, users, sizeof users);
}

void ItemFromCommonRecord(const NameTableCommonRecord& in, NameTable* out) {
  CopyCommonFields(out, in);
  uint32_t hits[INTERVAL_SLOTS], users[INTERVAL_SLOTS];
  memcpy(hits, in.vxIntervalHits, sizeof hits);
  memcpy(users, in.vxIntervalUsers, sizeof users);
  LoadIntervals(out, hits, users);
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
