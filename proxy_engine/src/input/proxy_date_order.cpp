// The date order and time span of a proxy profile's logs, on the shared
// date-order check (log_timespan.h).
#include "proxy_date_order.h"

#include <cstdio>

#include "file_info.h"
#include "log_paths.h"
#include "log_time_order.h"
#include "record_reader.h"

namespace {

// How far back from its end the latest source is searched for its last
// record.
constexpr uint64_t kLastRecordReach = 16384;

// The engine's date-order codes (log_dates.h) for month/day/year,
// day/month/year and year/month/day.
constexpr int kEngineOrders[3] = {8, 9, 10};

UINT32 LogFileFormatOf(int engineOrder) {
  for (int i = 0; i < 3; ++i)
    if (kEngineOrders[i] == engineOrder) return PROXY_DATE_MDY + i;
  return 0;
}

// The profile's file name as the log-source list names its downloads.
void ProfileFileName(const ProxyProfile& profile, char (&out)[PROXY_NAME_LEN + PROXY_EXT_LEN + 1]) {
  snprintf(out, sizeof out, "%.8s.%.3s", profile.name, profile.extension);
}

// The sources of one log path; empty when it names none.
class Sources {
 public:
  Sources(HWND progress, const ProxyProfile& profile, const char* logPath, BOOL open) {
    FileInfo_Init(&list);
    char name[PROXY_NAME_LEN + PROXY_EXT_LEN + 1];
    ProfileFileName(profile, name);
    FileInfo_AddLogPath(progress, name, nullptr, logPath, &list, open, ExpandLogPath);
  }
  ~Sources() { FileInfo_FreeContents(&list); }
  Sources(const Sources&) = delete;
  Sources& operator=(const Sources&) = delete;

  FileInfo list;
};

// The time of the first record of an open log, read on until one comes.
bool FirstRecordTime(LogFile* f, time_t* time) {
  RirRecord rec{};
  ULONGLONG next = 0;
  if (ReadLogRecordOnward(f, 0, &rec, &next, kLastRecordReach, TRUE, nullptr) != LOGREAD_LINE) return false;
  *time = rec.tHitTime;
  free(rec.lpBuffer);
  return true;
}

struct OpenLog {
  LogFile* file = LogFile_New();
  ~OpenLog() { LogFile_Delete(file); }
  bool open(const char* path, DWORD order) { return file && LogFile_Open(file, path, order, LOGFILE_RANDOM); }
};

}  // namespace

DWORD ProxDateOrderCode(UINT32 logFileFormat) {
  if (logFileFormat >= PROXY_DATE_MDY && logFileFormat <= PROXY_DATE_YMD)
    return static_cast<DWORD>(kEngineOrders[logFileFormat - PROXY_DATE_MDY]);
  return 0;
}

int ProxCheckLogDateOrder(HWND progress, ProxyProfile* profile, const char* logPath, bool keepOpen) {
  if (!profile || !logPath) return 0;
  Sources found(progress, *profile, logPath, TRUE);
  if (found.list.count == 0) return 0;
  FileInfo_Copy(&profile->logSources, &found.list);
  LogDateOrderCheck check;
  // Kept open, the sources are the profile's, which the read goes on with.
  FileInfo_FindDateOrder(keepOpen ? &profile->logSources : &found.list, ProxDateOrderCode(profile->LogFileFormat),
                         &check, keepOpen);
  profile->firstLogTime = check.start;
  profile->lastLogTime = check.end;
  profile->logSizeKB = check.sizeKB;
  if (check.newOrder) {
    profile->LogFileFormat = LogFileFormatOf(check.newOrder);
    // The order is kept in memory even when the file cannot be written; the
    // next check finds it again.
    char path[MAX_PATH];
    BuildProxyProfileFilename(path, profile);
    if (path[0]) UpdateProxyProfile(path, profile);
  }
  return 1;
}

int ProxReadLogTimeRange(ProxyProfile* profile, const char* logPath, WORD* kind) {
  if (!profile || !logPath) return 0;
  Sources found(nullptr, *profile, logPath, FALSE);
  const FileInfo& list = found.list;
  if (list.count == 0) return 0;
  DWORD sizeKB = 0;
  WORD first = 0, last = 0;
  for (WORD i = 0; i < list.count; ++i) {
    const FileInfoSource* s = list.sources[i];
    sizeKB += SizeInKB(s->size);
    if (s->fileTime == 0) continue;
    if (s->fileTime < list.sources[first]->fileTime || list.sources[first]->fileTime == 0) first = i;
    if (s->fileTime > list.sources[last]->fileTime) last = i;
  }
  profile->logSizeKB = sizeKB;
  const char* firstPath = list.sources[first]->path;
  const char* lastPath = list.sources[last]->path;
  // A packed log is only read once unpacked for a run. A single source is
  // looked at once.
  const char* ends[] = {firstPath, lastPath};
  for (int k = 0; k < (last == first ? 1 : 2); ++k) {
    const char* packed = ends[k];
    const int compression = FileInfo_TestCompression(packed);
    if (compression == LOGCOMPRESSION_PLAIN) continue;
    if (kind) *kind = compression == LOGCOMPRESSION_ZIP ? FILEINFO_KIND_ZIP : FILEINFO_KIND_GZIP;
    return 1;
  }

  const DWORD order = ProxDateOrderCode(profile->LogFileFormat);
  time_t start = 0, end = 0;
  {
    OpenLog log;
    if (!log.open(firstPath, order) || !FirstRecordTime(log.file, &start)) return 0;
    if (last == first && !LogFile_LastRecordTime(log.file, kLastRecordReach, &end)) return 0;
  }
  if (last != first) {
    OpenLog log;
    if (!log.open(lastPath, order) || !LogFile_LastRecordTime(log.file, kLastRecordReach, &end)) return 0;
  }
  if (start) profile->firstLogTime = start;
  if (end) profile->lastLogTime = end;
  return 1;
}
