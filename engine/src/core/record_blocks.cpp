// Small caches of freed record blocks and line buffers. The capacity of a
// cached buffer is the heap's own answer (_msize), so a buffer that was
// allocated anywhere in the engine can be taken back safely.
#include "record_blocks.h"

#include <windows.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>


namespace {

// Deeper than the lines a session holds at once with look-ups off; with
// look-ups on the queue keeps its records and the rest go to the heap.
constexpr int kCached = 64;
// New buffers are rounded up so that most lines fit any cached one.
constexpr size_t kBufferStep = 256;
constexpr size_t kSmallestBuffer = 512;
// Larger buffers go back to the heap: they are rare and would hold memory.
constexpr size_t kLargestCached = 16384 + 1024;

// Held for a few instructions and nearly never contended: a spin costs less
// than a slim lock, whose release goes through the system to wake waiters.
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
RirRecord* g_records[kCached];
int g_recordCount = 0;
struct Buffer {
  char* block;
  size_t capacity;
};
Buffer g_buffers[kCached];
// Changed under the lock only; read without it to pass the lock by while
// nothing is cached (a caller that frees every record's buffer itself).
std::atomic<int> g_bufferCount{0};

struct Hold {
  Hold() {
    while (g_lock.test_and_set(std::memory_order_acquire)) YieldProcessor();
  }
  ~Hold() { g_lock.clear(std::memory_order_release); }
};

// Under the lock: a cached record block as it was given back, or null.
RirRecord* TakeCachedRecord() { return g_recordCount > 0 ? g_records[--g_recordCount] : nullptr; }

// Under the lock: the newest cached line buffer and its room, or null.
char* TakeNewestBuffer(size_t* room) {
  const int count = g_bufferCount.load(std::memory_order_relaxed);
  if (count == 0) return nullptr;
  *room = g_buffers[count - 1].capacity;
  g_bufferCount.store(count - 1, std::memory_order_relaxed);
  return g_buffers[count - 1].block;
}

// Under the lock: the record block (the buffer) into the cache; false when
// it is full, or the buffer too large to keep.
bool KeepRecord(RirRecord* record) {
  if (g_recordCount >= kCached) return false;
  g_records[g_recordCount++] = record;
  return true;
}
bool KeepBuffer(char* buffer, size_t capacity) {
  if (capacity > kLargestCached) return false;
  const int count = g_bufferCount.load(std::memory_order_relaxed);
  if (count >= kCached) return false;
  g_buffers[count] = {buffer, capacity};
  g_bufferCount.store(count + 1, std::memory_order_relaxed);
  return true;
}

RirRecord* CachedRecord() {
  Hold hold;
  return TakeCachedRecord();
}

// A reader's record block: the cached one, or a new one; its buffer unset.
RirRecord* ReaderRecord(RirRecord* record) {
  if (!record) record = static_cast<RirRecord*>(malloc(sizeof(RirRecord)));
  if (!record) return nullptr;
  record->lpBuffer = nullptr;
  record->dwBufferSize = 0;
  return record;
}

}  // namespace

RirRecord* RecordBlock_New() {
  RirRecord* record = CachedRecord();
  if (!record) return static_cast<RirRecord*>(calloc(1, sizeof(RirRecord)));
  memset(record, 0, sizeof *record);
  return record;
}

RirRecord* RecordBlock_Take() { return ReaderRecord(CachedRecord()); }

RirRecord* RecordBlock_TakeWithBuffer(char** buffer, size_t* room) {
  RirRecord* cached;
  *room = 0;
  {
    Hold hold;
    cached = TakeCachedRecord();
    *buffer = TakeNewestBuffer(room);
  }
  RirRecord* record = ReaderRecord(cached);
  if (!record) {
    LineBuffer_GiveRoom(*buffer, *room);
    *buffer = nullptr;
    *room = 0;
  }
  return record;
}

void RecordBlock_Give(RirRecord* record) {
  if (!record) return;
  {
    Hold hold;
    if (KeepRecord(record)) return;
  }
  free(record);
}

char* LineBuffer_Take(size_t bytes) {
  if (g_bufferCount.load(std::memory_order_relaxed) > 0) {
    Hold hold;
    // Newest first: it is the likeliest to be warm in the cache.
    const int count = g_bufferCount.load(std::memory_order_relaxed);
    for (int i = count - 1; i >= 0; --i) {
      if (g_buffers[i].capacity < bytes) continue;
      char* block = g_buffers[i].block;
      g_buffers[i] = g_buffers[count - 1];
      g_bufferCount.store(count - 1, std::memory_order_relaxed);
      return block;
    }
  }
  return static_cast<char*>(malloc(LineBuffer_Room(bytes)));
}

size_t LineBuffer_Room(size_t bytes) {
  size_t rounded = bytes < kSmallestBuffer ? kSmallestBuffer : (bytes + kBufferStep - 1) / kBufferStep * kBufferStep;
  return rounded < bytes ? bytes : rounded;
}

void LineBuffer_Give(char* buffer) {
  if (!buffer) return;
  size_t capacity = _msize(buffer);
  // Cached rooms are whole steps, so that a buffer handed out for a line
  // always has the room LineBuffer_Room gives that line (see GiveRoom).
  capacity = capacity == static_cast<size_t>(-1) ? 0 : capacity / kBufferStep * kBufferStep;
  if (capacity < kSmallestBuffer) {
    free(buffer);
    return;
  }
  LineBuffer_GiveRoom(buffer, capacity);
}

void LineBuffer_GiveRoom(char* buffer, size_t capacity) {
  if (!buffer) return;
  if (capacity <= kLargestCached) {
    Hold hold;
    if (KeepBuffer(buffer, capacity)) return;
  }
  free(buffer);
}

void RecordBlock_GiveWithRoom(RirRecord* record, char* buffer, size_t capacity) {
  bool bufferKept, recordKept;
  {
    Hold hold;
    bufferKept = !buffer || KeepBuffer(buffer, capacity);
    recordKept = !record || KeepRecord(record);
  }
  if (!bufferKept) free(buffer);
  if (!recordKept) free(record);
}

void RecordBlocks_Release() {
  Hold hold;
  while (g_recordCount > 0) free(g_records[--g_recordCount]);
  for (int count = g_bufferCount.load(std::memory_order_relaxed); count > 0;) {
    free(g_buffers[--count].block);
    g_bufferCount.store(count, std::memory_order_relaxed);
  }
}
