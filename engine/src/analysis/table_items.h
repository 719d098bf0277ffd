/*
 * The in-memory table model both engines count into: a SummaryTable of
 * NameTable items, each with hits and users in 32 interval slots and an
 * optional detail array of TopNameTable entries, and the day summary that
 * opens both engines' templates.
 *
 * An item keeps its interval counters in a sparse form (IntervalCounters);
 * stored records keep all 32 slots, and convert through the counters' API
 * below. The table and the day summary lie, up to their first pointer,
 * exactly as the engines' stored records (the asserted offsets below). What
 * differs between the engines (the width of a TopNameTable's values, which
 * detail arrays a section's items carry) is asked of the engine
 * (engine_hooks.h).
 */
#ifndef QUILLAN_TABLE_ITEMS_H
#define QUILLAN_TABLE_ITEMS_H

#include <stddef.h>
#include <stdint.h>

#define INTERVAL_SLOTS 32

/* One detail entry of an item: `count` values, whose width the engine
   gives per entry (EngineHook_TopNameWidth). */
struct TopNameTable {
  uint32_t size;     /* 14 */
  uint32_t version;
  uint16_t count;
  union {
    uint16_t* itemNumbers;
    uint32_t* pathSteps;
    void* values;
  };
};

/*
 * The hits and users of an item per interval slot. Most items of a long log
 * are counted in a few slots only, so up to kFewIntervalSlots cells lie in
 * the item, each with its slot, in the order they were first counted; an
 * item counted in more gets a block of all 32 (interval_blocks.h), which
 * goes with the item (ReleaseIntervals). A block's item still counts into cells of its
 * own (up to kPendingIntervalSlots, beside the block's address) and adds
 * them into the block only when they are full: an item counted once every
 * few hours then reaches its block on one count in four, not on each, and a
 * log in time order counts in the item's own line for long. Full cells
 * wait beside other items' to be added in together (interval_blocks.h); a
 * slot's count is the block's, once they are in, plus its pending cell's.
 * A block starts with 16-bit cells, half the memory: most items with a
 * block are counted a few hundred times. `smallPeak` bounds every count of
 * such a block, those on their way into it included, so that before one
 * could pass 65,535 the item moves to a block of 32-bit cells, without
 * reading the block whose misses the waiting list exists to spare.
 * All zero bytes is the empty form, so a zeroed item is a valid one; a copy
 * of an item must not keep the block (it would be freed twice).
 */
/* Five: a client of a many-client log is often seen in that many hours,
   and the sixth entry would cost every item 8 bytes more than the blocks
   it saves. */
constexpr unsigned kFewIntervalSlots = 5;
/* The block's address takes the last cell's room. */
constexpr unsigned kPendingIntervalSlots = kFewIntervalSlots - 1;
constexpr uint8_t kIntervalBlock = 0x80;      /* bit of `used`: the item has a block */
constexpr uint8_t kWideIntervalBlock = 0x40;  /* bit of `used`: the block's cells are 32-bit */
constexpr uint32_t kSmallIntervalCount = 0xFFFF;  /* the highest count of a 16-bit cell */
struct IntervalCell {
  uint32_t hits;
  uint32_t users;
};
struct SmallIntervalCell {
  uint16_t hits;
  uint16_t users;
};
struct IntervalCounters {
  uint8_t slot[kFewIntervalSlots];
  uint8_t used;        /* cells of `few` in use, | the block bits */
  uint16_t smallPeak;  /* no count of the 16-bit block is above it; 0 without one */
  union {
    IntervalCell few[kFewIntervalSlots];
    struct {
      IntervalCell pending[kPendingIntervalSlots];  /* `few`'s first cells */
      union {                                       /* INTERVAL_SLOTS cells */
        SmallIntervalCell* small;                   /* without kWideIntervalBlock */
        IntervalCell* wide;                         /* with it */
      };
    };
  };
};
static_assert(sizeof(IntervalCounters) == 48, "the counters fill the rest of an item's first line");
inline unsigned IntervalCellsInUse(const IntervalCounters& c) { return c.used & (kWideIntervalBlock - 1); }
inline bool HasIntervalBlock(const IntervalCounters& c) { return (c.used & kIntervalBlock) != 0; }
inline bool HasWideIntervalBlock(const IntervalCounters& c) { return (c.used & kWideIntervalBlock) != 0; }

