// The line index: one 64-bit end offset per line, lines read on demand.
#include "line_index.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ctlkit4 {
namespace {

constexpr size_t kChunk = 1 << 20;

struct LowerTable {
  unsigned char map[256];
  LowerTable() {
    for (int c = 0; c < 256; ++c) map[c] = static_cast<unsigned char>(c);
    CharLowerBuffA(reinterpret_cast<char*>(map + 1), 255);
  }
};

const LowerTable& Lower() {
  static const LowerTable table;
  return table;
}

void LowerInPlace(char* p, size_t n) {
  const unsigned char* m = Lower().map;
  for (size_t k = 0; k < n; ++k) p[k] = static_cast<char>(m[static_cast<unsigned char>(p[k])]);
}

}  // namespace

LineIndex::~LineIndex() {
  if (owned_ && file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

void LineIndex::Attach(HANDLE file, bool owned) {
  if (owned_ && file_ != INVALID_HANDLE_VALUE && file_ != file) CloseHandle(file_);
  file_ = file;
  owned_ = owned;
}

bool LineIndex::ReadAt(uint64_t at, size_t n, char* into) {
  while (n > 0) {
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(at);
    o.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<size_t>(n, kChunk * 16));
    if (!ReadFile(file_, into, want, &got, &o) || got == 0) return false;
    at += got;
    into += got;
    n -= got;
  }
  return true;
}

// Reads at its own offset, so the writer's position in a shared handle does
// not matter. A code's argument byte may be a CR or LF: it never ends a line.
bool LineIndex::Scan() {
  if (file_ == INVALID_HANDLE_VALUE) return false;
  if (chunk_.size() < kChunk) chunk_.resize(kChunk);
  const size_t before = Count();
  const uint64_t tail_before = read_to_;
  for (;;) {
    OVERLAPPED o = {};
    o.Offset = static_cast<DWORD>(read_to_);
    o.OffsetHigh = static_cast<DWORD>(read_to_ >> 32);
    DWORD got = 0;
    if (!ReadFile(file_, chunk_.data(), static_cast<DWORD>(chunk_.size()), &got, &o) || got == 0) break;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(chunk_.data());
    for (DWORD k = 0; k < got; ++k) {
      const unsigned char c = p[k];
      if (argument_next_) {
        argument_next_ = false;
        last_plain_cr_ = false;
        continue;
      }
      if (c > '\r') {
        last_plain_cr_ = false;
        continue;
      }
      if (c == 1 || c == 2) {
        argument_next_ = true;
        codes_ = true;
        coded_ = coded_ || c == 1;
        last_plain_cr_ = false;
      } else if (c == '\n') {
        ends_.push_back((read_to_ + k + 1) | (last_plain_cr_ ? kCrBit : 0));
        last_plain_cr_ = false;
      } else {
        last_plain_cr_ = c == '\r';
      }
    }
    read_to_ += got;
  }
  return Count() != before || read_to_ != tail_before;
}

void LineIndex::Extent(size_t k, uint64_t* start, uint64_t* end) const {
  *start = k == 0 ? 0 : ends_[k - 1] & ~kCrBit;
  if (k < ends_.size()) {
    *end = (ends_[k] & ~kCrBit) - 1 - ((ends_[k] & kCrBit) ? 1 : 0);
  } else {
    // The last line without its end yet; a CR there is most likely the
    // first half of the end being written.
    *end = read_to_ - (last_plain_cr_ && read_to_ > *start ? 1 : 0);
  }
  if (*end < *start) *end = *start;
}

bool LineIndex::Read(size_t k, std::string& out, size_t limit) {
  out.clear();
  if (k >= Count()) return false;
  uint64_t start, end;
  Extent(k, &start, &end);
  const size_t n = static_cast<size_t>(std::min<uint64_t>(end - start, limit));
  out.resize(n);
  if (n && !ReadAt(start, n, out.data())) {
    out.clear();
    return false;
  }
  return true;
}

void LineIndex::StripCodes(const std::string& line, std::string& out) {
  out.clear();
  for (size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == '\x01' || c == '\x02') {
      ++k;
      continue;
    }
    out += c;
  }
}

bool LineIndex::FindInLine(const std::string& lowered, size_t k, size_t column, size_t* found_column) {
  std::string raw;
  if (!Read(k, raw)) return false;
  StripCodes(raw, scratch_);
  LowerInPlace(scratch_.data(), scratch_.size());
  if (column > scratch_.size()) return false;
  const size_t at = std::string_view(scratch_).find(lowered, column);
  if (at == std::string_view::npos) return false;
  *found_column = at;
  return true;
}

// Whole blocks of lines are read and lowered at once; a text without codes
// is searched a block at a time, a coded one line by line without its
// codes, from the block in memory.
bool LineIndex::Find(const std::string& lowered, size_t line, size_t column, size_t* found_line,
                     size_t* found_column) {
  const size_t count = Count();
  if (lowered.empty() || line >= count) return false;
  if (column > 0) {
    if (FindInLine(lowered, line, column, found_column)) {
      *found_line = line;
      return true;
    }
    ++line;
  }
  if (chunk_.size() < kChunk) chunk_.resize(kChunk);
  while (line < count) {
    uint64_t block_start, end;
    Extent(line, &block_start, &end);
    // As many whole lines as fit in the chunk; a longer line on its own.
    size_t last = line;
    uint64_t block_end = end;
    while (last + 1 < count) {
      uint64_t s, e;
      Extent(last + 1, &s, &e);
      if (e - block_start > chunk_.size()) break;
      ++last;
      block_end = e;
    }
    const size_t n = static_cast<size_t>(block_end - block_start);
    if (n > chunk_.size()) {
      size_t at;
      if (FindInLine(lowered, line, 0, &at)) {
        *found_line = line;
        *found_column = at;
        return true;
      }
      ++line;
      continue;
    }
    if (n && !ReadAt(block_start, n, chunk_.data())) return false;
    LowerInPlace(chunk_.data(), n);
    const std::string_view block(chunk_.data(), n);
    if (codes_) {
      for (size_t k = line; k <= last; ++k) {
        uint64_t s, e;
        Extent(k, &s, &e);
        const char* p = chunk_.data() + (s - block_start);
        const size_t len = static_cast<size_t>(e - s);
        scratch_.clear();
        for (size_t b = 0; b < len; ++b) {
          if (p[b] == '\x01' || p[b] == '\x02') {
            ++b;
            continue;
          }
          scratch_ += p[b];
        }
        const size_t at = std::string_view(scratch_).find(lowered);
        if (at != std::string_view::npos) {
          *found_line = k;
          *found_column = at;
          return true;
        }
      }
      line = last + 1;
      continue;
    }
    size_t from = 0;
    while (from < n) {
      const size_t at = block.find(lowered, from);
      if (at == std::string_view::npos) break;
      // The line holding the match; a match over a line end is no match.
      const uint64_t abs = block_start + at;
      auto it = std::upper_bound(ends_.begin() + static_cast<std::ptrdiff_t>(line), ends_.end(), abs,
                                 [](uint64_t v, uint64_t e) { return v < (e & ~kCrBit); });
      const size_t k = static_cast<size_t>(it - ends_.begin());
      uint64_t s, e;
      Extent(k, &s, &e);
      if (abs + lowered.size() <= e) {
        *found_line = k;
        *found_column = static_cast<size_t>(abs - s);
        return true;
      }
      from = at + 1;
    }
    line = last + 1;
  }
  return false;
}

}  // namespace ctlkit4
