// Records by time in one log source: the first and the last record, the
// bisection on byte positions for a time, and the stretch of the source whose
// records fall into a time window.
#include <cstdlib>

#include "common_parsing_functions.h"
#include "log_file.h"
#include "w3c_directives.h"
#include "record_blocks.h"
#include "record_reader.h"
#include "export_barrier.h"

namespace {

constexpr DWORD kFirstRecordWindow = 100000;
constexpr DWORD kLastRecordWindow = 16384;
constexpr DWORD kProbeWindow = 100000;
constexpr uint64_t kLinearStretch = 1024;
// How far LogFile_LineStartBefore looks back at least (the allocation
// granularity is 64 KB or more), and the step back past a tail that holds
// no line start within that.
constexpr uint64_t kLineStartReach = 65536 + 4096;
constexpr uint64_t kLineStartStep = 65536;

bool Cancelled(BOOL* flag, LogCancelTest test) {
  if (!test) return flag && *flag;
  int answer = test();
  if (flag) *flag = answer;
  return answer != 0;
}

RirRecord* NewRecord() { return RecordBlock_New(); }

void DropBuffer(RirRecord* rec) {
  LineBuffer_Give(rec->lpBuffer);
  rec->lpBuffer = nullptr;
  rec->dwBufferSize = 0;
}

uint64_t TimeOf(const RirRecord* rec) { return static_cast<uint64_t>(rec->tHitTime); }

// The next record from `at` for the time search. Damage longer than the
// probe window is read past: it must not hide the records behind it. A W3C
// log may change its field list on the way: the read starts under the list
// in force at `at` and applies the directives it meets.
WORD ReadOnward(LogFile* f, uint64_t at, RirRecord* rec, ULONGLONG* next) {
  const bool w3c = LogFile_GetHeaderFormat(f) == LOGFMT_W3C;
  if (w3c) W3C_ApplyDirectivesBefore(f, at);
  return ReadLogRecordOnward(f, at, rec, next, kProbeWindow, w3c ? FALSE : TRUE);
}

// The line-start search passes over lines without visible text, such as a
// run of zero bytes with a record right behind it on the same line. Reads on
// line by line from `from` after the record found at *start, and answers the
// last record met, *start then the position of its line.
RirRecord* LaterRecords(LogFile* f, RirRecord* rec, uint64_t from, uint64_t* start) {
  for (uint64_t p = from;;) {
    RirRecord* later = NewRecord();
    if (!later) return rec;
    ULONGLONG after = p;
    if (ReadLogRecord(f, p, later, &after, 0, TRUE) == LOGREAD_LINE) {
      RirRecord_Free(rec);
      rec = later;
      *start = p;
    } else {
      RirRecord_Free(later);
    }
    if (after <= p) return rec;
    p = after;
  }
}

// The time of the record read from `at`; false when there is none.
bool ProbeTime(LogFile* f, uint64_t at, uint64_t* time) {
  RirRecord rec{};
  ULONGLONG next;
  if (ReadOnward(f, at, &rec, &next) != LOGREAD_LINE) return false;
  *time = TimeOf(&rec);
  DropBuffer(&rec);
  return true;
}

}  // namespace

