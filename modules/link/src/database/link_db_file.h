// Reading the database files. Every count and offset taken from a file is
// checked against the file's size before it is used, so a short or damaged
// file gives a failure, never a read past its end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "vx_win_handle.h"

namespace vxlink {

class DbFile {
 public:
  // Opens path for reading (or reading and writing), shared with writers.
  bool Open(const char* path, bool write = false);
  uint64_t size() const { return size_; }
  // True when count bytes at offset lie inside the file and were read (or
  // written) whole.
  bool ReadAt(uint64_t offset, void* out, uint32_t count) const;
  bool WriteAt(uint64_t offset, const void* data, uint32_t count) const;

 private:
  vxw::FileHandle file_;
  uint64_t size_ = 0;
};

}  // namespace vxlink
