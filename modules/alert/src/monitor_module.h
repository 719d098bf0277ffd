// The alerting module's state: its folders and INI, the list of alert
// profiles read from the profile folder with the records handed to the
// host, the four alert queues, the status log and the monitor engine.
#pragma once
#include "monitor_engine.h"

#include <memory>
#include <string>
#include <vector>

#include "spool_queue.h"
#include "status_log.h"
#include "vx_protocol.h"

namespace vxalrt {

constexpr int kProfileNameCount = 10000;
constexpr char kNoFreeProfileName[] =
    "All 10000 profile file names are in use. Delete a profile before adding another one.";

class MonitorModule {
 public:
  // base_folder: the folder of the module library, ending with a backslash.
  // Creates the module's folders and INI when missing, reads the protocol
  // table and the profiles; pending audio alerts are dropped.
  MonitorModule(const std::string& base_folder, const std::string& logstat_dll);
  ~MonitorModule();
  MonitorModule(const MonitorModule&) = delete;
  MonitorModule& operator=(const MonitorModule&) = delete;

  const std::string& GetBaseFolder() const { return base_folder_; }
  const std::string& GetIniFile() const { return ini_path_; }
  const std::string& GetDatFolder() const { return dat_folder_; }
  MonitorEngine& Engine() { return *engine_; }
  AlertQueues& Queues() { return *queues_; }
  bool GenerateStartupAlerts() const { return generate_startup_alerts_; }

  // Rebuilds the profile list from the profile folder's *.amp files.
  void LoadProfiles();
  std::vector<std::shared_ptr<AlertProfile>> Profiles() const;
  std::shared_ptr<AlertProfile> Find(const AlertProfile* profile) const;

  // The first free lert<NNNN>.amp of the profile folder; false when all
  // 10000 names are taken.
  bool MakeNewProfileFileName(std::string& path) const;
  // Writes a new (added or copied) profile into a free file, lists it and
  // gives it a monitor entry and a host record. False, with nothing
  // written, when no name is free or the file cannot be written; the
  // message then says why.
  bool CommitNewProfile(const std::shared_ptr<AlertProfile>& profile, PROFILE** out, std::string* message);
  // Function 2 without a record: the add wizard; 1 with the new record,
  // 3 when cancelled or when the profile could not be kept (the message
  // box says why).
  int AddProfile(HWND parent, PROFILE** out);
  // Function 2 with a record: the edit sheet; always 1, the record
  // refreshed. A cancelled edit reads the profile back from its file.
  int EditProfile(HWND parent, PROFILE* record, PROFILE** out);
  // Function 4: the edit sheet on a copy; 1 with the copy's record, 3 when
  // cancelled or not kept.
  int CopyProfile(HWND parent, PROFILE* record, PROFILE** out);
  // Function 3: the profile leaves the list, its file and its entry go.
  int DeleteProfile(PROFILE* record);
  // Function 5: 1 with the next profile's record, 5 at the end.
  int FindProfile(PROFILE* previous, PROFILE* refill, PROFILE** out);

  bool StartMonitoring();
  // Stops the engine and its senders; true when every thread has ended.
  bool StopMonitoring(DWORD timeout_ms);

 private:
  std::string base_folder_, ini_path_, dat_folder_;
  bool generate_startup_alerts_ = true;
  mutable SRWLOCK list_lock_ = SRWLOCK_INIT;
  std::vector<std::shared_ptr<AlertProfile>> profiles_;
  size_t cursor_ = 0;
  std::vector<std::unique_ptr<PROFILE>> records_;
  std::unique_ptr<StatusLog> log_;
  std::unique_ptr<AlertQueues> queues_;
  std::unique_ptr<MonitorEngine> engine_;
};

}  // namespace vxalrt
