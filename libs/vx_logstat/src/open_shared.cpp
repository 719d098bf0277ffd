// Opening the status log with every kind of sharing.
#include "file_lock.h"

namespace vxls {

HANDLE OpenShared(const char* path, DWORD access, DWORD disposition) {
  constexpr int kTries = 20;
  constexpr DWORD kPauseMs = 25;
  for (int i = 0;; ++i) {
    HANDLE h = CreateFileA(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION || i + 1 >= kTries) return h;
    Sleep(kPauseMs);
  }
}

}  // namespace vxls
