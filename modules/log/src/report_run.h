// The road from a chosen profile to a finished report: the context a run
// carries, the report driver over the engine with its progress dialog and
// cancel, the callbacks the engine calls during a summary, and the error
// display that sends each message where the run's user can see it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "quillan.h"
#include "report_loop.h"
#include "report_request.h"
#include "schedule_event.h"

namespace vxlog {

struct ReportRunContext {
  LogScheduleEvent* event = nullptr;  // a private copy for a scheduled run, else null
  AnalysisProfile* profile = nullptr; // the working copy the run uses
  WORD mode = kRunInteractive;
};

// How fetching a profile's logs before a run ended.
enum class FetchOutcome {
  kCompleted,   // the local copies are ready and their times known
  kCancelled,   // the user cancelled: nothing is reported
  kFailed,      // the transfer could not start or could not be closed (message shown or logged)
  kInvalid,     // the logs hold no size and no times (message shown or logged)
};

// Fetches the profile's remote logs into their local copies (local logs
// need no transfer) and finds their date order and span, pumping messages
// and showing the transfer's percentage on the progress dialog while it runs.
FetchOutcome FetchProfileLogs(HWND owner, AnalysisProfile* profile, BOOL* cancel);

// The report driver: 1 when the report was written, 0 on failure or cancel
// (the reason already shown or logged). *cancelled tells the two apart.
int RunWebLogReport(HWND owner, AnalysisProfile* profile, const ReportRequest& request, ReportRunContext* context,
                    bool* cancelled);

// Module INI [Defaults] ReportRange; a scheduled run always covers
// everything and keeps nothing.
WORD GetReportRangeDefault(const ReportRunContext* context);
void SetReportRangeDefault(WORD range, const ReportRunContext* context);

// The last error text of the running (or last) run.
const std::string& LastRunError();

// The output of the remote request under way, or null (the progress
// dialog's percentage goes to its status file).
const char* RemoteRequestTarget();

// 1 to go on; asks the user when the engine lacks WinSock for this profile.
int CheckWinsockForProfile(HWND owner, AnalysisProfile* profile);

// While it lives, the messages of checks made before a run go where that
// run's would: an unattended run's to the scheduler log, never to a box.
class RunMessagesScope {
 public:
  explicit RunMessagesScope(ReportRunContext* context);
  ~RunMessagesScope();
  RunMessagesScope(const RunMessagesScope&) = delete;
  RunMessagesScope& operator=(const RunMessagesScope&) = delete;

 private:
  ReportRunContext* saved_;
};

// True while a scheduled, batch or remote run is under way: no box may
// wait for an answer then.
bool UnattendedRun();

// The context of the run under way, or null.
const ReportRunContext* CurrentRunContext();

}  // namespace vxlog

extern "C" {
// The module's error display (also handed to the engine at registration).
__declspec(dllexport) void WINAPI DisplayReportError(HWND owner, const char* caption, const char* text,
                                                     UINT caption_id, UINT text_id, BOOL quiet);
}
