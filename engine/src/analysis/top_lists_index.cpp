// Hash of a table's sort entries by label, with the sort index written out
// only when read. See top_lists_index.h.
#include "top_lists_index.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>

#include "ascii_case.h"
#include "page_prefault.h"
#include "top_lists.h"
#include "top_lists_keys.h"

namespace {

using label_keys::Chunk;
using label_keys::Fold;

const char* LabelOf(const SummaryTable* table, uint32_t item) {
  const char* text = table->ItemArray[item]->vxString;
  return text ? text : "";
}

// Labels that compare equal fold alike, so they hash alike. The low byte
// holds the length (255 for 255 and longer), so that a probe passes over
// labels of other lengths and compares the rest without looking for ends.
uint32_t HashLabel(const char* text) {
  auto* p = reinterpret_cast<const unsigned char*>(text);
  uint64_t hash = 0x9E3779B97F4A7C15ull;
  size_t total = 0;
  for (;;) {
    int length = 0;
    uint64_t w = Fold(Chunk(p, &length));
    hash = (hash ^ w) * 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 31;
    total += static_cast<size_t>(length);
    if (length < 8) break;
    p += 8;
  }
  hash *= 0x94D049BB133111EBull;
  auto mixed = static_cast<uint32_t>(hash ^ (hash >> 32));
  return (mixed & ~0xFFu) | static_cast<uint32_t>(total < 255 ? total : 255);
}

// The slot a hash starts its probe at: the length byte goes to the top, where
// only tables of over 2^24 slots use it.
size_t Home(uint32_t hash, size_t mask) { return ((hash >> 8) | (hash << 24)) & mask; }

// CompareItemLabels(a, b) == 0, eight bytes a step.
bool SameLabel(const char* a, const char* b) {
  auto* p = reinterpret_cast<const unsigned char*>(a);
  auto* q = reinterpret_cast<const unsigned char*>(b);
  for (;;) {
    int la = 0, lb = 0;
    uint64_t wa = Chunk(p, &la), wb = Chunk(q, &lb);
    if (la != lb || (wa != wb && Fold(wa) != Fold(wb))) return false;
    if (la < 8) return true;
    p += 8;
    q += 8;
  }
}

bool SameFolded(uint64_t a, uint64_t b) { return a == b || Fold(a) == Fold(b); }

uint64_t Load8(const unsigned char* p) {
  uint64_t w;
  memcpy(&w, p, 8);
  return w;
}

// SameLabel for two labels whose hashes are equal, so whose lengths are too.
bool SameHashedLabel(const char* a, const char* b, uint32_t hash) {
  size_t length = hash & 0xFF;
  if (length == 255) return SameLabel(a, b);
  auto* p = reinterpret_cast<const unsigned char*>(a);
  auto* q = reinterpret_cast<const unsigned char*>(b);
  if (length < 8) {
    int la = 0, lb = 0;
    return SameFolded(Chunk(p, &la), Chunk(q, &lb));
  }
  // Whole words, then the last eight bytes (overlapping the words before).
  for (size_t i = 0; i + 8 < length; i += 8)
    if (!SameFolded(Load8(p + i), Load8(q + i))) return false;
  return SameFolded(Load8(p + length - 8), Load8(q + length - 8));
}

}  // namespace

TopListIndex* TopListIndex::Build(const SummaryTable* table) {
  auto* index = new (std::nothrow) TopListIndex;
  if (index && !index->Refill(table)) {
    delete index;
    return nullptr;
  }
  return index;
}

