// The lock that orders writers and readers of one status log across
// processes: a byte range far past any real end of file, so it never covers
// data. Writers take it exclusive for one append; a reader takes it shared
// while it reads a block, so it never sees half of an append.
#pragma once

#include <windows.h>

namespace vxls {

class FileLock {
 public:
  FileLock(HANDLE file, bool exclusive) : file_(file) {
    OVERLAPPED at = Range();
    locked_ = LockFileEx(file_, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at) != FALSE;
  }
  ~FileLock() {
    if (!locked_) return;
    OVERLAPPED at = Range();
    UnlockFileEx(file_, 0, 1, 0, &at);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool locked() const { return locked_; }

 private:
  static OVERLAPPED Range() {
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 0x40000000;  // byte 2^62
    return at;
  }

  HANDLE file_;
  bool locked_ = false;
};

// Opens path with every kind of sharing, so readers, writers and a delete of
// the log never shut each other out. A sharing violation by some other
// program (a scanner, a backup) is tried again a few times.
HANDLE OpenShared(const char* path, DWORD access, DWORD disposition);

}  // namespace vxls
