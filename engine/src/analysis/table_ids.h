// Dense ids for the distinct texts of one kind (clients, referrers, ...)
// met in a run, and the row each id was counted in, by section.
//
// A section finds a row by label through its table's index, which reads the
// index slot, the label and the row from memory spread over the whole table.
// A text interned once per hit instead serves every section that counts it:
// its id indexes one small array per section, so a hit counts there by one
// array read. A kept row is trusted only while it still holds: while its
// table's row stamp is the one it was kept with (top_lists.h), or, in tables
// whose rows move as items age out or merge into "Others", after the caller
// checked the row's label.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "row_hint.h"

class TextIds {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // The id of text (ids count from 0 in the order texts were first met),
  // or kNone when memory ran out.
  uint32_t Id(std::string_view text);
  // The text of an id handed out, NUL-terminated; it holds until Forget.
  std::string_view Text(uint32_t id) const;
  size_t size() const { return texts_.size(); }
  // Drops every id; the segments stay for the texts of the next run.
  void Forget();

  static constexpr size_t kSegment = 64 * 1024;

 private:
  // id + 1 (0: free) and the text's hash, so that most probes for other
  // texts end without reading a text.
  struct Slot {
    uint32_t hash;
    uint32_t id;
  };
  // A text is stored as its 32-bit length, its bytes and a NUL, in segments
  // that are added and never moved.
  const char* Store(std::string_view text);
  bool Grow();
  uint32_t Probe(std::string_view text, uint32_t hash, size_t* at) const;

  std::vector<Slot> slots_;         // power of two, at most half full
  std::vector<const char*> texts_;  // by id
  std::vector<std::unique_ptr<char[]>> segments_;
  std::vector<size_t> segmentSizes_;
  size_t segment_ = 0;  // the segment being filled
  size_t used_ = 0;     // of that segment
};

// The row of each id in one section: item number + 1 and the stamp it was
// kept with (RowHint), all zero for an id not counted there yet.
class IdRows {
 public:
  // The hint of id, grown as needed; null when memory ran out or id is kNone.
  RowHint* At(uint32_t id) {
    if (id == TextIds::kNone) return nullptr;
    if (id < rows_.size()) return &rows_[id];
    try {
      rows_.resize(id + 1 + id / 2, RowHint{0, 0});
    } catch (...) {
      return nullptr;
    }
    return &rows_[id];
  }
  void Forget() { rows_.clear(); }

 private:
  std::vector<RowHint> rows_;
};
