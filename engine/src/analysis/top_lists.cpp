// Finding and adding items of a SummaryTable by label, and the ageing of
// items of tables kept with a time-out. See top_lists.h for the item states.
#include "top_lists.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "ascii_case.h"
#include "engine_hooks.h"
#include "table_memory.h"
#include "top_lists_index.h"
#include "vx_win_text.h"

namespace {

uint32_t SlotsInUse(const SummaryTable* table) { return table->vxCount + table->DeleteCount; }

NameTable* ItemAt(const SummaryTable* table, uint32_t number) {
  if (!table->ItemArray || number >= SlotsInUse(table) || number >= table->ChunkSize) return nullptr;
  return table->ItemArray[number];
}

NameTable* ItemAtPosition(const SummaryTable* table, uint32_t position) {
  if (!table->SortIndex || position >= table->vxCount) return nullptr;
  return ItemAt(table, table->SortIndex[position]);
}

const char* LabelAtPosition(const SummaryTable* table, uint32_t position) {
  NameTable* item = ItemAtPosition(table, position);
  return item ? item->vxString : nullptr;
}

// Item 0 is the overflow item exactly in tables kept with a time-out; only
// those tables keep a date list.
bool HasOverflowItem(const SummaryTable* table) {
  NameTable* first = table->vxCount ? ItemAt(table, 0) : nullptr;
  return first && first->vxOverflow;
}

void MergeCounters(NameTable* into, const NameTable* from) {
  into->vxTotalByHits += from->vxTotalByHits;
  into->vxTotalByUsers += from->vxTotalByUsers;
  into->vxNonCachedTotalByHits += from->vxNonCachedTotalByHits;
  into->vxTotalBytes += from->vxTotalBytes;
  AddItemIntervals(into, from);
}

void RemoveSortEntry(SummaryTable* table, uint32_t position) {
  TableRowsChanged(table);
  memmove(&table->SortIndex[position], &table->SortIndex[position + 1],
          (table->vxCount - position - 1) * sizeof(uint32_t));
  --table->vxCount;
}

// Moves the entry at `from` to insertion position `to`, which was found with
// the entry still in place.
void MoveSortEntry(SummaryTable* table, uint32_t from, uint32_t to) {
  uint32_t number = table->SortIndex[from];
  if (to > from) {
    --to;
    memmove(&table->SortIndex[from], &table->SortIndex[from + 1], (to - from) * sizeof(uint32_t));
  } else {
    memmove(&table->SortIndex[to + 1], &table->SortIndex[to], (from - to) * sizeof(uint32_t));
  }
  table->SortIndex[to] = number;
}

void PutOnFreeList(SummaryTable* table, uint32_t number) {
  TableRowsChanged(table);
  NameTable* item = table->ItemArray[number];
  ReleaseTableLabel(table, item->vxString);
  FreeEntryArray(table, item);
  ReleaseIntervals(item);
  ClearItemBytes(item, TableItemBytes(table));
  item->vxDeleted = 1;
  item->vxPrevLink = -1;
  item->vxNextLink = table->DeleteListHead;
  table->DeleteListHead = static_cast<int32_t>(number);
  ++table->DeleteCount;
}

bool GrowArrays(SummaryTable* table, uint32_t needed) {
  // Most new rows fit: the rules below never grow arrays that hold `needed`.
  if (needed <= table->ChunkSize && table->ItemArray && table->SortIndex) return true;
  const uint32_t firstChunk = EngineHook_ItemLayout().firstChunk;
  uint32_t size = table->ChunkSize;
  if (!table->ItemArray || !table->SortIndex) {
    size = firstChunk;
  } else if (size == TOP_LIST_OLD_CHUNK && firstChunk != TOP_LIST_OLD_CHUNK && needed % TOP_LIST_OLD_CHUNK == 1) {
    size = (needed + 1) * 2;
  } else if (size < needed) {
    size *= 2;
  }
  while (size < needed) size = size ? size * 2 : firstChunk;
  // Never shrink: a half-done shrink would leave ChunkSize above one array.
  if (size <= table->ChunkSize && table->ItemArray && table->SortIndex) return true;

  auto* items = static_cast<NameTable**>(ResizeTableArray(table->ItemArray, size * sizeof(NameTable*)));
  if (!items) return false;
  // The new slots stay as they come: no slot past those in use is read,
  // and a large table's new half would otherwise be written page by page
  // long before (or without) its rows.
  table->ItemArray = items;
  auto* order = static_cast<uint32_t*>(ResizeTableArray(table->SortIndex, size * sizeof(uint32_t)));
  if (!order) return false;
  table->SortIndex = order;
  table->ChunkSize = size;
  return true;
}

int FindInArray(const char* label, const SummaryTable* table, uint32_t firstPosition, uint32_t* position);

constexpr uint32_t kNoItem = TopListIndex::kNone;

// The sort entries of a label: the first (a top item when there is one) and
// the entry after it, with the first's position when the array is searched.
struct Entries {
  uint32_t first = kNoItem;
  uint32_t second = kNoItem;
  uint32_t position = 0;
};

// `hash`: the label's index hash when the caller has it (TopListIndex::Prefetch).
bool FindEntries(const SummaryTable* table, const TopListIndex* index, const char* label, Entries* out,
                 const uint32_t* hash = nullptr) {
  if (index) {
    if (hash)
      index->FindWithHash(table, label, *hash, &out->first, &out->second);
    else
      index->Find(table, label, &out->first, &out->second);
    return out->first != kNoItem;
  }
  if (!FindInArray(label, table, 0, &out->position)) return false;
  out->first = table->SortIndex[out->position];
  if (out->position + 1 < table->vxCount) out->second = table->SortIndex[out->position + 1];
  return true;
}

// The same for the label of item `number`.
bool FindEntriesOf(const SummaryTable* table, const TopListIndex* index, uint32_t number, Entries* out) {
  const char* label = table->ItemArray[number]->vxString;
  if (!label) return false;
  if (!index) return FindEntries(table, index, label, out);
  index->FindItem(table, number, &out->first, &out->second);
  return out->first != kNoItem;
}

void RemoveSortEntry(SummaryTable* table, uint32_t position);

// Takes `item`, whose entry is at `position` of the array, out of the order.
void RemoveEntry(SummaryTable* table, TopListIndex* index, uint32_t position, uint32_t item) {
  if (!index) return RemoveSortEntry(table, position);
  TableRowsChanged(table);
  index->Remove(table, item);
  --table->vxCount;
}

// Finds `text` as an active or plain item (1, with its number and sort
// position), only as a top item (2, position just after it), or not at all
// (0, position where it belongs). With an index positions are not kept.
int Resolve(const SummaryTable* table, const TopListIndex* index, const char* text, uint32_t first,
            uint32_t* number, uint32_t* position, const uint32_t* hash = nullptr) {
  if (index) {
    *position = 0;
    Entries found;
    if (!FindEntries(table, index, text, &found, hash)) return 0;
    // A table without top items answers its first entry without a look at
    // the item's row.
    if (index->noTwins() && table->TopTableListHead < 0) {
      *number = found.first;
      return 1;
    }
    if (!table->ItemArray[found.first]->vxTopFlag) {
      *number = found.first;
      return 1;
    }
    if (found.second != kNoItem && !table->ItemArray[found.second]->vxTopFlag) {
      *number = found.second;
      return 1;
    }
    return 2;
  }
  uint32_t found = 0;
  if (!FindInArray(text, table, first, &found)) {
    *position = found;
    return 0;
  }
  NameTable* item = ItemAtPosition(table, found);
  if (!item->vxTopFlag) {
    *number = table->SortIndex[found];
    *position = found;
    return 1;
  }
  NameTable* twin = ItemAtPosition(table, found + 1);
  if (twin && !twin->vxTopFlag && twin->vxString && CompareItemLabels(twin->vxString, text) == 0) {
    *number = table->SortIndex[found + 1];
    *position = found + 1;
    return 1;
  }
  *position = found + 1;
  return 2;
}

// Takes the top item with the fewest hits (the first of equals) out of the
// top list into the overflow item. Answers its number, or -1.
int32_t EvictTopItem(SummaryTable* table, TopListIndex* index) {
  int32_t victim = table->TopTableListHead;
  if (victim < 0 || !ItemAt(table, victim)) return -1;
  int32_t least = table->Lookup ? table->Lookup->LeastTop(table) : -1;
  if (least >= 0) {
    victim = least;
  } else {
    uint32_t steps = SlotsInUse(table);
    for (int32_t i = victim; i >= 0 && steps-- > 0;) {
      NameTable* item = ItemAt(table, i);
      if (!item) return -1;
      if (item->vxTotalByHits < table->ItemArray[victim]->vxTotalByHits) victim = i;
      i = item->vxNextLink;
    }
  }
  NameTable* item = table->ItemArray[victim];
  _UnlinkItemFromTopTableList(table, victim);
  MergeCounters(table->ItemArray[0], item);
  // A top item's entry comes first of its label, so the index takes it out
  // by number; the array is searched for its position.
  if (index) {
    if (!index->Remove(table, static_cast<uint32_t>(victim))) return -1;
    --table->vxCount;
    return victim;
  }
  Entries found;
  if (!FindEntriesOf(table, index, static_cast<uint32_t>(victim), &found) ||
      found.first != static_cast<uint32_t>(victim))
    return -1;
  RemoveEntry(table, index, found.position, found.first);
  return victim;
}

// Asks for `bytes` bytes from `start` from memory.
void FetchBytes(const void* start, size_t bytes) {
  constexpr size_t kLine = 64;
  auto* p = static_cast<const char*>(start);
  for (size_t off = 0; off < bytes; off += kLine) __builtin_prefetch(p + off);
  __builtin_prefetch(p + bytes - 1);
}

// Visits end in date order, each long after its row was last touched, so
// what the next three to end read is asked for ahead and the fetches overlap
// the work until then: the row three ahead whole, with what the index keeps
// by its number; of the one two ahead (whose row is in by then) its detail
// entries, label and index slot; of the next one (whose entries are in) the
// rooms of its entries' values, which their release writes, and through the
// owner the rows its end counts in.
void FetchNextToAge(const SummaryTable* table, const TopListIndex* index, const TableOwner* owner) {
  if (table->DateListTail < 0) return;
  const NameTable* next = table->ItemArray[table->DateListTail];
  if (next->vxTopNames) {
    const auto* entries = static_cast<const TopNameTable*>(next->vxTopNames);
    for (uint32_t i = 0; i < next->vxTopNamesCount; ++i)
      if (entries[i].values) __builtin_prefetch(entries[i].values, 1);
  }
  if (owner->visitAhead) owner->visitAhead(owner->context, static_cast<uint32_t>(table->DateListTail));
  if (next->vxPrevLink < 0) return;
  const NameTable* second = table->ItemArray[next->vxPrevLink];
  if (second->vxTopNames && second->vxTopNamesCount)
    FetchBytes(second->vxTopNames, second->vxTopNamesCount * sizeof(TopNameTable));
  if (second->vxString) __builtin_prefetch(second->vxString);
  if (index) index->PrefetchEntry(static_cast<uint32_t>(next->vxPrevLink));
  if (second->vxPrevLink < 0) return;
  FetchBytes(table->ItemArray[second->vxPrevLink], EngineHook_ItemLayout().itemBytes);
  if (index) index->PrefetchItem(static_cast<uint32_t>(second->vxPrevLink));
}

// In a bounded top list that churns, each item that ages out evicts a top
// item whose row, label and index slot were read long before: the likely
// next one's are asked for now, and the row that the next ageing unlinks
// with what the index keeps by its number, so that neither waits for
// memory then.
void FetchNextToTop(const SummaryTable* table, const TopListIndex* index, int32_t newest) {
  uint32_t victim = index ? index->LeastTopGuess() : TopListIndex::kNone;
  if (victim < SlotsInUse(table) && victim < table->ChunkSize) {
    const NameTable* top = table->ItemArray[victim];
    FetchBytes(top, EngineHook_ItemLayout().itemBytes);
    if (top->vxString) __builtin_prefetch(top->vxString);
    index->PrefetchEntry(victim);
  }
  if (index && newest >= 0 && static_cast<uint32_t>(newest) != victim) index->PrefetchEntry(newest);
  if (table->DateListTail < 0) return;
  int32_t after = table->ItemArray[table->DateListTail]->vxPrevLink;
  if (after < 0) return;
  FetchBytes(table->ItemArray[after], EngineHook_ItemLayout().itemBytes);
  if (index) index->PrefetchItem(static_cast<uint32_t>(after));
}

// Ages out the items whose last time plus the time-out lies before `time`.
bool ExpireItems(int finish, const TableOwner* owner, SummaryTable* table, TopListIndex* index, uint32_t time,
                 uint32_t timeout, uint32_t topLimit) {
  bool endsVisits = finish == 1 && owner && owner->endVisit;
  int32_t newestTop = -1;
  while (table->DateListTail >= 0) {
    uint32_t oldest = static_cast<uint32_t>(table->DateListTail);
    NameTable* item = ItemAt(table, oldest);
    if (!item) return false;
    if (!(static_cast<uint32_t>(item->vxLastDateTime + timeout) < time)) break;

    _UnlinkItemFromList(table, oldest);
    if (endsVisits) owner->endVisit(owner->context, oldest);
    FreeItemTopNames(table, oldest);
    Entries entries;
    if (!FindEntriesOf(table, index, oldest, &entries)) return false;
    uint32_t found = entries.first;
    NameTable* match = ItemAt(table, found);
    if (!match) return false;

    int32_t release = -1;
    if (match->vxTopFlag) {
      // Its top twin takes the counts; the twin's entry follows the top item's.
      if (entries.second != oldest) return false;
      MergeCounters(match, item);
      RemoveEntry(table, index, entries.position + 1, oldest);
      release = static_cast<int32_t>(oldest);
    } else if (found != oldest) {
      return false;
    } else if (topLimit == 0) {
      MergeCounters(table->ItemArray[0], item);
      RemoveEntry(table, index, entries.position, oldest);
      release = static_cast<int32_t>(oldest);
    } else {
      TableRowsChanged(table);
      item->vxTopFlag = 1;
      if (table->TopCount + 1 < topLimit) {
        ++table->TopCount;
      } else {
        release = EvictTopItem(table, index);
        if (release < 0) return false;
      }
      _InsertTopItemIntoList(table, oldest);
      newestTop = static_cast<int32_t>(oldest);
    }
    if (release >= 0) PutOnFreeList(table, static_cast<uint32_t>(release));
    // Items often age behind another one in the same hit: the next one's
    // reads are asked for after each, so that none of them runs cold.
    if (endsVisits)
      FetchNextToAge(table, index, owner);
    else if (topLimit != 0)
      FetchNextToTop(table, index, newestTop);
  }
  return true;
}

void Unlink(SummaryTable* table, uint32_t number, int32_t& head, int32_t& tail) {
  NameTable* item = table->ItemArray[number];
  // An item that is in no list has no neighbours and is not the head.
  if (item->vxPrevLink < 0 && head != static_cast<int32_t>(number)) return;
  if (item->vxPrevLink >= 0)
    table->ItemArray[item->vxPrevLink]->vxNextLink = item->vxNextLink;
  else
    head = item->vxNextLink;
  if (item->vxNextLink >= 0)
    table->ItemArray[item->vxNextLink]->vxPrevLink = item->vxPrevLink;
  else
    tail = item->vxPrevLink;
  item->vxPrevLink = -1;
  item->vxNextLink = -1;
}

}  // namespace

