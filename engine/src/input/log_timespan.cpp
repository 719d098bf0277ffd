// The time span of a profile's logs and the date order of numeric dates:
// the order is the one under which no log's first record is later than its
// last.
#include "log_timespan.h"

#include "common_parsing_functions.h"
#include "file_info.h"
#include "engine_settings.h"
#include "log_dates.h"
#include "log_paths.h"
#include "quillan_profile_file.h"
#include "export_barrier.h"

namespace {

constexpr DWORD kProbeWindow = 16384;
// How far back from its end a log is searched for its last record.
constexpr uint64_t kLastRecordReach = 100000;

const TimeSpanHooks* g_hooks = nullptr;

bool ReadTimeAt(LogFile* f, uint64_t position, time_t* time) {
  RirRecord rec{};
  ULONGLONG next;
  if (ReadLogRecord(f, position, &rec, &next, kProbeWindow, TRUE) != LOGREAD_LINE) return false;
  *time = rec.tHitTime;
  free(rec.lpBuffer);
  return true;
}

// The last record within the last kLastRecordReach bytes, line by line back
// from the end.
bool LastTime(LogFile* f, time_t* time) {
  const uint64_t size = LogFile_GetSize(f);
  const uint64_t limit = size > kLastRecordReach ? size - kLastRecordReach : 0;
  uint64_t at = size;
  for (;;) {
    uint64_t start = LogFile_LineStartBefore(f, at);
    if (ReadTimeAt(f, start, time)) return true;
    if (start == 0 || start <= limit) return false;
    at = start - 1;
  }
}

void DatabaseTimeSpan(AnalysisProfile* profile) {
  if (g_hooks && g_hooks->databaseTimeSpan) g_hooks->databaseTimeSpan(profile);
}

// FileInfo_CheckTimeOrder with the sources' numeric dates read in the given
// date order (a date-order code, or 0 for the engine's) instead of the
// format's.
int CheckTimeOrder(FileInfo* info, DWORD format, int dateOrder, BOOL stop, time_t* start, time_t* end, DWORD* sizeKB,
                   BOOL* failed) {
  *failed = FALSE;
  if (!info) return 1;
  LogFile* f = LogFile_New();
  if (!f) return 1;
  int visitedAll = 1;
  for (WORD i = 0; i < info->count; ++i) {
    if (!LogFile_Open(f, info->sources[i]->path, format, LOGFILE_RANDOM)) continue;
    SetForcedDateOrder(f->dates, dateOrder);
    time_t first = 0, last = 0;
    const bool haveFirst = ReadTimeAt(f, 0, &first);
    const bool haveLast = haveFirst && LastTime(f, &last);
    if (haveLast) {
      if (*start == 0 || first < *start) *start = first;
      if (*end == 0 || last > *end) *end = last;
      *sizeKB += SizeInKB(LogFile_GetSize(f));
    }
    LogFile_Close(f);
    if (!haveLast || static_cast<uint64_t>(first) > static_cast<uint64_t>(last)) {
      *failed = TRUE;
      if (stop) {
        visitedAll = 0;
        break;
      }
    }
  }
  LogFile_Delete(f);
  return visitedAll;
}

void StoreSpan(AnalysisProfile* profile, time_t start, time_t end, DWORD sizeKB) {
  profile->tLogStart = start;
  profile->tLogEnd = end;
  profile->dwLogSizeKB = sizeKB;
}

}  // namespace

void TimeSpan_SetHooks(const TimeSpanHooks* hooks) { g_hooks = hooks; }

int FileInfo_CheckTimeOrder(FileInfo* info, DWORD format, BOOL stop, time_t* start, time_t* end, DWORD* sizeKB,
                            BOOL* failed) {
  LogDates byFormat{};
  SetForcedDateOrder(byFormat, static_cast<int>(format));
  return CheckTimeOrder(info, format, byFormat.forcedOrder, stop, start, end, sizeKB, failed);
}

int DetectLogDateOrder(HWND progress, AnalysisProfile* profile, const ServerList* servers) {
  if (!DetectLogDateOrderOnly(progress, profile, servers)) return 0;
  DatabaseTimeSpan(profile);
  return 1;
}

