// The one routine every long engine loop calls to keep the host alive, show
// progress and learn that it should stop; with the engine-wide stop flag of
// the real-time analysis and its abort request.
#pragma once

#include <windows.h>

#include "engine_register.h"

// Answers of ReportProgressToHost.
enum HubAnswer { kHubNoCallback = 1, kHubStop = 2, kHubGoOn = 3 };

// Forwards to the installed callback: the real-time progress callback, else
// the summary callback, else the current pump. An idle call (idle = 1, the
// other values 0) only asks whether to go on.
int ReportProgressToHost(int idle, void* key, const char* text, long count, int percent, long rate);
// An idle call; answer 2 also raises the stop flag. Used while waiting for
// look-ups.
int ProgressHub_IdleWait();
// ProgressHub_IdleWait at most every kHubIdleEveryMs, else kHubGoOn without
// a call: for loops that would make one per record, where the host's pump
// (a trip to the window server) costs far more than the record.
constexpr ULONGLONG kHubIdleEveryMs = 50;
int ProgressHub_IdleWhenDue();
// True, and `last` set to now, when kHubIdleEveryMs have passed since `last`
// (or it is 0): the same clock for a loop that calls the hub itself.
bool ProgressHub_Due(ULONGLONG& last);
// True when an idle call answers stop; the cancel test while a session
// opens its log sources.
bool IsSessionOpenCancelled();

// Each installer clears the other two slots; RestorePump puts the pump given
// at registration back.
void ProgressHub_InstallRealtime(EngineRealtimeProgressProc proc);
void ProgressHub_InstallSummary(EngineSummaryProgressProc proc);
void ProgressHub_RestorePump();

// Stop flag of the real-time analysis: raised by an idle call that answers
// stop and by RIR_AbortRealtimeAnalysis, cleared when a real-time run starts.
DWORD ProgressHub_StopFlag();
void ProgressHub_SetStop();
void ProgressHub_ClearStop();

// A real-time analysis starts: raises the running count.
void BeginRealtimeAnalysis();
// A real-time analysis ends: closes the current database, calls a waiting
// abort callback once, lowers the running count.
void EndRealtimeAnalysis();
// The database code installs how the current database is closed (null: no
// database open to close).
void ProgressHub_SetCloseDatabaseHook(void (*close_current)());
