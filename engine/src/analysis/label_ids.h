// Dense ids for the distinct texts of one kind (client names, say) met in a
// run. A section table finds a row by label through its own index, which
// reads the label and the row from memory spread over the whole table; an
// id instead indexes small arrays kept beside the tables (the row a text was
// counted in, by section), so a text seen before costs one probe here and
// one array read per section. Texts live in segments that are added, never
// moved, so a text handed out holds until Forget.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class LabelIds {
 public:
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  // The id of text (ids count from 0 in the order texts were first met),
  // or kNone when memory ran out.
  uint32_t Id(std::string_view text);
  // The id of text when it has one, else kNone; adds nothing.
  uint32_t Find(std::string_view text) const;
  // The text of an id handed out (NUL-terminated).
  std::string_view Text(uint32_t id) const;
  size_t size() const { return texts_.size(); }
  // Drops every id; the segments are kept for the texts of the next run.
  void Forget();

  static constexpr size_t kSegment = 64 * 1024;

 private:
  // id + 1 (0: free) and the text's hash, so most probes of other texts end
  // without reading a text.
  struct Slot {
    uint32_t hash;
    uint32_t id;
  };
  // A text is stored as its 32-bit length, then its bytes and a NUL.
  const char* Store(std::string_view text);
  bool Grow();
  uint32_t Probe(std::string_view text, uint32_t hash, size_t* at) const;

  std::vector<Slot> slots_;          // power of two, at most half full
  std::vector<const char*> texts_;   // by id: the stored length's address
  std::vector<std::unique_ptr<char[]>> segments_;
  std::vector<size_t> segmentSizes_;
  size_t segment_ = 0;               // the segment being filled
  size_t used_ = 0;                  // of that segment
};
