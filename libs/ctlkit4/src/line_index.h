// A text file seen as lines: only where each line ends is kept, and the
// lines are read from the file on demand. The file may be one that another
// party keeps writing; Scan reads what was added.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ctlkit4 {

class LineIndex {
 public:
  LineIndex() = default;
  LineIndex(const LineIndex&) = delete;
  LineIndex& operator=(const LineIndex&) = delete;
  ~LineIndex();

  // The file to read; `owned` closes it with the index.
  void Attach(HANDLE file, bool owned);
  // Indexes the bytes added since the last scan; true when lines changed.
  bool Scan();

  size_t Count() const { return ends_.size() + (read_to_ > TailStart() ? 1 : 0); }
  bool Coded() const { return coded_; }
  // Line `k` (from 0) with its codes into `out` (at most `limit` bytes of
  // it); false when it cannot be read.
  bool Read(size_t k, std::string& out, size_t limit = SIZE_MAX);
  // The bytes of line `k` in the file.
  void Extent(size_t k, uint64_t* start, uint64_t* end) const;

  // Finds `lowered` (already lower case, not empty) from line `line`,
  // character `column` of its text without codes, to the end. True with the
  // place found.
  bool Find(const std::string& lowered, size_t line, size_t column, size_t* found_line, size_t* found_column);

  static void StripCodes(const std::string& line, std::string& out);

 private:
  static constexpr uint64_t kCrBit = 1ull << 63;  // the line's end had a CR before its LF
  uint64_t TailStart() const { return ends_.empty() ? 0 : ends_.back() & ~kCrBit; }
  bool ReadAt(uint64_t at, size_t n, char* into);
  bool FindInLine(const std::string& lowered, size_t k, size_t column, size_t* found_column);

  HANDLE file_ = INVALID_HANDLE_VALUE;
  bool owned_ = false;
  uint64_t read_to_ = 0;
  std::vector<uint64_t> ends_;  // offset past each line's LF, kCrBit
  bool argument_next_ = false;  // the next byte is a code's argument
  bool last_plain_cr_ = false;  // the last byte read is a CR that is text
  bool coded_ = false;          // a slot code was seen
  bool codes_ = false;          // any code was seen
  std::vector<char> chunk_;     // read buffer, kept between calls
  std::string scratch_;
};

}  // namespace ctlkit4
