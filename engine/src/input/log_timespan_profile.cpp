// The time span of a web profile's logs and the order of numeric dates in
// them, kept in the profile: the order detection with the profile saved
// when it changed, and the quick refresh of its log facts.
#include "log_timespan.h"

#include "common_parsing_functions.h"
#include "file_info.h"
#include "log_paths.h"
#include "quillan_profile_file.h"
#include "export_barrier.h"

namespace {

// Null means the defaults apply. Only the pointer is kept, so the installed table must stay alive
// for as long as it is set.
const TimeSpanHooks* g_hooks = nullptr;

void DatabaseTimeSpan(AnalysisProfile* profile) {
  // Without this hook tDatabaseStart and tDatabaseEnd keep whatever the profile already held.
  if (g_hooks && g_hooks->databaseTimeSpan) g_hooks->databaseTimeSpan(profile);
}

// Overwrites all three values even with zeros, which is what the check yields when no source gave
// both a first and a last time.
void StoreSpan(AnalysisProfile* profile, time_t start, time_t end, DWORD sizeKB) {
  profile->tLogStart = start;
  profile->tLogEnd = end;
  profile->dwLogSizeKB = sizeKB;
}

}  // namespace

void TimeSpan_SetHooks(const TimeSpanHooks* hooks) { g_hooks = hooks; }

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
  // Leaves before the first write to the profile, so an empty list keeps the earlier sources, span
  // and format.
  if (found.count == 0) {
    FileInfo_FreeContents(&found);
    return 0;
  }
  FileInfo_Copy(&profile->LogSources, &found);
  LogDateOrderCheck check;
  FileInfo_FindDateOrder(&found, static_cast<DWORD>(profile->LogFileFormat), &check);
  StoreSpan(profile, check.start, check.end, check.sizeKB);
  // newOrder is 0 when the first attempt passed, the format forces an order, or neither other
  // order passed for all sources. Otherwise it is a format code: with engine order 0, codes 9 and
  // 10 are tried in turn, and if 9 passes it becomes the log format.
  if (check.newOrder) {
    profile->LogFileFormat = check.newOrder;
    // With hooks installed but no updateProfile entry, the new format stays in memory only.
    if (!g_hooks) RIR_UpdateCyberEntry(profile);
    else if (g_hooks->updateProfile) g_hooks->updateProfile(profile);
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
    // Indexes of the earliest and latest source by file time, -1 while none has one. Ties keep the
    // first: times 50, 20, 90, 20 give e = 1 and l = 2.
    int e = -1, l = -1;
    for (WORD i = 0; i < found.count; ++i) {
      const FileInfoSource* s = found.sources[i];
      sizeKB += SizeInKB(s->size);
      // The size is already added, so a source without a file time counts towards the total but
      // can't bound the span.
      if (s->fileTime == 0) continue;
      if (e < 0 || s->fileTime < found.sources[e]->fileTime) e = i;
      if (l < 0 || s->fileTime > found.sources[l]->fileTime) l = i;
    }
    // Stored before the span is tried, so the size is updated even when the result is 0.
    profile->dwLogSizeKB = sizeKB;
    const DWORD format = static_cast<DWORD>(profile->LogFileFormat);
    time_t start = 0, end = 0;
    // Both indexes are set by the first source with a file time, so e >= 0 also covers l.
    if (e >= 0 && FileInfo_TestCompression(found.sources[e]->path) == LOGCOMPRESSION_PLAIN &&
        FileInfo_TestCompression(found.sources[l]->path) == LOGCOMPRESSION_PLAIN &&
        (early = LogFile_New()) != nullptr &&
        LogFile_Open(early, found.sources[e]->path, format, LOGFILE_RANDOM) && LogFile_RecordTimeAt(early, 0, &start)) {
      // One file can be both ends. The handle is then shared, and the cleanup below must delete it
      // only once.
      if (l == e) {
        late = early;
      } else if ((late = LogFile_New()) != nullptr &&
                 !LogFile_Open(late, found.sources[l]->path, format, LOGFILE_SEQUENTIAL)) {
        LogFile_Delete(late);
        late = nullptr;
      }
      if (late && LogFile_LastRecordTime(late, kLogLastRecordReach, &end)) {
        // A zero time leaves the stored bound as it was.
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
  // The outcome goes into bSourcesReady, not the return value, and may still be cleared below.
  profile->bSourcesReady = RefreshLogSet(profile, &profile->Servers) ? 1 : 0;
  // RefreshLogSet works on a local list, so this kind is the one already stored in the profile.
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
  // The database can only widen the span, and only where both times are known: logs 100 to 200
  // with a database of 50 to 180 give 50 to 200.
  if (profile->tLogStart && profile->tDatabaseStart && profile->tDatabaseStart < profile->tLogStart)
    profile->tLogStart = profile->tDatabaseStart;
  if (profile->tLogEnd && profile->tDatabaseEnd && profile->tDatabaseEnd > profile->tLogEnd)
    profile->tLogEnd = profile->tDatabaseEnd;
  return 1;
} QUILLAN_BARRIER(0)