int DetectLogDateOrderOnly(HWND progress, AnalysisProfile* profile, const ServerList* servers) {
  if (!profile) return 0;
  FileInfo found;
  FileInfo_Init(&found);
  FileInfo_AddServerList(progress, profile->szFileName, profile->ODBCDataSource, servers, &found, TRUE,
                         ExpandLogPath);
  if (found.count == 0) {
    FileInfo_FreeContents(&found);
    return 0;
  }
  LogDates byProfile{};
  const bool forced = SetForcedDateOrder(byProfile, profile->LogFileFormat) != 0;
  FileInfo_Copy(&profile->LogSources, &found);
  const DWORD format = static_cast<DWORD>(profile->LogFileFormat);

  time_t start = 0, end = 0;
  DWORD sizeKB = 0;
  BOOL failed = FALSE;
  FileInfo_CheckTimeOrder(&found, format, FALSE, &start, &end, &sizeKB, &failed);
  bool settled = !failed;
  if (failed && !forced) {
    // The two orders other than the engine's, in this sequence.
    static const int kOthers[3][2] = {{9, 10}, {8, 10}, {8, 9}};
    const uint16_t iDate = Engine_Settings().engineDateOrder;
    const int* others = kOthers[iDate <= 2 ? iDate : 0];
    for (int k = 0; k < 2 && !settled; ++k) {
      time_t s = 0, e = 0;
      DWORD kb = 0;
      BOOL f = FALSE;
      if (CheckTimeOrder(&found, format, others[k], TRUE, &s, &e, &kb, &f) && !f) {
        StoreSpan(profile, s, e, kb);
        profile->LogFileFormat = others[k];
        if (!g_hooks) RIR_UpdateCyberEntry(profile);
        else if (g_hooks->updateProfile) g_hooks->updateProfile(profile);
        settled = true;
      }
    }
    if (!settled) StoreSpan(profile, start, end, sizeKB);
  } else {
    // Passed, or forced: the first attempt's span stands either way.
    StoreSpan(profile, start, end, sizeKB);
  }
  FileInfo_FreeContents(&found);
  return 1;
}

int RefreshLogSet(AnalysisProfile* profile, const ServerList* servers) {
  if (!profile) return 0;
  FileInfo found;
  FileInfo_Init(&found);
  FileInfo_AddServerList(nullptr, profile->szFileName, profile->ODBCDataSource, servers, &found, FALSE,
                         ExpandLogPath);
  int result = 0;
  LogFile* early = nullptr;
  LogFile* late = nullptr;
  if (found.count > 0) {
    DWORD sizeKB = 0;
    int e = -1, l = -1;
    for (WORD i = 0; i < found.count; ++i) {
      const FileInfoSource* s = found.sources[i];
      sizeKB += SizeInKB(s->size);
      if (s->fileTime == 0) continue;
      if (e < 0 || s->fileTime < found.sources[e]->fileTime) e = i;
      if (l < 0 || s->fileTime > found.sources[l]->fileTime) l = i;
    }
    profile->dwLogSizeKB = sizeKB;
    const DWORD format = static_cast<DWORD>(profile->LogFileFormat);
    time_t start = 0, end = 0;
    if (e >= 0 && FileInfo_TestCompression(found.sources[e]->path) == LOGCOMPRESSION_PLAIN &&
        FileInfo_TestCompression(found.sources[l]->path) == LOGCOMPRESSION_PLAIN &&
        (early = LogFile_New()) != nullptr &&
        LogFile_Open(early, found.sources[e]->path, format, LOGFILE_RANDOM) && ReadTimeAt(early, 0, &start)) {
      if (l == e) {
        late = early;
      } else if ((late = LogFile_New()) != nullptr &&
                 !LogFile_Open(late, found.sources[l]->path, format, LOGFILE_SEQUENTIAL)) {
        LogFile_Delete(late);
        late = nullptr;
      }
      if (late && LastTime(late, &end)) {
        if (start) profile->tLogStart = start;
        if (end) profile->tLogEnd = end;
        result = 1;
      }
    }
  }
  if (late && late != early) LogFile_Delete(late);
  LogFile_Delete(early);
  FileInfo_FreeContents(&found);
  return result;
}

extern "C" int WINAPI LogFastRefresh(AnalysisProfile* profile, DWORD_PTR, DWORD_PTR, LogFastRefreshStatus status) try {
  if (!profile) return 1;
  if (status) status(profile->Description);
  profile->bSourcesReady = RefreshLogSet(profile, &profile->Servers) ? 1 : 0;
  const WORD kind = profile->LogSources.sourceKind;
  const UINT32 protocol = profile->Servers.protocol;
  // Archives, ODBC tables and remote logs are only ready once fetched or
  // unpacked for a run.
  if (kind != FILEINFO_KIND_PLAIN || protocol == LOGPROTOCOL_FTP || protocol == LOGPROTOCOL_HTTP)
    profile->bSourcesReady = 0;
  switch (kind) {
    case FILEINFO_KIND_ZIP: profile->wLogSourceOptions |= LOGSOURCE_ZIP; break;
    case FILEINFO_KIND_ODBC: profile->wLogSourceOptions |= LOGSOURCE_ODBC; break;
    case FILEINFO_KIND_GZIP: profile->wLogSourceOptions |= LOGSOURCE_GZIP; break;
    default:
      // A plain file fetched from a server is marked by its protocol.
      if (protocol == LOGPROTOCOL_FTP) profile->wLogSourceOptions |= LOGSOURCE_FTP;
      else if (protocol == LOGPROTOCOL_HTTP) profile->wLogSourceOptions |= LOGSOURCE_HTTP;
      else profile->wLogSourceOptions |= LOGSOURCE_FILE;
      break;
  }
  DatabaseTimeSpan(profile);
  if (profile->tLogStart && profile->tDatabaseStart && profile->tDatabaseStart < profile->tLogStart)
    profile->tLogStart = profile->tDatabaseStart;
  if (profile->tLogEnd && profile->tDatabaseEnd && profile->tDatabaseEnd > profile->tLogEnd)
    profile->tLogEnd = profile->tDatabaseEnd;
  return 1;
} QUILLAN_BARRIER(0)
