// Items and labels of a SummaryTable: the one place that allocates and
// frees them.
#include "table_memory.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "engine_hooks.h"
#include "page_prefault.h"
#include "top_lists.h"

namespace {

constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kLabelAlign = 8;      // room of a label: length + 1, rounded up
constexpr size_t kReusedClasses = 64;  // rooms up to 512 bytes are reused

struct Block {
  uintptr_t start;
  uintptr_t end;
};

// Blocks of freed tables wait here for the next table: the real-time update
// and the database report build and free tables day after day, and a block
// back from the heap costs a page fault per page again. Released at the end
// of a run (TableBlocks_Release).
constexpr int kCachedBlocks = 512;
// Taken once per 64 KB block, so a plain mutex costs nothing measurable.
std::mutex g_lock;
void* g_cached[kCachedBlocks];
int g_cachedCount = 0;
using Hold = std::lock_guard<std::mutex>;

std::atomic<TableGrowthGate> g_gate{nullptr};

bool GrowthAllowed(size_t bytes) {
  TableGrowthGate gate = g_gate.load(std::memory_order_relaxed);
  return !gate || gate(bytes);
}

// A block; *fresh tells one new from the heap from one a freed table left.
void* TakeBlock(size_t size, bool* fresh) {
  *fresh = false;
  if (!GrowthAllowed(size)) return nullptr;
  if (size == kBlockBytes) {
    Hold hold(g_lock);
    if (g_cachedCount > 0) return g_cached[--g_cachedCount];
  }
  *fresh = true;
  return malloc(size);
}

void GiveBlock(void* block, size_t size) {
  if (size == kBlockBytes) {
    Hold hold(g_lock);
    if (g_cachedCount < kCachedBlocks) {
      g_cached[g_cachedCount++] = block;
      return;
    }
  }
  free(block);
}

// Blocks in address order, to tell the table's own memory from a caller's.
class Blocks {
 public:
  // A block of at least *bytes, rounded up to whole blocks, with its size
  // into *bytes; null when memory ran out.
  void* Allocate(size_t* bytes) {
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
    Block block{reinterpret_cast<uintptr_t>(start), reinterpret_cast<uintptr_t>(start) + size};
    blocks_.insert(std::lower_bound(blocks_.begin(), blocks_.end(), block,
                                    [](const Block& a, const Block& b) { return a.start < b.start; }),
                   block);
    *bytes = size;
    return start;
  }
  bool Holds(const void* p) const {
    auto at = reinterpret_cast<uintptr_t>(p);
    auto next = std::upper_bound(blocks_.begin(), blocks_.end(), at,
                                 [](uintptr_t a, const Block& b) { return a < b.start; });
    return next != blocks_.begin() && at < (next - 1)->end;
  }
  void FreeAll() {
    for (const Block& block : blocks_) GiveBlock(reinterpret_cast<void*>(block.start), block.end - block.start);
    blocks_.clear();
  }

 private:
  std::vector<Block> blocks_;
};

}  // namespace

struct TableMemory {
  Blocks items;
  char* nextItem = nullptr;
  char* itemsEnd = nullptr;
  size_t itemBytes = EngineHook_ItemLayout().itemBytes;

  Blocks labels;
  char* nextLabel = nullptr;
  char* labelsEnd = nullptr;
  // Rooms given back (labels, detail arrays) by size class, linked through
  // their first bytes.
  char* dropped[kReusedClasses + 1] = {};
};

namespace {

TableMemory* MemoryOf(SummaryTable* table) {
  if (!table->Memory) table->Memory = new (std::nothrow) TableMemory;
  return table->Memory;
}

// Rooms are whole steps of kLabelAlign; a class counts the steps.
size_t RoomClass(size_t bytes) { return (bytes + kLabelAlign - 1) / kLabelAlign; }

char* Room(TableMemory* memory, size_t roomClass) {
  if (roomClass <= kReusedClasses && memory->dropped[roomClass]) {
    char* room = memory->dropped[roomClass];
    memcpy(&memory->dropped[roomClass], room, sizeof room);
    return room;
  }
  size_t bytes = roomClass * kLabelAlign;
  if (static_cast<size_t>(memory->labelsEnd - memory->nextLabel) < bytes) {
    size_t blockBytes = bytes;
    auto* block = static_cast<char*>(memory->labels.Allocate(&blockBytes));
    if (!block) return nullptr;
    memory->nextLabel = block;
    memory->labelsEnd = block + blockBytes;
  }
  char* room = memory->nextLabel;
  memory->nextLabel += bytes;
  return room;
}

void DropRoom(TableMemory* memory, char* room, size_t roomClass) {
  if (roomClass > kReusedClasses) return;
  memcpy(room, &memory->dropped[roomClass], sizeof(char*));
  memory->dropped[roomClass] = room;
}

bool OwnRoom(const SummaryTable* table, const void* room) {
  return table && table->Memory && table->Memory->labels.Holds(room);
}

}  // namespace

