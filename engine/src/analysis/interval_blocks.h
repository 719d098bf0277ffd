/*
 * The 32-cell blocks of items' interval counters (IntervalCounters,
 * table_items.h), of 16-bit cells or of 32-bit ones: where they come from,
 * and the counts on their way into the 16-bit ones.
 *
 * An item with a block counts into a few pending cells of its own; when
 * they are full their counts are not added into the block at once but wait
 * in one list of the engine beside those of other items, and the list is
 * added in one loop when it is full. A block is far from its item and
 * seldom in a processor cache, and a loop of independent additions waits
 * for many such blocks at once instead of one after another. An item does
 * not know its table, so the list is the engine's, behind a lock. A block
 * of 32-bit cells belongs to one of the few items counted tens of
 * thousands of times: its counts go in at once.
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
SmallIntervalCell* NewSmallIntervalBlock();
IntervalCell* NewWideIntervalBlock();
/* A block as its item holds it, for giving it back. */
struct IntervalBlockRef {
  void* cells;  /* null: no block */
  bool wide;
};
inline IntervalBlockRef IntervalBlockOf(const IntervalCounters& c) {
  if (!HasIntervalBlock(c)) return {nullptr, false};
  if (HasWideIntervalBlock(c)) return {c.wide, true};
  return {c.small, false};
}
/* Gives blocks back under one taking of the lock; the waiting counts are
   settled first. */
void FreeIntervalBlocks(const IntervalBlockRef* blocks, unsigned count);
inline void FreeIntervalBlock(IntervalBlockRef block) { FreeIntervalBlocks(&block, 1); }
/* Adds cells[i] into block[slots[i]] for i below count, now or later; the
   caller knows no sum passes a 16-bit count. */
void AddIntoBlockLater(SmallIntervalCell* block, const uint8_t* slots, const IntervalCell* cells, unsigned count);
/* Every waiting count into its block. */
void SettleWaitingCounts();

/* Reads one count of each cache line of the item's block, if any, so that
   its misses start now; the sum means nothing. */
inline uint32_t TouchIntervalBlock(const IntervalCounters& c) {
  if (!HasIntervalBlock(c)) return 0;
  uint32_t sum = 0;
  if (HasWideIntervalBlock(c)) {
    for (uint32_t s = 0; s < INTERVAL_SLOTS; s += 64 / sizeof(IntervalCell)) sum += c.wide[s].hits;
  } else {
    for (uint32_t s = 0; s < INTERVAL_SLOTS; s += 64 / sizeof(SmallIntervalCell)) sum += c.small[s].hits;
  }
  return sum;
}

#endif /* QUILLAN_INTERVAL_BLOCKS_H */