bool TopListIndex::Refill(const SummaryTable* table) {
  Empty();
  Stamp(table);
  uint32_t count = table->vxCount;
  uint32_t slots = count + table->DeleteCount;
  if (count == 0) return true;

  auto unusable = [&] {
    legacy_ = true;
    slots_.clear();
    flags_.clear();
    return true;
  };
  if (!table->ItemArray || !table->SortIndex || count > table->ChunkSize || slots > table->ChunkSize)
    return unusable();
  // Item 0 of a table kept with a time-out is the overflow item, at position 0
  // and never searched.
  const NameTable* zero = table->ItemArray[0];
  base_ = zero && zero->vxOverflow ? 1 : 0;
  if (base_ && table->SortIndex[0] != 0) return unusable();
  try {
    flags_.assign(slots, 0);
    hashes_.assign(slots, 0);
    Grow(static_cast<size_t>(count) * 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (uint32_t position = base_; position < count; ++position) {
    uint32_t item = table->SortIndex[position];
    if (item >= slots || flags_[item] || (base_ && item == 0)) return unusable();
    const NameTable* entry = table->ItemArray[item];
    if (!entry || entry->vxDeleted || !entry->vxString) return unusable();
    flags_[item] = kInArray;
    if (position > base_) {
      uint32_t before = table->SortIndex[position - 1];
      if (!Less(table, before, item)) return unusable();
      if (!entry->vxTopFlag && table->ItemArray[before]->vxTopFlag &&
          CompareItemLabels(LabelOf(table, before), entry->vxString) == 0)
        flags_[item] |= kTwin;
    }
    if (entry->vxTopFlag) noTwins_ = false;
    hashes_[item] = HashLabel(entry->vxString);
    Insert(hashes_[item], item);
  }
  synced_ = count;
  return true;
}

bool TopListIndex::Matches(const SummaryTable* table) const {
  return items_ == table->ItemArray && sortIndex_ == table->SortIndex && chunkSize_ == table->ChunkSize &&
         count_ == table->vxCount && deleted_ == table->DeleteCount;
}

void TopListIndex::Empty() {
  static_assert(std::is_trivially_copyable_v<Slot>, "slots are zeroed in one sweep");
  if (!slots_.empty()) memset(static_cast<void*>(slots_.data()), 0, slots_.size() * sizeof(Slot));
  used_ = 0;
  legacy_ = false;
  noTwins_ = true;
  base_ = 0;
  items_ = nullptr;
  sortIndex_ = nullptr;
  chunkSize_ = count_ = deleted_ = 0;
  flags_.clear();
  hashes_.clear();
  pending_.clear();
  sortRoom_.clear();
  synced_ = 0;
  dirty_ = false;
  topHeap_.clear();
  hasFresh_ = false;
  topSeq_.clear();
  topNextSeq_ = 1;
  topLive_ = 0;
  topKnown_ = false;
}

void TopListIndex::Stamp(const SummaryTable* table) {
  items_ = table->ItemArray;
  sortIndex_ = table->SortIndex;
  chunkSize_ = table->ChunkSize;
  count_ = table->vxCount;
  deleted_ = table->DeleteCount;
}

// Label order; of two entries with one label the top item comes first.
bool TopListIndex::Less(const SummaryTable* table, uint32_t a, uint32_t b) const {
  int order = CompareItemLabels(LabelOf(table, a), LabelOf(table, b));
  if (order) return order < 0;
  return table->ItemArray[a]->vxTopFlag && !table->ItemArray[b]->vxTopFlag;
}

bool TopListIndex::Grow(size_t wanted) {
  size_t capacity = 16;
  while (capacity < wanted) capacity *= 2;
  if (capacity <= slots_.size()) return true;
  std::vector<Slot> old = PrefaultedVector<Slot>(capacity);
  old.swap(slots_);
  used_ = 0;
  for (const Slot& slot : old)
    if (slot.taken) Insert(slot.hash, slot.taken - 1);
  return true;
}

void TopListIndex::Insert(uint32_t hash, uint32_t item) {
  size_t mask = slots_.size() - 1;
  size_t at = Home(hash, mask);
  while (slots_[at].taken) at = (at + 1) & mask;
  slots_[at] = Slot{hash, item + 1};
  ++used_;
}

void TopListIndex::Find(const SummaryTable* table, const char* label, uint32_t* first, uint32_t* second) const {
  FindWithHash(table, label, HashLabel(label), first, second);
}

uint32_t TopListIndex::Prefetch(const char* label) const {
  uint32_t hash = HashLabel(label);
  if (!slots_.empty()) __builtin_prefetch(&slots_[Home(hash, slots_.size() - 1)]);
  return hash;
}

uint32_t TopListIndex::Guess(uint32_t hash) const {
  if (slots_.empty()) return kNone;
  const Slot& slot = slots_[Home(hash, slots_.size() - 1)];
  return slot.taken && slot.hash == hash ? slot.taken - 1 : kNone;
}

void TopListIndex::FindWithHash(const SummaryTable* table, const char* label, uint32_t hash, uint32_t* first,
                                uint32_t* second) const {
  *first = *second = kNone;
  lastText_ = nullptr;
  if (slots_.empty()) return;
  lastHash_ = hash;
  lastText_ = label;
  FindHashed(table, label, hash, first, second);
}

void TopListIndex::FindItem(const SummaryTable* table, uint32_t item, uint32_t* first, uint32_t* second) const {
  *first = *second = kNone;
  if (slots_.empty()) return;
  const char* label = LabelOf(table, item);
  bool known = item < flags_.size() && (flags_[item] & (kInArray | kPending));
  if (known && (noTwins_ || (!(flags_[item] & kTwin) && !table->ItemArray[item]->vxTopFlag))) {
    *first = item;
    return;
  }
  FindHashed(table, label, known ? hashes_[item] : HashLabel(label), first, second);
}

void TopListIndex::PrefetchEntry(uint32_t item) const {
  if (!slots_.empty() && item < hashes_.size()) __builtin_prefetch(&slots_[Home(hashes_[item], slots_.size() - 1)]);
}

void TopListIndex::FindHashed(const SummaryTable* table, const char* label, uint32_t hash, uint32_t* first,
                              uint32_t* second) const {
  size_t mask = slots_.size() - 1;
  uint32_t found[2] = {kNone, kNone};
  int count = 0;
  for (size_t at = Home(hash, mask); slots_[at].taken; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.hash != hash) continue;
    // An item's own entry holds the very label it is looked up by.
    const char* text = LabelOf(table, slot.taken - 1);
    if (text != label && !SameHashedLabel(text, label, hash)) continue;
    if (count < 2) found[count] = slot.taken - 1;
    ++count;
    if (noTwins_) break;
  }
  if (count == 2 && Less(table, found[1], found[0])) std::swap(found[0], found[1]);
  *first = found[0];
  *second = found[1];
}

bool TopListIndex::Reserve(uint32_t slots) {
  try {
    // Grown a step ahead within the room they have: a day's tables add
    // every row anew, one Reserve each, and a resize by one row is a call
    // of its own. Past their room they grow as before.
    if (flags_.size() < slots)
      flags_.resize(std::max<size_t>(slots, std::min<size_t>(flags_.capacity(), slots + slots / 8 + 8)), 0);
    if (hashes_.size() < slots)
      hashes_.resize(std::max<size_t>(slots, std::min<size_t>(hashes_.capacity(), flags_.size())), 0);
    if (pending_.size() == pending_.capacity()) pending_.reserve(pending_.size() * 2 + 16);
    if ((used_ + 1) * 2 > slots_.size()) Grow((used_ + 1) * 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TopListIndex::Add(const SummaryTable* table, uint32_t item, const char* lookedUp, bool topTwin) {
  if (table->ItemArray[item]->vxTopFlag) noTwins_ = false;
  const char* label = LabelOf(table, item);
  hashes_[item] = lookedUp && lookedUp == lastText_ ? lastHash_ : HashLabel(label);
  lastText_ = nullptr;
  Insert(hashes_[item], item);
  flags_[item] = static_cast<uint8_t>((flags_[item] & ~kTwin) | kPending | (topTwin ? kTwin : 0));
  if (!(flags_[item] & kQueued)) {
    flags_[item] |= kQueued;
    pending_.push_back(item);
  }
  dirty_ = true;
}

bool TopListIndex::Remove(const SummaryTable* table, uint32_t item) {
  if (slots_.empty()) return false;
  bool known = item < flags_.size() && (flags_[item] & (kInArray | kPending));
  uint32_t hash = known ? hashes_[item] : HashLabel(LabelOf(table, item));
  size_t mask = slots_.size() - 1;
  size_t at = Home(hash, mask);
  while (slots_[at].taken && slots_[at].taken != item + 1) at = (at + 1) & mask;
  if (!slots_[at].taken) return false;
  // Backward-shift deletion keeps every probe run unbroken.
  for (size_t next = (at + 1) & mask;; next = (next + 1) & mask) {
    if (!slots_[next].taken) break;
    size_t home = Home(slots_[next].hash, mask);
    bool movable = at <= next ? (home <= at || home > next) : (home <= at && home > next);
    if (movable) {
      slots_[at] = slots_[next];
      at = next;
    }
  }
  slots_[at] = Slot{};
  --used_;
  if (flags_[item] & kPending)
    flags_[item] &= static_cast<uint8_t>(~kPending);
  else
    flags_[item] &= static_cast<uint8_t>(~kInArray);
  dirty_ = true;
  return true;
}

namespace {

// Entries sorted by comparison alone below this many; a day's big tables
// (clients, pages, referrers) are sorted a key byte at a time first.
constexpr size_t kSpreadFrom = 512;
// Groups below this size are left to the comparison sort.
constexpr size_t kSpreadGroupMin = 32;

// Byte `at` of an entry's sixteen key bytes, 0 the most significant.
template <typename Keyed>
unsigned KeyByte(const Keyed& entry, unsigned at) {
  uint64_t word = at < 8 ? entry.key : entry.next;
  return static_cast<unsigned>(word >> (56 - 8 * (at & 7))) & 0xFF;
}

// Sorts [entries, entries + n) by their key bytes from `at` on, most
// significant first, each byte into its 256 groups; a group too small to be
// worth a pass goes to `less`, the whole order. A group whose sixteen key
// bytes all tie is keyed afresh from the next sixteen bytes of its labels
// (deeper(entries, n)), where they go on, and spread again: labels that
// share a long start (addresses of one site) are then read once per
// sixteen bytes, not once per comparison. The key bytes order as `less`
// does, so the result is the one `less` alone gives, but each pass reads an
// entry once where a comparison sort compares it some fifteen times.
// `spare` holds n entries.
template <typename Keyed, typename Less, typename Deeper>
void SpreadSort(Keyed* entries, Keyed* spare, size_t n, unsigned at, const Less& less, const Deeper& deeper) {
  while (n >= kSpreadGroupMin) {
    if (at == 16) {
      if (!deeper(entries, n)) break;
      at = 0;
    }
    uint32_t count[256] = {};
    for (size_t i = 0; i < n; ++i) ++count[KeyByte(entries[i], at)];
    if (count[KeyByte(entries[0], at)] == n) {  // a byte all share splits nothing
      ++at;
      continue;
    }
    uint32_t end[256];
    uint32_t sum = 0;
    for (unsigned b = 0; b < 256; ++b) end[b] = sum += count[b];
    for (size_t i = n; i-- > 0;) spare[--end[KeyByte(entries[i], at)]] = entries[i];
    std::copy(spare, spare + n, entries);
    for (unsigned b = 0, from = 0; b < 256; from += count[b++])
      if (count[b] > 1) SpreadSort(entries + from, spare + from, count[b], at + 1, less, deeper);
    return;
  }
  std::sort(entries, entries + n, less);
}

// Room for `count` entries where memory allows; the exact need is asked
// for after.
template <typename Entry>
void GrowRoom(std::vector<Entry>& room, size_t count) {
  try {
    room.reserve(count);
  } catch (const std::bad_alloc&) {
  }
}

}  // namespace

// A day's tables are all new entries when saved: the sort compares numbers
// made from the labels' first sixteen bytes (most labels, host addresses
// among them, part there), and the rest of the labels only where those tie.
void TopListIndex::SortPending(const SummaryTable* table, bool keepRoom) {
  // A room kept once stays: the index serves a table of the same size next.
  keepRoom = keepRoom || sortRoom_.capacity() != 0;
  std::vector<SortKey>& keyed = sortRoom_;
  keyed.clear();
  try {
    // A kept room grows with a quarter to spare: days differ in size, and
    // each growth by the bare need took a fresh array, faulted in anew.
    size_t need = pending_.size();
    if (keepRoom && need > keyed.capacity()) GrowRoom(keyed, need + need / 4);
    keyed.reserve(need);
  } catch (const std::bad_alloc&) {
    std::sort(pending_.begin(), pending_.end(), [&](uint32_t a, uint32_t b) { return Less(table, a, b); });
    return;
  }
  for (uint32_t item : pending_) {
    const char* label = LabelOf(table, item);
    uint64_t key = label_keys::OrderKey(label);
    keyed.push_back(SortKey{key, (key & 0xFF) ? label_keys::NextOrderKey(label) : 0, label, item, 0});
  }
  // Entries compared are keyed from the same depth.
  auto less = [&](const SortKey& a, const SortKey& b) {
    int order = label_keys::CompareKeyedLabels(a.key, a.next, b.key, b.next,
                                               [&] { return std::make_pair(a.label + a.depth, b.label + b.depth); });
    if (order) return order < 0;
    return table->ItemArray[a.item]->vxTopFlag && !table->ItemArray[b.item]->vxTopFlag;
  };
  // Entries whose sixteen key bytes tie, keyed from the labels' next
  // sixteen bytes; false when the labels end within the keys (they are
  // alike then).
  auto deeper = [](SortKey* entries, size_t n) {
    if (!(entries[0].next & 0xFF)) return false;
    for (size_t i = 0; i < n; ++i) {
      SortKey& entry = entries[i];
      entry.depth += 16;
      // Bytes depth to depth + 15, as NextOrderKey gives bytes 8 to 15.
      const char* rest = entry.label + entry.depth - 8;
      entry.key = label_keys::NextOrderKey(rest);
      entry.next = (entry.key & 0xFF) ? label_keys::NextOrderKey(rest + 8) : 0;
    }
    return true;
  };
  bool spread = false;
  if (keyed.size() >= kSpreadFrom) {
    try {
      if (keepRoom && keyed.size() > sortSpare_.capacity()) GrowRoom(sortSpare_, keyed.capacity());
      sortSpare_.resize(keyed.size());
      SpreadSort(keyed.data(), sortSpare_.data(), keyed.size(), 0, less, deeper);
      spread = true;
    } catch (const std::bad_alloc&) {
    }
  }
  if (!spread) std::sort(keyed.begin(), keyed.end(), less);
  for (size_t i = 0; i < keyed.size(); ++i) pending_[i] = keyed[i].item;
  if (!keepRoom) {
    std::vector<SortKey>().swap(keyed);
    std::vector<SortKey>().swap(sortSpare_);
  }
}

void TopListIndex::Sync(const SummaryTable* table, bool keepSortRoom) {
  if (!dirty_ || !table->SortIndex) return;
  uint32_t* order = table->SortIndex;
  // Entries still in place keep their order; pending ones are sorted and
  // merged in from the back, each kept entry moving once.
  uint32_t kept = base_;
  for (uint32_t position = base_; position < synced_; ++position) {
    uint32_t item = order[position];
    if (item < flags_.size() && (flags_[item] & kInArray)) order[kept++] = item;
  }
  size_t fresh = 0;
  for (uint32_t item : pending_) {
    if (flags_[item] & kPending) {
      pending_[fresh++] = item;
      flags_[item] = static_cast<uint8_t>(kInArray | (flags_[item] & kTwin));
    } else {
      flags_[item] &= static_cast<uint8_t>(~kQueued);
    }
  }
  pending_.resize(fresh);
  if (kept + fresh > table->ChunkSize) return;  // not ours to mend
  SortPending(table, keepSortRoom);
  uint32_t high = kept;
  for (size_t j = fresh; j-- > 0;) {
    uint32_t item = pending_[j];
    uint32_t* at = std::lower_bound(order + base_, order + high, item,
                                    [&](uint32_t a, uint32_t b) { return Less(table, a, b); });
    auto from = static_cast<uint32_t>(at - order);
    memmove(order + from + j + 1, order + from, (high - from) * sizeof(uint32_t));
    order[from + j] = item;
    high = from;
  }
  synced_ = kept + static_cast<uint32_t>(fresh);
  pending_.clear();
  dirty_ = false;
}

namespace {

// Heap order: the front has the fewest hits, and of equals the highest seq
// (nearest the list's head).
struct TopAfter {
  template <class Entry>
  bool operator()(const Entry& a, const Entry& b) const {
    return a.hits != b.hits ? a.hits > b.hits : a.seq < b.seq;
  }
};

}  // namespace

bool TopListIndex::PushTop(uint32_t hits, uint32_t seq, uint32_t item) {
  try {
    topHeap_.push_back(TopEntry{hits, seq, item});
  } catch (const std::bad_alloc&) {
    topKnown_ = false;
    return false;
  }
  std::push_heap(topHeap_.begin(), topHeap_.end(), TopAfter{});
  return true;
}

bool TopListIndex::FreshFirst() const {
  return hasFresh_ && (topHeap_.empty() || TopAfter{}(topHeap_.front(), topFresh_));
}

uint32_t TopListIndex::LeastTopGuess() const {
  if (!topKnown_) return kNone;
  if (FreshFirst()) return topFresh_.item;
  return topHeap_.empty() ? kNone : topHeap_.front().item;
}

// Reads the list from the tail, so that seq grows towards the head.
bool TopListIndex::BuildTop(const SummaryTable* table) {
  topHeap_.clear();
  hasFresh_ = false;
  topLive_ = 0;
  uint32_t slots = table->vxCount + table->DeleteCount;
  if (!table->ItemArray || (table->TopTableListTail >= 0) != (table->TopTableListHead >= 0)) return false;
  try {
    topSeq_.assign(slots, 0);
    uint32_t seq = 0;
    for (int32_t i = table->TopTableListTail; i >= 0;) {
      auto item = static_cast<uint32_t>(i);
      if (item >= slots || item >= table->ChunkSize || !table->ItemArray[i] || topSeq_[item]) return false;
      topSeq_[item] = ++seq;
      topHeap_.push_back(TopEntry{table->ItemArray[i]->vxTotalByHits, seq, item});
      i = table->ItemArray[i]->vxPrevLink;
    }
    // The walk from the tail must end at the head.
    if (seq && topHeap_.back().item != static_cast<uint32_t>(table->TopTableListHead)) return false;
    topNextSeq_ = seq + 1;
    topLive_ = seq;
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::make_heap(topHeap_.begin(), topHeap_.end(), TopAfter{});
  return true;
}

int32_t TopListIndex::LeastTop(const SummaryTable* table) {
  if (!topKnown_) {
    topKnown_ = BuildTop(table);
    if (!topKnown_) return -1;
  }
  uint32_t slots = table->vxCount + table->DeleteCount;
  while (hasFresh_ || !topHeap_.empty()) {
    bool fresh = FreshFirst();
    TopEntry front = fresh ? topFresh_ : topHeap_.front();
    bool listed = front.item < topSeq_.size() && topSeq_[front.item] == front.seq;
    if (listed) {
      if (front.item >= slots || !table->ItemArray[front.item]) break;
      uint32_t hits = table->ItemArray[front.item]->vxTotalByHits;
      if (hits < front.hits) break;  // hits only grow here; the heap cannot be trusted
      // Stays at the front until the caller takes it out of the list.
      if (hits == front.hits) return static_cast<int32_t>(front.item);
    }
    if (fresh) {
      hasFresh_ = false;
    } else {
      std::pop_heap(topHeap_.begin(), topHeap_.end(), TopAfter{});
      topHeap_.pop_back();
    }
    if (listed && !PushTop(table->ItemArray[front.item]->vxTotalByHits, front.seq, front.item)) return -1;
  }
  topKnown_ = false;
  return -1;
}

void TopListIndex::TopInserted(const SummaryTable* table, uint32_t item) {
  noTwins_ = false;
  if (!topKnown_) return;
  if (topNextSeq_ == UINT32_MAX) {
    topKnown_ = false;  // renumbered at the next ask
    return;
  }
  try {
    if (topSeq_.size() <= item) topSeq_.resize(item + 1 + item / 2, 0);
  } catch (const std::bad_alloc&) {
    topKnown_ = false;
    return;
  }
  if (topSeq_[item]) {
    topKnown_ = false;  // already listed: the list is not what we follow
    return;
  }
  topSeq_[item] = topNextSeq_++;
  ++topLive_;
  // Entries of items that left the list pile up; start over when they outnumber the live ones.
  if (topHeap_.size() > 2 * topLive_ + 64) {
    topKnown_ = false;
    return;
  }
  if (hasFresh_ && !PushTop(topFresh_.hits, topFresh_.seq, topFresh_.item)) return;
  topFresh_ = TopEntry{table->ItemArray[item]->vxTotalByHits, topSeq_[item], item};
  hasFresh_ = true;
}

void TopListIndex::TopRemoved(uint32_t item) {
  if (!topKnown_) return;
  if (item >= topSeq_.size() || !topSeq_[item]) {
    topKnown_ = false;
    return;
  }
  // The item that LeastTop answered leaves the front at once.
  if (hasFresh_ && topFresh_.item == item && topFresh_.seq == topSeq_[item]) {
    hasFresh_ = false;
  } else if (!topHeap_.empty() && topHeap_.front().item == item && topHeap_.front().seq == topSeq_[item]) {
    std::pop_heap(topHeap_.begin(), topHeap_.end(), TopAfter{});
    topHeap_.pop_back();
  }
  topSeq_[item] = 0;
  --topLive_;
}

void TopListIndex::PrefetchHashed(uint32_t hash) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[Home(hash, slots_.size() - 1)]);
}

uint32_t TopListLabelHash(const char* label) { return HashLabel(label); }
