// The interval blocks of table items and the counts waiting to be added
// into them.
#include "interval_blocks.h"

#include <stdlib.h>

#include <atomic>
#include <mutex>

namespace {

struct WaitingCount {
  IntervalCell* cell;
  uint32_t hits;
  uint32_t users;
};

// 4 KB: stays in the first-level cache beside the counting, and holds
// enough additions for the processor to overlap their misses.
constexpr unsigned kWaitingCounts = 256;

// Taken once per four new slots of an item with a block: uncontended, it
// costs far less than the miss it saves.
std::mutex g_lock;
WaitingCount g_waiting[kWaitingCounts];
// Written under the lock; read without it to skip an empty list.
std::atomic<unsigned> g_count{0};

// Under g_lock.
void AddWaiting() {
  unsigned n = g_count.load(std::memory_order_relaxed);
  for (unsigned i = 0; i < n; ++i) {
    IntervalCell* cell = g_waiting[i].cell;
    cell->hits += g_waiting[i].hits;
    cell->users += g_waiting[i].users;
  }
  g_count.store(0, std::memory_order_release);
}

}  // namespace

IntervalCell* NewIntervalBlock() { return static_cast<IntervalCell*>(calloc(INTERVAL_SLOTS, sizeof(IntervalCell))); }

void FreeIntervalBlock(IntervalCell* block) {
  if (!block) return;
  SettleWaitingCounts();
  free(block);
}

void AddIntoBlockLater(IntervalCell* block, const uint8_t* slots, const IntervalCell* cells, unsigned count) {
  std::lock_guard<std::mutex> hold(g_lock);
  unsigned n = g_count.load(std::memory_order_relaxed);
  if (n + count > kWaitingCounts) {
    AddWaiting();
    n = 0;
  }
  for (unsigned i = 0; i < count; ++i)
    if (cells[i].hits | cells[i].users) g_waiting[n++] = {&block[slots[i]], cells[i].hits, cells[i].users};
  g_count.store(n, std::memory_order_release);
}

void SettleWaitingCounts() {
  if (!g_count.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(g_lock);
  AddWaiting();
}
