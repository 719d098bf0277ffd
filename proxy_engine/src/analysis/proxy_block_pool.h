// Large zeroed blocks kept between uses: Wine takes every large block from
// the system anew and gives it back when freed, so a block asked for again
// (a day's hash arrays, pass after pass) is cleared faster than fresh pages
// are faulted in. Each pool keeps its few largest blocks.
#pragma once

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

class ProxBlockPool {
 public:
  explicit ProxBlockPool(size_t kept) : kept_(kept) {}
  ProxBlockPool(const ProxBlockPool&) = delete;
  ProxBlockPool& operator=(const ProxBlockPool&) = delete;

  // A kept block of exactly `bytes`, zeroed, else a fresh zeroed one; null
  // when memory ran out.
  void* Take(size_t bytes);
  // The smallest kept block of at least `bytes`, zeroed, its size in *got;
  // null when none is kept.
  void* TakeAtLeast(size_t bytes, size_t* got);
  // Keeps a block taken from the heap (malloc or calloc) for the next
  // taker, or frees it when the kept ones are all larger.
  void Give(void* block, size_t bytes);
  // Frees every kept block.
  void Release();

 private:
  size_t kept_;
  std::mutex lock_;
  std::vector<std::pair<size_t, void*>> blocks_;
};
