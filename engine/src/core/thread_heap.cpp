// The malloc family of the engine (linked with --wrap, see CMakeLists.txt)
// and the per-thread caches of small blocks. See thread_heap.h.
#include "thread_heap.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
size_t __real__msize(void* block);
}

namespace {

constexpr size_t kStep = 16;
constexpr size_t kLargestCached = 1024;
constexpr int kClasses = kLargestCached / kStep;
// What one thread may keep unused before blocks go back to the C heap.
constexpr size_t kKeptBytes = 8u << 20;
constexpr uint64_t kMark = 0x9E3779B97F4A7C15ull;

// Before every cached-size block: its class and a mark made of its own
// address, which the C heap's header before any other block does not match.
struct alignas(16) Head {
  uint64_t mark;
  uint32_t sizeClass;
  uint32_t heap;  // 0 the C heap, else 1 + the private heap's number
};
static_assert(sizeof(Head) == 16, "blocks stay 16-byte aligned");

struct Cache {
  void* free[kClasses];
  size_t keptBytes;
  int depth;
  uint32_t heap;  // where fresh blocks come from, as in Head
};

// Heaps of their own for the workers' fresh blocks: each has its own lock,
// so a worker that makes blocks does not hold up the session's thread in the
// C heap. They live as long as the process (their blocks may outlive any
// session in the tables).
constexpr int kPrivateHeaps = 4;
HANDLE volatile g_heaps[kPrivateHeaps];
// Their live blocks, for the leak check (the C heap's are counted there).
volatile LONG g_privateBlocks = 0;

HANDLE PrivateHeap(uint32_t number) {
  if (!g_heaps[number]) {
    HANDLE heap = HeapCreate(0, 0, 0);
    if (!heap) return nullptr;
    if (InterlockedCompareExchangePointer(reinterpret_cast<PVOID volatile*>(&g_heaps[number]), heap, nullptr))
      HeapDestroy(heap);
  }
  return g_heaps[number];
}

// Set once, at the first Begin; threads that never began see no cache.
volatile LONG g_slot = static_cast<LONG>(TLS_OUT_OF_INDEXES);

Cache* ThisCache() {
  LONG slot = g_slot;
  if (slot == static_cast<LONG>(TLS_OUT_OF_INDEXES)) return nullptr;
  // TlsGetValue clears the last error on success; callers of malloc expect
  // it kept.
  DWORD error = GetLastError();
  auto* cache = static_cast<Cache*>(TlsGetValue(static_cast<DWORD>(slot)));
  SetLastError(error);
  return cache;
}

uint64_t MarkOf(const Head* head) { return kMark ^ reinterpret_cast<uintptr_t>(head); }

Head* HeadOf(void* block) {
  Head* head = static_cast<Head*>(block) - 1;
  return head->mark == MarkOf(head) ? head : nullptr;
}

size_t ClassBytes(uint64_t sizeClass) { return (sizeClass + 1) * kStep; }

void* TakeBlock(Cache* cache, size_t size) {
  int sizeClass = size == 0 ? 0 : static_cast<int>((size - 1) / kStep);
  if (void* block = cache->free[sizeClass]) {
    cache->free[sizeClass] = *static_cast<void**>(block);
    cache->keptBytes -= ClassBytes(sizeClass);
    return block;
  }
  size_t bytes = sizeof(Head) + ClassBytes(sizeClass);
  auto* head = static_cast<Head*>(cache->heap ? HeapAlloc(g_heaps[cache->heap - 1], 0, bytes) : __real_malloc(bytes));
  if (!head) return nullptr;
  if (cache->heap) InterlockedIncrement(&g_privateBlocks);
  head->mark = MarkOf(head);
  head->sizeClass = static_cast<uint32_t>(sizeClass);
  head->heap = cache->heap;
  return head + 1;
}

void ReleaseHead(Head* head) {
  head->mark = 0;
  if (head->heap) {
    HeapFree(g_heaps[head->heap - 1], 0, head);
    InterlockedDecrement(&g_privateBlocks);
  } else
    __real_free(head);
}

void EmptyCache(Cache* cache) {
  for (void*& list : cache->free) {
    while (void* block = list) {
      list = *static_cast<void**>(block);
      ReleaseHead(static_cast<Head*>(block) - 1);
    }
  }
  cache->keptBytes = 0;
}

}  // namespace

