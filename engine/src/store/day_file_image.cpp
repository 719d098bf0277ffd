#include "day_file_image.h"

#include <windows.h>

#include <mutex>
#include <new>
#include <utility>

#include "brisklane_master.h"
#include "log_handle.h"

namespace {

// The buffer of the last day read, kept while a KeepDayImages is alive. A
// day file runs to megabytes and a fresh buffer takes every page's first
// touch again; a kept one is given headroom so that a somewhat larger next
// day still fits.
class KeptBuffer {
 public:
  void Take(size_t size, std::unique_ptr<uint8_t[]>* bytes, size_t* capacity) {
    bool keeping = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      keeping = holders_ > 0;
      if (bytes_ && capacity_ >= size) {
        *bytes = std::move(bytes_);
        *capacity = std::exchange(capacity_, 0);
        return;
      }
    }
    const size_t wanted = keeping ? size + size / 8 : size;
    bytes->reset(new (std::nothrow) uint8_t[wanted]);
    *capacity = *bytes ? wanted : 0;
  }
  void Give(std::unique_ptr<uint8_t[]> bytes, size_t capacity) {
    std::lock_guard<std::mutex> hold(lock_);
    if (holders_ > 0 && capacity > capacity_) {
      bytes_ = std::move(bytes);
      capacity_ = capacity;
    }
  }
  void Hold() {
    std::lock_guard<std::mutex> hold(lock_);
    ++holders_;
  }
  void Let() {
    std::unique_ptr<uint8_t[]> going;  // freed after the lock is let go
    std::lock_guard<std::mutex> hold(lock_);
    if (--holders_ == 0) {
      going = std::move(bytes_);
      capacity_ = 0;
    }
  }

 private:
  std::mutex lock_;
  int holders_ = 0;
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};
KeptBuffer g_kept;

}  // namespace

KeepDayImages::KeepDayImages() { g_kept.Hold(); }
KeepDayImages::~KeepDayImages() { g_kept.Let(); }

DayFileImage::~DayFileImage() {
  if (bytes_) g_kept.Give(std::move(bytes_), capacity_);
}

int DayFileImage::Read(const std::string& path) {
  size_ = 0;
  present_ = false;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    present_ = error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
    return kIntervalNoFile;
  }
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file, &length) || length.QuadPart > 0x7FFFFFFF) {
    CloseHandle(file);
    return kIntervalReadError;
  }
  if (length.QuadPart == 0) {
    CloseHandle(file);
    return kIntervalNothingStored;
  }
  // Not zero-filled first: the read fills it whole.
  const auto bytes = static_cast<size_t>(length.QuadPart);
  if (!bytes_ || capacity_ < bytes) {
    if (bytes_) g_kept.Give(std::move(bytes_), capacity_);
    g_kept.Take(bytes, &bytes_, &capacity_);
  }
  DWORD got = 0;
  const bool read =
      bytes_ && ReadFileChecked(file, bytes_.get(), static_cast<DWORD>(bytes), &got, nullptr) && got == bytes;
  CloseHandle(file);
  if (!read) return kIntervalReadError;
  // Only these bytes are this day's: a kept buffer may hold more of another.
  size_ = bytes;
  return kIntervalLoaded;
}