/*
 * NameTable, one item. Its stored form (the first 332 bytes of both
 * engines' item records) is NameTableCommonRecord below; the record's size
 * and version are the engine's (EngineHook_ItemStamp), not kept per item.
 *
 * 128 bytes, two cache lines from the tables' memory: the first holds what
 * a count writes (the totals, the bytes and the slots' counters), so a
 * count in a row that needs no look at its label touches one line; the
 * second what look-ups and the date list use, and last what only some
 * sections' items carry: a detail array and a visit's fields. A table made
 * for counts alone (Top Users, which holds every client) takes items that
 * end before those (kCountItemBytes, SetTableItemBytes): code that may meet
 * such a table asks TableItemsHaveDetails before it reads or writes them.
 */
struct NameTable {
  uint32_t vxTotalByHits;
  uint32_t vxTotalByUsers;
  double vxTotalBytes;
  IntervalCounters vxIntervals;  /* through the counters' API only */
  char* vxString;                /* owned label */
  uint32_t vxLastDateTime;
  int32_t vxPrevLink;  /* -1 none */
  int32_t vxNextLink;
  uint32_t vxNonCachedTotalByHits;
  uint32_t vxOriginalIndex;
  /* Flags, 0 or 1 (stored as 32-bit words). */
  uint8_t vxOverflow;  /* 1 for item 0 of a table kept with a time-out */
  uint8_t vxTopFlag;
  uint8_t vxDeleted;
  uint8_t vxBanned;  /* web visitors: bit 0 a banned visit, bit 1 its entry page counted */
  /* From here on only in items with details. Detail array, by section:
     TopNameTable entries (visitors, surf sessions), or what the engine's
     section hangs there. */
  void* vxTopNames;
  uint32_t vxTopNamesCount;
  uint32_t vxLastPageWasForm;
  uint32_t vxLastPageTime;
  uint32_t vxLastPageEntryItem;
  uint32_t vxTimeOnPages;
  uint32_t vxTimeOnPagesCount;
};
static_assert(sizeof(NameTable) == 128 && offsetof(NameTable, vxIntervals) + sizeof(IntervalCounters) == 64,
              "an item is two cache lines, the counting fields the first");
/* The bytes of an item without details. */
constexpr size_t kCountItemBytes = offsetof(NameTable, vxTopNames);
static_assert(kCountItemBytes == 96 && kCountItemBytes % 32 == 0);

#pragma pack(push, 1)
/*
 * NameTableCommonRecord, 332 bytes: the part of an item record common to
 * both engines.
 *
 *  off  size  field
 *    0    4   size, version 4
 *    8    4   vxOverflow
 *   12    4   vxTopFlag, 16 vxDeleted
 *   20    4   vxPrevLink, 24 vxNextLink (i32, -1 none)
 *   28    4   vxLastDateTime
 *   32    4   vxOriginalIndex
 *   36    4   vxTotalByHits, 40 hits per slot (u32[32])
 *  168    4   vxTotalByUsers, 172 users per slot (u32[32])
 *  300    4   vxNonCachedTotalByHits
 *  304    8   vxTotalBytes (double)
 *  312   20   vxLastPageWasForm, vxLastPageTime, vxLastPageEntryItem,
 *             vxTimeOnPages, vxTimeOnPagesCount
 */
struct NameTableCommonRecord {
  uint32_t size;
  uint32_t version;
  uint32_t vxOverflow;
  uint32_t vxTopFlag;
  uint32_t vxDeleted;
  int32_t vxPrevLink;
  int32_t vxNextLink;
  uint32_t vxLastDateTime;
  uint32_t vxOriginalIndex;
  uint32_t vxTotalByHits;
  uint32_t vxIntervalHits[INTERVAL_SLOTS];
  uint32_t vxTotalByUsers;
  uint32_t vxIntervalUsers[INTERVAL_SLOTS];
  uint32_t vxNonCachedTotalByHits;
  double vxTotalBytes;
  uint32_t vxLastPageWasForm;
  uint32_t vxLastPageTime;
  uint32_t vxLastPageEntryItem;
  uint32_t vxTimeOnPages;
  uint32_t vxTimeOnPagesCount;
};
#pragma pack(pop)
#define NAME_TABLE_COMMON_BYTES 332
static_assert(sizeof(NameTableCommonRecord) == NAME_TABLE_COMMON_BYTES &&
                  offsetof(NameTableCommonRecord, vxIntervalHits) == 40 &&
                  offsetof(NameTableCommonRecord, vxTotalByUsers) == 168 &&
                  offsetof(NameTableCommonRecord, vxNonCachedTotalByHits) == 300 &&
                  offsetof(NameTableCommonRecord, vxTotalBytes) == 304 &&
                  offsetof(NameTableCommonRecord, vxTimeOnPagesCount) == 328,
              "the common item record keeps its stored layout");
