// Bounded reads and writes of the database files.
#include "link_db_file.h"

namespace vxlink {

// Opens only a file that already exists, and keeps the handle only if its size could be read too.
// The size is taken once here, and ReadAt and WriteAt check against it.
bool DbFile::Open(const char* path, bool write) {
  if (!path || !*path) return false;
  file_.reset(CreateFileA(path, GENERIC_READ | (write ? GENERIC_WRITE : 0), FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER size;
  if (!file_ || !GetFileSizeEx(file_.get(), &size)) {
    file_.reset();
    return false;
  }
  size_ = static_cast<uint64_t>(size.QuadPart);
  return true;
}

namespace {

// Splits the offset into two 32-bit halves: 0x100000010 gives OffsetHigh 1 and Offset 0x10.
OVERLAPPED At(uint64_t offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

}  // namespace

bool DbFile::ReadAt(uint64_t offset, void* out, uint32_t count) const {
  // The offset is tested first so that size_ - offset cannot wrap. With size 276 and offset 270, a
  // count of 8 exceeds the 6 bytes left and fails.
  if (!file_ || offset > size_ || count > size_ - offset) return false;
  OVERLAPPED at = At(offset);
  DWORD got = 0;
  return ReadFile(file_.get(), out, count, &got, &at) && got == count;
}

bool DbFile::WriteAt(uint64_t offset, const void* data, uint32_t count) const {
  // The same bounds mean a write replaces existing bytes and never lengthens the file.
  if (!file_ || offset > size_ || count > size_ - offset) return false;
  OVERLAPPED at = At(offset);
  DWORD put = 0;
  return WriteFile(file_.get(), data, count, &put, &at) && put == count;
}

}  // namespace vxlink
