// The program's line in the scheduler log for each scheduled run: the local
// date and time of the start and the profile's name. The modules append
// their own lines for the same run after it.
#pragma once

#include <windows.h>

#include <ctime>
#include <string>

#include "vx_dates.h"

namespace vxh {

// "<date> <time>\t\t<name>" in the regional settings; name is cut at
// `name_len` characters when it has no terminator sooner.
std::string SchedulerLogLine(const IntlSettings& intl, time_t start, const char* name, size_t name_len,
                             const TIME_ZONE_INFORMATION* zone);

// Appends a line to the scheduler log (vx_ui's file in the program folder).
bool WriteSchedulerLogLine(const std::string& line);

}  // namespace vxh
