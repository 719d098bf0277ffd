// The status-log reader: blocks of the file read under the file's shared
// lock, entries checked whole before one is handed out.
#include "log_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "file_lock.h"

namespace vxls {
namespace {

// One read fetches this much at least, so a report walks a long log in
// few system calls.
constexpr size_t kBlockSize = 64 * 1024;

}  // namespace

bool LogReader::Open(const char* path) {
  file_.reset(OpenShared(path, GENERIC_READ, OPEN_EXISTING));
  return static_cast<bool>(file_);
}

size_t LogReader::Fill(size_t need) {
  const uint64_t buffer_end = buffer_at_ + buffer_length_;
  if (pos_ >= buffer_at_ && pos_ <= buffer_end && buffer_end - pos_ >= need) return need;

  const size_t want = std::max(need, kBlockSize);
  if (buffer_.size() < want) buffer_.resize(want);
  buffer_at_ = pos_;
  buffer_length_ = 0;
  FileLock lock(file_.get(), false);
  if (!lock.locked()) return 0;
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(pos_);
  if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) return 0;
  while (buffer_length_ < want) {
    DWORD got = 0;
    if (!ReadFile(file_.get(), buffer_.data() + buffer_length_, static_cast<DWORD>(want - buffer_length_), &got,
                  nullptr) ||
        got == 0) {
      break;
    }
    buffer_length_ += got;
  }
  return std::min(need, buffer_length_);
}

VXLS_READ_FIELD* LogReader::Next(int* count) {
  if (!file_ || damaged_) return nullptr;
  if (!header_checked_) {
    const size_t have = Fill(kFileHeaderSize);
    if (!IsHeaderPrefix(buffer_.data(), have)) damaged_ = true;
    if (have < kFileHeaderSize) return nullptr;
    header_checked_ = true;
    pos_ = kFileHeaderSize;
  }

  size_t have = Fill(8);
  size_t size = have < 8 ? 0 : AnnouncedSize(buffer_.data() + (pos_ - buffer_at_), have);
  if (size != 0) have = Fill(size);
  const char* at = buffer_.data() + (pos_ - buffer_at_);
  switch (DecodeEntry(at, have, entry_)) {
    case DecodeResult::kShort:
      return nullptr;
    case DecodeResult::kDamaged:
      damaged_ = true;
      return nullptr;
    case DecodeResult::kOk:
      break;
  }

  const size_t n = entry_.fields.size();
  auto* fields = static_cast<VXLS_READ_FIELD*>(std::calloc(n, sizeof(VXLS_READ_FIELD)));
  if (fields == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  for (size_t i = 0; i < n; ++i) {
    const DecodedField& f = entry_.fields[i];
    fields[i].id = static_cast<int32_t>(f.id);
    // The reader's text area ends where the time word begins.
    const size_t keep = std::min(f.length, sizeof fields[i].text - 1);
    std::memcpy(fields[i].text, f.text, keep);
    fields[i].text[keep] = '\0';
    fields[i].time = static_cast<int32_t>(entry_.time);
  }
  pos_ += entry_.size;
  *count = static_cast<int>(n);
  return fields;
}

}  // namespace vxls
