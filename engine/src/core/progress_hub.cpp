// The host progress hub. Only the host's GUI thread calls it; the look-up
// threads never do.
#include "progress_hub.h"

#include "quillan_dns.h"
#include "export_barrier.h"

namespace {

// Process-wide: the cancel and abort exports name no run.
DWORD g_stop = 0;
DWORD g_running = 0;
RIR_ABORT_PROC g_abort_callback = nullptr;
void (*g_close_database)() = nullptr;

}  // namespace

int ReportProgressToHost(int idle, void* key, const char* text, long count, int percent, long rate) {
  EngineCallbacks& cb = Engine_Callbacks();
  if (cb.realtimeProgress) {
    int answer = idle ? cb.realtimeProgress(nullptr, "", 0, -1, 0) : cb.realtimeProgress(key, text, count, percent, rate);
    return answer == 7 ? kHubStop : kHubGoOn;
  }
  if (cb.summaryProgress) {
    // 0xFFFF tells the module's callback that there is no new per cent.
    int answer = cb.summaryProgress(idle ? 0xFFFF : percent);
    return answer == 0 ? kHubStop : kHubGoOn;
  }
  if (cb.currentPump) {
    cb.currentPump();
    return kHubGoOn;
  }
  return kHubNoCallback;
}

int ProgressHub_IdleWait() {
  int answer = ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0);
  if (answer == kHubStop) g_stop = 1;
  return answer;
}

bool ProgressHub_Due(ULONGLONG& last) {
  const ULONGLONG now = GetTickCount64();
  if (last != 0 && now - last < kHubIdleEveryMs) return false;
  last = now;
  return true;
}

int ProgressHub_IdleWhenDue() {
  static ULONGLONG last = 0;
  return ProgressHub_Due(last) ? ProgressHub_IdleWait() : kHubGoOn;
}

bool IsSessionOpenCancelled() { return ReportProgressToHost(1, nullptr, nullptr, 0, 0, 0) == kHubStop; }

void ProgressHub_InstallRealtime(EngineRealtimeProgressProc proc) {
  EngineCallbacks& cb = Engine_Callbacks();
  cb.realtimeProgress = proc;
  cb.summaryProgress = nullptr;
  cb.currentPump = nullptr;
}

void ProgressHub_InstallSummary(EngineSummaryProgressProc proc) {
  EngineCallbacks& cb = Engine_Callbacks();
  cb.realtimeProgress = nullptr;
  cb.summaryProgress = proc;
  cb.currentPump = nullptr;
}

void ProgressHub_RestorePump() {
  EngineCallbacks& cb = Engine_Callbacks();
  cb.realtimeProgress = nullptr;
  cb.summaryProgress = nullptr;
  cb.currentPump = cb.registeredPump;
}

DWORD ProgressHub_StopFlag() { return g_stop; }
void ProgressHub_SetStop() { g_stop = 1; }
void ProgressHub_ClearStop() { g_stop = 0; }

void BeginRealtimeAnalysis() { ++g_running; }

void EndRealtimeAnalysis() {
  if (g_close_database) g_close_database();
  if (RIR_ABORT_PROC callback = g_abort_callback) {
    g_abort_callback = nullptr;
    callback();
  }
  if (g_running) --g_running;
}

void ProgressHub_SetCloseDatabaseHook(void (*close_current)()) { g_close_database = close_current; }

extern "C" QUILLAN_API DWORD WINAPI RIR_AbortRealtimeAnalysis(RIR_ABORT_PROC on_ended) try {
  g_stop = 1;
  // With nothing running the callback would never be called, so it is not
  // kept; the answer 0 tells the caller so.
  if (g_running) g_abort_callback = on_ended;
  return g_running;
} QUILLAN_BARRIER(0)
