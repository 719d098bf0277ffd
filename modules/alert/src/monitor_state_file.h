// The monitors' states saved across a recovery reboot: one small file per
// monitor in the state folder ("lert0000.msf" onwards) and the mark
// [General] RecoveryReboot in the module INI.
#pragma once
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vxalrt {

// 5 in LastState or LastPollState makes an entry start fresh.
struct MonitorStateRecord {
  uint32_t ProfileID = 0;
  uint32_t LastState = 5;
  uint32_t LastPollState = 5;
  uint32_t LastRecoveryAction = 0;
  uint32_t LastRecoveryActionAttempt = 0;
};

// Reads the file's [MonitorState]; missing keys keep their defaults.
// Always true.
bool ReadMonitorStateRecord(MonitorStateRecord& record, const char* path);

// The first of folder\lert0000.msf ... lert9999.msf that does not exist, in
// `out` (at least MAX_PATH characters); false when all are taken.
bool FindFreeStateFileName(const char* folder, char* out);

// Writes the record whole: a temporary copy in the folder, then renamed
// into place, so a cut-off write never leaves a half file under the name.
bool WriteMonitorStateRecord(const MonitorStateRecord& record, const char* path);

struct MonitorToSave {
  MonitorStateRecord state;
  // Writes the profile back to its own file; may be empty.
  std::function<bool()> write_profile;
};

// Marks the INI with RecoveryReboot=1, empties the state folder of earlier
// files (so nothing stale is ever restored) and saves one file per monitor
// in list order. Returns how many were saved. Restarts nothing.
int SaveMonitorStates(const char* state_folder, const char* module_ini, const std::vector<MonitorToSave>& monitors);

// SaveMonitorStates, then the restart of this computer (through the one
// reboot function, which tests replace).
int SaveMonitorStatesAndRestart(const char* state_folder, const char* module_ini,
                                const std::vector<MonitorToSave>& monitors);

// At the start of monitoring: reads and resets the mark; when it was set,
// reads every state file back, deletes it and returns the records in the
// folder's enumeration order. With the mark clear, returns nothing.
std::vector<MonitorStateRecord> RestoreMonitorStates(const char* state_folder, const char* module_ini);

// The first record for the profile, or null.
const MonitorStateRecord* FindMonitorState(const std::vector<MonitorStateRecord>& records, uint32_t profile_id);

}  // namespace vxalrt
