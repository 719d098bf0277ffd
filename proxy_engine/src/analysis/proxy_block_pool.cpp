// Zeroed blocks kept between uses (see proxy_block_pool.h).
#include "proxy_block_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Keeps blocks that are given back, with their sizes, and hands them out again zeroed, all under
// one lock. Take wants the exact size and otherwise allocates, while TakeAtLeast picks the
// smallest kept block that is large enough or returns null. Blocks end in free, so those given
// must come from the malloc family.
void* ProxBlockPool::Take(size_t bytes) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
      if (it->first != bytes) continue;
      void* block = it->second;
      blocks_.erase(it);
      memset(block, 0, bytes);
      return block;
    }
  }
  return calloc(1, bytes);
}

void* ProxBlockPool::TakeAtLeast(size_t bytes, size_t* got) {
  std::lock_guard<std::mutex> hold(lock_);
  auto best = blocks_.end();
  for (auto it = blocks_.begin(); it != blocks_.end(); ++it)
    if (it->first >= bytes && (best == blocks_.end() || it->first < best->first)) best = it;
  if (best == blocks_.end()) return nullptr;
  void* block = best->second;
  *got = best->first;
  blocks_.erase(best);
  memset(block, 0, *got);
  return block;
}

void ProxBlockPool::Give(void* block, size_t bytes) {
  if (!block) return;
  std::lock_guard<std::mutex> hold(lock_);
  if (blocks_.size() >= kept_) {
    auto smallest = std::min_element(blocks_.begin(), blocks_.end());
    // A full pool favours large blocks: the smallest kept one makes way only for a larger
    // newcomer, else the newcomer is freed.
    if (blocks_.empty() || smallest->first >= bytes) {
      free(block);
      return;
    }
    free(smallest->second);
    blocks_.erase(smallest);
  }
  blocks_.emplace_back(bytes, block);
}

void ProxBlockPool::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  for (auto& b : blocks_) free(b.second);
  blocks_.clear();
}
