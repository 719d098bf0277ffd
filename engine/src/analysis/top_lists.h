/*
 * Items of a SummaryTable, found by label: look-up through the table's
 * sort index, insertion, and, for tables kept with a time-out (visitors,
 * companies), the ageing of items out of the date list into a bounded top
 * list or into the overflow item 0.
 *
 * Item states: active (in the date list, time-out tables only), plain (no
 * time-out, in no list), top (vxTopFlag, in the top list), deleted
 * (vxDeleted, on the free list), overflow (item 0 of a time-out table).
 * The sort index holds every item that is not deleted, in label order; a
 * label occurs twice only as a top item directly followed by its active
 * twin. Numbers handed out are item number + 1, so 0 means failure.
 * The sort index is written out lazily: see UpdateSortIndex.
 */
#ifndef QUILLAN_TOP_LISTS_H
#define QUILLAN_TOP_LISTS_H

#include <stdint.h>

#include "table_items.h"

#define TOP_LIST_CHUNK 102  /* the web engine's first room (EngineHook_ItemLayout) */
#define TOP_LIST_OLD_CHUNK 100  /* capacity of tables read from older files */

/* What the caller of a table kept with a time-out brings: the run whose
   visits end when their items age out (endVisit of the item number, called
   with `context`; null ends nothing), and the label of the overflow item
   (null: "Others"). A null owner is an owner of neither. visitAhead (may
   be null) is told the item whose visit ends next once its row and detail
   entries were asked for, so that the owner can ask for the rows that the
   visit's end counts in; it must change nothing. */
struct TableOwner {
  void* context;
  void (*endVisit)(void* context, uint32_t item);
  const char* overflowLabel;
  void (*visitAhead)(void* context, uint32_t item);
};

/* Finds or adds `label` (or `altLabel` when not empty: an item found by its
   label takes that label). With a time-out, items whose last time plus the
   time-out lies before `time` leave the date list first; `finish` 1 ends
   their visits. `unusedLimit` has no effect. Sets *newItem to 1 when it
   created an item. Answers item number + 1, or 0 when memory ran out or the
   table is inconsistent. */
uint32_t AddTableItem(int finish, uint32_t* newItem, const TableOwner* owner, SummaryTable* table,
                      const char* label, const char* altLabel, uint32_t time, uint32_t timeout,
                      uint32_t unusedLimit, uint32_t topLimit, uint32_t firstPosition);
uint32_t InsertTopItem(SummaryTable* table, const char* label);
uint32_t InsertTopItemEx(int finish, uint32_t* newItem, const TableOwner* owner, SummaryTable* table,
                         const char* label, const char* altLabel, uint32_t time, uint32_t timeout,
                         uint32_t unusedLimit, uint32_t topLimit);
uint32_t InsertTopItemFrom(SummaryTable* table, const char* label, uint32_t firstPosition);
/* InsertTopItemEx without a time-out or an alternative label, for a label
   whose index hash the caller took (TopListIndex::Prefetch). */
uint32_t InsertTopItemHashed(const TableOwner* owner, SummaryTable* table, const char* label, uint32_t labelHash,
                             uint32_t time, uint32_t topLimit);
/* InsertTopItemEx (no alternative label, no visits ended) for a label whose
   row the caller keeps in *kept (item number + 1, 0 none): after the ageing,
   the kept row is taken without a look-up while it is still the active item
   of exactly this label. *kept receives the row answered; *newItem, when
   given, 1 when the row was created. labelHash, when given, is the label's
   index hash (TopListLabelHash). */
uint32_t InsertTopItemKept(const TableOwner* owner, SummaryTable* table, const char* label, uint32_t time,
                           uint32_t timeout, uint32_t topLimit, uint32_t* kept, uint32_t* newItem = nullptr,
                           const uint32_t* labelHash = nullptr);
/* InsertTopItemEx for a label whose index hash the caller took
   (TopListLabelHash): the label's slot is asked for from memory before the
   ageing, so that its fetch overlaps it. */
uint32_t InsertTopItemExHashed(int finish, uint32_t* newItem, const TableOwner* owner, SummaryTable* table,
                               const char* label, const char* altLabel, uint32_t labelHash, uint32_t time,
                               uint32_t timeout, uint32_t topLimit);

/* Item number + 1 of the active item labelled `label` (not a top item), or
   0 when there is none; adds nothing and ages nothing. */
uint32_t FindTopItem(SummaryTable* table, const char* label);

/* 1 found, with *position the sort-index position of the entry (a top item
   rather than its twin); 0 not found, with *position where the label
   belongs (also 0 when an entry has no label). */
int FindItemByName(const char* label, const SummaryTable* table, uint32_t firstPosition, uint32_t* position);

/* Finding and adding keep a label index beside the table (its Lookup) and
   write the SortIndex array only when asked: UpdateSortIndex brings its
   first vxCount entries into label order. FindItemByName and the record
   conversion call it; other code that reads SortIndex, or moves items to
   other numbers, calls it first. It changes only the array's contents.
   FreeTopListIndex drops the label index (FreeSummaryTableItems does). */
void UpdateSortIndex(const SummaryTable* table);
void FreeTopListIndex(SummaryTable* table);

/* A table's label index with the sort order written out first, taken off
   the table and emptied, its arrays kept for a table of the same kind (a
   real-time day's table for the next day's); null when the table has none
   worth keeping. AttachTopListIndex rebuilds it for a table without an
   index and hangs it there, and frees it otherwise. */
class TopListIndex* DetachTopListIndex(SummaryTable* table);
void AttachTopListIndex(SummaryTable* table, class TopListIndex* index);
void DeleteTopListIndex(class TopListIndex* index);

/* Sets the list heads to -1; with a time-out also creates the arrays and the
   overflow item 0. 1 done, 0 out of memory. */
int InitSummaryTableItems(const TableOwner* owner, SummaryTable* table, uint32_t timeout);

/* Row stamps. A caller that counts a label again and again keeps the row it
   was counted in with the table's RowStamp of that moment, and while the
   stamp is unchanged takes the row without reading its label. So every
   change of what a row number holds (an item freed, reused, relabelled,
   moved to another number, aged into the top list, the table emptied or
   reloaded) sets RowStamp to 0, through TableRowsChanged. A stamp is handed
   out from one process-wide count, so no other table, and no later state of
   this one, ever carries it again. */
static inline void TableRowsChanged(SummaryTable* table) { table->RowStamp = 0; }
/* The table's stamp, handed out now when it has none; 0 for a table kept
   with a time-out, whose items move with every hit that ages them. */
uint32_t TableRowStamp(SummaryTable* table);

/* Sort order of labels: first characters with lower-case letters taken as
   upper case, compared as signed bytes; then the whole labels without case. */
int CompareItemLabels(const char* a, const char* b);

/* Date list (newest at the head) and top list primitives. */
void _InsertLinkListItem(SummaryTable* table, uint32_t item);
void _UnlinkItemFromList(SummaryTable* table, uint32_t item);
void _InsertTopItemIntoList(SummaryTable* table, uint32_t item);
void _UnlinkItemFromTopTableList(SummaryTable* table, uint32_t item);
void CheckLinkList(const SummaryTable* table, const char* where);

#endif /* QUILLAN_TOP_LISTS_H */
