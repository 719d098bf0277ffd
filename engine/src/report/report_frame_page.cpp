// One report page being written, whose end can move back (see
// report_frame_page.h).
#include "report_frame_page.h"

namespace {
// Once the buffer holds this many bytes, Write sends it to the file; a cut that falls inside the
// buffer needs no file access.
constexpr size_t kFlushAt = 64 * 1024;
}

bool ReportPage::Create(const std::string& path) {
  Abandon(false);
  file_ = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                      nullptr);
  path_ = path;
  flushed_ = 0;
  buffer_.clear();
  return IsOpen();
}

bool ReportPage::Flush() {
  if (buffer_.empty()) return true;
  DWORD written = 0;
  BOOL ok = WriteFile(file_, buffer_.data(), static_cast<DWORD>(buffer_.size()), &written, nullptr);
  if (!ok || written != buffer_.size()) return false;
  flushed_ += written;
  buffer_.clear();
  return true;
}

bool ReportPage::Write(const char* data, size_t length) {
  if (!IsOpen()) return false;
  buffer_.append(data, length);
  return buffer_.size() < kFlushAt || Flush();
}

// A cut at or past flushed_ only shortens the buffer; an earlier one drops the buffer and moves
// the end of the file. With 65536 bytes flushed and 100 buffered, position 65600 keeps 64 buffered
// bytes, while 60000 empties the buffer and shortens the file.
bool ReportPage::Truncate(uint64_t position) {
  if (!IsOpen() || position >= Position()) return true;
  if (position >= flushed_) {
    buffer_.resize(static_cast<size_t>(position - flushed_));
    return true;
  }
  buffer_.clear();
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file_)) return false;
  flushed_ = position;
  return true;
}

bool ReportPage::Close() {
  if (!IsOpen()) return false;
  bool ok = Flush() && SetEndOfFile(file_);
  // The handle is closed even when the flush failed, and either failure makes the answer false.
  ok = CloseHandle(file_) && ok;
  file_ = INVALID_HANDLE_VALUE;
  return ok;
}

void ReportPage::Abandon(bool deleteFile) {
  if (!IsOpen()) return;
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  buffer_.clear();
  if (deleteFile) DeleteFileA(path_.c_str());
}
