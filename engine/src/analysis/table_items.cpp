// The interval counters of a table item, the conversion of an item's
// common stored part, and the release of items with their detail entries.
#include "table_items.h"

#include <string.h>

#include "engine_hooks.h"
#include "interval_blocks.h"
#include "table_memory.h"

namespace {

// The item's cells go into `block`, and none stays in use.
void MoveCellsInto(IntervalCounters& c, IntervalCell* block) {
  for (unsigned i = 0, n = IntervalCellsInUse(c); i < n; ++i) {
    IntervalCell& cell = block[c.slot[i]];
    cell.hits += c.few[i].hits;
    cell.users += c.few[i].users;
  }
  c.used = kIntervalBlock;
}

// The few cells move into a new block; false when memory ran out.
bool Spill(IntervalCounters& c) {
  IntervalCell* dense = NewIntervalBlock();
  if (!dense) return false;
  MoveCellsInto(c, dense);  // before the address takes the last cell's room
  c.dense = dense;
  return true;
}

// The pending cells go on their way into the block, and none stays in use.
void Settle(IntervalCounters& c) {
  AddIntoBlockLater(c.dense, c.slot, c.pending, IntervalCellsInUse(c));
  c.used = kIntervalBlock;
}

// The counts of `slot` (below 32), once the waiting counts are in the
// blocks.
IntervalCell SettledSlotCounts(const IntervalCounters& c, uint32_t slot) {
  IntervalCell sum = HasIntervalBlock(c) ? c.dense[slot] : IntervalCell{0, 0};
  for (unsigned i = 0, n = IntervalCellsInUse(c); i < n; ++i) {
    if (c.slot[i] != slot) continue;
    sum.hits += c.few[i].hits;
    sum.users += c.few[i].users;
    break;
  }
  return sum;
}

uint32_t ReadSlot(const NameTable* item, uint32_t slot, uint32_t IntervalCell::*field) {
  if (!item || slot >= INTERVAL_SLOTS) return 0;
  if (HasIntervalBlock(item->vxIntervals)) SettleWaitingCounts();
  return SettledSlotCounts(item->vxIntervals, slot).*field;
}

void SetSlot(NameTable* item, uint32_t slot, uint32_t value, uint32_t IntervalCell::*field) {
  if (!item || slot >= INTERVAL_SLOTS || (!value && !ReadSlot(item, slot, field))) return;
  IntervalCounters& c = item->vxIntervals;
  if (HasIntervalBlock(c)) {
    SettleWaitingCounts();
    MoveCellsInto(c, c.dense);
    c.dense[slot].*field = value;
  } else if (IntervalCell* cell = TakeIntervalCell(&c, slot)) {
    cell->*field = value;
  }
}

}  // namespace

IntervalCell* TakeIntervalCell(IntervalCounters* c, uint32_t slot) {
  unsigned n = IntervalCellsInUse(*c);
  // The cell added last is the one a log in time order counts next.
  for (unsigned i = n; i-- > 0;)
    if (c->slot[i] == slot) return &c->few[i];
  bool block = HasIntervalBlock(*c);
  if (n == (block ? kPendingIntervalSlots : kFewIntervalSlots)) {
    if (block)
      Settle(*c);
    else if (!Spill(*c))
      return nullptr;
    n = 0;
  }
  c->slot[n] = static_cast<uint8_t>(slot);
  c->few[n] = {0, 0};
  c->used = static_cast<uint8_t>((c->used & kIntervalBlock) | (n + 1));
  return &c->few[n];
}

void AddIntervalCounts(NameTable* item, uint32_t slot, uint32_t hits, uint32_t users) {
  if (!item || slot >= INTERVAL_SLOTS || (!hits && !users)) return;
  if (IntervalCell* cell = CountingCell(&item->vxIntervals, slot)) {
    cell->hits += hits;
    cell->users += users;
  }
}

