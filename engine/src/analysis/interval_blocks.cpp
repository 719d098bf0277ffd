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
  SmallIntervalCell* cell;
  uint16_t hits;
  uint16_t users;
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
// beside each block. They start on their own size (128 or 256 bytes), so a
// block takes two or four cache lines, not one more. Each width has its
// pool, and a pool's pieces all go back once its last block is free.
constexpr size_t kSmallBlockBytes = INTERVAL_SLOTS * sizeof(SmallIntervalCell);
constexpr size_t kWideBlockBytes = INTERVAL_SLOTS * sizeof(IntervalCell);
static_assert(kTableBlockBytes % kWideBlockBytes == 0 && kTableBlockBytes % kSmallBlockBytes == 0);
struct Pool {
  size_t blockBytes;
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
Pool g_small{kSmallBlockBytes};
Pool g_wide{kWideBlockBytes};

// Under g_lock.
void AddWaiting() {
  unsigned n = g_count.load(std::memory_order_relaxed);
  for (unsigned i = 0; i < n; ++i) {
    SmallIntervalCell* cell = g_waiting[i].cell;
    cell->hits = static_cast<uint16_t>(cell->hits + g_waiting[i].hits);
    cell->users = static_cast<uint16_t>(cell->users + g_waiting[i].users);
  }
  g_count.store(0, std::memory_order_release);
}

// A block out of the pool, counted as out, all zero; null when memory ran
// out.
char* TakeBlock(Pool& p) {
  char* block = nullptr;
  bool zero = false;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (!p.freed.empty()) {
      block = p.freed.back();
      p.freed.pop_back();
    } else {
      if (p.next == p.end) {
        try {
          p.pieces.reserve(p.pieces.size() + 1);
          size_t room = (p.pieces.size() + 1) * (kTableBlockBytes / p.blockBytes);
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
      p.next += p.blockBytes;
      zero = p.zero;
    }
    ++p.out;
  }
  // Cleared once the lock is given back: the unlock's interlocked operation
  // waits for every store before it, and stores to a block that no cache
  // holds take a miss each.
  if (!zero) memset(block, 0, p.blockBytes);
  return block;
}

// Under g_lock.
void GiveBlocks(Pool& p, const IntervalBlockRef* blocks, unsigned count, bool wide) {
  unsigned freed = 0;
  for (unsigned i = 0; i < count; ++i) {
    if (!blocks[i].cells || blocks[i].wide != wide) continue;
    p.freed.push_back(static_cast<char*>(blocks[i].cells));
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

}  // namespace

SmallIntervalCell* NewSmallIntervalBlock() { return reinterpret_cast<SmallIntervalCell*>(TakeBlock(g_small)); }
IntervalCell* NewWideIntervalBlock() { return reinterpret_cast<IntervalCell*>(TakeBlock(g_wide)); }

void FreeIntervalBlocks(const IntervalBlockRef* blocks, unsigned count) {
  if (!count) return;
  std::lock_guard<std::mutex> hold(g_lock);
  // Their waiting counts would reach the blocks' next items.
  if (g_count.load(std::memory_order_relaxed)) AddWaiting();
  GiveBlocks(g_small, blocks, count, false);
  GiveBlocks(g_wide, blocks, count, true);
}

void AddIntoBlockLater(SmallIntervalCell* block, const uint8_t* slots, const IntervalCell* cells, unsigned count) {
  std::lock_guard<std::mutex> hold(g_lock);
  unsigned n = g_count.load(std::memory_order_relaxed);
  if (n + count > kWaitingCounts) {
    AddWaiting();
    n = 0;
  }
  for (unsigned i = 0; i < count; ++i)
    if (cells[i].hits | cells[i].users)
      g_waiting[n++] = {&block[slots[i]], static_cast<uint16_t>(cells[i].hits), static_cast<uint16_t>(cells[i].users)};
  g_count.store(n, std::memory_order_release);
}

void SettleWaitingCounts() {
  if (!g_count.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> hold(g_lock);
  AddWaiting();
}