/* Conversion of an item's common part; the record's counters come back
   into `out`'s, whose old ones are released. `details`: the item has the
   fields from vxTopNames on (TableItemsHaveDetails); an item without them
   stores its visit fields as 0 and takes none. */
void ItemToCommonRecord(const NameTable& in, NameTableCommonRecord* out, bool details);
void ItemFromCommonRecord(const NameTableCommonRecord& in, NameTable* out, bool details);

/*
 * SummaryTable, one section's list of items. Stored, bytes 0-43 are common
 * to both engines:
 *
 *  off  size  field
 *    0    8   size, version
 *    8    4   TopCount, 12 vxCount, 16 DeleteCount
 *   20    4   DeleteListHead, 24 DateListHead, 28 DateListTail,
 *             32 TopTableListHead, 36 TopTableListTail (i32, -1 none)
 *   40    4   ChunkSize
 */
struct SummaryTable {
  uint32_t size;
  uint32_t version;
  uint32_t TopCount;
  uint32_t vxCount;
  uint32_t DeleteCount;
  int32_t DeleteListHead;
  int32_t DateListHead;
  int32_t DateListTail;
  int32_t TopTableListHead;
  int32_t TopTableListTail;
  uint32_t ChunkSize;
  uint32_t reserved[2];
  NameTable** ItemArray;  /* ChunkSize slots; vxCount + DeleteCount in use,
                             the rest unset */
  uint32_t* SortIndex;    /* ChunkSize slots; vxCount in label order once
                             UpdateSortIndex has run (top_lists.h) */
  class TopListIndex* Lookup;  /* in memory only: label look-up of top_lists.cpp */
  struct TableMemory* Memory;  /* in memory only: items and labels, table_memory.h */
  uint32_t RowStamp;           /* in memory only: row hints, top_lists.h */
  struct TableSideState* SideState;  /* in memory only: table_side_state.h */
};
#define SUMMARY_TABLE_COMMON_BYTES 52
static_assert(offsetof(SummaryTable, ChunkSize) == 40 && offsetof(SummaryTable, reserved) == 44,
              "SummaryTable keeps the stored table layout");
static_assert(offsetof(SummaryTable, ItemArray) >= SUMMARY_TABLE_COMMON_BYTES);

/*
 * DaySummary, bytes 0-371 of both engines' templates: the day being counted
 * and the days closed so far.
 *
 *  off  size  field
 *    0    8   size, version
 *    8    4   TodayDateTime        first hit of the current day, 0 before
 *   12   60   Today                the current day as text
 *   72    4   TodaysHits, 76 TodaysUsers, 80 DaysCounted
 *   84   12   WeekdayHits, WeekdayVisits, WeekdayCount
 *   96   12   WeekendHits, WeekendVisits, WeekendCount
 *  108    4   UserSessionsTimeCount, 112 UserSessionsTime (seconds)
 *  116   60   BusiestHitsDay       + 176 u32 its hits
 *  180   60   QuietestHitsDay      + 240 u32 its hits (all bits set until a day closes)
 *  244   60   BusiestVisitsDay     + 304 u32 its visits
 *  308   60   QuietestVisitsDay    + 368 u32 its visits (likewise)
 */
struct DaySummary {
  uint32_t size;
  uint32_t version;
  uint32_t TodayDateTime;
  char Today[60];
  uint32_t TodaysHits;
  uint32_t TodaysUsers;
  uint32_t DaysCounted;
  uint32_t WeekdayHits;
  uint32_t WeekdayVisits;
  uint32_t WeekdayCount;
  uint32_t WeekendHits;
  uint32_t WeekendVisits;
  uint32_t WeekendCount;
  uint32_t UserSessionsTimeCount;
  uint32_t UserSessionsTime;
  char BusiestHitsDay[60];
  uint32_t BusiestHitsDayHits;
  char QuietestHitsDay[60];
  uint32_t QuietestHitsDayHits;
  char BusiestVisitsDay[60];
  uint32_t BusiestVisitsDayVisits;
  char QuietestVisitsDay[60];
  uint32_t QuietestVisitsDayVisits;
};
#define DAY_SUMMARY_BYTES 372
static_assert(sizeof(DaySummary) == DAY_SUMMARY_BYTES && offsetof(DaySummary, Today) == 12 &&
              offsetof(DaySummary, TodaysHits) == 72 && offsetof(DaySummary, WeekendHits) == 96 &&
              offsetof(DaySummary, UserSessionsTime) == 112 && offsetof(DaySummary, BusiestHitsDay) == 116 &&
              offsetof(DaySummary, QuietestHitsDayHits) == 240 && offsetof(DaySummary, BusiestVisitsDay) == 244 &&
              offsetof(DaySummary, QuietestVisitsDayVisits) == 368,
              "DaySummary keeps the stored template layout");

