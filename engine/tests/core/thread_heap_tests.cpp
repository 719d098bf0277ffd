// The per-thread small-block caches: contents across the cached limit, reuse
// of freed blocks, blocks that cross between threads with and without a
// cache, plain heap blocks freed while a cache is on, nesting, and the
// guards (count * size overflow, the thread's last error).
#include <gtest/gtest.h>

#include <windows.h>

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "thread_heap.h"

namespace {

// This thread's cache for the scope.
struct Cached {
  Cached() { ThreadHeap_Begin(); }
  ~Cached() { ThreadHeap_End(); }
};

HANDLE CrtHeap() { return reinterpret_cast<HANDLE>(_get_heap_handle()); }

// A block the C heap itself handed out (not one carved from a cached block).
bool IsHeapBlock(void* p) { return HeapValidate(CrtHeap(), 0, p) != FALSE; }
bool HeapIsSound() { return HeapValidate(CrtHeap(), 0, nullptr) != FALSE; }

void Fill(void* p, size_t n, unsigned char seed) {
  auto* b = static_cast<unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(seed + i * 7);
}

// What _msize says: at least the size asked for, at most its 16-byte class.
void ExpectSize(void* p, size_t asked) {
  size_t size = _msize(p);
  EXPECT_GE(size, asked);
  EXPECT_LE(size, asked + 16);
}

// Index of the first byte that differs from Fill's pattern, or n.
size_t Check(const void* p, size_t n, unsigned char seed) {
  auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i] != static_cast<unsigned char>(seed + i * 7)) return i;
  return n;
}

TEST(ThreadHeap, BlocksKeepTheirBytesAcrossTheCachedLimit) {
  struct Case {
    size_t from, to;
  } cases[] = {{1, 16},      {15, 17},   {16, 1024}, {100, 1000}, {1000, 1024}, {1024, 1025},
               {1008, 4000}, {1025, 16}, {4000, 100}, {512, 512}, {0, 48},     {3000, 5000}};
  Cached cache;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    void* p = malloc(c.from);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    ExpectSize(p, c.from);
    Fill(p, c.from, static_cast<unsigned char>(c.from));
    void* q = realloc(p, c.to);
    ASSERT_NE(q, nullptr);
    ExpectSize(q, c.to);
    size_t kept = c.from < c.to ? c.from : c.to;
    EXPECT_EQ(Check(q, kept, static_cast<unsigned char>(c.from)), kept);
    Fill(q, c.to, 3);  // the whole new size is writable
    free(q);

    auto* z = static_cast<unsigned char*>(calloc(c.to, 1));
    ASSERT_NE(z, nullptr);
    ExpectSize(z, c.to);
    for (size_t i = 0; i < c.to; ++i) ASSERT_EQ(z[i], 0) << i;
    free(z);
  }
  EXPECT_EQ(realloc(malloc(40), 0), nullptr);  // frees
  void* fresh = realloc(nullptr, 40);
  ASSERT_NE(fresh, nullptr);
  free(fresh);
  free(nullptr);
  EXPECT_TRUE(HeapIsSound());
}

TEST(ThreadHeap, AFreedBlockIsReusedForItsSizeClassAndCallocClearsIt) {
  Cached cache;
  void* a = malloc(40);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(IsHeapBlock(a));  // carved from the cache, behind a head
  Fill(a, 40, 9);
  free(a);
  void* b = malloc(33);  // the same 16-byte class as 40
  EXPECT_EQ(b, a);
  Fill(b, 33, 1);
  free(b);
  auto* c = static_cast<unsigned char*>(calloc(5, 8));
  ASSERT_EQ(static_cast<void*>(c), a);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(c[i], 0) << i;
  free(c);
  void* other = malloc(64);  // another class does not take it
  EXPECT_NE(other, a);
  free(other);
}

TEST(ThreadHeap, BlocksCrossBetweenThreadsWithAndWithoutACache) {
  Cached cache;
  // Made here, freed on a thread without a cache: back to the heap.
  void* mine = malloc(100);
  Fill(mine, 100, 5);
  std::thread([&] { free(mine); }).join();

  // Made on a cached thread that has ended its cache, freed here: this
  // thread's cache takes it and hands it out again.
  void* theirs = nullptr;
  std::thread([&] {
    Cached other;
    theirs = malloc(200);
    Fill(theirs, 200, 6);
  }).join();
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(Check(theirs, 200, 6), 200u);
  free(theirs);
  void* again = malloc(200);
  EXPECT_EQ(again, theirs);
  free(again);

  // Made here, freed and asked for again on another cached thread.
  void* shared = malloc(64);
  void* reused = nullptr;
  std::thread([&] {
    Cached other;
    free(shared);
    reused = malloc(64);
    free(reused);
  }).join();
  EXPECT_EQ(reused, shared);

  // A plain block from a thread without a cache, freed here.
  void* plain = nullptr;
  std::thread([&] { plain = malloc(300); }).join();
  EXPECT_TRUE(IsHeapBlock(plain));
  free(plain);
  EXPECT_TRUE(HeapIsSound());
}