extern "C" {

int WINAPI LogFile_ReadFirstRecord(LogFile* f, RirRecord** record, ULONGLONG* position) try {
  if (!LogFile_IsOpen(f) || !record) return 0;
  RirRecord* rec = NewRecord();
  if (!rec) return 0;
  LogFile_Seek(f, 0, FILE_BEGIN);
  ULONGLONG next = 0;
  // Damage at the start of a log must not hide the records behind it. A W3C
  // log's field list may have been changed by an earlier search: its
  // directives apply as they are met.
  const BOOL probe = LogFile_GetHeaderFormat(f) == LOGFMT_W3C ? FALSE : TRUE;
  if (ReadLogRecordOnward(f, 0, rec, &next, kFirstRecordWindow, probe) != LOGREAD_LINE) {
    RirRecord_Free(rec);
    return 0;
  }
  *record = rec;
  if (position) *position = next;
  return 1;
} QUILLAN_BARRIER(0)

int WINAPI LogFile_ReadLastRecord(LogFile* f, RirRecord** record, ULONGLONG* position) try {
  if (!LogFile_IsOpen(f) || !record) return 0;
  RirRecord* rec = NewRecord();
  if (!rec) return 0;
  // A W3C log may change its field list on the way: its last records are
  // read under the list in force where they lie, not the header's.
  const bool w3c = LogFile_GetHeaderFormat(f) == LOGFMT_W3C;
  bool listApplied = false;
  uint64_t at = f->size;
  for (;;) {
    uint64_t start = LogFile_LineStartBefore(f, at);
    // The line-start search looks back a bounded stretch only. A tail without
    // a line break as long as that (an unended last line, zero bytes left by
    // a crash) holds no record: look further back, in steps shorter than the
    // stretch so that no line start is passed over.
    if (start == 0 && at > kLineStartReach) {
      at -= kLineStartStep;
      continue;
    }
    if (w3c && !listApplied) {
      W3C_ApplyDirectivesBefore(f, start);
      listApplied = true;
    }
    ULONGLONG next;
    if (ReadLogRecord(f, start, rec, &next, kLastRecordWindow, TRUE) == LOGREAD_LINE) {
      *record = LaterRecords(f, rec, next, &start);
      if (position) *position = start;
      return 1;
    }
    // Stepping back over a directive: the list before it may be another.
    if (w3c && W3C_IsDirectiveAt(f, start)) listApplied = false;
    if (start == 0) break;
    at = start - 1;
  }
  RirRecord_Free(rec);
  return 0;
} QUILLAN_BARRIER(0)

int WINAPI LogFile_ScanRange(LogFile* f, int forward, RirRecord* rec, time_t target, ULONGLONG* position,
                             ULONGLONG low, ULONGLONG high, BOOL* cancelFlag, LogCancelTest cancel) try {
  if (!LogFile_IsOpen(f) || !rec || !position) return 0;
  const uint64_t t = static_cast<uint64_t>(target);
  const uint64_t initialHigh = high;
  uint64_t previousMid = ~0ull;

  while (high > low && high - low > kLinearStretch) {
    uint64_t mid = LogFile_LineStartBefore(f, low + (high - low) / 2);
    // No line start found (lines longer than half the stretch, or the first
    // lines of the file): the linear scan below still finds the answer.
    if (mid == 0 || mid == previousMid) break;
    previousMid = mid;
    if (Cancelled(cancelFlag, cancel)) return 0;
    ULONGLONG next;
    // No record from the midpoint on (an unended tail, say): the answer
    // lies before it.
    if (ReadOnward(f, mid, rec, &next) != LOGREAD_LINE) {
      high = mid;
      continue;
    }
    uint64_t time = TimeOf(rec);
    DropBuffer(rec);
    if (time == t) (forward ? high : low) = mid;
    else if (time < t) low = mid;
    else high = mid;
  }

  bool seen = false;
  uint64_t lastAtOrBefore = 0;
  for (uint64_t at = low;;) {
    if (Cancelled(cancelFlag, cancel)) return 0;
    ULONGLONG next;
    if (ReadOnward(f, at, rec, &next) != LOGREAD_LINE) {
      if (forward || !seen) return 0;
      *position = lastAtOrBefore;
      return 1;
    }
    uint64_t time = TimeOf(rec);
    DropBuffer(rec);
    if (forward && time >= t) {
      *position = at;
      return 1;
    }
    if (!forward) {
      if (time > t) {
        if (!seen) return 0;
        *position = lastAtOrBefore;
        return 1;
      }
      seen = true;
      lastAtOrBefore = at;
    }
    at = next;
    if (at >= initialHigh) {
      if (forward) return 0;
      *position = initialHigh;
      return 1;
    }
  }
} QUILLAN_BARRIER(0)

int WINAPI LogFile_FindRange(LogFile* f, time_t windowStart, time_t windowEnd, ULONGLONG* startPosition,
                             ULONGLONG* endPosition, time_t* firstTime, time_t* lastTime, BOOL* cancelFlag,
                             LogCancelTest cancel) try {
  if (!LogFile_IsOpen(f) || !startPosition || !endPosition) return 0;
  if (Cancelled(cancelFlag, cancel)) return 0;
  const uint64_t s = static_cast<uint64_t>(windowStart), e = static_cast<uint64_t>(windowEnd);
  auto inside = [&](uint64_t t) { return t >= s && t <= e; };
  *startPosition = 0;
  *endPosition = f->size;
  time_t first = windowStart, last = windowEnd;

  RirRecord* rec = nullptr;
  ULONGLONG at;
  if (!LogFile_ReadFirstRecord(f, &rec, &at)) return 0;
  uint64_t firstRecordTime = TimeOf(rec);
  RirRecord_Free(rec);
  RirRecord scratch{};
  if (inside(firstRecordTime)) {
    first = static_cast<time_t>(firstRecordTime);
  } else {
    uint64_t t;
    if (!LogFile_ScanRange(f, 1, &scratch, windowStart, startPosition, 0, f->size, cancelFlag, cancel) ||
        !ProbeTime(f, *startPosition, &t) || !inside(t))
      return 0;
    first = static_cast<time_t>(t);
  }
  // The reads near the end may settle on another format (damage there can
  // read as one); the source is read on from the start under its own.
  const auto startFormat = f->recordFormat;

  rec = nullptr;
  if (!LogFile_ReadLastRecord(f, &rec, &at)) return 0;
  uint64_t lastRecordTime = TimeOf(rec);
  RirRecord_Free(rec);
  if (inside(lastRecordTime)) {
    *endPosition = at;
    last = static_cast<time_t>(lastRecordTime);
  } else {
    uint64_t t;
    ULONGLONG end;
    if (!LogFile_ScanRange(f, 0, &scratch, windowEnd, &end, *startPosition, *endPosition, cancelFlag, cancel) ||
        !ProbeTime(f, end, &t) || t < s)
      return 0;
    *endPosition = end;
    last = static_cast<time_t>(t);
  }
  f->recordFormat = startFormat;
  if (firstTime) *firstTime = first;
  if (lastTime) *lastTime = last;
  return 1;
} QUILLAN_BARRIER(0)

static int FirstOrLastTime(const char* path, DWORD headerFormat, time_t* time, ULONGLONG* position, bool last) {
  LogFile* f = LogFile_New();
  if (!f) return 0;
  int ok = 0;
  RirRecord* rec = nullptr;
  if (LogFile_Open(f, path, headerFormat, LOGFILE_SEQUENTIAL) &&
      (last ? LogFile_ReadLastRecord(f, &rec, position) : LogFile_ReadFirstRecord(f, &rec, position))) {
    if (time) *time = rec->tHitTime;
    RirRecord_Free(rec);
    ok = 1;
  }
  LogFile_Delete(f);
  return ok;
}

int WINAPI LogFile_GetFirstRecordTime(const char* path, DWORD headerFormat, time_t* time, ULONGLONG* position) try {
  return FirstOrLastTime(path, headerFormat, time, position, false);
} QUILLAN_BARRIER(0)

int WINAPI LogFile_GetLastRecordTime(const char* path, DWORD headerFormat, time_t* time, ULONGLONG* position) try {
  return FirstOrLastTime(path, headerFormat, time, position, true);
} QUILLAN_BARRIER(0)

}  // extern "C"
