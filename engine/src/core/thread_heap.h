// Small-block caches for the threads of an analysis run.
//
// The C heap under Wine takes one lock for every allocation and free, and a
// thread that finds it taken sleeps in the system. The two threads of an
// analysis run each make and free many small blocks (labels, items, visit
// lists), so they would spend most of their time waking each other. While a
// thread is inside ThreadHeap_Begin/End, the engine's malloc family (every
// call in the engine is routed here at link time) serves blocks of up to
// 1 KiB from a cache of the thread's own; free() takes back such blocks on
// any thread, and passes every other block to the C heap as before.
//
// Memory that leaves the engine for its caller to free() must be a plain
// C-heap block: take it from the Crt functions below.
#pragma once

#include <cstddef>

// Nesting is counted; the cache is emptied at the outermost End. With
// privateHeap 0..3 the thread's fresh blocks come from a heap of that number
// instead of the C heap (one per worker, so that threads making blocks at
// the same time do not queue for one lock).
void ThreadHeap_Begin(int privateHeap = -1);
void ThreadHeap_End();
// Blocks alive in the workers' heaps.
long ThreadHeap_PrivateBlocks();

void* CrtMalloc(size_t size);
void* CrtCalloc(size_t count, size_t size);
void CrtFree(void* block);
size_t CrtSize(void* block);
