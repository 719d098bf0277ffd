// The web engine's exported forms of the log-source list operations that
// take its analysis profile: the profile's log format is the date-order code
// the sources are read by.
#include "analysis_profile.h"
#include "export_barrier.h"
#include "file_info.h"

namespace {
DWORD DateOrderOf(const AnalysisProfile* profile) { return profile ? static_cast<DWORD>(profile->LogFileFormat) : 0; }
}  // namespace

extern "C" {

WORD WINAPI FileInfo_Open(FileInfo* info, AnalysisProfile* profile, time_t windowStart, time_t windowEnd,
                          char* firstPath, BOOL* cancelFlag, LogCancelTest cancel) try {
  return FileInfo_OpenByOrder(info, DateOrderOf(profile), windowStart, windowEnd, firstPath, cancelFlag, cancel);
} QUILLAN_BARRIER(0)

int WINAPI FileInfo_GetTimeRange(FileInfo* info, AnalysisProfile* profile, time_t* start, time_t* end) try {
  return FileInfo_GetTimeRangeByOrder(info, DateOrderOf(profile), start, end);
} QUILLAN_BARRIER(0)

}  // extern "C"
