// The caches of an analysis, made at the first hit and freed with the tables.
#include "analysis_run_caches.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "analysis_tables.h"
#include "page_prefault.h"
#include "run_context.h"
#include "text_scan.h"

void CompanyAnswers::Forget() {
  Clear();
  decltype(answers)().swap(answers);
  file = INVALID_HANDLE_VALUE;
  size = -1;
}

void CompanyAnswers::Clear() {
  answers.clear();
  last = nullptr;
}

namespace {

// Past this many texts an index starts again: its rows are only hints. A
// client index starts again at half that: in a log of many clients its
// slots are the largest of a run's caches.
template <class Rows>
constexpr size_t kMaxTexts = size_t{1} << 16;
template <>
constexpr size_t kMaxTexts<ClientRows> = size_t{1} << 15;

// The address of a dotted quad written the one way it prints (no leading
// zeros, no sign, nothing after it), so that address and text go together.
bool PlainIPv4(const char* text, uint32_t* address) {
  uint32_t value = 0;
  const char* p = text;
  for (int part = 0; part < 4; ++part) {
    if (part && *p++ != '.') return false;
    if (*p < '0' || *p > '9') return false;
    uint32_t n = 0;
    const char* start = p;
    while (*p >= '0' && *p <= '9' && p - start < 3) n = n * 10 + static_cast<uint32_t>(*p++ - '0');
    if (n > 255 || (*start == '0' && p - start > 1)) return false;
    value = value << 8 | n;
  }
  if (*p) return false;
  *address = value;
  return true;
}

// Length and hash in word steps: a byte-wise hash of every referrer was a
// loop of its own on each hit.
uint32_t HashText(const char* text, size_t* length) {
  *length = textscan::FirstOfTerminated(text, SIZE_MAX);
  const size_t hash = std::hash<std::string_view>{}(std::string_view(text, *length));
  return static_cast<uint32_t>(hash ^ (hash >> 32));
}

// The high half of a 64-bit product, so every bit of the key moves the slot.
size_t SlotOf(uint32_t key, size_t mask) { return ((key * 0x9E3779B97F4A7C15ull) >> 32) & mask; }

}  // namespace

template <class Rows>
bool RowIndex<Rows>::Grow() {
  try {
    std::vector<Slot> grown = PrefaultedVector(slots_.empty() ? 4096 : slots_.size() * 2, Slot{});
    const size_t mask = grown.size() - 1;
    for (const Slot& slot : slots_) {
      if (!slot.text) continue;
      size_t at = SlotOf(slot.key, mask);
      while (grown[at].text) at = (at + 1) & mask;
      grown[at] = slot;
    }
    slots_.swap(grown);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

template <class Rows>
RowKey RowIndex<Rows>::ClientKey(const char* client) {
  Key key{0, false, 0};
  key.address = PlainIPv4(client, &key.key);
  if (!key.address) key.key = HashText(client, &key.length);
  return key;
}

template <class Rows>
RowKey RowIndex<Rows>::TextKey(const char* text) {
  Key key{0, false, 0};
  key.key = HashText(text, &key.length);
  return key;
}

template <class Rows>
void RowIndex<Rows>::Prefetch(const Key& key) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[SlotOf(key.key, slots_.size() - 1)]);
}

