// The files of scheduled events: names "log" + four digits + ".las" in the
// data folder, their listing, the INI form of one event, and the one-time
// split of the older single list logsched.dat into such files. The naming
// and listing take their folder, prefix and extension as parameters.
#pragma once

#include <string>
#include <vector>

#include "schedule_event.h"

namespace vxlog {

std::string GetScheduleDataFolder();  // program folder + "vxm_log\datfiles\"
std::string GetLocalSubPath();        // program folder + "vxm_log\"
std::string GetOldScheduleListPath(); // program folder + "vxm_log\logsched.dat"

// The first free name folder + prefix + NNNN + extension, counting from
// 0000 (five digits past 9999).
std::string MakeNewModuleFileName(const std::string& folder, const char* prefix, const char* extension);
// Full paths of the plain files of the folder that match the pattern.
std::vector<std::string> ListScheduleFiles(const std::string& folder, const char* pattern);

// Reads an event's keys; false when the file has no Version (not an event).
bool ReadLogScheduleEvent(const char* file, LogScheduleEvent* event, const char* section);
// Writes the keys in their order; false when a write failed.
bool WriteLogScheduleEvent(const char* file, const LogScheduleEvent& event, const char* section);

// The profile descriptions of the scheduled events, kept in the event
// files of the data folder, that run the memorized report of this name and
// activity (compared without regard to case).
std::vector<std::string> SchedulesUsingMemorized(const char* name, uint16_t activity);

// Splits logsched.dat into .las files (never over an existing one) and
// keeps the old list as logsched.dat.bak. Nothing when there is no list.
void ConvertOldScheduleList();

}  // namespace vxlog
