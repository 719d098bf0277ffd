/*
 * Stored forms of the analysis tables: the byte-packed, little-endian
 * records that the day files of the file database hold. Pointer slots are
 * 32-bit and carry file offsets (0 for none); the in-memory forms in
 * analysis_tables.h hold real pointers, and the To/From helpers below
 * convert between the two.
 */
#ifndef QUILLAN_ANALYSIS_TABLES_RECORDS_H
#define QUILLAN_ANALYSIS_TABLES_RECORDS_H

#include <stdint.h>

#include "table_items.h"

#define TABLES_VERSION 769

#pragma pack(push, 1)

/*
 * TemplateTableRecord, 1840 bytes: the session summary.
 *
 *  off  size  field
 *    0    4   size (1840)
 *    4    4   version (769)
 *    8    4   TodayDateTime        first hit of the current day, 0 before
 *   12   60   Today                the current day as text
 *   72    4   TodaysHits
 *   76    4   TodaysUsers
 *   80    4   DaysCounted
 *   84   12   WeekdayHits, WeekdayVisits, WeekdayCount
 *   96   12   WeekendHits, WeekendVisits, WeekendCount
 *  108    4   UserSessionsTimeCount
 *  112    4   UserSessionsTime     seconds
 *  116   60   BusiestHitsDay       + 176 u32 its hits
 *  180   60   QuietestHitsDay      + 240 u32 its hits (all bits set until a day closes)
 *  244   60   BusiestVisitsDay     + 304 u32 its visits
 *  308   60   QuietestVisitsDay    + 368 u32 its visits (likewise)
 *  372  128   visits per interval                      (data type 0)
 *  500  128   domestic visits per interval             (1)
 *  628  128   international visits per interval        (2)
 *  756  128   visits of unresolved origin per interval (3)
 *  884    4   DocumentHits
 *  888  128   hits per interval                        (4)
 * 1016  128   home-page hits per interval              (5)
 * 1144  128   status-304 hits per interval             (6)
 * 1272  256   bytes per interval, double[32]           (11)
 * 1528  128   failed hits per interval                 (7)
 * 1656  128   other-method hits per interval           (8)
 * 1784    4   FormHits
 * 1788    4   FailedFormHits
 * 1792   16   Failed500 .. Failed503
 * 1808   20   Failed400 .. Failed404
 * 1828    4   TopTablesCount       45
 * 1832    4   TopTablesPtr         offset of the 45 SummaryTableRecords
 * 1836    4   TopUsersPtr          offset of the top-users SummaryTableRecord
 */
struct TemplateTableRecord {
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
  uint32_t IntervalVisits[INTERVAL_SLOTS];
  uint32_t IntervalDomesticVisits[INTERVAL_SLOTS];
  uint32_t IntervalInternationalVisits[INTERVAL_SLOTS];
  uint32_t IntervalUnresolvedVisits[INTERVAL_SLOTS];
  uint32_t DocumentHits;
  uint32_t IntervalHits[INTERVAL_SLOTS];
  uint32_t IntervalHomePageHits[INTERVAL_SLOTS];
  uint32_t IntervalCachedHits[INTERVAL_SLOTS];
  double IntervalBytes[INTERVAL_SLOTS];
  uint32_t IntervalFailedHits[INTERVAL_SLOTS];
  uint32_t IntervalOtherMethodHits[INTERVAL_SLOTS];
  uint32_t FormHits;
  uint32_t FailedFormHits;
  uint32_t Failed500, Failed501, Failed502, Failed503;
  uint32_t Failed400, Failed401, Failed402, Failed403, Failed404;
  uint32_t TopTablesCount;
  uint32_t TopTablesPtr;
  uint32_t TopUsersPtr;
};
static_assert(sizeof(TemplateTableRecord) == 1840, "TemplateTable record is 1840 bytes");

/*
 * SummaryTableRecord, 60 bytes: one section's list of items.
 *
 *  off  size  field
 *    0    4   size (60)
 *    4    4   version (769)
 *    8    4   TopCount          items moved into the top list so far
 *   12    4   vxCount           live items, also sort-index entries
 *   16    4   DeleteCount       items on the free list
 *   20    4   DeleteListHead    i32, -1 none
 *   24    4   DateListHead      i32, newest, -1 none
 *   28    4   DateListTail      i32, oldest, -1 none
 *   32    4   TopTableListHead  i32, -1 none
 *   36    4   TopTableListTail  i32, -1 none
 *   40    4   ChunkSize         capacity of both arrays
 *   44    8   reserved, 0
 *   52    4   item array        offset of vxCount + DeleteCount NameTableRecords
 *   56    4   sort index        offset of vxCount u32 item numbers
 */
struct SummaryTableRecord {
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
  uint32_t ItemArray;
  uint32_t SortIndex;
};
static_assert(sizeof(SummaryTableRecord) == 60, "SummaryTable record is 60 bytes");

/*
 * NameTableRecord, 348 bytes: one item of a section.
 *
 *  off  size  field
 *    0    4   size (348)
 *    4    4   version (769)
 *    8    4   vxOverflow            1 for item 0 of a table kept with a time-out
 *   12    4   vxTopFlag             1 while in the top list
 *   16    4   vxDeleted             1 while on the free list
 *   20    4   vxPrevLink            i32, -1 none
 *   24    4   vxNextLink            i32, -1 none
 *   28    4   vxLastDateTime        last hit (all bits set for the overflow item)
 *   32    4   vxOriginalIndex       0
 *   36    4   vxTotalByHits
 *   40  128   hits per interval slot
 *  168    4   vxTotalByUsers
 *  172  128   users per interval slot
 *  300    4   vxNonCachedTotalByHits
 *  304    8   vxTotalBytes          double
 *  312    4   vxLastPageWasForm
 *  316    4   vxLastPageTime
 *  320    4   vxLastPageEntryItem
 *  324    4   vxTimeOnPages
 *  328    4   vxTimeOnPagesCount
 *  332    4   vxString              offset of the label
 *  336    4   vxTopNamesCount       entries of the detail array
 *  340    4   detail array          offset; its form depends on the section
 *  344    4   vxBanned
 */
struct NameTableRecord {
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
  uint32_t vxString;
  uint32_t vxTopNamesCount;
  uint32_t vxTopNames;
  uint32_t vxBanned;
};
static_assert(sizeof(NameTableRecord) == 348, "NameTable record is 348 bytes");

/*
 * TopNameTableRecord, 14 bytes: one entry of a visitor's detail array.
 *
 *  off  size  field
 *    0    4   size (14)
 *    4    4   version (769)
 *    8    2   count
 *   10    4   values            offset of the value block
 */
struct TopNameTableRecord {
  uint32_t size;
  uint32_t version;
  uint16_t count;
  uint32_t values;
};
static_assert(sizeof(TopNameTableRecord) == 14, "TopNameTable record is 14 bytes");

/*
 * SearchDetailRecord, 20 bytes: an engine, word or phrase linked to an item
 * of the search sections.
 *
 *  off  size  field
 *    0    8   reserved, 0
 *    8    4   Hits
 *   12    4   Sessions          hits that opened a visit
 *   16    4   Text              offset of the text
 */
struct SearchDetailRecord {
  uint32_t reserved[2];
  uint32_t Hits;
  uint32_t Sessions;
  uint32_t Text;
};
static_assert(sizeof(SearchDetailRecord) == 20, "search detail record is 20 bytes");

#pragma pack(pop)

#endif /* QUILLAN_ANALYSIS_TABLES_RECORDS_H */
