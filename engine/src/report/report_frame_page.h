// One report page being written: a file whose end can move back. The page
// writer takes back the output of a template line and cuts the page at a
// bookmark; both only ever shorten the page, so the page is kept as the
// bytes flushed to the file plus a buffer of the latest bytes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class ReportPage {
 public:
  ReportPage() = default;
  ReportPage(const ReportPage&) = delete;
  ReportPage& operator=(const ReportPage&) = delete;
  ~ReportPage() { Abandon(false); }

  // A new empty file (replacing one of that name), shared for reading.
  bool Create(const std::string& path);
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }
  const std::string& Path() const { return path_; }

  // false when the system wrote less than asked.
  bool Write(const char* data, size_t length);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  uint64_t Position() const { return flushed_ + buffer_.size(); }
  // The page ends at position (no effect beyond the end).
  bool Truncate(uint64_t position);
  // Writes what is buffered, ends the file at the position and closes it.
  bool Close();
  // Closes without keeping anything; deletes the file when asked.
  void Abandon(bool deleteFile);

 private:
  bool Flush();

  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string path_;
  uint64_t flushed_ = 0;
  std::string buffer_;
};
