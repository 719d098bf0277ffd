/*
 * Label look-up for the items of a SummaryTable: a hash of the table's sort
 * entries by label (without case), so that finding and adding an item costs
 * the same in a table of 200,000 items as in one of 2,000. New and removed
 * entries are only noted; the SortIndex array is brought into label order
 * when something reads it (Sync). Only top_lists.cpp uses this directly,
 * except for callers that warm memory ahead of a look-up (Prefetch, Guess).
 */
#ifndef QUILLAN_TOP_LISTS_INDEX_H
#define QUILLAN_TOP_LISTS_INDEX_H

#include <stdint.h>

#include <vector>

#include "table_items.h"

class TopListIndex {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // An index for the table as it stands, or null when memory ran out. When
  // the sort index is not in strict label order (a top item directly before
  // its twin being the only tie), or an entry is unusable, the index comes
  // back in legacy mode: the caller works on the array as it is.
  static TopListIndex* Build(const SummaryTable* table);

  bool legacy() const { return legacy_; }
  // No indexed entry has been a top item: every entry is a plain item.
  bool noTwins() const { return noTwins_; }
  // Back to the index of an empty table, keeping the memory of its arrays
  // (zeroed), so that the next table of this size grows into pages already
  // touched instead of fresh ones.
  void Empty();
  // The index Build gives for the table, in this index's memory; false when
  // memory ran out (the index is then empty).
  bool Refill(const SummaryTable* table);
  // Whether the table still is as this index last left it.
  bool Matches(const SummaryTable* table) const;
  void Stamp(const SummaryTable* table);

  // The entries labelled `label`: the first (a top item when there is one)
  // and the one after it with the same label, or kNone.
  void Find(const SummaryTable* table, const char* label, uint32_t* first, uint32_t* second) const;
  // The hash Find takes for `label`, with the label's first slot asked for
  // from memory, so that the fetch overlaps what the caller does before its
  // Find; FindWithHash is Find with that hash.
  uint32_t Prefetch(const char* label) const;
  void FindWithHash(const SummaryTable* table, const char* label, uint32_t hash, uint32_t* first,
                    uint32_t* second) const;
  // Once the slot Prefetch asked for has come: the item it holds when its
  // hash is `hash`, else kNone. A guess for a caller that warms the item
  // next; only a look-up answers.
  uint32_t Guess(uint32_t hash) const;
  // The same for the label of `item`, whose hash the index keeps. An item
  // that no top item shared its label with when it joined is answered
  // without a probe.
  void FindItem(const SummaryTable* table, uint32_t item, uint32_t* first, uint32_t* second) const;
  // Asks for the slot that holds `item`'s entry, ahead of its Remove.
  void PrefetchEntry(uint32_t item) const;
  // Asks for what the index keeps by item number (its hash and flags), which
  // PrefetchEntry, FindItem and Remove read: one step ahead of those, so
  // that they do not wait on it.
  void PrefetchItem(uint32_t item) const {
    if (item < hashes_.size()) __builtin_prefetch(&hashes_[item]);
    if (item < flags_.size()) __builtin_prefetch(&flags_[item]);
  }
  // The length of `text` when the last Find was made with it and measured
  // it (labels under 255 bytes), else SIZE_MAX: a new item copies the
  // label it missed without measuring it again.
  size_t FoundLength(const char* text) const {
    return text && text == lastText_ && (lastHash_ & 0xFF) < 255 ? lastHash_ & 0xFF : SIZE_MAX;
  }
  // Room for one more entry and item slots up to `slots`; false when out of
  // memory (nothing changed then).
  bool Reserve(uint32_t slots);
  // The entry of `item` joins or leaves the sort order; the label must be
  // the one the item has while it is in the order. Reserve before Add.
  // lookedUp: the text the last Find was made with, when the item's label
  // copies it, so its hash is taken from that look-up. topTwin: a top item
  // has the label (the item is its active twin).
  void Add(const SummaryTable* table, uint32_t item, const char* lookedUp = nullptr, bool topTwin = false);
  // False when the item had no entry.
  bool Remove(const SummaryTable* table, uint32_t item);
  // Writes the sort order into the table's SortIndex. keepSortRoom: the
  // sort's array stays with the index from then on (one kept for another
  // table), so that the next sorts find its memory.
  void Sync(const SummaryTable* table, bool keepSortRoom = false);