NameTable* NewTableItem(SummaryTable* table) {
  TableMemory* memory = MemoryOf(table);
  if (!memory) return nullptr;
  size_t itemBytes = memory->itemBytes;
  if (static_cast<size_t>(memory->itemsEnd - memory->nextItem) < itemBytes) {
    size_t bytes = kBlockBytes;
    auto* chunk = static_cast<char*>(memory->items.Allocate(&bytes));
    if (!chunk) return nullptr;
    memory->nextItem = chunk;
    memory->itemsEnd = chunk + bytes / itemBytes * itemBytes;
  }
  auto* item = reinterpret_cast<NameTable*>(memory->nextItem);
  memory->nextItem += itemBytes;
  memset(item, 0, itemBytes);
  item->size = EngineHook_ItemStamp().size;
  item->version = EngineHook_ItemStamp().version;
  return item;
}

char* CopyTableLabel(SummaryTable* table, const char* text, size_t length) {
  TableMemory* memory = MemoryOf(table);
  char* copy = memory ? Room(memory, RoomClass(length + 1)) : nullptr;
  if (!copy) return nullptr;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

char* CopyTableLabel(SummaryTable* table, const char* text) { return CopyTableLabel(table, text, strlen(text)); }

void ReleaseTableLabel(SummaryTable* table, char* label) {
  if (!label) return;
  TableMemory* memory = table->Memory;
  if (!memory || !memory->labels.Holds(label)) {
    free(label);
    return;
  }
  // A label is only ever shortened in place, so its room is at least this.
  DropRoom(memory, label, RoomClass(strlen(label) + 1));
}

void* NewDetailRoom(SummaryTable* table, size_t bytes) {
  size_t roomClass = RoomClass(bytes ? bytes : 1);
  if (!table || roomClass > kReusedClasses) return GrowthAllowed(bytes) ? malloc(bytes ? bytes : 1) : nullptr;
  TableMemory* memory = MemoryOf(table);
  return memory ? Room(memory, roomClass) : nullptr;
}

void* GrowDetailRoom(SummaryTable* table, void* room, size_t bytes, size_t wanted) {
  if (!room) return NewDetailRoom(table, wanted);
  bool own = OwnRoom(table, room);
  if (own && RoomClass(wanted) == RoomClass(bytes)) return room;
  if (!own && (!table || RoomClass(wanted) > kReusedClasses)) return ResizeTableArray(room, wanted);
  void* grown = NewDetailRoom(table, wanted);
  if (!grown) return nullptr;
  memcpy(grown, room, bytes < wanted ? bytes : wanted);
  ReleaseDetailRoom(table, room, bytes);
  return grown;
}

void ReleaseDetailRoom(SummaryTable* table, void* room, size_t bytes) {
  if (!room) return;
  if (!OwnRoom(table, room)) return free(room);
  DropRoom(table->Memory, static_cast<char*>(room), RoomClass(bytes ? bytes : 1));
}

void FreeTableItems(SummaryTable* table) {
  if (!table) return;
  TableRowsChanged(table);
  TableMemory* memory = table->Memory;
  if (table->ItemArray) {
    uint32_t used = table->vxCount + table->DeleteCount;
    if (used > table->ChunkSize) used = table->ChunkSize;
    for (uint32_t i = 0; i < used; ++i) {
      NameTable* item = table->ItemArray[i];
      if (!item) continue;
      ReleaseIntervals(item);
      // Only items and labels that a caller made itself go one by one.
      if (!memory || !memory->labels.Holds(item->vxString)) free(item->vxString);
      if (!memory || !memory->items.Holds(item)) free(item);
      table->ItemArray[i] = nullptr;
    }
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
}

void* ResizeTableArray(void* array, size_t bytes) { return GrowthAllowed(bytes) ? realloc(array, bytes) : nullptr; }

void SetTableGrowthGate(TableGrowthGate gate) { g_gate.store(gate, std::memory_order_relaxed); }

void TableBlocks_Release() {
  Hold hold(g_lock);
  while (g_cachedCount > 0) free(g_cached[--g_cachedCount]);
}
