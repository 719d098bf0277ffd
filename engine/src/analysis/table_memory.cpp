// Items and labels of a SummaryTable: the one place that allocates and
// frees them.
#include "table_memory.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <iterator>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "engine_hooks.h"
#include "interval_blocks.h"
#include "page_prefault.h"
#include "short_copy.h"
#include "table_side_state.h"
#include "text_scan.h"
#include "top_lists.h"

namespace {

constexpr size_t kBlockBytes = kTableBlockBytes;
// A label's room is its length + 1 in whole steps of 4 bytes, at least 8,
// so that a dropped one holds its free-list link; a detail array's is in
// steps of 8 and starts on 8, since the arrays hold doubles and pointers.
constexpr size_t kLabelStep = 4;
constexpr size_t kDetailStep = 8;
constexpr size_t kReusedBytes = 512;  // rooms up to this size are reused
constexpr size_t kLabelClasses = kReusedBytes / kLabelStep;
constexpr size_t kDetailClasses = kReusedBytes / kDetailStep;

struct Block {
  uintptr_t start;
  uintptr_t end;
};

// Table blocks are committed inside address space reserved in large
// pieces, not taken from the C heap: the heap's bookkeeping wrote into each
// new block (and the next one) page by page, its blocks started off page
// boundaries, and fresh pages are already zero, so new items need no
// clearing. A new mapping per block would cost far more (page_prefault.h).
constexpr size_t kPieceBytes = size_t{256} << 20;
// Pages are committed ahead in steps of this, one system call for sixteen
// blocks; committed pages take no memory until they are written.
constexpr size_t kCommitBytes = 16 * kBlockBytes;

// Blocks of freed tables wait committed for the next table: the real-time
// update and the database report build and free tables day after day, and
// fresh pages cost a page fault each again. At the end of a run
// (TableBlocks_Release) the pieces go back whole once no block is out, or
// else the waiting blocks' pages do.
// Taken once per 64 KB block, so a plain mutex costs nothing measurable.
std::mutex g_lock;
std::vector<char*> g_pieces;
char* g_next = nullptr;  // the last piece's unused rest
char* g_committed = nullptr;  // its pages are committed up to here
char* g_end = nullptr;
std::vector<char*> g_waiting;  // committed 64 KB blocks, not zero
// Blocks whose pages went back while other blocks were still out; taken
// again (committed anew, so all zero) before fresh address space is.
std::vector<char*> g_decommitted;
size_t g_out = 0;              // blocks in tables
// Where a table's first items and labels start in their blocks. Blocks
// start on 64 KB boundaries, so the first (and busiest) rows of every table
// would share the same few processor cache sets; each new table starts
// 64 bytes further on, over 4 KB, as the C heap's headers once spread them.
std::atomic<uint32_t> g_tables{0};
constexpr size_t kCacheLine = 64;
constexpr size_t kColours = 4096 / kCacheLine;
using Hold = std::lock_guard<std::mutex>;

std::atomic<TableGrowthGate> g_gate{nullptr};

bool GrowthAllowed(size_t bytes) {
  TableGrowthGate gate = g_gate.load(std::memory_order_relaxed);
  return !gate || gate(bytes);
}

// Room for `size` bytes at g_next, in a new piece when the last one is
// short (its rest stays unused).
bool HaveRoom(size_t size) {
  if (static_cast<size_t>(g_end - g_next) >= size) return true;
  size_t bytes = size > kPieceBytes ? size : kPieceBytes;
  try {
    g_pieces.reserve(g_pieces.size() + 1);
  } catch (...) {
    return false;
  }
  auto* piece = static_cast<char*>(ReservePages(bytes));
  // A system short of address space may still have a smaller piece.
  while (!piece && bytes / 2 >= size) {
    bytes /= 2;
    piece = static_cast<char*>(ReservePages(bytes));
  }
  if (!piece) return false;
  g_pieces.push_back(piece);
  g_next = g_committed = piece;
  g_end = piece + bytes;
  return true;
}

// Pages committed for `size` bytes at g_next.
bool Committed(size_t size) {
  if (static_cast<size_t>(g_committed - g_next) >= size) return true;
  size_t step = (static_cast<size_t>(g_next + size - g_committed) + kCommitBytes - 1) / kCommitBytes * kCommitBytes;
  if (step > static_cast<size_t>(g_end - g_committed)) step = g_end - g_committed;
  if (!CommitPages(g_committed, step)) return false;
  g_committed += step;
  return true;
}

// A block of whole 64 KB steps; *fresh tells a new one, all zero, from one
// a freed table left.
void* TakeBlock(size_t size, bool* fresh) {
  *fresh = false;
  if (!GrowthAllowed(size)) return nullptr;
  Hold hold(g_lock);
  char* block = nullptr;
  if (size == kBlockBytes && !g_waiting.empty()) {
    block = g_waiting.back();
    g_waiting.pop_back();
  } else if (size == kBlockBytes && !g_decommitted.empty() && CommitPages(g_decommitted.back(), kBlockBytes)) {
    block = g_decommitted.back();
    g_decommitted.pop_back();
    *fresh = true;
  } else {
    if (!HaveRoom(size) || !Committed(size)) return nullptr;
    block = g_next;
    g_next += size;
    *fresh = true;
  }
  g_out += size / kBlockBytes;
  return block;
}

void GiveBlock(void* block, size_t size) {
  Hold hold(g_lock);
  g_out -= size / kBlockBytes;
  for (size_t at = 0; at < size; at += kBlockBytes) {
    char* step = static_cast<char*>(block) + at;
    try {
      g_waiting.push_back(step);
    } catch (...) {
      DecommitPages(step, kBlockBytes);  // its address space stays unused
    }
  }
}

// Blocks in address order, to tell the table's own memory from a caller's.
class Blocks {
 public:
  // A block of at least *bytes, rounded up to whole blocks, with its size
  // into *bytes; null when memory ran out. *zero tells that it is all zero.
  void* Allocate(size_t* bytes, bool* zero = nullptr) {
    size_t size = (*bytes + kBlockBytes - 1) / kBlockBytes * kBlockBytes;
    try {
      if (blocks_.size() == blocks_.capacity()) blocks_.reserve(blocks_.size() * 2 + 8);
    } catch (...) {
      return nullptr;
    }
    bool fresh = false;
    void* start = TakeBlock(size, &fresh);
    if (!start) return nullptr;
    // A table that filled a block fills the next one too: its pages come
    // in at once. A table's first block may stay mostly unused (a table of
    // seven weekdays), so its pages come as they are used.
    if (fresh && !blocks_.empty()) PrefaultPages(start, size);
    if (zero) *zero = fresh;
    Block block{reinterpret_cast<uintptr_t>(start), reinterpret_cast<uintptr_t>(start) + size};
    blocks_.insert(std::lower_bound(blocks_.begin(), blocks_.end(), block,
                                    [](const Block& a, const Block& b) { return a.start < b.start; }),
                   block);
    *bytes = size;
    return start;
  }
  size_t Count() const { return blocks_.size(); }
  bool Holds(const void* p) const {
    auto at = reinterpret_cast<uintptr_t>(p);
    // Rows and labels are asked about in the order they were made, so
    // mostly in the block of the last answer.
    if (last_ < blocks_.size() && at >= blocks_[last_].start && at < blocks_[last_].end) return true;
    auto next = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                 [](uintptr_t a, const Block& b) { return a < b.start; });
    if (next == blocks_.begin() || at >= (next - 1)->end) return false;
    last_ = static_cast<size_t>(next - 1 - blocks_.begin());
    return true;
  }
  void FreeAll() {
    for (const Block& block : blocks_) GiveBlock(reinterpret_cast<void*>(block.start), block.end - block.start);
    blocks_.clear();
  }

