// One monitored device as the module keeps it: what to watch, how to alert,
// a few header values, and the profile file (lert<NNNN>.amp) it lives in.
#pragma once
#include <cstdint>
#include <memory>

#include "alert_config.h"
#include "monitor_config.h"
#include "vx_protocol.h"

namespace vxalrt {

constexpr uint32_t kCurrentMajorVersion = 1;
constexpr uint32_t kCurrentMinorVersion = 1;
constexpr int32_t kAlertModuleKind = 4;

// The module-wide lock of profile writes. AlertProfile::Write takes it; a
// caller that changes a profile in memory and then writes it (the editor's
// save, a monitor's baseline) holds it across both, so that no write is
// made from a profile half changed and no two writes of a file interleave.
// It may be taken again by its holder.
class ProfileWriteLock {
 public:
  ProfileWriteLock();
  ~ProfileWriteLock();
  ProfileWriteLock(const ProfileWriteLock&) = delete;
  ProfileWriteLock& operator=(const ProfileWriteLock&) = delete;
};

class AlertProfile {
 public:
  explicit AlertProfile(const char* path = nullptr);
  AlertProfile(const AlertProfile& other);
  AlertProfile& operator=(const AlertProfile&) = delete;

  void Clear();
  bool Read(const char* path = nullptr);
  bool Reload() { return Read(); }
  // Rewrites the whole file through a temporary copy, in the current layout;
  // false, and the old file left, when the write fails.
  bool Write(const char* path = nullptr);
  void NewID();
  void AssignNewID();
  bool DeleteFile();

  MonitorConfig* GetMonitorConfig() const { return monitor_.get(); }
  AlertConfig* GetAlertConfig() const { return alert_.get(); }
  const char* GetDescription() const { return Description; }
  void SetDescription(const char* text);
  void BeginEdit(uint32_t mode) {
    Applied = false;
    RebuildSheet = false;
    EditMode = mode;
  }
  void SetApplied(bool on) { Applied = on; }
  bool GetApplied() const { return Applied; }
  void SetRebuildSheet(bool on) { RebuildSheet = on; }
  bool GetRebuildSheet() const { return RebuildSheet; }
  uint32_t GetEditMode() const { return EditMode; }
  void SetProfileRecord(PROFILE* record) { record_ = record; }
  PROFILE* GetProfileRecord() const { return record_; }
  void FillProfileRecord(PROFILE* record);

  uint32_t ProfileID = 0;
  uint32_t MajorVersion = kCurrentMajorVersion;
  uint32_t MinorVersion = kCurrentMinorVersion;
  char Description[80] = "";
  char LogPath[260] = "";
  char FilePath[260] = "";
  bool Applied = false;
  bool RebuildSheet = false;
  uint32_t EditMode = 0;

 private:
  std::unique_ptr<MonitorConfig> monitor_;
  std::unique_ptr<AlertConfig> alert_;
  PROFILE* record_ = nullptr;
};

}  // namespace vxalrt
