/*
 * The memory of a SummaryTable's items, labels and small detail arrays,
 * owned by the table: items come from chunks, labels and detail arrays from
 * a bump arena, hanging on the table (its Memory) and going with it in one
 * call, instead of one heap block each. A room that is given back (a
 * deleted item's label, a label replaced, an ended visit's entries) serves
 * the next one of its size.
 *
 * Items and labels that came from elsewhere (malloc'd by a caller that
 * built a table by hand) are freed one by one by the same calls.
 */
#ifndef QUILLAN_TABLE_MEMORY_H
#define QUILLAN_TABLE_MEMORY_H

#include <stddef.h>
#include <string.h>

#include "short_copy.h"

#include "table_items.h"

/* A zeroed item of the table's item size with size and version set, or
   null when memory ran out. */
NameTable* NewTableItem(SummaryTable* table);
/* Clears an item of `bytes` bytes. A real-time day's tables take their
   items from blocks the day before left, so each new row is cleared: the
   common sizes inline, not through the CRT's memset. */
inline void ClearItemBytes(void* item, size_t bytes) {
  if (bytes == sizeof(NameTable))
    ShortZero<sizeof(NameTable)>(static_cast<char*>(item));
  else if (bytes == kCountItemBytes)
    ShortZero<kCountItemBytes>(static_cast<char*>(item));
  else
    memset(item, 0, bytes);
}
/* The bytes of the items the table makes: the engine's item size
   (EngineHook_ItemLayout), or less where the engine set it for a table
   whose items leave out its later fields (at least kCountItemBytes).
   SetTableItemBytes holds for an empty table until its items are freed
   (FreeTableItems); false when memory ran out or the table has items (it
   keeps the size it had). */
size_t TableItemBytes(const SummaryTable* table);
bool SetTableItemBytes(SummaryTable* table, size_t bytes);
/* Whether the table's items have the fields from vxTopNames on: a table
   made for counts alone has items of kCountItemBytes (table_items.h). */
inline bool TableItemsHaveDetails(const SummaryTable* table) { return TableItemBytes(table) > kCountItemBytes; }
/* A copy of text (length bytes, then a NUL) owned by the table, or null. */
char* CopyTableLabel(SummaryTable* table, const char* text, size_t length);
char* CopyTableLabel(SummaryTable* table, const char* text);
/* The label is no longer referenced by any item of the table. */
void ReleaseTableLabel(SummaryTable* table, char* label);
/* Rooms for the detail arrays of the table's items (a visitor's entries
   and their values), which come and go with the visits: small ones from the
   table's memory, where a room given back serves the next of its size.
   `bytes` is what the array holds; a room's size follows from it, so the
   caller keeps no capacity. Without a table, and for rooms that came from
   elsewhere, the C heap serves (malloc, realloc, free). Null when memory
   ran out (GrowDetailRoom then leaves the old room as it was). */
void* NewDetailRoom(SummaryTable* table, size_t bytes);
void* GrowDetailRoom(SummaryTable* table, void* room, size_t bytes, size_t wanted);
void ReleaseDetailRoom(SummaryTable* table, void* room, size_t bytes);
/* The table is about to be freed whole (FreeTableItems): rooms given back
   from now on go with its memory instead of waiting for reuse, so freeing
   its items' detail arrays does not write into each of them. */
void RetireTableRooms(SummaryTable* table);
/* Frees every item and label of the table, its two arrays and its label
   index; the counts stay as they were. The items' detail arrays go first
   (FreeEntryArray, FreeSectionDetailArrays). */
void FreeTableItems(SummaryTable* table);
/* The same, with before(table, item, context) called for each item just
   before it goes (its detail arrays freed there): one walk over a big
   table's rows instead of two. */
void FreeTableItemsAfter(SummaryTable* table, void (*before)(SummaryTable*, NameTable*, void*), void* context);

/* Whole blocks of the tables' memory (kTableBlockBytes, starting on a
   page) for a pool that serves table items, such as their interval blocks
   (interval_blocks.h): *zero tells a fresh block, all zero, from one a
   freed table left. Null when memory ran out or the growth gate refused.
   A block counts as in use until it is given back. */
constexpr size_t kTableBlockBytes = 64 * 1024;
void* TakeTableBlock(bool* zero);
void GiveTableBlock(void* block);

/* realloc for a table's arrays (items, sort index, detail arrays), through
   the growth gate below. */
void* ResizeTableArray(void* array, size_t bytes);
/* Test seam: while a gate is set, every new block, large detail room and
   array growth of any table asks it first, and a 0 answer fails that
   growth as if memory ran out. Null removes the gate. */
typedef int (*TableGrowthGate)(size_t bytes);
void SetTableGrowthGate(TableGrowthGate gate);

/* Frees the blocks that freed tables left for the next ones; a run calls it
   at its end. */
void TableBlocks_Release();

#endif /* QUILLAN_TABLE_MEMORY_H */
