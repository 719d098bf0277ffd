// Recognises access logs by their first lines, through the web-log engine's
// own reader, bound by name from the program folder for one search.
#pragma once

#include <windows.h>

#include <string>

#include "vx_win_handle.h"

struct LogFile;
struct RirRecord;

namespace findlogs {

class LogRecognizer {
 public:
  // Loads Quillan.dll from the program folder (ending in a backslash).
  explicit LogRecognizer(const std::string& program_folder);
  bool ready() const { return ready_; }
  // The engine's format code of the first record within the file's first
  // kWindow bytes (a header line and blank lines may come before it); 0
  // when the file holds no record there or cannot be read.
  int Recognize(const std::string& path) const;

  static constexpr DWORD kWindow = 16384;

 private:
  vxw::Library engine_;
  bool ready_ = false;
  LogFile*(WINAPI* new_)() = nullptr;
  int(WINAPI* open_)(LogFile*, const char*, DWORD, DWORD) = nullptr;
  WORD(WINAPI* read_)(LogFile*, ULONGLONG, RirRecord*, ULONGLONG*, DWORD, BOOL) = nullptr;
  void(WINAPI* delete_)(LogFile*) = nullptr;
};

}  // namespace findlogs
