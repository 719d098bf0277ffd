// The proxy report driver: the log fetched (a remote one downloaded by the
// engine), the records read through Brokkan's session with progress, Stop
// Here and Cancel, or the report drawn from the profile's database, and the
// written report handed on by the shared steps.
#include "report_run.h"

#include <cstdio>
#include <string>

#include "brokkan_session.h"
#include "brokkan_url.h"
#include "create_report.h"
#include "display_error.h"
#include "language.h"
#include "module_state.h"
#include "progress_dialog.h"
#include "prox_ids.h"
#include "profile_list.h"
#include "remote_status.h"
#include "report_handoff.h"
#include "report_loop.h"
#include "report_steps.h"
#include "schedule_events.h"
#include "vx_messages.h"

extern "C" {
// The transfer calls Brokkan shares with the web engine.
__declspec(dllimport) WORD WINAPI RIR_PeekURL(void);
__declspec(dllimport) WORD WINAPI RIR_GetURLDonePercent(HGLOBAL handle);
__declspec(dllimport) void WINAPI RIR_DeleteTempZIPFiles(const char* profile_file);
}

namespace vxprox {
namespace {

using vxlog::LoadLngString;
using vxlog::ReportRequest;
using vxlog::ReportRunContext;

const ReportRunContext* g_context = nullptr;
std::string g_last_error;
std::string g_output;
vxlog::ReportLoopState& g_loop = vxlog::report_loop();

std::string Format(const char* pattern, const char* argument) {
  char text[1200];
  snprintf(text, sizeof text, pattern, argument ? argument : "");
  return text;
}

// keep_output: a remote request's output is not replaced by the message
// (its status file still gets it).
void Say(HWND owner, WORD caption, WORD text, const char* given = nullptr, BOOL keep_output = FALSE) {
  vxlog::EndProgressDialog();
  DisplayReportError(owner, nullptr, given, caption, text, keep_output);
}

void Cancelled(const ReportRunContext* context, bool* cancelled) {
  *cancelled = true;
  g_last_error = LoadLngString(IDS_CANCELLED_BY_USER, 2);
  if (context->event) vxlog::WriteSchedulerLog("\t" + g_last_error);
}

// A remote request's status file gets the run's end and its last error; a
// report that succeeded also goes to the address the request named.
void EndRemoteStatus(const ReportRunContext* context, bool success, const char* output) {
  if (!context->event || context->event->Remote == kProxOrdinaryEvent) return;
  vxlog::FinishRemoteStatus(context->event->SaveAs, success, g_last_error, [&](const std::string& address) {
    return output[0] && vxlog::SendReportByMail(nullptr, nullptr, output, address.c_str(), &g_loop.output_files,
                                                 context) == 1;
  });
}

enum class Fetch { kReady, kCancelled, kFailed };

// The log made ready for reading: a remote log is downloaded while the bar
// shows the transfer; a transfer that failed or was cut leaves nothing to read.
Fetch FetchLog(HWND owner, ProxyProfile* p, const std::string& file, BOOL* cancel) {
  HGLOBAL transfer = nullptr;
  if (RIR_OpenURL(vxlog::ProgressWindow(), file.c_str(), &transfer) != 0) {
    Say(owner, IDS_OPEN_LOG_CAPTION, 0, Format(LoadLngString(IDS_OPEN_LOG_TEXT, 2), p->LogFilePath).c_str(), TRUE);
    return Fetch::kFailed;
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  int shown = -1;
  while (*cancel == 0 && RIR_PeekURL() == 0) {
    const int percent = RIR_GetURLDonePercent(transfer);
    if (percent != shown) vxlog::UpdateReportProgress(static_cast<WORD>(shown = percent));
    PeekMessageCallback();
    Sleep(100);
  }
  if (*cancel == 2) {
    RIR_CloseURL(vxlog::ProgressWindow(), transfer, p);
    // The listing would make the next run take the cut transfer for done.
    DeleteFileA((vxlog::module().datfiles + p->name + ".dir").c_str());
    return Fetch::kCancelled;
  }
  if (RIR_CloseURL(vxlog::ProgressWindow(), transfer, p) != 0) {
    Say(owner, IDS_OPEN_LOG_CAPTION, 0, Format(LoadLngString(IDS_OPEN_LOG_TEXT, 2), p->LogFilePath).c_str(), TRUE);
    return Fetch::kFailed;
  }
  if (*cancel == 2) return Fetch::kCancelled;
  if (!p->firstLogTime && !p->lastLogTime && !p->databaseFirstTime && !p->databaseLastTime) {
    Say(owner, IDS_INVALID_LOG_CAPTION, IDS_INVALID_LOG_TEXT);
    return Fetch::kFailed;
  }
  *cancel = 0;
  return Fetch::kReady;
}

// Reads the session to its end, showing progress and pumping messages at
// the shared loop's pace. The peek's last word, or PROX_PEEK_AGAIN when the
// cancel flag stopped it.
WORD Analyse(ProxReportSession* session, BOOL* cancel) {
  const char* lines = LoadLngString(IDS_LINES_PROCESSED, 4);
  g_loop.last_pump = g_loop.last_show = GetTickCount64();
  WORD answer = PROX_PEEK_AGAIN;
  bool progress = false;
  while (*cancel == 0) {
    DWORD updated = 0;
    WORD record = 0;
    answer = RIR_PeekReport(session, &updated, &record);
    if (answer != PROX_PEEK_AGAIN) break;
    progress |= updated != 0;
    if (!vxlog::PumpDue()) continue;
    if (progress && g_loop.last_pump - g_loop.last_show >= vxlog::kShowIntervalMs) {
      progress = false;
      g_loop.last_show = g_loop.last_pump;
      const DWORD percent = ADT_GetReportDonePercent(session);
      vxlog::UpdateReportProgress(static_cast<WORD>(percent));
      if (percent) vxlog::EnableProgressButton(IDB_PROGRESS_STOP_HERE, true, true);
      char text[80];
      snprintf(text, sizeof text, lines, static_cast<long>(ADT_GetReportRecCount(session)));
      vxlog::SetStatusDialogText(text);
    }
    PeekMessageCallback();
    vxh::ThrottleAnalysis();
  }
  return answer;
}

bool WriteSummary(HWND owner, ProxReportSession* session, const ReportRunContext* context, bool* cancelled) {
  vxlog::UpdateReportProgress(0);
  g_loop.summary_percent = 0;
  if (g_loop.cancel) *g_loop.cancel = 0;
  vxlog::SetStatusDialogCaption(LoadLngString(IDS_BUILDING_SUMMARY, 2));
  vxlog::SetStatusDialogText(LoadLngString(IDS_CREATING_OUTPUT, 2));
  vxlog::EnableProgressButton(IDB_PROGRESS_CANCEL, false, false);
  PeekMessageCallback();
  if (RIR_DoSummary(session, SummaryPeekMessageCallback, UpdateStatusCallback)) {
    vxlog::UpdateReportProgress(100);
    return true;
  }
  if (g_loop.cancel && *g_loop.cancel == 2) {
    vxlog::EndProgressDialog();
    Cancelled(context, cancelled);
    return false;
  }
  char engine_text[512] = "";
  RIR_GetSummaryErrMsg(engine_text);
  const std::string text = engine_text[0] ? std::string(engine_text) + LoadLngString(IDS_DOCUMENT_IN_USE, 2)
                                          : std::string(LoadLngString(IDS_SUMMARY_FAILED, 2));
  Say(owner, IDS_REPORT_TERMINATED, 0, text.c_str());
  return false;
}

// The report drawn from the profile's database: 1 written, 0 not, -1 when
// the span is short and the log is to be read instead.
int FromDatabase(HWND owner, ProxyProfile* p, const ReportRequest& request, char* output, const std::string& style,
                 DWORD start, DWORD stop, ReportRunContext* context, bool* cancelled) {
  auto realtime = [&](DWORD update_only) {
    return RIR_DoRealtime(p, output, style.c_str(), SummaryPeekMessageCallback, UpdateStatusCallback, context->mode,
                          start, stop, nullptr, request.language.c_str(), request.sections, request.section_count,
                          request.title.c_str(), update_only, 0);
  };
  // A real-time report is done only when the engine says it is.
  if (context->mode == vxlog::kRunRealtimeReport) return realtime(0) == PROX_REALTIME_DONE ? 1 : 0;
  vxlog::SetStatusDialogCaption(LoadLngString(IDS_TITLE_BUILDING, 2));
  if (static_cast<ULONGLONG>(stop) - start + 1 < 86400) {
    if (realtime(1) == PROX_REALTIME_CANCELLED) {
      vxlog::EndProgressDialog();
      Cancelled(context, cancelled);
      return 0;
    }
    return -1;
  }
  const WORD answer = realtime(0);
  if (answer == PROX_REALTIME_DONE) return 1;
  if (answer == PROX_REALTIME_NO_DATA) Say(owner, IDS_NO_DATA_CAPTION, IDS_NO_DATA_TEXT, nullptr, TRUE);
  else if (answer == PROX_REALTIME_CANCELLED) {
    vxlog::EndProgressDialog();
    Cancelled(context, cancelled);
  } else {
    Say(owner, 0, IDS_REALTIME_FAILED);
  }
  return 0;
}

}  // namespace

const ReportRunContext* CurrentRunContext() { return g_context; }
std::string& LastRunError() { return g_last_error; }
const std::string& CurrentRunOutput() { return g_output; }

int ProxRunReport(HWND owner, ProxyProfile* p, const ReportRequest& request, ReportRunContext* context,
                  bool* cancelled) {
  *cancelled = false;
  const std::string style = request.style.empty() ? "(Default)" : request.style;
  g_context = context;
  g_loop.output_files.clear();
  g_loop.status_text.clear();
  g_last_error.clear();
  const std::string file = std::string(p->name) + "." + p->extension;
  std::string target;
  const std::string output = request.destination == vxlog::kDestFile
                                 ? request.output
                                 : vxlog::SplitSendTarget(request.destination, request.output, &target);
  g_output = output;
  int result = 0;
  bool dialog = false;
  char path[MAX_PATH] = "";
  if (vxlog::CheckHandOffBeforeRun(owner, output, context) && vxlog::EnsureOutputFolder(owner, output, context)) {
    const bool database = p->Brisklane != 0;
    BOOL local_cancel = 0;
    BOOL* cancel = database ? &g_loop.module_cancel : &local_cancel;
    *cancel = 0;
    g_loop.cancel = cancel;
    const WORD title = database && p->RealtimeAnalysis ? IDS_TITLE_BUILDING : IDS_TITLE_COLLECTING;
    dialog = vxlog::StartProgressDialog(owner, cancel, LoadLngString(title, 2), SW_SHOW) != nullptr;
    PeekMessageCallback();
    vxlog::UpdateReportProgress(0);
    HCURSOR old_cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    const Fetch fetched = FetchLog(owner, p, file, cancel);
    SetCursor(old_cursor);
    time_t start = request.start, stop = request.stop;
    if (fetched == Fetch::kReady && request.retime) request.retime(p, &start, &stop);
    lstrcpynA(path, output.c_str(), sizeof path);
    int from_database = -1;
    if (fetched == Fetch::kCancelled) {
      vxlog::EndProgressDialog();
      Cancelled(context, cancelled);
    } else if (fetched == Fetch::kFailed) {
      // Said already.
    } else if (database && (from_database = FromDatabase(owner, p, request, path, style, static_cast<DWORD>(start),
                                                         static_cast<DWORD>(stop), context, cancelled)) >= 0) {
      result = from_database;
      if (result == 1 && context->mode != vxlog::kRunRealtimeReport &&
          !vxlog::HandOffReport(owner, request, path, target, context, false))
        result = 0;
    } else if (!*cancelled) {
      *cancel = 0;
      const WORD range = p->logReady == 1 ? 1 : request.range;
      p->reportRange = request.range;
      WORD status = 0;
      ProxReportSession* session = RIR_Cre8Report(
          vxlog::ProgressWindow(), p, file.c_str(), p->Description, path, 76, range, static_cast<DWORD>(start),
          static_cast<DWORD>(stop), PROX_REPORT_KIND_ANALYSIS, 0, style.c_str(), request.language.c_str(),
          request.title.c_str(), request.sections, request.section_count, &status);
      if (!session) {
        if (status == PROX_STATUS_NO_DATA) Say(owner, IDS_EMPTY_LOG_CAPTION, IDS_EMPTY_LOG_TEXT);
        else Say(owner, IDS_NO_DATA_CAPTION, IDS_NO_DATA_TEXT);
      } else {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        vxlog::EnableProgressButton(IDB_PROGRESS_CANCEL, true, false);
        const WORD answer = Analyse(session, cancel);
        if (*cancel == 2) {
          vxlog::EndProgressDialog();
          Cancelled(context, cancelled);
        } else if (answer == PROX_PEEK_FAILED) {
          // Records were lost on the way: a report of the rest would pass
          // for the whole.
          Say(owner, IDS_REPORT_TERMINATED, IDS_SUMMARY_FAILED);
        } else {
          result = WriteSummary(owner, session, context, cancelled) ? 1 : 0;
          if (result == 1 && !vxlog::HandOffReport(owner, request, path, target, context, true)) result = 0;
        }
        RIR_CloseReport(session, &status);
      }
    }
  }
  if (dialog) vxlog::EndProgressDialog();
  PeekMessageCallback();
  RIR_FreeURL(p);
  EndRemoteStatus(context, result == 1, path);
  context->ended = true;
  RIR_DeleteTempZIPFiles(file.c_str());
  g_loop.output_files.clear();
  g_loop.cancel = nullptr;
  g_context = nullptr;
  g_output.clear();
  return result;
}

}  // namespace vxprox

using namespace vxprox;

extern "C" INT_PTR WINAPI PSL_GenerateReport(HWND owner, PROFILE* record, INT32 mode) {
  ProxyProfile* source = ProfileOf(record);
  if (!source) return MR_Failed;
  if (mode == vxlog::kRunRealtimeReport && !(source->Brisklane && source->RealtimeAnalysis && source->RealtimeReports))
    return MR_Failed;
  // The run works on a whole copy: the filters are its own.
  ProxyProfile* copy = DeepCopy(*source);
  if (!copy) return MR_Failed;
  ReportRunContext context;
  context.profile = copy;
  context.mode = static_cast<WORD>(mode);
  vxlog::CreateReportParam param;
  param.context = &context;
  bool cancelled = false;
  const INT_PTR written = vxlog::RunCreateReportDialog(owner, &param, &cancelled);
  // What the run learnt of the log stays with the profile.
  source->logSizeKB = copy->logSizeKB;
  source->firstLogTime = copy->firstLogTime;
  source->lastLogTime = copy->lastLogTime;
  source->databaseFirstTime = copy->databaseFirstTime;
  source->databaseLastTime = copy->databaseLastTime;
  source->logReady = copy->logReady;
  ProxyProfile_Free(copy);
  ProxFillProfileEntry(source, record);
  return written == 1 ? MR_Done : cancelled ? MR_Cancelled : MR_Failed;
}
