/*
 * Gives each distinct text a dense number and keeps the text's bytes until Forget. Id hashes the
 * text and probes an open-addressed slot table; on a miss it grows the table if needed, stores the
 * bytes in a segment and only then fills the slot. Failed allocations come back as kNone, with the
 * ids given so far still valid. Forget empties the slots but keeps the segments, which Store fills
 * again from the first.
 */
#include "table_ids.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

uint32_t HashText(std::string_view text) {
  // FNV-1a, then mixed so that the low bits (the slot) depend on every byte.
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

uint32_t StoredLength(const char* stored) {
  uint32_t length;
  memcpy(&length, stored, sizeof length);
  return length;
}

}  // namespace

// Needs a non-empty table with a free slot, or the loop would not end; Id sees to both. On a miss,
// *at is the free slot where the text belongs.
uint32_t TextIds::Probe(std::string_view text, uint32_t hash, size_t* at) const {
  size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.id == 0) {
      *at = i;
      return kNone;
    }
    if (slot.hash != hash) continue;
    const char* stored = texts_[slot.id - 1];
    if (StoredLength(stored) == text.size() && memcmp(stored + sizeof(uint32_t), text.data(), text.size()) == 0) {
      *at = i;
      return slot.id - 1;
    }
  }
}

std::string_view TextIds::Text(uint32_t id) const {
  const char* stored = texts_[id];
  return {stored + sizeof(uint32_t), StoredLength(stored)};
}

const char* TextIds::Store(std::string_view text) {
  // Length, bytes and NUL, rounded up to a multiple of 4 so that the next length starts aligned: 5
  // bytes of text need 10 and take 12.
  size_t bytes = (sizeof(uint32_t) + text.size() + 1 + 3) & ~size_t{3};
  // After Forget, old segments are refilled in order; one too small for this text is passed over,
  // and its remaining room stays unused until the next Forget.
  while (segment_ < segments_.size() && used_ + bytes > segmentSizes_[segment_]) {
    ++segment_;
    used_ = 0;
  }
  if (segment_ == segments_.size()) {
    size_t size = bytes > kSegment ? bytes : kSegment;
    std::unique_ptr<char[]> memory(new (std::nothrow) char[size]);
    if (!memory) return nullptr;
    try {
      segmentSizes_.push_back(size);
      segments_.push_back(std::move(memory));
    } catch (const std::bad_alloc&) {
      // The size went in but the segment did not; dropping it keeps the two vectors in step.
      if (segmentSizes_.size() > segments_.size()) segmentSizes_.pop_back();
      return nullptr;
    }
    used_ = 0;
  }
  char* stored = segments_[segment_].get() + used_;
  used_ += bytes;
  auto length = static_cast<uint32_t>(text.size());
  memcpy(stored, &length, sizeof length);
  memcpy(stored + sizeof length, text.data(), text.size());
  stored[sizeof length + text.size()] = '\0';
  return stored;
}

bool TextIds::Grow() {
  size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  std::vector<Slot> grown;
  try {
    grown.assign(size, Slot{0, 0});
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t mask = size - 1;
  for (const Slot& slot : slots_) {
    if (!slot.id) continue;
    // The kept hash gives the new place without reading the text.
    size_t i = slot.hash & mask;
    while (grown[i].id) i = (i + 1) & mask;
    grown[i] = slot;
  }
  slots_.swap(grown);
  return true;
}

uint32_t TextIds::Id(std::string_view text) {
  // The length must fit its 32-bit field, and neither an id nor id + 1 may reach kNone.
  if (text.size() >= UINT32_MAX - 8 || texts_.size() >= kNone - 1) return kNone;
  if (slots_.empty() && !Grow()) return kNone;
  uint32_t hash = HashText(text);
  size_t at = 0;
  uint32_t id = Probe(text, hash, &at);
  if (id != kNone) return id;
  // In 1024 slots the 512th text still fits (512 * 2 = 1024); the 513th doubles the table first.
  if ((texts_.size() + 1) * 2 > slots_.size()) {
    if (!Grow()) return kNone;
    // Growing moved the slots, so the free place found before no longer holds.
    Probe(text, hash, &at);
  }
  const char* stored = Store(text);
  if (!stored) return kNone;
  try {
    texts_.push_back(stored);
  } catch (const std::bad_alloc&) {
    return kNone;
  }
  id = static_cast<uint32_t>(texts_.size() - 1);
  slots_[at] = Slot{hash, id + 1};
  return id;
}

// Later texts overwrite the kept segments, so views from Text must not be used after this.
void TextIds::Forget() {
  std::fill(slots_.begin(), slots_.end(), Slot{0, 0});
  texts_.clear();
  segment_ = 0;
  used_ = 0;
}
