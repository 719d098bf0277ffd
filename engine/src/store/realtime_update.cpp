// The real-time update calls: RIR_UpdateRealtime (one pass for one
// profile), the earlier batch form, and the pass itself.
#include <cstring>
#include <exception>
#include <type_traits>

#include "log_timespan.h"
#include "odbc_mirror.h"
#include "progress_hub.h"
#include "quillan_profile_file.h"
#include "realtime_update.h"
#include "record_blocks.h"
#include "export_barrier.h"
#include "table_memory.h"

static_assert(std::is_same_v<RIR_REALTIME_PROGRESS_PROC, HostRealtimeProgressProc>,
              "the host hands its own callback over");

namespace {

// The host's callback of the running call, reached through the hub's
// five-argument slot.
RIR_REALTIME_PROGRESS_PROC g_hostProgress = nullptr;

int WINAPI ForwardToHost(void* key, const char* text, long count, int percent, long rate) {
  if (!g_hostProgress) return 1;
  return static_cast<int>(g_hostProgress(static_cast<PROFILE*>(key), text, count, percent, rate));
}

void EnterCall(RIR_REALTIME_PROGRESS_PROC progress) {
  BeginRealtimeAnalysis();
  ProgressHub_ClearStop();
  g_hostProgress = progress;
  ProgressHub_InstallRealtime(ForwardToHost);
}

void LeaveCall() {
  ProgressHub_ClearStop();
  ProgressHub_RestorePump();
  g_hostProgress = nullptr;
  EndRealtimeAnalysis();
}

// False when the host asks to stop or the run was cancelled.
bool AskToGoOn(void* key) {
  return ReportProgressToHost(0, key, nullptr, 0, -1, 0) != kHubStop && ProgressHub_StopFlag() == 0;
}

// A mirror's connection outlives the pass for the update's next day; a
// pass that ends in an exception ends the update, and drops it.
class KeepMirrorConnection {
 public:
  KeepMirrorConnection() : exceptions_(std::uncaught_exceptions()) { OdbcMirror_KeepConnections(true); }
  ~KeepMirrorConnection() {
    OdbcMirror_KeepConnections(false);
    if (std::uncaught_exceptions() > exceptions_) OdbcMirror_DropKeptConnection();
  }
  KeepMirrorConnection(const KeepMirrorConnection&) = delete;
  KeepMirrorConnection& operator=(const KeepMirrorConnection&) = delete;

 private:
  int exceptions_;
};

bool TakesRealtime(const AnalysisProfile* profile) {
  return profile && profile->BrisklaneFlag != 0 && profile->RealtimeAnalysis != 0;
}

}  // namespace

int RealtimeUpdatePass(ServerList* servers, AnalysisProfile* profile, const PROFILE* host, void* key, DWORD* outWord,
                       DWORD* upToDate) {
  DWORD ignored = 0;
  if (!outWord) outWord = &ignored;
  DWORD ignoredFlag = 0;
  if (!upToDate) upToDate = &ignoredFlag;
  *outWord = 0;
  *upToDate = 0;
  if (!profile || (host && !host->Realtime)) return 0;

  char profilePath[MAX_PATH] = {};
  GenerateCyberFilePath(profilePath, profile);
  if (profile->tLogStart == 0 || profile->tLogEnd == 0) {
    *upToDate = 1;
    return 1;
  }
  // The database span is not asked of the detection: the one opening of
  // the database below serves the span and the update.
  if (!DetectLogDateOrderOnly(nullptr, profile, servers)) {
    *upToDate = 1;
    return 1;
  }
  profile->tDatabaseStart = 0;
  profile->tDatabaseEnd = 0;

  MasterDB* db = MasterDB_Open(profile, profilePath, ToStoredTime(profile->tLogStart), ToStoredTime(profile->tLogEnd),
                               1);
  if (!db) {
    *upToDate = 1;
    return 0;
  }
  ReadDatabaseTimeSpan(db, profile);
  MasterDB_SeekRecord(db, 0);
  MasterRecord record{};
  if (!MasterDB_FindUpdateRecord(db, ToStoredTime(profile->tLogStart), &record)) {
    *upToDate = 1;
    MasterDB_Close(db);
    return 0;
  }

  WORD day = 0;
  int done = AddToCurrentDatabase(profile, servers, &record, db, key, outWord, 1, 0, profile->DNSLookup, profilePath,
                                  &day, nullptr);
  if (!done) {
    // A failed save leaves the day's old file and its master record as they
    // were: the same records are read again by a later pass.
    if (day == kDayError || day == kDaySaveFailed) {
      *upToDate = 1;
      MasterDB_Close(db);
      return 0;
    }
    // Cancelled: the end of the call closes the database.
    if (day != kDayCancelled) MasterDB_Close(db);
    return 1;
  }

  if (day != kDayComplete) *upToDate = 1;
  if (!MasterDB_WriteRecord(db, &record)) {
    ReportDiskWriteError();
    return 0;
  }
  UpdateDatabaseTimeSpan(profile, &record);
  MasterDB_Close(db);
  return 1;
}