 private:
  std::vector<Block> blocks_;
  mutable size_t last_ = 0;  // the block Holds found last
};

}  // namespace

struct TableMemory {
  Blocks items;
  char* nextItem = nullptr;
  char* itemsEnd = nullptr;
  bool itemsZero = false;  // the items' current block is a fresh one
  size_t itemBytes = EngineHook_ItemLayout().itemBytes;

  Blocks labels;
  char* nextLabel = nullptr;
  char* labelsEnd = nullptr;
  // Rooms given back by size class, linked through their first bytes;
  // labels and detail arrays apart, so an array never gets a label's room
  // that starts off 8.
  char* droppedLabels[kLabelClasses + 1] = {};
  char* droppedDetails[kDetailClasses + 1] = {};
  bool retiring = false;  // RetireTableRooms
  size_t firstOffset = g_tables.fetch_add(1, std::memory_order_relaxed) % kColours * kCacheLine;
};

namespace {

TableMemory* MemoryOf(SummaryTable* table) {
  if (!table->Memory) table->Memory = new (std::nothrow) TableMemory;
  return table->Memory;
}

// A class counts a room's steps.
size_t LabelClass(size_t bytes) {
  return std::max<size_t>((bytes + kLabelStep - 1) / kLabelStep, sizeof(char*) / kLabelStep);
}
size_t DetailClass(size_t bytes) { return (bytes ? bytes + kDetailStep - 1 : kDetailStep) / kDetailStep; }

// A room of roomClass steps of `step` bytes, starting on a step: a dropped
// one of its class, or the next bytes of the labels' blocks.
char* Room(TableMemory* memory, char** dropped, size_t classes, size_t roomClass, size_t step) {
  if (roomClass <= classes && dropped[roomClass]) {
    char* room = dropped[roomClass];
    memcpy(&dropped[roomClass], room, sizeof room);
    return room;
  }
  size_t bytes = roomClass * step;
  size_t pad = static_cast<size_t>(-reinterpret_cast<uintptr_t>(memory->nextLabel)) & (step - 1);
  if (static_cast<size_t>(memory->labelsEnd - memory->nextLabel) < pad + bytes) {
    size_t blockBytes = bytes;
    auto* block = static_cast<char*>(memory->labels.Allocate(&blockBytes));
    if (!block) return nullptr;
    size_t skip = memory->labels.Count() == 1 ? memory->firstOffset : 0;
    memory->nextLabel = block + (blockBytes - skip >= bytes ? skip : 0);
    memory->labelsEnd = block + blockBytes;
    pad = 0;  // blocks and the skip are whole cache lines
  }
  char* room = memory->nextLabel + pad;
  memory->nextLabel = room + bytes;
  return room;
}

char* LabelRoom(TableMemory* memory, size_t bytes) {
  return Room(memory, memory->droppedLabels, kLabelClasses, LabelClass(bytes), kLabelStep);
}

void DropRoom(char** dropped, size_t classes, char* room, size_t roomClass) {
  if (roomClass > classes) return;
  memcpy(room, &dropped[roomClass], sizeof(char*));
  dropped[roomClass] = room;
}

bool OwnRoom(const SummaryTable* table, const void* room) {
  return table && table->Memory && table->Memory->labels.Holds(room);
}

}  // namespace

