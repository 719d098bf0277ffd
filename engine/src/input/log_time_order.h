// The time span of log sources and the order of numeric dates in them, found
// from the first and last records of the log files. Works on a list of
// sources; each engine keeps the results in its own profile.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

#include "quillan_fileinfo.h"
#include "quillan_logfile.h"

// How far back from its end a log is searched for its last record.
constexpr uint64_t kLogLastRecordReach = 100000;

// The time of the record the reader finds from position (a probe read of
// one window); false when none.
bool LogFile_RecordTimeAt(LogFile* f, uint64_t position, time_t* time);
// The last record's time, line by line back from the end, within the last
// reach bytes; false when none.
bool LogFile_LastRecordTime(LogFile* f, uint64_t reach, time_t* time);

// Checks that every listed source's first record is not later than its last
// (sources that do not open are passed over). *failed is set for a source
// that fails; with stop set the check then ends with 0. The span and size
// grow by every source whose last record was found. 1 when all sources were
// visited. Numeric dates are read in the order the format names when it is
// a date-order code.
int FileInfo_CheckTimeOrder(FileInfo* info, DWORD format, BOOL stop, time_t* start, time_t* end, DWORD* sizeKB,
                            BOOL* failed);

// What the date-order check found: the span and size of the sources, and
// the date-order code that read them in time order when the format's own
// order did not (0 when it did, when it is forced, or when no order did).
struct LogDateOrderCheck {
  time_t start;
  time_t end;
  DWORD sizeKB;
  int newOrder;
};
// Reads the sources under the format's date order and, when that fails and
// the format forces no order, under the two other orders, the engine's
// [intl] iDate choosing their sequence. keepOpen leaves each source's file
// open for the read that follows (FileInfo_OpenByOrder takes it on while
// the file is unchanged); the caller closes them (FileInfo_CloseAll).
void FileInfo_FindDateOrder(FileInfo* sources, DWORD format, LogDateOrderCheck* out, bool keepOpen = false);