void SetIntervalHits(NameTable* item, uint32_t slot, uint32_t hits) { SetSlot(item, slot, hits, &IntervalCell::hits); }
void SetIntervalUsers(NameTable* item, uint32_t slot, uint32_t users) {
  SetSlot(item, slot, users, &IntervalCell::users);
}
uint32_t IntervalHits(const NameTable* item, uint32_t slot) { return ReadSlot(item, slot, &IntervalCell::hits); }
uint32_t IntervalUsers(const NameTable* item, uint32_t slot) { return ReadSlot(item, slot, &IntervalCell::users); }

void AddItemIntervals(NameTable* into, const NameTable* from) {
  if (!into || !from || into == from) return;
  const IntervalCounters& c = from->vxIntervals;
  if (HasIntervalBlock(c)) {
    SettleWaitingCounts();
    for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) AddIntervalCounts(into, s, c.dense[s].hits, c.dense[s].users);
  }
  for (unsigned i = 0, n = IntervalCellsInUse(c); i < n; ++i)
    AddIntervalCounts(into, c.slot[i], c.few[i].hits, c.few[i].users);
}

void ExpandIntervals(const NameTable* item, uint32_t hits[INTERVAL_SLOTS], uint32_t users[INTERVAL_SLOTS]) {
  // The block, then each cell once into its slot (a slot has one cell):
  // every item a day file stores comes through here, and a search of the
  // cells per slot cost it 32 of them.
  const IntervalCounters* c = item ? &item->vxIntervals : nullptr;
  if (c && HasIntervalBlock(*c)) {
    SettleWaitingCounts();
    for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
      hits[s] = c->dense[s].hits;
      users[s] = c->dense[s].users;
    }
  } else {
    memset(hits, 0, INTERVAL_SLOTS * sizeof *hits);
    memset(users, 0, INTERVAL_SLOTS * sizeof *users);
  }
  if (!c) return;
  for (unsigned i = 0, n = IntervalCellsInUse(*c); i < n; ++i) {
    uint32_t s = c->slot[i];
    if (s >= INTERVAL_SLOTS) continue;
    hits[s] += c->few[i].hits;
    users[s] += c->few[i].users;
  }
}

void LoadIntervals(NameTable* item, const uint32_t hits[INTERVAL_SLOTS], const uint32_t users[INTERVAL_SLOTS]) {
  if (!item) return;
  ReleaseIntervals(item);
  unsigned counted = 0;
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) counted += (hits[s] | users[s]) != 0;
  // More slots than the few: straight into the block, no spill on the way.
  if (counted > kFewIntervalSlots && Spill(item->vxIntervals)) {
    for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) item->vxIntervals.dense[s] = {hits[s], users[s]};
    return;
  }
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) AddIntervalCounts(item, s, hits[s], users[s]);
}

void ReleaseIntervals(NameTable* item) {
  if (!item) return;
  if (HasIntervalBlock(item->vxIntervals)) FreeIntervalBlock(item->vxIntervals.dense);
  memset(&item->vxIntervals, 0, sizeof item->vxIntervals);
}

namespace {

// The fields an item and its common record both name, but for the flags.
template <typename To, typename From>
void CopyCommonFields(To* to, const From& from) {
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
  out->size = EngineHook_ItemStamp().size;
  out->version = EngineHook_ItemStamp().version;
  out->vxOverflow = in.vxOverflow;
  out->vxTopFlag = in.vxTopFlag;
  out->vxDeleted = in.vxDeleted;
  CopyCommonFields(out, in);
  uint32_t hits[INTERVAL_SLOTS], users[INTERVAL_SLOTS];
  ExpandIntervals(&in, hits, users);
  memcpy(out->vxIntervalHits, hits, sizeof hits);
  memcpy(out->vxIntervalUsers, users, sizeof users);
}

void ItemFromCommonRecord(const NameTableCommonRecord& in, NameTable* out) {
  // Any other word than 0 sets a flag, as it always did.
  out->vxOverflow = in.vxOverflow != 0;
  out->vxTopFlag = in.vxTopFlag != 0;
  out->vxDeleted = in.vxDeleted != 0;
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