int CompareItemLabels(const char* a, const char* b) {
  auto first = [](const char* s) {
    auto c = static_cast<signed char>(s[0]);
    return c >= 'a' && c <= 'z' ? static_cast<signed char>(c - ('a' - 'A')) : c;
  };
  // A look-up mostly compares a label with its own copy: equal bytes need
  // no folding, and where they part the folded order decides as before.
  size_t i = 0;
  while (a[i] == b[i]) {
    if (!a[i]) return 0;
    ++i;
  }
  if (i == 0) {
    signed char fa = first(a), fb = first(b);
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  for (;; ++i) {
    unsigned char ca = AsciiLower(static_cast<unsigned char>(a[i]));
    unsigned char cb = AsciiLower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

namespace {

bool IndexInUse(const SummaryTable* table) {
  return table && table->Lookup && !table->Lookup->legacy() && table->Lookup->Matches(table);
}

// The index that finds and adds for this call, or null when the call works
// on the array: a search from a position of the caller's own, or a sort
// index that is not in order.
TopListIndex* IndexFor(SummaryTable* table, uint32_t firstPosition) {
  TopListIndex* index = table->Lookup;
  if (index && !index->Matches(table)) {
    FreeTopListIndex(table);
    index = nullptr;
  }
  if (firstPosition > 0 && firstPosition > (HasOverflowItem(table) ? 1u : 0u)) {
    UpdateSortIndex(table);
    FreeTopListIndex(table);
    return nullptr;
  }
  if (!index) index = table->Lookup = TopListIndex::Build(table);
  return index && !index->legacy() ? index : nullptr;
}

// Notes the table's state in its index whatever way the call ends.
struct StampOnExit {
  SummaryTable* table;
  ~StampOnExit() {
    if (table->Lookup) table->Lookup->Stamp(table);
  }
};

}  // namespace

uint32_t TableRowStamp(SummaryTable* table) {
  if (table->RowStamp) return table->RowStamp;
  if (HasOverflowItem(table)) return 0;
  static std::atomic<uint32_t> handedOut{0};
  uint32_t stamp;
  do stamp = handedOut.fetch_add(1, std::memory_order_relaxed) + 1;
  while (stamp == 0);
  table->RowStamp = stamp;
  return stamp;
}

void UpdateSortIndex(const SummaryTable* table) {
  if (IndexInUse(table)) table->Lookup->Sync(table);
}

void FreeTopListIndex(SummaryTable* table) {
  if (!table) return;
  delete table->Lookup;
  table->Lookup = nullptr;
}

TopListIndex* DetachTopListIndex(SummaryTable* table) {
  if (!table || !table->Lookup) return nullptr;
  if (IndexInUse(table)) table->Lookup->Sync(table, true);
  TopListIndex* index = table->Lookup;
  table->Lookup = nullptr;
  if (index->legacy()) {
    delete index;
    return nullptr;
  }
  index->Empty();
  return index;
}

void AttachTopListIndex(SummaryTable* table, TopListIndex* index) {
  if (!index) return;
  if (!table || table->Lookup || !index->Refill(table)) {
    delete index;
    return;
  }
  table->Lookup = index;
}

void DeleteTopListIndex(TopListIndex* index) { delete index; }

int FindItemByName(const char* label, const SummaryTable* table, uint32_t firstPosition, uint32_t* position) {
  UpdateSortIndex(table);
  return FindInArray(label, table, firstPosition, position);
}

namespace {

int FindInArray(const char* label, const SummaryTable* table, uint32_t firstPosition, uint32_t* position) {
  uint32_t unused = 0;
  if (!position) position = &unused;
  *position = 0;
  if (!label || !table || !table->vxCount || !table->SortIndex || !table->ItemArray) return 0;
  uint32_t low = firstPosition;
  uint32_t high = table->vxCount;
  if (low < 1 && HasOverflowItem(table)) low = 1;
  if (low > high) low = high;

  while (high - low > 4) {
    uint32_t middle = low + (high - low) / 2;
    const char* text = LabelAtPosition(table, middle);
    if (!text) return 0;
    int order = CompareItemLabels(label, text);
    if (order == 0) {
      // Prefer the top item of a top item and twin pair.
      NameTable* item = ItemAtPosition(table, middle);
      NameTable* before = middle ? ItemAtPosition(table, middle - 1) : nullptr;
      if (!item->vxTopFlag && before && before->vxTopFlag && before->vxString &&
          CompareItemLabels(label, before->vxString) == 0)
        --middle;
      *position = middle;
      return 1;
    }
    if (order > 0)
      low = middle;
    else
      high = middle;
  }
  for (uint32_t i = low; i < high; ++i) {
    const char* text = LabelAtPosition(table, i);
    if (!text) return 0;
    int order = CompareItemLabels(label, text);
    if (order <= 0) {
      *position = i;
      return order == 0;
    }
  }
  *position = high;
  return 0;
}

}  // namespace

uint32_t FindTopItem(SummaryTable* table, const char* label) {
  if (!table || !label || table->vxCount == 0 || !table->ItemArray) return 0;
  uint32_t number = 0, position = 0;
  return Resolve(table, IndexFor(table, 0), label, 0, &number, &position) == 1 ? number + 1 : 0;
}

int InitSummaryTableItems(const TableOwner* owner, SummaryTable* table, uint32_t timeout) {
  if (!table) return 0;
  // The index's memory serves the table again (a real-time day's tables
  // come with the last day's), rebuilt for what the table now holds.
  TopListIndex* kept = DetachTopListIndex(table);
  TableRowsChanged(table);
  table->DeleteListHead = table->DateListHead = table->DateListTail = -1;
  table->TopTableListHead = table->TopTableListTail = -1;
  if (!timeout) {
    AttachTopListIndex(table, kept);
    return 1;
  }

  free(table->ItemArray);
  free(table->SortIndex);
  const uint32_t firstChunk = EngineHook_ItemLayout().firstChunk;
  table->ItemArray = static_cast<NameTable**>(calloc(firstChunk, sizeof(NameTable*)));
  table->SortIndex = static_cast<uint32_t*>(calloc(firstChunk, sizeof(uint32_t)));
  // Both come from the table's memory, which keeps them until the table goes.
  NameTable* overflow = NewTableItem(table);
  char* label = overflow ? CopyTableLabel(table, owner && owner->overflowLabel ? owner->overflowLabel : "Others") : nullptr;
  if (!table->ItemArray || !table->SortIndex || !overflow || !label) {
    free(table->ItemArray);
    free(table->SortIndex);
    table->ItemArray = nullptr;
    table->SortIndex = nullptr;
    table->ChunkSize = 0;
    DeleteTopListIndex(kept);
    return 0;
  }
  table->ChunkSize = firstChunk;
  overflow->vxOverflow = 1;
  overflow->vxLastDateTime = UINT32_MAX;
  overflow->vxPrevLink = overflow->vxNextLink = -1;
  overflow->vxString = label;
  table->ItemArray[0] = overflow;
  table->SortIndex[0] = 0;
  table->vxCount = 1;
  AttachTopListIndex(table, kept);
  return 1;
}

namespace {

// A dated item met at `time` moves to the newest end of the date list.
void KeepItemCurrent(SummaryTable* table, uint32_t number, uint32_t time) {
  NameTable* item = table->ItemArray[number];
  if (item->vxLastDateTime >= time) return;
  item->vxLastDateTime = time;
  _UnlinkItemFromList(table, number);
  _InsertLinkListItem(table, number);
}

}  // namespace

namespace {

// AddTableItem; `labelHash`, when given, is the label's index hash.
uint32_t AddItem(int finish, uint32_t* newItem, const TableOwner* owner, SummaryTable* table, const char* label,
                 const char* altLabel, uint32_t time, uint32_t timeout, uint32_t topLimit, uint32_t firstPosition,
                 const uint32_t* labelHash) {
  if (!table || !label) return 0;
  if (table->vxCount == 0 && table->DeleteCount == 0 && !InitSummaryTableItems(owner, table, timeout)) return 0;
  TopListIndex* index = IndexFor(table, firstPosition);
  StampOnExit stamp{table};
  bool dated = timeout != 0 && HasOverflowItem(table);
  if (dated && !ExpireItems(finish, owner, table, index, time, timeout, topLimit)) return 0;

  bool hasAlt = altLabel && altLabel[0];
  uint32_t insertAt = 0;
  // The label's look-up was the index's last when a new item takes it.
  const char* lookedUp = nullptr;
  // The label the item gets is a top item's (Resolve answered 2).
  bool topTwin = false;
  if (table->vxCount != 0) {
    uint32_t number = 0, position = 0;
    bool found = false;
    if (hasAlt) {
      int altFound = Resolve(table, index, altLabel, firstPosition, &number, &position);
      found = altFound == 1;
      topTwin = altFound == 2;
      if (!found) insertAt = position;
    }
    if (!found) {
      uint32_t labelPosition = 0;
      int labelFound = Resolve(table, index, label, firstPosition, &number, &labelPosition, labelHash);
      found = labelFound == 1;
      if (found && hasAlt) {
        if (index && !index->Reserve(SlotsInUse(table))) return 0;
        char* copy = CopyTableLabel(table, altLabel);
        if (!copy) return 0;
        if (index) index->Remove(table, number);  // under its old label
        TableRowsChanged(table);
        ReleaseTableLabel(table, table->ItemArray[number]->vxString);
        table->ItemArray[number]->vxString = copy;
        if (index)
          index->Add(table, number, nullptr, topTwin);
        else
          MoveSortEntry(table, labelPosition, insertAt);
      } else if (!found && !hasAlt) {
        insertAt = labelPosition;
        lookedUp = label;
        topTwin = labelFound == 2;
      }
    }
    if (found) {
      if (dated) KeepItemCurrent(table, number, time);
      return number + 1;
    }
  }

  // A new item. The label is copied first so that a failure changes nothing.
  if (index && !index->Reserve(SlotsInUse(table) + 1)) return 0;
  size_t length = index && lookedUp ? index->FoundLength(lookedUp) : SIZE_MAX;
  char* copy = length != SIZE_MAX ? CopyTableLabel(table, lookedUp, length)
                                  : CopyTableLabel(table, hasAlt ? altLabel : label);
  if (!copy) return 0;
  uint32_t number;
  NameTable* item;
  if (table->DeleteCount == 0) {
    number = table->vxCount;
    if (!GrowArrays(table, number + 1) || !(item = NewTableItem(table))) {
      ReleaseTableLabel(table, copy);
      return 0;
    }
    table->ItemArray[number] = item;
  } else {
    number = static_cast<uint32_t>(table->DeleteListHead);
    item = ItemAt(table, number);
    if (table->DeleteListHead < 0 || !item || !item->vxDeleted) {
      ReleaseTableLabel(table, copy);
      return 0;
    }
    TableRowsChanged(table);
    table->DeleteListHead = item->vxNextLink;
    --table->DeleteCount;
    item->vxDeleted = 0;
  }
  item->vxPrevLink = item->vxNextLink = -1;
  item->vxString = copy;
  item->vxLastDateTime = time;
  if (index) {
    ++table->vxCount;
    index->Add(table, number, lookedUp, topTwin);
  } else {
    if (insertAt > table->vxCount) insertAt = table->vxCount;
    memmove(&table->SortIndex[insertAt + 1], &table->SortIndex[insertAt],
            (table->vxCount - insertAt) * sizeof(uint32_t));
    table->SortIndex[insertAt] = number;
    ++table->vxCount;
  }
  if (dated) _InsertLinkListItem(table, number);
  if (newItem) *newItem = 1;
  return number + 1;
}

}  // namespace

uint32_t AddTableItem(int finish, uint32_t* newItem, const TableOwner* owner, SummaryTable* table,
                      const char* label, const char* altLabel, uint32_t time, uint32_t timeout,
                      uint32_t /*unusedLimit*/, uint32_t topLimit, uint32_t firstPosition) {
  return AddItem(finish, newItem, owner, table, label, altLabel, time, timeout, topLimit, firstPosition, nullptr);
}

uint32_t InsertTopItem(SummaryTable* table, const char* label) {
  return AddTableItem(0, nullptr, nullptr, table, label, nullptr, 0, 0, 0, 0, 0);
}

uint32_t InsertTopItemEx(int finish, uint32_t* newItem, const TableOwner* owner, SummaryTable* table,
                         const char* label, const char* altLabel, uint32_t time, uint32_t timeout,
                         uint32_t unusedLimit, uint32_t topLimit) {
  return AddTableItem(finish, newItem, owner, table, label, altLabel, time, timeout, unusedLimit, topLimit, 0);
}

uint32_t InsertTopItemFrom(SummaryTable* table, const char* label, uint32_t firstPosition) {
  return AddTableItem(0, nullptr, nullptr, table, label, nullptr, 0, 0, 0, 0, firstPosition);
}

uint32_t InsertTopItemHashed(const TableOwner* owner, SummaryTable* table, const char* label, uint32_t labelHash,
                             uint32_t time, uint32_t topLimit) {
  return AddItem(0, nullptr, owner, table, label, nullptr, time, 0, topLimit, 0, &labelHash);
}

uint32_t InsertTopItemKept(const TableOwner* owner, SummaryTable* table, const char* label, uint32_t time,
                           uint32_t timeout, uint32_t topLimit, uint32_t* kept, uint32_t* newItem,
                           const uint32_t* labelHash) {
  uint32_t hash = labelHash ? *labelHash : 0;
  bool hashed = labelHash != nullptr;
  if (table && label && timeout != 0 && table->vxCount != 0 && HasOverflowItem(table)) {
    TopListIndex* index = IndexFor(table, 0);
    StampOnExit stamp{table};
    // Without a kept row the label is looked up after the ageing: its slot
    // is fetched from memory while items age.
    if (*kept <= 1 && index) {
      if (hashed)
        index->PrefetchHashed(hash);
      else
        hash = index->Prefetch(label);
      hashed = true;
    }
    if (!ExpireItems(0, owner, table, index, time, timeout, topLimit)) return 0;
    uint32_t number = *kept - 1;
    NameTable* item = *kept > 1 ? ItemAt(table, number) : nullptr;
    // One active item per label: the one a look-up would find.
    if (item && !item->vxDeleted && !item->vxTopFlag && !item->vxOverflow && item->vxString &&
        strcmp(item->vxString, label) == 0) {
      KeepItemCurrent(table, number, time);
      return *kept;
    }
  }
  uint32_t number =
      AddItem(0, newItem, owner, table, label, nullptr, time, timeout, topLimit, 0, hashed ? &hash : nullptr);
  if (number) *kept = number;
  return number;
}

uint32_t InsertTopItemExHashed(int finish, uint32_t* newItem, const TableOwner* owner, SummaryTable* table,
                               const char* label, const char* altLabel, uint32_t labelHash, uint32_t time,
                               uint32_t timeout, uint32_t topLimit) {
  if (table && table->Lookup) table->Lookup->PrefetchHashed(labelHash);
  return AddItem(finish, newItem, owner, table, label, altLabel, time, timeout, topLimit, 0, &labelHash);
}

void CheckLinkList(const SummaryTable*, const char*) {}

void _InsertLinkListItem(SummaryTable* table, uint32_t number) {
  CheckLinkList(table, "start of _InsertLinkListItem");
  NameTable* item = table->ItemArray[number];
  auto self = static_cast<int32_t>(number);
  if (table->DateListHead < 0) {
    item->vxPrevLink = item->vxNextLink = -1;
    table->DateListHead = table->DateListTail = self;
  } else {
    // Newest first; an equal time goes after those already there.
    int32_t at = table->DateListHead;
    while (at >= 0 && table->ItemArray[at]->vxLastDateTime >= item->vxLastDateTime)
      at = table->ItemArray[at]->vxNextLink;
    if (at < 0) {
      item->vxPrevLink = table->DateListTail;
      item->vxNextLink = -1;
      table->ItemArray[table->DateListTail]->vxNextLink = self;
      table->DateListTail = self;
    } else {
      NameTable* next = table->ItemArray[at];
      item->vxNextLink = at;
      item->vxPrevLink = next->vxPrevLink;
      if (next->vxPrevLink >= 0)
        table->ItemArray[next->vxPrevLink]->vxNextLink = self;
      else
        table->DateListHead = self;
      next->vxPrevLink = self;
    }
  }
  CheckLinkList(table, "end of _InsertLinkListItem");
}

void _UnlinkItemFromList(SummaryTable* table, uint32_t number) {
  CheckLinkList(table, "start of _UnlinkItemFromList");
  Unlink(table, number, table->DateListHead, table->DateListTail);
  CheckLinkList(table, "end of _UnlinkItemFromList");
}

void _InsertTopItemIntoList(SummaryTable* table, uint32_t number) {
  CheckLinkList(table, "start of _InsertTopItemIntoList");
  NameTable* item = table->ItemArray[number];
  auto self = static_cast<int32_t>(number);
  item->vxPrevLink = -1;
  item->vxNextLink = table->TopTableListHead;
  if (table->TopTableListHead >= 0) table->ItemArray[table->TopTableListHead]->vxPrevLink = self;
  table->TopTableListHead = self;
  if (table->TopTableListTail < 0) table->TopTableListTail = self;
  if (table->Lookup) table->Lookup->TopInserted(table, number);
  CheckLinkList(table, "end of _InsertTopItemIntoList");
}

void _UnlinkItemFromTopTableList(SummaryTable* table, uint32_t number) {
  CheckLinkList(table, "start of _UnlinkItemFromTopTableList");
  // Unlink leaves an item that is in no list alone.
  NameTable* item = table->ItemArray[number];
  bool listed = item->vxPrevLink >= 0 || table->TopTableListHead == static_cast<int32_t>(number);
  Unlink(table, number, table->TopTableListHead, table->TopTableListTail);
  if (listed && table->Lookup) table->Lookup->TopRemoved(number);
  CheckLinkList(table, "end of _UnlinkItemFromTopTableList");
}
