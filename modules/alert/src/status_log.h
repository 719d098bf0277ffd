// The module's status log, written through vx_logstat.dll (bound by full
// path at run time), and the builder of one entry's numbered fields.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "vx_logstat.h"

namespace vxalrt {

// Field ids of a status-log entry.
enum StatusLogField : uint32_t {
  kLogHost = 1,
  kLogDevice = 2,
  kLogType = 3,
  kLogKind = 4,
  kLogState = 5,
  kLogDetail = 6,
  kLogTime = 7,
  kLogProfileId = 8,
  kLogUser = 9,
  kLogMonitorState = 10,
  kLogProbeText = 11,
  kLogStepResult = 12,
};

// One entry's fields, filled on the writer's stack in rising id order.
struct StatusLogEntry {
  static constexpr int kMaxFields = 12;
  VXLS_WRITE_FIELD fields[kMaxFields];
  int count = 0;
  // Cut to 259 characters; a field beyond the last slot is dropped.
  void Add(uint32_t id, const char* text);
  void Addf(uint32_t id, const char* format, ...);
};

class StatusLog {
 public:
  StatusLog() = default;
  ~StatusLog();
  StatusLog(const StatusLog&) = delete;
  StatusLog& operator=(const StatusLog&) = delete;

  // Binds the library at its full path; false when it or its write entry is
  // missing (entries then go nowhere).
  bool Bind(const char* dll_path);
  void Unbind();
  void SetPath(const std::string& log_path) { path_ = log_path; }
  const std::string& Path() const { return path_; }
  // The failure of a write is not the monitor's concern.
  void Write(const StatusLogEntry& entry) const;

 private:
  using WriteProc = BOOL(WINAPI*)(int, const VXLS_WRITE_FIELD*, int, int, const char*, int);
  HMODULE library_ = nullptr;
  WriteProc write_ = nullptr;
  std::string path_;
};

}  // namespace vxalrt
