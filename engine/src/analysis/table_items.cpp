// The interval counters of a table item, the conversion of an item's
// common stored part, and the release of items with their detail entries.
#include "table_items.h"

#include <string.h>

#include <algorithm>

#include "engine_hooks.h"
#include "interval_blocks.h"
#include "table_memory.h"

namespace {

// The highest count of the item's cells in use.
uint32_t TopCellCount(const IntervalCounters& c) {
  uint32_t top = 0;
  for (unsigned i = 0, n = IntervalCellsInUse(c); i < n; ++i) top = std::max({top, c.few[i].hits, c.few[i].users});
  return top;
}

// The item's cells in use added into `block` (16- or 32-bit cells), whose
// counts the caller knows to have room.
template <typename Cell>
void AddCellsInto(const IntervalCounters& c, Cell* block) {
  using Count = decltype(Cell::hits);
  for (unsigned i = 0, n = IntervalCellsInUse(c); i < n; ++i) {
    Cell& cell = block[c.slot[i]];
    cell.hits = static_cast<Count>(cell.hits + c.few[i].hits);
    cell.users = static_cast<Count>(cell.users + c.few[i].users);
  }
}

// The item's cells move into a new block, whose cells' width suits `top`,
// the highest count it will hold; false when memory ran out.
bool MoveIntoNewBlock(IntervalCounters& c, uint32_t top) {
  if (top <= kSmallIntervalCount) {
    SmallIntervalCell* block = NewSmallIntervalBlock();
    if (!block) return false;
    AddCellsInto(c, block);  // before the address takes the last cell's room
    c.small = block;
    c.used = kIntervalBlock;
    c.smallPeak = static_cast<uint16_t>(top);
  } else {
    IntervalCell* block = NewWideIntervalBlock();
    if (!block) return false;
    AddCellsInto(c, block);
    c.wide = block;
    c.used = kIntervalBlock | kWideIntervalBlock;
    c.smallPeak = 0;
  }
  return true;
}

// The 16-bit block's counts, none waiting any more, move into a 32-bit
// block; false when memory ran out (the item keeps what it had).
bool Widen(IntervalCounters& c) {
  SettleWaitingCounts();
  IntervalCell* wide = NewWideIntervalBlock();
  if (!wide) return false;
  SmallIntervalCell* small = c.small;
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) wide[s] = {small[s].hits, small[s].users};
  FreeIntervalBlock({small, false});
  c.wide = wide;
  c.used |= kWideIntervalBlock;
  c.smallPeak = 0;
  return true;
}

// Makes room in a 16-bit block for counts up to `top` more in each cell,
// widening it when they could pass 16 bits; false when memory ran out.
bool RoomInBlock(IntervalCounters& c, uint32_t top) {
  if (HasWideIntervalBlock(c)) return true;
  if (top <= kSmallIntervalCount - c.smallPeak) {
    c.smallPeak = static_cast<uint16_t>(c.smallPeak + top);
    return true;
  }
  return Widen(c);
}

// The pending cells go on their way into the block, and none stays in use;
// false when memory for a wider block ran out (they stay pending).
bool Settle(IntervalCounters& c) {
  if (!RoomInBlock(c, TopCellCount(c))) return false;
  if (HasWideIntervalBlock(c))
    AddCellsInto(c, c.wide);
  else
    AddIntoBlockLater(c.small, c.slot, c.pending, IntervalCellsInUse(c));
  c.used &= kIntervalBlock | kWideIntervalBlock;
  return true;
}

// The block's counts of `slot` (below 32) as they are now.
IntervalCell BlockCounts(const IntervalCounters& c, uint32_t slot) {
  if (!HasIntervalBlock(c)) return {0, 0};
  if (HasWideIntervalBlock(c)) return c.wide[slot];
  return {c.small[slot].hits, c.small[slot].users};
}

// The counts of `slot` (below 32), once the waiting counts are in the
// blocks.
IntervalCell SettledSlotCounts(const IntervalCounters& c, uint32_t slot) {
  IntervalCell sum = BlockCounts(c, slot);
  for (unsigned i = 0, n = IntervalCellsInUse(c); i < n; ++i) {
    if (c.slot[i] != slot) continue;
    sum.hits += c.few[i].hits;
    sum.users += c.few[i].users;
    break;
  }
  return sum;
}

uint32_t ReadSlot(const NameTable* item, uint32_t slot, bool users) {
  if (!item || slot >= INTERVAL_SLOTS) return 0;
  if (HasIntervalBlock(item->vxIntervals)) SettleWaitingCounts();
  IntervalCell counts = SettledSlotCounts(item->vxIntervals, slot);
  return users ? counts.users : counts.hits;
}

void SetSlot(NameTable* item, uint32_t slot, uint32_t value, bool users) {
  if (!item || slot >= INTERVAL_SLOTS || (!value && !ReadSlot(item, slot, users))) return;
  IntervalCounters& c = item->vxIntervals;
  if (HasIntervalBlock(c)) {
    SettleWaitingCounts();
    // The pending cells go in first, so that the slot holds `value` alone.
    uint64_t peak = std::max<uint64_t>(c.smallPeak + uint64_t{TopCellCount(c)}, value);
    if (!HasWideIntervalBlock(c) && peak > kSmallIntervalCount && !Widen(c)) return;
    if (HasWideIntervalBlock(c)) {
      AddCellsInto(c, c.wide);
      (users ? c.wide[slot].users : c.wide[slot].hits) = value;
    } else {
      AddCellsInto(c, c.small);
      c.smallPeak = static_cast<uint16_t>(peak);
      (users ? c.small[slot].users : c.small[slot].hits) = static_cast<uint16_t>(value);
    }
    c.used &= kIntervalBlock | kWideIntervalBlock;
  } else if (IntervalCell* cell = TakeIntervalCell(&c, slot)) {
    (users ? cell->users : cell->hits) = value;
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
    if (block ? !Settle(*c) : !MoveIntoNewBlock(*c, TopCellCount(*c))) return nullptr;
    n = 0;
  }
  c->slot[n] = static_cast<uint8_t>(slot);
  c->few[n] = {0, 0};
  c->used = static_cast<uint8_t>((c->used & (kIntervalBlock | kWideIntervalBlock)) | (n + 1));
  return &c->few[n];
}