extern "C" {

DWORD WINAPI RIR_UpdateRealtime(PROFILE* host, AnalysisProfile* profile, RIR_REALTIME_PROGRESS_PROC progress) try {
  EnterCall(progress);
  bool cancelled = false;
  if (!profile) {
    // Nothing to bring up to date.
  } else if (!TakesRealtime(profile) || !host || !host->Realtime) {
    profile->dwRealtimeUpdate = 1;
  } else {
    profile->dwRealtimeUpdate = 0;
    if (!AskToGoOn(host)) {
      cancelled = true;
    } else {
      DWORD word = 0, upToDate = 0;
      {
        KeepMirrorConnection keep;
        RealtimeUpdatePass(&profile->Servers, profile, host, host, &word, &upToDate);
      }
      profile->dwRealtimeUpdate = static_cast<INT32>(upToDate);
      if (ProgressHub_StopFlag()) cancelled = true;
      else AskToGoOn(host);
    }
  }
  LeaveCall();
  // The pass is over: recycled record blocks need not outlive it. The next
  // day's tables take the blocks this day's left, unless no day follows.
  RecordBlocks_Release();
  bool again = !cancelled && profile && profile->dwRealtimeUpdate != 1;
  if (!again) {
    OdbcMirror_DropKeptConnection();
    TableBlocks_Release();
    ReleaseKeptDayIndexes();
    ReleaseIntervalStreamBuffer();
  }
  if (cancelled) return REALTIME_CANCELLED;
  if (!again) return REALTIME_UP_TO_DATE;
  return REALTIME_CALL_AGAIN;
} QUILLAN_BARRIER(REALTIME_UP_TO_DATE)

// No program of the suite calls this form. It has no host records, so each
// profile's own real-time settings decide, and its array index is the key.
WORD WINAPI OLD_UpdateRealtime(WORD count, AnalysisProfile** profiles, RIR_REALTIME_PROGRESS_PROC progress) try {
  EnterCall(progress);
  bool stop = false;
  for (DWORD round = 0; !stop && !ProgressHub_StopFlag(); ++round) {
    bool allDone = true;
    for (WORD i = 0; i < count && profiles && !stop; ++i) {
      AnalysisProfile* profile = profiles[i];
      if (!profile) continue;
      if (!TakesRealtime(profile)) continue;
      if (round % 100 == 0) profile->dwRealtimeUpdate = 0;
      void* key = reinterpret_cast<void*>(static_cast<ULONG_PTR>(i));
      if (!AskToGoOn(key)) {
        stop = true;
        break;
      }
      if (profile->dwRealtimeUpdate != 1) {
        DWORD word = 0, upToDate = 0;
        RealtimeUpdatePass(&profile->Servers, profile, nullptr, key, &word, &upToDate);
        profile->dwRealtimeUpdate = static_cast<INT32>(upToDate);
      }
      if (ProgressHub_StopFlag()) {
        stop = true;
        break;
      }
      AskToGoOn(key);
      if (profile->dwRealtimeUpdate != 1) allDone = false;
    }
    if (allDone) ProgressHub_SetStop();
  }
  LeaveCall();
  return 0;
} QUILLAN_BARRIER(0)

}  // extern "C"
