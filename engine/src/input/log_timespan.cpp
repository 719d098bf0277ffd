// The time span of log sources and the order of numeric dates in them: the
// order is the one under which no source's first record is later than its
// last. Works on a list of sources; the engines' profiles stay out.
#include "log_time_order.h"

#include "common_parsing_functions.h"
#include "file_info.h"
#include "engine_settings.h"
#include "log_dates.h"

namespace {

constexpr DWORD kProbeWindow = 16384;

// FileInfo_CheckTimeOrder with the sources' numeric dates read in the given
// date order (a date-order code, or 0 for the engine's) instead of the
// format's.
// keepOpen: each source is read through its own file, left open.
int CheckTimeOrder(FileInfo* info, DWORD format, int dateOrder, BOOL stop, time_t* start, time_t* end, DWORD* sizeKB,
                   BOOL* failed, bool keepOpen = false) {
  *failed = FALSE;
  if (!info) return 1;
  LogFile* probe = keepOpen ? nullptr : LogFile_New();
  if (!keepOpen && !probe) return 1;
  int visitedAll = 1;
  for (WORD i = 0; i < info->count; ++i) {
    LogFile* f = keepOpen ? &info->sources[i]->file : probe;
    if (!LogFile_Open(f, info->sources[i]->path, format, LOGFILE_RANDOM)) continue;
    SetForcedDateOrder(f->dates, dateOrder);
    time_t first = 0, last = 0;
    const bool haveFirst = LogFile_RecordTimeAt(f, 0, &first);
    const bool haveLast = haveFirst && LogFile_LastRecordTime(f, kLogLastRecordReach, &last);
    if (haveLast) {
      if (*start == 0 || first < *start) *start = first;
      if (*end == 0 || last > *end) *end = last;
      *sizeKB += SizeInKB(LogFile_GetSize(f));
    }
    if (!keepOpen) LogFile_Close(f);
    if (!haveLast || static_cast<uint64_t>(first) > static_cast<uint64_t>(last)) {
      *failed = TRUE;
      if (stop) {
        visitedAll = 0;
        break;
      }
    }
  }
  LogFile_Delete(probe);
  return visitedAll;
}

}  // namespace

bool LogFile_RecordTimeAt(LogFile* f, uint64_t position, time_t* time) {
  RirRecord rec{};
  ULONGLONG next;
  if (ReadLogRecord(f, position, &rec, &next, kProbeWindow, TRUE) != LOGREAD_LINE) return false;
  *time = rec.tHitTime;
  free(rec.lpBuffer);
  return true;
}

bool LogFile_LastRecordTime(LogFile* f, uint64_t reach, time_t* time) {
  const uint64_t size = LogFile_GetSize(f);
  const uint64_t limit = size > reach ? size - reach : 0;
  uint64_t at = size;
  for (;;) {
    uint64_t start = LogFile_LineStartBefore(f, at);
    if (LogFile_RecordTimeAt(f, start, time)) return true;
    if (start == 0 || start <= limit) return false;
    at = start - 1;
  }
}

int FileInfo_CheckTimeOrder(FileInfo* info, DWORD format, BOOL stop, time_t* start, time_t* end, DWORD* sizeKB,
                            BOOL* failed) {
  LogDates byFormat{};
  SetForcedDateOrder(byFormat, static_cast<int>(format));
  return CheckTimeOrder(info, format, byFormat.forcedOrder, stop, start, end, sizeKB, failed);
}

void FileInfo_FindDateOrder(FileInfo* sources, DWORD format, LogDateOrderCheck* out, bool keepOpen) {
  *out = LogDateOrderCheck{};
  LogDates byFormat{};
  const bool forced = SetForcedDateOrder(byFormat, static_cast<int>(format)) != 0;
  time_t start = 0, end = 0;
  DWORD sizeKB = 0;
  BOOL failed = FALSE;
  CheckTimeOrder(sources, format, byFormat.forcedOrder, FALSE, &start, &end, &sizeKB, &failed, keepOpen);
  if (failed && !forced) {
    // The two orders other than the engine's, in this sequence.
    static const int kOthers[3][2] = {{9, 10}, {8, 10}, {8, 9}};
    const uint16_t iDate = Engine_Settings().engineDateOrder;
    const int* others = kOthers[iDate <= 2 ? iDate : 0];
    for (int k = 0; k < 2; ++k) {
      time_t s = 0, e = 0;
      DWORD kb = 0;
      BOOL f = FALSE;
      if (CheckTimeOrder(sources, format, others[k], TRUE, &s, &e, &kb, &f, keepOpen) && !f) {
        *out = {s, e, kb, others[k]};
        return;
      }
    }
  }
  // Passed, forced, or no order did better: the first attempt's span stands.
  *out = {start, end, sizeKB, 0};
}