TEST(ThreadHeap, BlocksOfAPrivateHeapLeaveItFromAnyThread) {
  // A worker's fresh blocks come from a heap of its own, not the C heap; they
  // may be resized and freed anywhere, also once the worker has ended.
  std::vector<void*> made;
  std::thread([&] {
    ThreadHeap_Begin(1);
    for (size_t size : {8u, 100u, 348u, 1024u, 2000u}) {
      void* p = malloc(size);
      ASSERT_NE(p, nullptr);
      Fill(p, size, static_cast<unsigned char>(size));
      EXPECT_EQ(size <= 1024, !IsHeapBlock(p)) << size;
      made.push_back(p);
    }
    ThreadHeap_End();
  }).join();
  const size_t sizes[] = {8, 100, 348, 1024, 2000};
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(sizes[i]);
    EXPECT_EQ(Check(made[i], sizes[i], static_cast<unsigned char>(sizes[i])), sizes[i]);
    ExpectSize(made[i], sizes[i]);
  }
  made[1] = realloc(made[1], 3000);
  ASSERT_NE(made[1], nullptr);
  EXPECT_EQ(Check(made[1], 100, 100), 100u);
  {
    Cached cache;  // freed into another thread's cache, then to its heap
    free(made[2]);
  }
  for (size_t i = 0; i < made.size(); ++i)
    if (i != 2) free(made[i]);
  EXPECT_TRUE(HeapIsSound());
}

TEST(ThreadHeap, PlainBlocksFreedWhileACacheIsOnGoBackToTheHeap) {
  void* before = malloc(50);
  char* duplicate = _strdup("made by the C library");
  void* crt = CrtMalloc(50);
  ASSERT_TRUE(IsHeapBlock(before));
  {
    Cached cache;
    void* inside = CrtMalloc(70);
    void* zeroed = CrtCalloc(10, 7);
    ASSERT_NE(inside, nullptr);
    EXPECT_TRUE(IsHeapBlock(inside));
    EXPECT_TRUE(IsHeapBlock(zeroed));
    EXPECT_GE(CrtSize(inside), 70u);
    EXPECT_GE(CrtSize(zeroed), 70u);
    EXPECT_EQ(static_cast<unsigned char*>(zeroed)[69], 0);
    free(before);
    free(duplicate);
    free(crt);
    free(inside);  // callers free() what CrtMalloc gave them
    CrtFree(zeroed);
    EXPECT_TRUE(HeapIsSound());
    // None of them was taken into the cache.
    void* next = malloc(50);
    EXPECT_FALSE(IsHeapBlock(next));
    free(next);
  }
  EXPECT_TRUE(HeapIsSound());
}

TEST(ThreadHeap, NestedBeginsKeepTheCacheUntilTheOutermostEnd) {
  void* kept = nullptr;
  ThreadHeap_Begin();
  {
    Cached inner;
    kept = malloc(64);
    free(kept);
  }
  void* again = malloc(64);
  EXPECT_EQ(again, kept);
  free(again);
  ThreadHeap_End();
  void* after = malloc(64);
  EXPECT_TRUE(IsHeapBlock(after));
  free(after);
  EXPECT_TRUE(HeapIsSound());
}

// More than a thread keeps unused: the rest goes back to the heap as it is
// freed, the kept part at the end.
TEST(ThreadHeap, BlocksPastWhatACacheKeepsGoBackToTheHeap) {
  {
    Cached cache;
    std::vector<void*> blocks(12000);
    for (void*& b : blocks) {
      b = malloc(1000);
      ASSERT_NE(b, nullptr);
      Fill(b, 1000, 2);
    }
    for (void* b : blocks) free(b);
    for (void*& b : blocks) b = malloc(1000);
    for (void* b : blocks) free(b);
  }
  EXPECT_TRUE(HeapIsSound());
}

TEST(ThreadHeap, CallocRefusesACountTimesSizeThatOverflows) {
  struct Case {
    size_t count, size;
  } cases[] = {{SIZE_MAX / 16 + 2, 16}, {16, SIZE_MAX / 16 + 2}, {SIZE_MAX, 2}, {(SIZE_MAX >> 1) + 2, 2}};
  for (int cached : {0, 1}) {
    if (cached) ThreadHeap_Begin();
    for (const Case& c : cases) EXPECT_EQ(calloc(c.count, c.size), nullptr) << cached << " " << c.count;
    void* none = calloc(0, 16);  // no overflow: a valid empty block
    free(none);
    if (cached) ThreadHeap_End();
  }
}

// Callers read GetLastError after a failing call that allocated on the way.
TEST(ThreadHeap, TheLastErrorSurvivesTheCache) {
  Cached cache;
  SetLastError(ERROR_FILE_NOT_FOUND);
  void* p = malloc(20);
  void* q = calloc(2, 20);
  p = realloc(p, 30);
  free(q);
  free(p);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
