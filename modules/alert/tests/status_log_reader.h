// The module's status log read back through vx_logstat.dll, as the
// viewer reads it: each entry a list of (field id, text) pairs.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vx_logstat.h"
#include "vx_testkit.h"

namespace statuslog {

using LogEntry = std::vector<std::pair<int, std::string>>;

// max_entries bounds a read of a log that a running service keeps growing.
inline std::vector<LogEntry> ReadLog(const std::string& path, size_t max_entries = SIZE_MAX) {
  static HMODULE dll = LoadLibraryA(vxtest::product_file("vx_logstat.dll").c_str());
  auto startup = reinterpret_cast<decltype(&VXLS_LogStatusFileStartup)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "VXLS_LogStatusFileStartup")));
  auto read = reinterpret_cast<decltype(&VXLS_ReadEntryFromLogStatusFile)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "VXLS_ReadEntryFromLogStatusFile")));
  auto release = reinterpret_cast<decltype(&VXLS_FreeMemory)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "VXLS_FreeMemory")));
  auto cleanup = reinterpret_cast<decltype(&VXLS_LogStatusFileCleanup)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "VXLS_LogStatusFileCleanup")));
  std::vector<LogEntry> entries;
  VXLS_READER_STATE state{};
  if (!startup || !startup(path.c_str(), &state)) return entries;
  for (int count = 0; entries.size() < max_entries; count = 0) {
    VXLS_READ_FIELD* fields = read(nullptr, &state, 0, nullptr, 0, &count, nullptr);
    if (!fields) break;
    LogEntry e;
    for (int i = 0; i < count; ++i) e.push_back({fields[i].id, fields[i].text});
    release(&fields, count);
    entries.push_back(e);
  }
  cleanup(&state);
  return entries;
}

inline std::string Field(const LogEntry& e, int id) {
  for (auto& f : e)
    if (f.first == id) return f.second;
  return "<none>";
}

}  // namespace statuslog
