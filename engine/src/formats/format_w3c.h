// The web engine's W3C extended data lines: the line parser and its date
// and time reading, over the shared directive machinery.
#pragma once

#include <ctime>

#include "log_dates.h"
#include "quillan_logfile.h"
#include "quillan_record.h"
#include "w3c_directives.h"

// "yyyy-mm-dd" and "hh:mm[:ss]" in UTC into the local-clock form, by the
// read's date state. 1 or 0.
int W3C_ParseDateTime(LogDates& dates, const char* date, const char* time, time_t* out);

// The line parser. Directive lines update the state and yield no record.
// Returns the bytes of the line used, or 0 with *bad set. *widen is set for
// an operation that is neither an FTP transfer nor GET, POST or HEAD. With
// probe set only the time is read, and "#Fields: " lines are not applied.
DWORD ParseW3CLine(LogFile* lpFile, RirRecord* rec, int* bad, int* widen, int probe);
