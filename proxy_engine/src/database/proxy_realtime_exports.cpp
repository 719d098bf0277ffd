// The real-time exports: RIR_UpdateRealtime (one pass for one profile), the
// earlier batch form over a list, and RIR_DoRealtime's report from the
// stored days.
#include <cstring>

#include "brokkan_realtime.h"
#include "engine_register.h"
#include "export_barrier.h"
#include "log_paths.h"
#include "progress_hub.h"
#include "proxy_realtime.h"
#include "record_blocks.h"
#include "summary_error.h"
#include "text_field.h"

namespace {

// EnterCall sets this and LeaveCall clears it. ForwardToHost gets nothing from the hub that names
// the host's callback, so it finds it here.
PROX_REALTIME_PROGRESS_PROC g_hostProgress = nullptr;

// The key is the index the exports below packed into a pointer, and the cast turns it back into a
// number for the host. Without a host callback the answer is 1.
int WINAPI ForwardToHost(void* key, const char* text, long count, int percent, long rate) {
  if (!g_hostProgress) return 1;
  return static_cast<int>(g_hostProgress(reinterpret_cast<DWORD_PTR>(key), text, count, percent, rate));
}

// The stop flag is cleared so that a stop left from an earlier call can't end this one, and the
// callback is stored before the hub can forward a report to it. LeaveCall must follow.
void EnterCall(PROX_REALTIME_PROGRESS_PROC progress) {
  BeginRealtimeAnalysis();
  ProgressHub_ClearStop();
  g_hostProgress = progress;
  ProgressHub_InstallRealtime(ForwardToHost);
}

// The batch form ends by raising the stop flag itself, so it is cleared here again.
void LeaveCall() {
  ProgressHub_ClearStop();
  ProgressHub_RestorePump();
  g_hostProgress = nullptr;
  EndRealtimeAnalysis();
  RecordBlocks_Release();
}

// A stop can come as the answer to this report or through the flag, so both are looked at.
bool AskToGoOn(void* key) {
  return ReportProgressToHost(0, key, nullptr, 0, -1, 0) != kHubStop && ProgressHub_StopFlag() == 0;
}

bool TakesRealtime(const ProxyProfile* profile) {
  return profile && profile->Brisklane != 0 && profile->RealtimeAnalysis != 0;
}

std::string LogSourceOf(const ProxyProfile* profile) {
  char path[MAX_PATH] = "";
  const char* text = profile->LogFilePath;
  if (strncmp(text, "file:///", 8) == 0) text += 8;
  CopyTextField(path, text);
  // Works in place, hence the copy: the profile's own field keeps its text.
  NormalizeLogPath(path, Engine_DataFolder().c_str());
  return path;
}

// One profile's pass: false when cancelled.
bool Pass(ProxyProfile* profile, void* key) {
  // A pass cancelled at the first question leaves 0 here, so the profile doesn't count as up to
  // date.
  profile->realtimeNothingNew = 0;
  if (!AskToGoOn(key)) return false;
  DWORD nothingNew = 0;
  uint64_t bytesAdded = 0;
  ProxRealtimeUpdate(LogSourceOf(profile).c_str(), profile, key, &bytesAdded, &nothingNew);
  // Stored before the stop flag is read, so a stop during the pass doesn't lose its result.
  profile->realtimeNothingNew = nothingNew;
  if (ProgressHub_StopFlag()) return false;
  // The answer isn't used: the pass has already run and counts as done.
  AskToGoOn(key);
  return true;
}

}  // namespace

