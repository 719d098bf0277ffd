// The files of scheduled events: the INI form of one event, the memorized
// reports that events run, and the one-time split of the older single list
// logsched.dat into event files. Their names and listing are the shared
// module files'.
#pragma once

#include <string>
#include <vector>

#include "module_files.h"
#include "schedule_event.h"

namespace vxlog {

std::string GetOldScheduleListPath(); // the module folder's logsched.dat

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