void AddIntervalCounts(NameTable* item, uint32_t slot, uint32_t hits, uint32_t users) {
  if (!item || slot >= INTERVAL_SLOTS || (!hits && !users)) return;
  if (IntervalCell* cell = CountingCell(&item->vxIntervals, slot)) {
    cell->hits += hits;
    cell->users += users;
  }
}

void SetIntervalHits(NameTable* item, uint32_t slot, uint32_t hits) { SetSlot(item, slot, hits, false); }
void SetIntervalUsers(NameTable* item, uint32_t slot, uint32_t users) { SetSlot(item, slot, users, true); }
uint32_t IntervalHits(const NameTable* item, uint32_t slot) { return ReadSlot(item, slot, false); }
uint32_t IntervalUsers(const NameTable* item, uint32_t slot) { return ReadSlot(item, slot, true); }

void AddItemIntervals(NameTable* into, const NameTable* from) {
  if (!into || !from || into == from) return;
  const IntervalCounters& c = from->vxIntervals;
  if (HasIntervalBlock(c)) {
    SettleWaitingCounts();
    for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
      IntervalCell counts = BlockCounts(c, s);
      AddIntervalCounts(into, s, counts.hits, counts.users);
    }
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
    if (HasWideIntervalBlock(*c)) {
      for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
        hits[s] = c->wide[s].hits;
        users[s] = c->wide[s].users;
      }
    } else {
      for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
        hits[s] = c->small[s].hits;
        users[s] = c->small[s].users;
      }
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
  uint32_t top = 0;
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) {
    counted += (hits[s] | users[s]) != 0;
    top = std::max({top, hits[s], users[s]});
  }
  // More slots than the few: straight into the block, no spill on the way.
  IntervalCounters& c = item->vxIntervals;
  if (counted > kFewIntervalSlots && MoveIntoNewBlock(c, top)) {
    if (HasWideIntervalBlock(c)) {
      for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) c.wide[s] = {hits[s], users[s]};
    } else {
      for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s)
        c.small[s] = {static_cast<uint16_t>(hits[s]), static_cast<uint16_t>(users[s])};
    }
    return;
  }
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) AddIntervalCounts(item, s, hits[s], users[s]);
}

void ReleaseIntervals(NameTable* item) {
  if (!item) return;
  if (HasIntervalBlock(item->vxIntervals)) FreeIntervalBlock(IntervalBlockOf(item->vxIntervals));
  memset(&item->vxIntervals, 0, sizeof item->vxIntervals);
}

namespace {

// The fields an item and its common record both name, but for the flags
// and the visit fields.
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
}
template <typename To, typename From>
void CopyVisitFields(To* to, const From& from) {
  to->vxLastPageWasForm = from.vxLastPageWasForm;
  to->vxLastPageTime = from.vxLastPageTime;
  to->vxLastPageEntryItem = from.vxLastPageEntryItem;
  to->vxTimeOnPages = from.vxTimeOnPages;
  to->vxTimeOnPagesCount = from.vxTimeOnPagesCount;
}

}  // namespace

void ItemToCommonRecord(const NameTable& in, NameTableCommonRecord* out, bool details) {
  out->size = EngineHook_ItemStamp().size;
  out->version = EngineHook_ItemStamp().version;
  out->vxOverflow = in.vxOverflow;
  out->vxTopFlag = in.vxTopFlag;
  out->vxDeleted = in.vxDeleted;
  CopyCommonFields(out, in);
  if (details) {
    CopyVisitFields(out, in);
  } else {
    out->vxLastPageWasForm = out->vxLastPageTime = out->vxLastPageEntryItem = 0;
    out->vxTimeOnPages = out->vxTimeOnPagesCount = 0;
  }
  uint32_t hits[INTERVAL_SLOTS], users[INTERVAL_SLOTS];
  ExpandIntervals(&in, hits, users);
  memcpy(out->vxIntervalHits, hits, sizeof hits);
  memcpy(out->vxIntervalUsers, users, sizeof users);
}

void ItemFromCommonRecord(const NameTableCommonRecord& in, NameTable* out, bool details) {
  // Any other word than 0 sets a flag, as it always did.
  out->vxOverflow = in.vxOverflow != 0;
  out->vxTopFlag = in.vxTopFlag != 0;
  out->vxDeleted = in.vxDeleted != 0;
  CopyCommonFields(out, in);
  if (details) CopyVisitFields(out, in);
  uint32_t hits[INTERVAL_SLOTS], users[INTERVAL_SLOTS];
  memcpy(hits, in.vxIntervalHits, sizeof hits);
  memcpy(users, in.vxIntervalUsers, sizeof users);
  LoadIntervals(out, hits, users);
}

void FreeEntryArray(SummaryTable* table, NameTable* item) {
  if (!item || !TableItemsHaveDetails(table) || !item->vxTopNames) return;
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