template <class Rows>
void RowIndex<Rows>::PrefetchText(const Key& key) const {
  if (key.address || slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  for (size_t at = SlotOf(key.key, mask); slots_[at].text; at = (at + 1) & mask) {
    if (slots_[at].key != key.key || slots_[at].text == 1) continue;
    __builtin_prefetch(texts_.data() + (slots_[at].text - 2));
    return;
  }
}

template <class Rows>
Rows* RowIndex<Rows>::Find(const char* text, const Key& textKey) {
  if (!text) return nullptr;
  const uint32_t key = textKey.key;
  const size_t length = textKey.length;
  const bool address = textKey.address;
  if (used_ >= kMaxTexts<Rows>) {
    used_ = 0;
    slots_.assign(slots_.size(), Slot{});
    texts_.clear();
  }
  // At most half the slots in use.
  if ((used_ + 1) * 2 > slots_.size() && !Grow()) return nullptr;
  const size_t mask = slots_.size() - 1;
  size_t at = SlotOf(key, mask);
  for (; slots_[at].text; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.key != key || (slot.text == 1) != address) continue;
    if (address) return &slots_[at].rows;
    const char* kept = texts_.data() + (slot.text - 2);
    uint32_t keptLength;
    memcpy(&keptLength, kept, sizeof keptLength);
    // The CRT's memcmp goes byte by byte under Wine.
    if (keptLength == length && textscan::SameBytes(kept + sizeof keptLength, text, length) && !text[length])
      return &slots_[at].rows;
  }
  uint32_t textNumber = 1;
  if (!address) {
    const size_t offset = texts_.size();
    // Offsets ride in 32 bits beside the 2 marks.
    if (length > UINT32_MAX || offset + sizeof(uint32_t) + length > UINT32_MAX - 2) return nullptr;
    try {
      texts_.resize(offset + sizeof(uint32_t) + length);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    const uint32_t keptLength = static_cast<uint32_t>(length);
    memcpy(texts_.data() + offset, &keptLength, sizeof keptLength);
    memcpy(texts_.data() + offset + sizeof keptLength, text, length);
    textNumber = static_cast<uint32_t>(offset + 2);
  }
  slots_[at] = Slot{key, textNumber, Rows{}};
  ++used_;
  return &slots_[at].rows;
}

template <class Rows>
void RowIndex<Rows>::Empty() {
  std::fill(slots_.begin(), slots_.end(), Slot{});
  texts_.clear();
  used_ = 0;
}

template class RowIndex<ClientRows>;
template class RowIndex<ReferrerRows>;

AnalysisRunCaches* AnalysisRunCaches_Of(AnalysisTables* tables) {
  if (!tables->RunCaches) tables->RunCaches = new (std::nothrow) AnalysisRunCaches;
  return tables->RunCaches;
}

void AnalysisRunCaches_Free(AnalysisTables* tables) {
  delete tables->RunCaches;
  tables->RunCaches = nullptr;
  if (tables->Run == tables->OwnRun) tables->Run = nullptr;
  delete tables->OwnRun;
  tables->OwnRun = nullptr;
}

RunContext& AnalysisTables_Run(AnalysisTables* tables) {
  if (!tables->Run) tables->Run = tables->OwnRun = new RunContext;
  return *tables->Run;
}

void AnalysisRunCaches_KeepRoom(AnalysisTables* tables, RunIndexRoom* room) {
  AnalysisRunCaches* caches = tables->RunCaches;
  if (!caches) return;
  std::swap(caches->clients, room->clients);
  std::swap(caches->referrers, room->referrers);
  std::swap(caches->pageFacts, room->pages);
  room->clients.Empty();
  room->referrers.Empty();
  room->pages.Unbind();
}

void AnalysisRunCaches_LendRoom(AnalysisTables* tables, RunIndexRoom* room) {
  AnalysisRunCaches* caches = AnalysisRunCaches_Of(tables);
  if (!caches) return;
  if (caches->clients.empty()) std::swap(caches->clients, room->clients);
  if (caches->referrers.empty()) std::swap(caches->referrers, room->referrers);
  if (!caches->pageFacts.size()) std::swap(caches->pageFacts, room->pages);
}

RowHint* AnalysisRunCaches_Hint(std::vector<RowHint>& rows, uint32_t number) {
  try {
    if (rows.size() <= number) rows.resize(number + 1 + number / 2, RowHint{0, 0});
    return &rows[number];
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

uint32_t AnalysisRunCaches_FoldedCount(AnalysisTables* tables, int section) {
  if (!tables || !tables->RunCaches) return 0;
  auto at = tables->RunCaches->folded.find(section);
  return at == tables->RunCaches->folded.end() ? 0 : static_cast<uint32_t>(at->second.labels.size());
}
