// Reading a status log entry by entry while writers may append to it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "entry_format.h"
#include "vx_logstat.h"
#include "vx_win_handle.h"

namespace vxls {

class LogReader {
 public:
  // False when the file cannot be opened; Next then only answers null.
  bool Open(const char* path);

  // The next entry as a malloc'd array of *count fields, or null: at the
  // end of what is written, at an entry not yet whole (a later call tries it
  // again), after damage (every later call answers null too), or when memory
  // runs out.
  VXLS_READ_FIELD* Next(int* count);

 private:
  // Makes the bytes [pos_, pos_ + need) present in the buffer as far as the
  // file holds them; returns how many of them are there.
  size_t Fill(size_t need);

  vxw::FileHandle file_;
  uint64_t pos_ = 0;
  bool header_checked_ = false;
  bool damaged_ = false;
  std::vector<char> buffer_;
  uint64_t buffer_at_ = 0;
  size_t buffer_length_ = 0;
  DecodedEntry entry_;
};

}  // namespace vxls