size_t TableItemBytes(const SummaryTable* table) {
  return table && table->Memory ? table->Memory->itemBytes : EngineHook_ItemLayout().itemBytes;
}

bool SetTableItemBytes(SummaryTable* table, size_t bytes) {
  TableMemory* memory = MemoryOf(table);
  if (!memory || memory->items.Count() || bytes > EngineHook_ItemLayout().itemBytes || bytes < kCountItemBytes)
    return false;
  memory->itemBytes = bytes;
  return true;
}

NameTable* NewTableItem(SummaryTable* table) {
  TableMemory* memory = MemoryOf(table);
  if (!memory) return nullptr;
  size_t itemBytes = memory->itemBytes;
  if (static_cast<size_t>(memory->itemsEnd - memory->nextItem) < itemBytes) {
    size_t bytes = kBlockBytes;
    auto* chunk = static_cast<char*>(memory->items.Allocate(&bytes, &memory->itemsZero));
    if (!chunk) return nullptr;
    size_t skip = memory->items.Count() == 1 ? memory->firstOffset : 0;
    memory->nextItem = chunk + skip;
    memory->itemsEnd = chunk + skip + (bytes - skip) / itemBytes * itemBytes;
  }
  auto* item = reinterpret_cast<NameTable*>(memory->nextItem);
  memory->nextItem += itemBytes;
  if (!memory->itemsZero) ClearItemBytes(item, itemBytes);
  // The table's next new item is asked for now, so that its lines are at
  // hand when it comes: a new item was a miss to memory on its first
  // write, and a real-time day makes all its items anew.
  if (memory->itemsEnd - memory->nextItem >= static_cast<ptrdiff_t>(itemBytes))
    for (size_t at = 0; at < itemBytes; at += 64) __builtin_prefetch(memory->nextItem + at, 1);
  return item;
}

