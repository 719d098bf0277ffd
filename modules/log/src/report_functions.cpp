// The module functions that start report runs: a report of a profile from
// the panel (1), a scheduled run (11), and the real-time pass (13) with
// its abort (24).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "profile_list.h"
#include "create_report.h"
#include "log_view.h"
#include "memorized_reports.h"
#include "report_run.h"
#include "schedule_event.h"
#include "schedule_events.h"

namespace vxlog {
namespace {

// A working copy of a profile for one run, freed with its owner.
struct WorkingCopy {
  explicit WorkingCopy(const AnalysisProfile* source) {
    AnalysisProfile_Init(&profile);
    AnalysisProfile_CopyNonRuntime(&profile, source);
  }
  ~WorkingCopy() { AnalysisProfile_FreeInternals(&profile); }
  WorkingCopy(const WorkingCopy&) = delete;
  WorkingCopy& operator=(const WorkingCopy&) = delete;
  AnalysisProfile profile;
};

enum class RunOutcome { kWritten, kCancelled, kFailed };

// The run of one context through the Create Report dialog: shown for a
// run from the panel, hidden and started by itself for an event. *why
// gets the reason a self-run was refused.
RunOutcome RunReport(HWND owner, ReportRunContext* context, std::string* why = nullptr) {
  CreateReportParam param;
  param.context = context;
  bool cancelled = false;
  std::string refusal;
  const INT_PTR written = RunCreateReportDialog(owner, &param, &cancelled, &refusal);
  if (why) *why = refusal;
  if (written == 1) return RunOutcome::kWritten;
  return cancelled ? RunOutcome::kCancelled : RunOutcome::kFailed;
}

void SetStatusLine(const char* text) { SetHostStatusLine1(text); }

// The end of a one-shot event (a remote request): the memorized report made
// for it alone (named "~user/number") is deleted, and the event leaves the
// module's list with its file, so it never runs again.
void EndOneShotEvent(LogScheduleEvent* stored, const LogScheduleEvent& event) {
  if (event.Memorized[0] == '~') {
    char name[sizeof event.Memorized];
    CopyField(name, event.Memorized);
    std::string path;
    if (FindMemorizedReport(kMemorizedSummary, event.Server, name, nullptr, &path, false)) DeleteFileA(path.c_str());
  }
  if (event.EventFile[0]) DeleteFileA(event.EventFile);
  if (!ScheduleList_Remove(stored)) free(stored);  // a request's own event, outside the list
}

void WriteProfileOrSay(AnalysisProfile* p) {
  if (RIR_UpdateCyberEntry(p) != 0 && !UnattendedRun())
    MessageBoxById(nullptr, IDS_UPDATE_EDIT, IDS_UPDATE_EDIT_CAPTION, MB_OK | MB_ICONEXCLAMATION);
}

// A warning about a real-time profile with its name, as a box or, when
// nobody can answer, a scheduler-log line.
void WarnProfile(WORD text, const AnalysisProfile* p, bool unattended) {
  char message[600];
  snprintf(message, sizeof message, LoadLngString(text, 0), p->Description);
  if (unattended) WriteSchedulerLog(std::string("\t") + message);
  else MessageBoxA(module().parent, message, kMessageCaption, MB_OK | MB_ICONWARNING);
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI PSL_GenerateReport(HWND owner, PROFILE* record, INT32 mode) {
  AnalysisProfile* source = ProfileOf(record);
  if (!source) return MR_Failed;
  if (mode == kRunRealtimeReport && !(source->BrisklaneFlag && source->RealtimeAnalysis && source->RealtimeReports))
    return MR_Failed;
  WorkingCopy copy(source);
  ReportRunContext context;
  context.profile = &copy.profile;
  context.mode = static_cast<WORD>(mode);
  const RunOutcome outcome = RunReport(owner, &context);
  // What the run learnt of the logs stays with the profile.
  AnalysisProfile_CopyNonRuntime(source, &copy.profile);
  FillProfileRecord(record, source);
  return outcome == RunOutcome::kWritten ? MR_Done : outcome == RunOutcome::kCancelled ? MR_Cancelled : MR_Failed;
}

extern "C" INT_PTR WINAPI VXM_ViewProfileLog(HWND owner, PROFILE* record) {
  AnalysisProfile* source = ProfileOf(record);
  if (!source) return MR_Failed;
  WorkingCopy copy(source);
  ReportRunContext context;
  context.profile = &copy.profile;
  context.mode = kRunViewLog;
  RunSetReportDialog(owner, &context);
  return MR_Done;
}

extern "C" INT_PTR WINAPI PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* host) {
  // The host has dropped the records of the one-shot runs before this one.
  FreeRunHostEvents();
  LogScheduleEvent* stored = EventOf(host);
  AnalysisProfile* source = host ? ProfileOf(host->Profile) : nullptr;
  if (!stored) return MR_Failed;
  LogScheduleEvent event = *stored;
  if (!source) {
    // Its profile is gone: a one-shot event still ends here.
    if (host->DeleteAfterRun) {
      EndOneShotEvent(stored, event);
      host->ModuleKey = 0;
      RetireHostEvent(host);
    }
    return MR_Failed;
  }
  WriteSchedulerLog(std::string("\t\t\t") + event.Memorized);
  SetStatusLine(LoadLngString(IDS_STATUS_BUILDING, 2));
  WorkingCopy copy(source);
  PeekMessageCallback();

  ReportRunContext context;
  context.event = &event;
  context.profile = &copy.profile;
  context.mode = event.Remote == kRealtimeUpdate ? kRunRealtimeReport : kRunScheduled;
  bool ok = false;
  bool cancelled = false;
  std::string reason;
  if (event.ActivityType == kActivitySummary) {
    SetStatusLine(LoadLngString(IDS_STATUS_SCHEDULED, 2));
    std::string refusal;
    const RunOutcome outcome = RunReport(owner, &context, &refusal);
    ok = outcome == RunOutcome::kWritten;
    cancelled = outcome == RunOutcome::kCancelled;
    SetStatusLine(LoadLngString(IDS_STATUS_COMPLETE, 2));
    if (!ok) reason = refusal.empty() ? LastRunError() : refusal;
  } else if (event.ActivityType == kActivityLogView) {
    std::string refusal;
    ok = RunSetReportDialog(owner, &context, &refusal) != 0;
    if (!ok) reason = refusal.empty() ? LastRunError() : refusal;
  }
  if (!ok && reason.empty()) reason = LoadLngString(IDS_SUMMARY_FAILED, 2);

  char line[600];
  snprintf(line, sizeof line, "(%s)", LoadLngString(ok ? IDS_SUCCESS : IDS_FAILED, 3));
  SetStatusLine(line);
  if (ok) {
    WriteSchedulerLog(std::string("\t") + LoadLngString(IDS_SUCCESS, 3));
  } else {
    snprintf(line, sizeof line, LoadLngString(IDS_REASON, 3), reason.c_str());
    SetStatusLine(line);
    // Nobody watched the run: the log says why it failed.
    WriteSchedulerLog(std::string("\t") + LoadLngString(IDS_FAILED, 2) + line);
  }
  if (host->DeleteAfterRun) {
    // A one-shot event ends with its run (the host drops its record): its
    // memorized report and its own data go too.
    EndOneShotEvent(stored, event);
    host->ModuleKey = 0;
    RetireHostEvent(host);
  }
  // The host tells a batch run's failure by this answer.
  return ok ? MR_Done : cancelled ? MR_Cancelled : MR_Failed;
}

extern "C" INT_PTR WINAPI VXM_UpdateRealtime(HWND owner, PROFILE* record) {
  AnalysisProfile* p = ProfileOf(record);
  if (!p) return MR_Failed;
  module().parent = owner;
  // The pass runs from the panel's timer: nobody waits on a box there.
  const bool unattended = true;
  if (p->RealtimeAnalysis && (p->wLogSourceOptions & (LOGSOURCE_ZIP | LOGSOURCE_GZIP))) {
    WarnProfile(IDS_RT_ZIP_LOGS, p, unattended);
    p->RealtimeAnalysis = 0;
    WriteProfileOrSay(p);
  } else if (p->BrisklaneFlag && (p->wLogSourceOptions & LOGSOURCE_ODBC)) {
    WarnProfile(IDS_RT_ODBC_SOURCE, p, unattended);
    p->BrisklaneFlag = 0;
    p->RealtimeAnalysis = 0;
    WriteProfileOrSay(p);
  }
  WORD status = 0;
  RIR_CheckFileOverLap(p, 0, 0xFFFFFFFF, &status);
  if (status == REPORT_STATUS_OVERLAP_DATABASE) {
    WarnProfile(p->Servers.count > 1 ? IDS_RT_OVERLAP_SERVERS : IDS_RT_OVERLAP_ONE_SERVER, p, unattended);
    p->BrisklaneFlag = 0;
    p->RealtimeAnalysis = 0;
    WriteProfileOrSay(p);
  }
  if (!p->BrisklaneFlag && !p->RealtimeAnalysis) return MR_NothingToDo;
  return static_cast<INT_PTR>(
      RIR_UpdateRealtime(reinterpret_cast<struct PROFILE*>(record), p,
                         reinterpret_cast<RIR_REALTIME_PROGRESS_PROC>(reinterpret_cast<void*>(module().callbacks[CB_HostRealtimeProgress]))));
}

extern "C" INT_PTR WINAPI VXM_AbortRealtime(HWND, INT_PTR handle) {
  RIR_AbortRealtimeAnalysis(reinterpret_cast<RIR_ABORT_PROC>(handle));
  return MR_Done;
}