void ThreadHeap_Begin(int privateHeap) {
  if (g_slot == static_cast<LONG>(TLS_OUT_OF_INDEXES)) {
    DWORD slot = TlsAlloc();
    if (slot == TLS_OUT_OF_INDEXES) return;
    if (InterlockedCompareExchange(&g_slot, static_cast<LONG>(slot), static_cast<LONG>(TLS_OUT_OF_INDEXES)) !=
        static_cast<LONG>(TLS_OUT_OF_INDEXES))
      TlsFree(slot);
  }
  Cache* cache = ThisCache();
  if (!cache) {
    cache = static_cast<Cache*>(__real_calloc(1, sizeof(Cache)));
    if (!cache) return;
    if (privateHeap >= 0 && privateHeap < kPrivateHeaps && PrivateHeap(static_cast<uint32_t>(privateHeap)))
      cache->heap = static_cast<uint32_t>(privateHeap) + 1;
    TlsSetValue(static_cast<DWORD>(g_slot), cache);
  }
  ++cache->depth;
}

void ThreadHeap_End() {
  Cache* cache = ThisCache();
  if (!cache || --cache->depth > 0) return;
  TlsSetValue(static_cast<DWORD>(g_slot), nullptr);
  EmptyCache(cache);
  __real_free(cache);
}

long ThreadHeap_PrivateBlocks() { return g_privateBlocks; }

void* CrtMalloc(size_t size) { return __real_malloc(size); }
void* CrtCalloc(size_t count, size_t size) { return __real_calloc(count, size); }
void CrtFree(void* block) { __real_free(block); }
size_t CrtSize(void* block) { return __real__msize(block); }

extern "C" {

void* __wrap_malloc(size_t size) {
  Cache* cache = size <= kLargestCached ? ThisCache() : nullptr;
  return cache ? TakeBlock(cache, size) : __real_malloc(size);
}

void __wrap_free(void* block) {
  if (!block) return;
  Head* head = HeadOf(block);
  if (!head) return __real_free(block);
  Cache* cache = ThisCache();
  size_t bytes = ClassBytes(head->sizeClass);
  if (!cache || cache->keptBytes + bytes > kKeptBytes) return ReleaseHead(head);
  *static_cast<void**>(block) = cache->free[head->sizeClass];
  cache->free[head->sizeClass] = block;
  cache->keptBytes += bytes;
}

void* __wrap_calloc(size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) return nullptr;
  size_t bytes = count * size;
  Cache* cache = bytes <= kLargestCached ? ThisCache() : nullptr;
  if (!cache) return __real_calloc(count, size);
  void* block = TakeBlock(cache, bytes);
  if (block) memset(block, 0, bytes);
  return block;
}

void* __wrap_realloc(void* block, size_t size) {
  if (!block) return __wrap_malloc(size);
  Head* head = HeadOf(block);
  if (!head) return __real_realloc(block, size);
  if (size == 0) {
    __wrap_free(block);
    return nullptr;
  }
  size_t have = ClassBytes(head->sizeClass);
  if (size <= have) return block;
  void* moved = __wrap_malloc(size);
  if (!moved) return nullptr;
  memcpy(moved, block, have);
  __wrap_free(block);
  return moved;
}

size_t __wrap__msize(void* block) {
  Head* head = block ? HeadOf(block) : nullptr;
  return head ? ClassBytes(head->sizeClass) : __real__msize(block);
}

// Calls compiled against the CRT headers load _msize from its import slot;
// this slot stands in for it.
size_t (*__wrap___imp__msize)(void*) = __wrap__msize;

}  // extern "C"