/* Interval counters. Slots at or above 32 are not counted and read 0.
   When memory for the 32-slot form runs out the slot's count is lost; the
   totals stay right. */
/* The cell that counts go to for `slot` (below 32), made when the item has
   none; null when memory ran out. */
IntervalCell* TakeIntervalCell(IntervalCounters* counters, uint32_t slot);
/* The same, inline for the cell a count usually finds: the one of the slot
   counted last. */
inline IntervalCell* CountingCell(IntervalCounters* c, uint32_t slot) {
  unsigned n = IntervalCellsInUse(*c);
  if (n && c->slot[n - 1] == slot) return &c->few[n - 1];
  return TakeIntervalCell(c, slot);
}
/* One hit (user) in `slot`, with the item's total. */
inline void CountIntervalHit(NameTable* item, uint16_t slot) {
  if (!item || slot >= INTERVAL_SLOTS) return;
  if (IntervalCell* cell = CountingCell(&item->vxIntervals, slot)) ++cell->hits;
  ++item->vxTotalByHits;
}
inline void CountIntervalUser(NameTable* item, uint16_t slot) {
  if (!item || slot >= INTERVAL_SLOTS) return;
  if (IntervalCell* cell = CountingCell(&item->vxIntervals, slot)) ++cell->users;
  ++item->vxTotalByUsers;
}
inline void CountIntervalHitAndUser(NameTable* item, uint16_t slot, uint32_t user) {
  if (!item || slot >= INTERVAL_SLOTS) return;
  user = user ? 1 : 0;
  if (IntervalCell* cell = CountingCell(&item->vxIntervals, slot)) {
    ++cell->hits;
    cell->users += user;
  }
  ++item->vxTotalByHits;
  item->vxTotalByUsers += user;
}
/* Adds to one slot's counts, leaving the totals alone. */
void AddIntervalCounts(NameTable* item, uint32_t slot, uint32_t hits, uint32_t users);
/* Sets one slot's hits (users). */
void SetIntervalHits(NameTable* item, uint32_t slot, uint32_t hits);
void SetIntervalUsers(NameTable* item, uint32_t slot, uint32_t users);
uint32_t IntervalHits(const NameTable* item, uint32_t slot);
uint32_t IntervalUsers(const NameTable* item, uint32_t slot);
/* Adds every slot of `from` into `into` (totals alone). */
void AddItemIntervals(NameTable* into, const NameTable* from);
/* All 32 slots of the item into the arrays, or from them (replacing what
   the item had). */
void ExpandIntervals(const NameTable* item, uint32_t hits[INTERVAL_SLOTS], uint32_t users[INTERVAL_SLOTS]);
void LoadIntervals(NameTable* item, const uint32_t hits[INTERVAL_SLOTS], const uint32_t users[INTERVAL_SLOTS]);
/* Frees the item's 32-slot block, if any, and empties its counters; every
   path that drops or zeroes an item calls it first. */
void ReleaseIntervals(NameTable* item);

/* Release. FreeSummaryTableItems frees each item with its label and
   TopNameTable entries, then the two arrays; tables whose items carry other
   detail arrays free those first (FreeSectionDetailArrays, which asks the
   engine what the section's items carry). */
void FreeSummaryTableItems(SummaryTable* table);
void FreeSectionDetailArrays(SummaryTable* table, uint32_t section);
/* Frees an item's TopNameTable entries with their values; those from the
   memory of `table`, the item's table, go back to it (table_memory.h). */
void FreeEntryArray(SummaryTable* table, NameTable* item);
void FreeItemTopNames(SummaryTable* table, uint32_t itemNumber);

#endif /* QUILLAN_TABLE_ITEMS_H */