  // The top item with the fewest hits, the one nearest the head among
  // equals, or -1 when the list is inconsistent or memory ran out. The list
  // is read at the first ask; then a heap keyed on hits and list position
  // follows it, so that ageing an item out does not walk the whole list.
  // Top items' hits only grow (merges), so an entry whose hits are stale
  // is re-keyed when it reaches the front.
  int32_t LeastTop(const SummaryTable* table);
  // The item LeastTop will most likely answer next (the front of its entries,
  // which may be stale), kNone when unknown: a guess for warming memory only.
  uint32_t LeastTopGuess() const;
  void TopInserted(const SummaryTable* table, uint32_t item);  // at the head
  void TopRemoved(uint32_t item);

  // Prefetch for a hash the caller took already: every index hashes a
  // label alike (TopListLabelHash), so one hash serves each table a text is
  // looked up in.
  void PrefetchHashed(uint32_t hash) const;

 private:
  // Eight bytes: a probe reads the label through the item only where the
  // whole hash (length byte included) matches, and the item is read after a
  // find anyway. Item numbers are kept one up, so a slot of 0 is free and
  // a zeroed array is an empty one. Kept trivial: a grown array is
  // zero-filled in one sweep, not slot by slot (every real-time day grows
  // its indexes afresh).
  struct Slot {
    uint32_t hash;
    uint32_t taken;  // item number + 1
  };
  // kTwin: the entry was a top item's twin when it joined (a top item that
  // takes the label later is made from the entry itself, never beside it).
  enum : uint8_t { kInArray = 1, kPending = 2, kQueued = 4, kTwin = 8 };

  // A new entry's place in the sort: numbers made from sixteen bytes of
  // the label from `depth` on (its first sixteen, further ones only among
  // entries whose earlier bytes tie), the rest of the label only where
  // those tie.
  struct SortKey {
    uint64_t key;
    uint64_t next;  // 0 unless the label reaches past the key's first eight bytes
    const char* label;
    uint32_t item;
    uint32_t depth;
  };
  bool Less(const SummaryTable* table, uint32_t a, uint32_t b) const;
  void SortPending(const SummaryTable* table, bool keepRoom);
  void FindHashed(const SummaryTable* table, const char* label, uint32_t hash, uint32_t* first,
                  uint32_t* second) const;
  bool Grow(size_t capacity);
  void Insert(uint32_t hash, uint32_t item);

  bool legacy_ = false;
  // No entry has been a top item, so no label has a twin: a look-up ends at
  // the first match, and an item's own entry is the item.
  bool noTwins_ = true;
  uint32_t base_ = 0;  // 1 when position 0 holds the overflow item
  // What the table looked like when last left.
  NameTable** items_ = nullptr;
  uint32_t* sortIndex_ = nullptr;
  uint32_t chunkSize_ = 0, count_ = 0, deleted_ = 0;

  // The last Find's text and hash, for the Add of a label it did not find.
  mutable const char* lastText_ = nullptr;
  mutable uint32_t lastHash_ = 0;

  std::vector<Slot> slots_;  // open addressing, linear probing
  size_t used_ = 0;
  std::vector<uint8_t> flags_;     // by item number
  std::vector<uint32_t> hashes_;   // label hash by item number, while indexed
  std::vector<uint32_t> pending_;  // items whose entry is not in the array yet
  std::vector<SortKey> sortRoom_;  // empty unless kept (Sync)
  std::vector<SortKey> sortSpare_;  // the byte passes' second array, kept alike
  uint32_t synced_ = 0;            // entries of the array as last written
  bool dirty_ = false;
  // The top list's heap, valid while topKnown_. seq grows towards the head;
  // topSeq_ holds an item's current seq (0: not in the list), so entries of
  // items that left the list are dropped when they reach the front.
  struct TopEntry {
    uint32_t hits;
    uint32_t seq;
    uint32_t item;
  };
  bool BuildTop(const SummaryTable* table);
  bool PushTop(uint32_t hits, uint32_t seq, uint32_t item);
  // Whether topFresh_ comes before the heap's front.
  bool FreshFirst() const;
  std::vector<TopEntry> topHeap_;
  // The newest entry, kept beside the heap: in a list that churns, the item
  // that ages in last is mostly the next one out, and so leaves without
  // passing through the heap. Valid while hasFresh_.
  TopEntry topFresh_{};
  bool hasFresh_ = false;
  std::vector<uint32_t> topSeq_;
  uint32_t topNextSeq_ = 1;
  size_t topLive_ = 0;
  bool topKnown_ = false;
};

// The hash every index takes for `label` (TopListIndex::Prefetch's).
uint32_t TopListLabelHash(const char* label);

#endif /* QUILLAN_TOP_LISTS_INDEX_H */
