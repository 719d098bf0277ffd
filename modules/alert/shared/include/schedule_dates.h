// Start dates and times of scheduled events as the user types them, in the
// Windows regional settings (WIN.INI [intl] iDate, sDate, sTime).
#pragma once

#include <ctime>

#include "report_module.h"

namespace vxrep {

// Buffers of at least 16 bytes. A time of 0 means five minutes from now;
// local time when `local`, else UTC. A time that cannot be split gives the
// date "N/A" and an empty time.
void FormatScheduleDateTime(YearRule rule, bool local, char* time_out, char* date_out, time_t t);

// 1 with the day, the month (0-11) and the year (since 1900) when the text
// names a real calendar date under the module's year rule, else 0.
int ParseScheduleDate(YearRule rule, const char* text, int* day, int* month, int* year);
// 1 when all three parts are given and hour < 24, minute < 60, second < 60.
int CheckScheduleTime(const char* text);
// The first three parts of a time text as numbers (missing parts are 0).
void ParseScheduleTime(const char* text, int* hours, int* minutes, int* seconds);
// The local time of that date and time (daylight saving decided by the
// system); -1 when it cannot be made.
time_t MakeLocalStartTime(int day, int month, int year, int hours, int minutes, int seconds);

}  // namespace vxrep
