// The program's scheduler-log line for a scheduled run.
#include "vx_scheduler_log.h"

#include <cstring>

#include "vx_ui.h"

namespace vxh {

// Builds the date, a space, the time, two tabs and the name. Date and time both read N/A if the
// start cannot be converted to local fields. The name needs no terminator within name_len, and
// null leaves it out.
std::string SchedulerLogLine(const IntlSettings& intl, time_t start, const char* name, size_t name_len,
                             const TIME_ZONE_INFORMATION* zone) {
  char date[kDateTimeTextLen] = "N/A", time_text[kDateTimeTextLen] = "N/A";
  CivilTime when;
  if (LocalFields(start, &when, zone)) {
    FormatDateText(intl, when, date);
    FormatTimeText(intl, when, time_text);
  }
  std::string line = std::string(date) + " " + time_text + "\t\t";
  if (name) line.append(name, strnlen(name, name_len));
  return line;
}

bool WriteSchedulerLogLine(const std::string& line) {
  return VXUI_WriteSchedulerLogFile(nullptr, line.c_str(), nullptr) != FALSE;
}

}  // namespace vxh