extern "C" {

BROKKAN_API DWORD WINAPI RIR_UpdateRealtime(DWORD_PTR index, ProxyProfile* profile,
                                            PROX_REALTIME_PROGRESS_PROC progress) try {
  EnterCall(progress);
  bool cancelled = false;
  void* key = reinterpret_cast<void*>(index);
  if (!profile) {
    // Nothing to bring up to date.
  } else if (!TakesRealtime(profile)) {
    // Makes the answer below PROX_UPDATE_NOTHING_NEW, so a host that repeats calls doesn't go on
    // for this profile.
    profile->realtimeNothingNew = 1;
  } else {
    cancelled = !Pass(profile, key);
  }
  LeaveCall();
  // Tested first, since a cancelled pass may leave realtimeNothingNew at 0, which would read as a
  // request to call again.
  if (cancelled) return PROX_UPDATE_CANCELLED;
  if (!profile || profile->realtimeNothingNew) return PROX_UPDATE_NOTHING_NEW;
  return PROX_UPDATE_CALL_AGAIN;
} QUILLAN_BARRIER(PROX_UPDATE_NOTHING_NEW)

BROKKAN_API WORD WINAPI OLD_UpdateRealtime(WORD count, ProxyProfile** profiles,
                                           PROX_REALTIME_PROGRESS_PROC progress) try {
  EnterCall(progress);
  bool stop = false;
  // Each round gives a profile at most one pass, so one with many days to add doesn't hold up the
  // rest of the list.
  for (DWORD round = 0; !stop && !ProgressHub_StopFlag(); ++round) {
    bool allDone = true;
    for (WORD i = 0; i < count && profiles && !stop; ++i) {
      ProxyProfile* profile = profiles[i];
      if (!profile) continue;
      if (!TakesRealtime(profile)) {
        profile->realtimeNothingNew = 1;
        continue;
      }
      // Rounds 0, 100, 200 and so on try every real-time profile afresh. One that runs dry in
      // round 3 is skipped through round 99 and looked at again in round 100, if others keep the
      // loop going.
      if (round % 100 == 0) profile->realtimeNothingNew = 0;
      if (profile->realtimeNothingNew) continue;
      if (!Pass(profile, reinterpret_cast<void*>(static_cast<DWORD_PTR>(i)))) stop = true;
      if (!profile->realtimeNothingNew) allDone = false;
    }
    // Ends the loop through its own condition. Null and non-real-time entries leave allDone true,
    // so an empty list stops after one round.
    if (allDone) ProgressHub_SetStop();
  }
  LeaveCall();
  return 0;
} QUILLAN_BARRIER(0)

BROKKAN_API WORD WINAPI RIR_DoRealtime(ProxyProfile* profile, char* reportPath, const char* style,
                                       PROX_PUMP_CALLBACK pump, PROX_STATUS_CALLBACK status, WORD, DWORD startTime,
                                       DWORD endTime, PROX_BEFORE_WRITE_PROC beforeWrite, const char* language,
                                       HGLOBAL contentList, WORD contentCount, const char* title, DWORD updateOnly,
                                       DWORD) try {
  ProgressHub_InstallSummary(pump);
  ProgressHub_ClearStop();
  // Its destructor undoes the set-up on every return below, and also when an exception reaches the
  // barrier.
  struct Restore {
    ~Restore() {
      ProgressHub_RestorePump();
      RecordBlocks_Release();
    }
  } restore;
  if (reportPath) NormalizeLogPath(reportPath, Engine_DataFolder().c_str());
  // Without a database there is nothing to draw from, and nothing to do.
  if (!profile || profile->Brisklane == 0) return PROX_REALTIME_DONE;
  SetSummaryError("");
  // The request keeps only a pointer into this string, so it must outlive the build.
  const std::string log = LogSourceOf(profile);
  ProxRealtimeRequest request;
  request.logSource = log.c_str();
  request.start = startTime;
  request.end = endTime;
  request.reportPath = reportPath ? reportPath : "";
  request.style = style ? style : "";
  request.language = language && language[0] ? language : "ENGLISH";
  request.title = title ? title : "";
  request.contentList = contentList;
  request.contentCount = contentCount;
  request.status = status;
  request.beforeWrite = beforeWrite;
  request.updateOnly = updateOnly != 0;
  switch (ProxBuildRealtimeReport(profile, request)) {
    case kProxBuildDone:
    case kProxBuildNoDatabase:
      return PROX_REALTIME_DONE;
    case kProxBuildCancelled:
      return PROX_REALTIME_CANCELLED;
    case kProxBuildNoData:
      SetSummaryError("No data was found in the database for the report's range.");
      return PROX_REALTIME_NO_DATA;
    // Shares its return value with the no-data case; only the summary error text tells the two
    // apart.
    default:
      SetSummaryError("The profile's database could not be opened or read.");
      return PROX_REALTIME_NO_DATA;
  }
} QUILLAN_BARRIER(PROX_REALTIME_NO_DATA)

}  // extern "C"
