// Owners for Win32 handles: each closes its handle with the right call when
// it dies, and can be moved but not copied.
#pragma once

#include <windows.h>

#include <utility>

namespace vxw {

template <typename H, typename Traits>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(H h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::invalid())) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Traits::invalid()));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  H get() const { return h_; }
  explicit operator bool() const { return h_ != Traits::invalid(); }
  H release() { return std::exchange(h_, Traits::invalid()); }
  void reset(H h = Traits::invalid()) {
    if (h_ != Traits::invalid()) Traits::close(h_);
    h_ = h;
  }
  // Closes now and says whether the close succeeded (a written file's last
  // bytes may fail only here).
  bool close() {
    if (h_ == Traits::invalid()) return true;
    return Traits::close(std::exchange(h_, Traits::invalid()));
  }

 private:
  H h_ = Traits::invalid();
};

struct KernelTraits {
  static HANDLE invalid() { return nullptr; }
  static bool close(HANDLE h) { return CloseHandle(h) != FALSE; }
};
struct FileTraits {
  static HANDLE invalid() { return INVALID_HANDLE_VALUE; }
  static bool close(HANDLE h) { return CloseHandle(h) != FALSE; }
};
struct LibraryTraits {
  static HMODULE invalid() { return nullptr; }
  static bool close(HMODULE h) { return FreeLibrary(h) != FALSE; }
};
struct ServiceTraits {
  static SC_HANDLE invalid() { return nullptr; }
  static bool close(SC_HANDLE h) { return CloseServiceHandle(h) != FALSE; }
};

using Handle = UniqueHandle<HANDLE, KernelTraits>;
using FileHandle = UniqueHandle<HANDLE, FileTraits>;
using Library = UniqueHandle<HMODULE, LibraryTraits>;
using ServiceHandle = UniqueHandle<SC_HANDLE, ServiceTraits>;

}  // namespace vxw