char* CopyTableLabel(SummaryTable* table, const char* text, size_t length) {
  TableMemory* memory = MemoryOf(table);
  char* copy = memory ? LabelRoom(memory, length + 1) : nullptr;
  if (!copy) return nullptr;
  // Each new row copies its label, and most are short: a call into the
  // CRT's memcpy per row cost more than the copy.
  if (length <= kReusedBytes)
    ShortCopy(copy, text, length);
  else
    memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

namespace {

// The CRT's strlen goes byte by byte under Wine; every new row's label and
// every freed one is measured.
size_t LabelLength(const char* text) { return textscan::FirstOfTerminated(text, SIZE_MAX); }

}  // namespace

char* CopyTableLabel(SummaryTable* table, const char* text) { return CopyTableLabel(table, text, LabelLength(text)); }

void ReleaseTableLabel(SummaryTable* table, char* label) {
  if (!label) return;
  TableMemory* memory = table->Memory;
  if (!memory || !memory->labels.Holds(label)) {
    free(label);
    return;
  }
  // A label is only ever shortened in place, so its room is at least this.
  DropRoom(memory->droppedLabels, kLabelClasses, label, LabelClass(LabelLength(label) + 1));
}

void* NewDetailRoom(SummaryTable* table, size_t bytes) {
  size_t roomClass = DetailClass(bytes);
  if (!table || roomClass > kDetailClasses) return GrowthAllowed(bytes) ? malloc(bytes ? bytes : 1) : nullptr;
  TableMemory* memory = MemoryOf(table);
  return memory ? Room(memory, memory->droppedDetails, kDetailClasses, roomClass, kDetailStep) : nullptr;
}

void* GrowDetailRoom(SummaryTable* table, void* room, size_t bytes, size_t wanted) {
  if (!room) return NewDetailRoom(table, wanted);
  bool own = OwnRoom(table, room);
  if (own && DetailClass(wanted) == DetailClass(bytes)) return room;
  if (!own && (!table || DetailClass(wanted) > kDetailClasses)) return ResizeTableArray(room, wanted);
  void* grown = NewDetailRoom(table, wanted);
  if (!grown) return nullptr;
  memcpy(grown, room, bytes < wanted ? bytes : wanted);
  ReleaseDetailRoom(table, room, bytes);
  return grown;
}

void ReleaseDetailRoom(SummaryTable* table, void* room, size_t bytes) {
  if (!room) return;
  if (!OwnRoom(table, room)) return free(room);
  TableMemory* memory = table->Memory;
  if (!memory->retiring)
    DropRoom(memory->droppedDetails, kDetailClasses, static_cast<char*>(room), DetailClass(bytes));
}

void RetireTableRooms(SummaryTable* table) {
  if (table && table->Memory) table->Memory->retiring = true;
}

void FreeTableItems(SummaryTable* table) { FreeTableItemsAfter(table, nullptr, nullptr); }

void FreeTableItemsAfter(SummaryTable* table, void (*before)(SummaryTable*, NameTable*, void*), void* context) {
  if (!table) return;
  TableRowsChanged(table);
  TableMemory* memory = table->Memory;
  if (table->ItemArray) {
    uint32_t used = table->vxCount + table->DeleteCount;
    if (used > table->ChunkSize) used = table->ChunkSize;
    // The interval blocks go back a batch at a time: one taking of their
    // lock instead of one per item.
    IntervalBlockRef blocks[256];
    unsigned held = 0;
    for (uint32_t i = 0; i < used; ++i) {
      NameTable* item = table->ItemArray[i];
      if (!item) continue;
      if (before) before(table, item, context);
      if (HasIntervalBlock(item->vxIntervals)) {
        if (held == std::size(blocks)) {
          FreeIntervalBlocks(blocks, held);
          held = 0;
        }
        blocks[held++] = IntervalBlockOf(item->vxIntervals);
      }
      // Only items and labels that a caller made itself go one by one.
      if (!memory || !memory->labels.Holds(item->vxString)) free(item->vxString);
      if (!memory || !memory->items.Holds(item)) free(item);
      table->ItemArray[i] = nullptr;
    }
    FreeIntervalBlocks(blocks, held);
  }
  if (memory) {
    memory->items.FreeAll();
    memory->labels.FreeAll();
    delete memory;
    table->Memory = nullptr;
  }
  free(table->ItemArray);
  free(table->SortIndex);
  table->ItemArray = nullptr;
  table->SortIndex = nullptr;
  FreeTopListIndex(table);
  FreeTableSideState(table);
}

void* TakeTableBlock(bool* zero) { return TakeBlock(kBlockBytes, zero); }

void GiveTableBlock(void* block) {
  if (block) GiveBlock(block, kBlockBytes);
}

void* ResizeTableArray(void* array, size_t bytes) { return GrowthAllowed(bytes) ? realloc(array, bytes) : nullptr; }

void SetTableGrowthGate(TableGrowthGate gate) { g_gate.store(gate, std::memory_order_relaxed); }

void TableBlocks_Release() {
  Hold hold(g_lock);
  if (g_out == 0) {
    for (char* piece : g_pieces) ReleasePages(piece);
    g_pieces.clear();
    g_next = g_committed = g_end = nullptr;
    g_decommitted.clear();
    g_decommitted.shrink_to_fit();
  } else {
    for (char* block : g_waiting) DecommitPages(block, kBlockBytes);
    try {
      g_decommitted.insert(g_decommitted.end(), g_waiting.begin(), g_waiting.end());
    } catch (...) {
      // Their address space stays unused until the pieces go.
    }
  }
  g_waiting.clear();
  g_waiting.shrink_to_fit();
}
