// The interval blocks of table items and the counts waiting to be added
// into them.
#include "interval_blocks.h"

#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "page_prefault.h"
#include "table_memory.h"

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

// Blocks come from whole blocks of the tables' memory, not from the C
// heap, whose bookkeeping took a lock and a search of its own and wrote
// beside each block. They start on 256 bytes, so a block takes four cache
// lines, not five. All go back once the last block is free.
constexpr size_t kBlockBytes = INTERVAL_SLOTS * sizeof(IntervalCell);
static_assert(kTableBlockBytes % kBlockBytes == 0);
struct Pool {
  std::vector<char*> pieces;
  char* next = nullptr;  // the last piece's unused rest
  char* end = nullptr;
  bool zero = false;     // the last piece is a fresh one
  // Blocks given back, kept apart from them: a table freed whole would
  // otherwise write into every one of its blocks, each a cache miss. Room
  // for every block of the pieces is reserved with the piece, so giving
  // one back never allocates.
  std::vector<char*> freed;
  size_t out = 0;
};
constexpr size_t kBlocksPerPiece = kTableBlockBytes / kBlockBytes;
Pool g_pool;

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

namespace {

// A block out of the pool, counted as out; *zero tells one all zero.
char* TakeBlock(bool* zero) {
  std::lock_guard<std::mutex> hold(g_lock);
  Pool& p = g_pool;
  char* block = nullptr;
  *zero = false;
  if (!p.freed.empty()) {
    block = p.freed.back();
    p.freed.pop_back();
  } else {
    if (p.next == p.end) {
      try {
        p.pieces.reserve(p.pieces.size() + 1);
        size_t room = (p.pieces.size() + 1) * kBlocksPerPiece;
        if (p.freed.capacity() < room) p.freed.reserve(std::max(room, 2 * p.freed.capacity()));
      } catch (...) {
        return nullptr;
      }
      auto* piece = static_cast<char*>(TakeTableBlock(&p.zero));
      if (!piece) return nullptr;
      // A run that filled a piece fills the next one too.
      if (p.zero && !p.pieces.empty()) PrefaultPages(piece, kTableBlockBytes);
      p.pieces.push_back(piece);
      p.next = piece;
      p.end = piece + kTableBlockBytes;
    }
    block = p.next;
    p.next += kBlockBytes;
    *zero = p.zero;
  }
  ++p.out;
  return block;
}

}  // namespace

IntervalCell* NewIntervalBlock() {
  bool zero = false;
  char* block = TakeBlock(&zero);
  if (!block) return nullptr;
  // Cleared once the lock is given back: the unlock's interlocked operation
  // waits for every store before it, and stores to a block that no cache
  // holds take a miss each.
  if (!zero) memset(block, 0, kBlockBytes);
  return reinterpret_cast<IntervalCell*>(block);
}

void FreeIntervalBlock(IntervalCell* block) {
  if (block) FreeIntervalBlocks(&block, 1);
}

void FreeIntervalBlocks(IntervalCell* const* blocks, unsigned count) {
  if (!count) return;
  std::lock_guard<std::mutex> hold(g_lock);
  // Their waiting counts would reach the blocks' next items.
  if (g_count.load(std::memory_order_relaxed)) AddWaiting();
  Pool& p = g_pool;
  unsigned freed = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (!blocks[i]) continue;
    p.freed.push_back(reinterpret_cast<char*>(blocks[i]));
    ++freed;
  }
  p.out -= freed;
  if (p.out || !freed) return;
  for (char* piece : p.pieces) GiveTableBlock(piece);
  p.pieces.clear();
  p.pieces.shrink_to_fit();
  // Its room stays for the next table's blocks.
  p.freed.clear();
  p.next = p.end = nullptr;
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
