/*
 * The 32-cell blocks of items' interval counters (IntervalCounters,
 * table_items.h): where they come from, and the counts on their way into
 * them.
 *
 * An item with a block counts into a few pending cells of its own; when
 * they are full their counts are not added into the block at once but wait
 * in one list of the engine beside those of other items, and the list is
 * added in one loop when it is full. A block is far from its item and
 * seldom in a processor cache, and a loop of independent additions waits
 * for many such blocks at once instead of one after another. An item does
 * not know its table, so the list is the engine's, behind a lock.
 *
 * Whatever reads or frees a block settles the waiting counts first
 * (SettleWaitingCounts); table_items.cpp, table_memory.cpp (a table freed
 * whole) and the day file's writer (its blocks read ahead) are the only
 * callers.
 */
#ifndef QUILLAN_INTERVAL_BLOCKS_H
#define QUILLAN_INTERVAL_BLOCKS_H

#include <stdint.h>

#include "table_items.h"

/* A block of INTERVAL_SLOTS zero cells, or null when memory ran out. */
IntervalCell* NewIntervalBlock();
/* Gives a block back; its waiting counts are settled first. */
void FreeIntervalBlock(IntervalCell* block);
/* The same for `count` blocks under one taking of the lock. */
void FreeIntervalBlocks(IntervalCell* const* blocks, unsigned count);
/* Adds cells[i] into block[slots[i]] for i below count, now or later. */
void AddIntoBlockLater(IntervalCell* block, const uint8_t* slots, const IntervalCell* cells, unsigned count);
/* Every waiting count into its block. */
void SettleWaitingCounts();

#endif /* QUILLAN_INTERVAL_BLOCKS_H */
