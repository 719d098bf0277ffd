/*
 * The in-memory table model both engines count into: a SummaryTable of
 * NameTable items, each with hits and users in 32 interval slots and an
 * optional detail array of TopNameTable entries, and the day summary that
 * opens both engines' templates.
 *
 * Each form lies, up to its first pointer, exactly as the engines' stored
 * records (the asserted offsets below); a record converts with one copy of
 * that common part and the pointers by hand. What differs between the
 * engines (the width of a TopNameTable's values, which detail arrays a
 * section's items carry) is asked of the engine (engine_hooks.h).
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
 * NameTable, one item. Stored, bytes 0-343 are common to both engines:
 *
 *  off  size  field
 *    0    4   size, version 4
 *    8    4   vxOverflow            1 for item 0 of a table kept with a time-out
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
 *  332    4   label, 336 vxTopNamesCount, 340 detail array (pointer slots)
 */
struct NameTable {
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
  char* vxString;             /* owned label */
  uint32_t vxTopNamesCount;
  /* Detail array, by section: TopNameTable entries (visitors, surf
     sessions), or what the engine's section hangs there. */
  void* vxTopNames;
  uint32_t vxBanned;  /* web visitors: bit 0 a banned visit, bit 1 its entry page counted */
};
/* Bytes of an item that lie as in the record: everything before vxString. */
#define NAME_TABLE_COMMON_BYTES 332
static_assert(offsetof(NameTable, vxIntervalHits) == 40 && offsetof(NameTable, vxTotalByUsers) == 168 &&
              offsetof(NameTable, vxNonCachedTotalByHits) == 300 && offsetof(NameTable, vxTotalBytes) == 304 &&
              offsetof(NameTable, vxTimeOnPagesCount) == 328, "NameTable keeps the stored item layout");
static_assert(offsetof(NameTable, vxString) >= NAME_TABLE_COMMON_BYTES);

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
  NameTable** ItemArray;  /* ChunkSize slots; vxCount + DeleteCount in use */
  uint32_t* SortIndex;    /* ChunkSize slots; vxCount in label order once
                             UpdateSortIndex has run (top_lists.h) */
  class TopListIndex* Lookup;  /* in memory only: label look-up of top_lists.cpp */
  struct TableMemory* Memory;  /* in memory only: items and labels, table_memory.h */
  uint32_t RowStamp;           /* in memory only: row hints, top_lists.h */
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

/* Counters. Slots at or above 32 are not counted. */
void CountIntervalHit(NameTable* item, uint16_t slot);
void CountIntervalUser(NameTable* item, uint16_t slot);
void CountIntervalHitAndUser(NameTable* item, uint16_t slot, uint32_t user);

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
