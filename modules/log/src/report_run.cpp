// The report driver: from a profile and the settings the report dialogs
// chose to a written report, through the engine, with the progress dialog,
// cancel and "Stop Here", and every failure said where the run's user sees
// it (a box, or the scheduler log or status file of an unattended run).
#include "report_run.h"

#include <direct.h>

#include <cstdio>
#include <cstring>

#include "language.h"
#include "log_ids.h"
#include "module_state.h"
#include "output_names.h"
#include "overlap_notice.h"
#include "progress_dialog.h"
#include "report_handoff.h"
#include "report_loop.h"
#include "remote_status.h"
#include "report_steps.h"
#include "vx_messages.h"
#include "vx_remote_status.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

struct RunState {
  ReportRunContext* context = nullptr;
  AnalysisProfile* profile = nullptr;
  std::string last_error;
};
RunState g_run;
// The message loop's part of the run: cancel flags, pump times, output files.
ReportLoopState& g_loop = report_loop();

std::string Format(const char* pattern, const char* argument) {
  char text[1200];
  snprintf(text, sizeof text, pattern, argument ? argument : "");
  return text;
}

std::string ProfileFileName(const AnalysisProfile* p) { return std::string(p->szFileName) + "." + p->szFileExt; }

bool IsScheduled(const ReportRunContext* c) { return c && c->event; }

// The message of a status word for a run that got no session.
void ShowCreateStatus(HWND owner, WORD status, const AnalysisProfile* profile) {
  switch (status) {
    case REPORT_STATUS_NO_DATA:
      DisplayReportError(owner, nullptr, nullptr, IDS_DATE_RANGE_CAPTION, IDS_DATE_RANGE_TEXT, FALSE);
      return;
    case REPORT_STATUS_OVERLAP_DATABASE:
      DisplayReportError(owner, nullptr, Format(LoadLngString(IDS_DISABLE_DB_SERVERS, 2), profile->Description).c_str(),
                         IDS_DISABLE_DB_CAPTION, 0, FALSE);
      DisplayReportError(owner, nullptr, nullptr, IDS_NO_DATA_CAPTION, IDS_NO_DATA_TEXT, FALSE);
      return;
    case REPORT_STATUS_MACHINES_SERVER:
      DisplayReportError(owner, nullptr, nullptr, IDS_TOO_MANY_SERVERS_CAPTION, IDS_TOO_MANY_SERVERS_TEXT, FALSE);
      return;
    case REPORT_STATUS_MACHINES_PROFILE:
      DisplayReportError(owner, nullptr, nullptr, IDS_NEED_CLUSTER_CAPTION, IDS_NEED_CLUSTER_TEXT, FALSE);
      return;
    default:
      DisplayReportError(owner, nullptr, nullptr, IDS_NO_DATA_CAPTION, IDS_NO_DATA_TEXT, FALSE);
  }
}

void LogCancelled(const ReportRunContext* context) {
  if (IsScheduled(context)) WriteSchedulerLog(std::string("\t") + LoadLngString(IDS_CANCELLED_BY_USER, 2));
  g_run.last_error = LoadLngString(IDS_CANCELLED_BY_USER, 2);
}

// The failed transfer's own text, after the reason it gave.
void ShowTransferError(HWND owner) {
  char text[URL_ERROR_TEXT_LEN] = "";
  RIR_GetURLErrMsg(text);
  EndProgressDialog();
  DisplayReportError(owner, nullptr, text[0] ? text : nullptr, IDS_TRANSFER_CAPTION, IDS_TRANSFER_FAILED, FALSE);
}

// A remote request's status file gets the run's end and its error text; a
// report that succeeded is also mailed to the address the request named.
void EndRemoteStatus(const ReportRunContext* context, bool success, const std::string& output) {
  if (!context || !context->event || context->event->Remote == kOrdinaryEvent) return;
  FinishRemoteStatus(context->event->SaveAsFilename, success, g_run.last_error, [&](const std::string& address) {
    return !output.empty() &&
           SendReportByMail(nullptr, nullptr, output.c_str(), address.c_str(), &g_loop.output_files, context) == 1;
  });
}

// The run against the profile's database (the database option is on).
// Returns -1 when the run should go on to a session, else its result.
int RunFromDatabase(HWND owner, AnalysisProfile* profile, const ReportRequest& request, time_t start, time_t stop,
                    ReportRunContext* context, const std::string& output, const std::string& style,
                    bool* cancelled) {
  WORD status = 0;
  RIR_CheckFileOverLap(profile, static_cast<DWORD>(start), static_cast<DWORD>(stop), &status);
  if (status == REPORT_STATUS_OVERLAP_DATABASE) {
    const WORD text = profile->Servers.count > 1 ? IDS_DISABLE_DB_SERVERS : IDS_DISABLE_DB_ONE_SERVER;
    DisplayReportError(owner, nullptr, Format(LoadLngString(text, 2), profile->Description).c_str(),
                       IDS_DISABLE_DB_CAPTION, 0, FALSE);
    return 0;
  }
  auto realtime = [&](DWORD check_only) {
    return RIR_DoRealtime(profile, output.c_str(), style.c_str(), SummaryPeekMessageCallback, UpdateStatusCallback,
                          context->mode, start, stop, nullptr, request.language.c_str(),
                          request.sections, request.section_count, request.title.c_str(), check_only, 0);
  };
  if (context->mode == kRunRealtimeReport) return realtime(0) == REALTIME_REPORT_DONE ? 1 : 0;
  SetStatusDialogCaption(LoadLngString(IDS_TITLE_BUILDING, 2));
  g_loop.module_cancel = 0;
  if (stop - start + 1 < 86400) {
    // A short span is tried from the database first; the logs serve when
    // it holds nothing for it.
    const WORD answer = realtime(1);
    if (answer == REALTIME_REPORT_CANCELLED) {
      *cancelled = true;
      LogCancelled(context);
      return 0;
    }
    return -1;
  }
  const WORD answer = realtime(0);
  if (answer == REALTIME_REPORT_DONE) return 1;
  if (answer == REALTIME_REPORT_NO_DATA) {
    DisplayReportError(owner, nullptr, nullptr, IDS_NO_DATA_CAPTION, IDS_NO_DATA_TEXT, FALSE);
  } else if (answer == REALTIME_REPORT_CANCELLED) {
    *cancelled = true;
    LogCancelled(context);
  } else {
    DisplayReportError(owner, nullptr, LoadLngString(IDS_REALTIME_FAILED, 2), 0, 0, FALSE);
  }
  return 0;
}

// Reads the session to its end, showing progress and pumping messages when
// a pump is due (PumpDue). Answers the
// peek's last word, or REPORT_PEEK_AGAIN when the cancel flag stopped it.
WORD AnalyseSession(ReportSession* session, BOOL* cancel) {
  const char* lines = LoadLngString(IDS_LINES_PROCESSED, 4);
  g_loop.last_pump = g_loop.last_show = GetTickCount64();
  WORD answer = REPORT_PEEK_AGAIN;
  bool progress = false;  // flagged since it was last shown
  while (*cancel == 0) {
    DWORD updated = 0;
    WORD record = 0;
    answer = RIR_PeekReport(session, &updated, &record);
    if (answer != REPORT_PEEK_AGAIN) break;
    progress |= updated != 0;
    if (!PumpDue()) continue;
    if (progress && g_loop.last_pump - g_loop.last_show >= kShowIntervalMs) {
      progress = false;
      g_loop.last_show = g_loop.last_pump;
      const DWORD percent = ADT_GetReportDonePercent(session);
      UpdateReportProgress(static_cast<WORD>(percent));
      if (percent) EnableProgressButton(IDB_PROGRESS_STOP_HERE, true, true);
      char text[80];
      snprintf(text, sizeof text, lines, static_cast<long>(ADT_GetReportRecCount(session)));
      SetStatusDialogText(text);
    }
    PeekMessageCallback();
  }
  return answer;
}

// The summary of what the session read; true when it was written. Writing
// is most of a run: the bar follows it and Cancel stops it (*cancelled).
bool WriteSummary(HWND owner, ReportSession* session, bool* cancelled) {
  UpdateReportProgress(0);
  g_loop.summary_percent = 0;
  // A "Stop Here" of the reading is done with: Cancel may stop the writing.
  if (g_loop.cancel) *g_loop.cancel = 0;
  SetStatusDialogCaption(LoadLngString(IDS_BUILDING_SUMMARY, 2));
  SetStatusDialogText(LoadLngString(IDS_CREATING_OUTPUT, 2));
  EnableProgressButton(IDB_PROGRESS_CANCEL, true, false);
  PeekMessageCallback();
  if (RIR_DoSummary(session, SummaryPeekMessageCallback, UpdateStatusCallback)) {
    UpdateReportProgress(100);
    return true;
  }
  EndProgressDialog();
  if (g_loop.cancel && *g_loop.cancel == 2) {
    *cancelled = true;
    LogCancelled(g_run.context);
    return false;
  }
  char engine_text[kSummaryErrMsgSize] = "";
  RIR_GetSummaryErrMsg(engine_text);
  std::string text =
      engine_text[0] ? std::string(engine_text) + LoadLngString(IDS_DOCUMENT_IN_USE, 2) : LoadLngString(IDS_SUMMARY_FAILED, 2);
  DisplayReportError(owner, nullptr, text.c_str(), IDS_REPORT_TERMINATED, 0, FALSE);
  return false;
}

// Logs that overlap are read as one: the user is told, unless the run has
// nobody to answer (then the scheduler log has it).
void NoticeOverlap(HWND owner, AnalysisProfile* profile) {
  if (UnattendedRun()) {
    const WORD text = ServerList_Count(&profile->Servers) > 1 ? IDS_OVERLAP_SERVERS : IDS_OVERLAP_ONE_SERVER;
    WriteSchedulerLog(std::string("\t") + LoadLngString(text, 2));
    return;
  }
  HWND progress = ProgressWindow();
  ShowOverlappedFilesDlg(progress ? progress : owner, profile);
}

}  // namespace

WORD GetReportRangeDefault(const ReportRunContext* context) {
  if (context && context->event) return 0;  // a scheduled run always covers everything
  return static_cast<WORD>(GetModuleProfileInt("Defaults", "ReportRange", 0));
}

void SetReportRangeDefault(WORD range, const ReportRunContext* context) {
  if (context && context->event) return;
  // A custom range (1) is not kept: the next report starts from all of it.
  WriteModuleProfileInt("Defaults", "ReportRange", range == 1 ? 0 : range);
}

const ReportRunContext* CurrentRunContext() { return g_run.context; }
const std::string& LastRunError() { return g_run.last_error; }

bool UnattendedRun() {
  const ReportRunContext* c = g_run.context;
  return c && (c->event || c->mode == kRunRealtimeReport);
}

const char* RemoteRequestTarget() {
  const ReportRunContext* c = g_run.context;
  return c && c->event && c->event->Remote == kRemoteRequest ? c->event->SaveAsFilename : nullptr;
}

int CheckWinsockForProfile(HWND owner, AnalysisProfile* profile) {
  if (module().winsock) return 1;
  const bool http = profile->Servers.protocol == LOGPROTOCOL_HTTP || _strnicmp(profile->HomePageBaseDir, "http://", 7) == 0;
  const bool ftp = profile->Servers.protocol == LOGPROTOCOL_FTP || _strnicmp(profile->HomePageBaseDir, "ftp://", 6) == 0;
  if (http) {
    DisplayReportError(owner, nullptr, nullptr, IDS_NO_WINSOCK_CAPTION, IDS_NO_WINSOCK_HTTP, FALSE);
    return 0;
  }
  if (ftp) {
    DisplayReportError(owner, nullptr, nullptr, IDS_NO_WINSOCK_FTP_CAPTION, IDS_NO_WINSOCK_FTP, FALSE);
    return 0;
  }
  if (profile->DNSLookup == 1)
    DisplayReportError(owner, nullptr, nullptr, IDS_NO_WINSOCK_DNS_CAPTION, IDS_NO_WINSOCK_DNS, FALSE);
  return 1;
}

FetchOutcome FetchProfileLogs(HWND owner, AnalysisProfile* profile, BOOL* cancel) {
  const std::string file_name = ProfileFileName(profile);
  HGLOBAL transfer = nullptr;
  if (RIR_OpenURL(ProgressWindow(), file_name.c_str(), &transfer) != 0) {
    ShowTransferError(owner);
    return FetchOutcome::kFailed;
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  int shown = -1;
  while (*cancel == 0 && RIR_PeekURL() == 0) {
    const int percent = RIR_GetURLDonePercent(transfer);
    if (percent != shown) UpdateReportProgress(static_cast<WORD>(shown = percent));
    PeekMessageCallback();
    Sleep(100);
  }
  UpdateReportProgress(static_cast<WORD>(RIR_GetURLDonePercent(transfer)));
  if (*cancel == 2) {
    RIR_CloseURL(ProgressWindow(), transfer, profile);
    // The listing would make the next run take the cut transfer for done.
    DeleteFileA((module().datfiles + profile->szFileName + ".dir").c_str());
    return FetchOutcome::kCancelled;
  }
  if (RIR_CloseURL(ProgressWindow(), transfer, profile) != 0) {
    // One message, naming the log: the transfer's own text would only say
    // again that it failed.
    char path[SERVERINFO_PATH_LEN] = "";
    ServerList_GetPath(&profile->Servers, 0, path);
    EndProgressDialog();
    DisplayReportError(owner, nullptr, Format(LoadLngString(IDS_OPEN_LOG_TEXT, 2), path).c_str(), IDS_OPEN_LOG_CAPTION,
                       0, FALSE);
    return FetchOutcome::kFailed;
  }
  // Cancel pressed while the copies were checked stops the run as well:
  // the user asked for no report.
  if (*cancel == 2) return FetchOutcome::kCancelled;
  FetchOutcome outcome = FetchOutcome::kCompleted;
  if (!(profile->dwLogSizeKB || profile->tLogStart || profile->tLogEnd || profile->tDatabaseStart ||
               profile->tDatabaseEnd)) {
    EndProgressDialog();
    DisplayReportError(owner, nullptr, nullptr, IDS_INVALID_LOG_CAPTION, IDS_INVALID_LOG_TEXT, FALSE);
    outcome = FetchOutcome::kInvalid;
  }
  *cancel = 0;
  return outcome;
}

RunMessagesScope::RunMessagesScope(ReportRunContext* context) : saved_(g_run.context) { g_run.context = context; }
RunMessagesScope::~RunMessagesScope() { g_run.context = saved_; }

int RunWebLogReport(HWND owner, AnalysisProfile* profile, const ReportRequest& request, ReportRunContext* context,
                    bool* cancelled) {
  *cancelled = false;
  const std::string style = request.style.empty() ? "(Default)" : request.style;
  g_run.context = context;
  g_run.profile = profile;
  g_run.last_error.clear();
  g_loop.output_files.clear();
  g_loop.status_text.clear();
  const std::string file_name = ProfileFileName(profile);
  int result = 0;
  bool dialog = false;

  std::string target;
  const std::string output = request.destination == kDestFile
                                 ? request.output
                                 : SplitSendTarget(request.destination, request.output, &target);
  // Nothing is written before the hand-off's checks have passed.
  if (CheckHandOffBeforeRun(owner, output, context) && EnsureOutputFolder(owner, output, context)) {
    const bool database = profile->BrisklaneFlag != 0;
    const WORD title = database && profile->RealtimeAnalysis ? IDS_TITLE_BUILDING : IDS_TITLE_COLLECTING;
    BOOL local_cancel = 0;
    BOOL* cancel = database ? &g_loop.module_cancel : &local_cancel;
    *cancel = 0;
    g_loop.cancel = cancel;
    dialog = StartProgressDialog(owner, cancel, LoadLngString(title, 2), SW_SHOW) != nullptr;
    PeekMessageCallback();
    UpdateReportProgress(0);
    HCURSOR old_cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));

    const FetchOutcome fetched = FetchProfileLogs(owner, profile, cancel);
    SetCursor(old_cursor);
    // The fetch found the logs' span: a range that depends on it is taken anew.
    time_t start = request.start, stop = request.stop;
    if (fetched == FetchOutcome::kCompleted && request.retime) request.retime(profile, &start, &stop);
    int database_result = -1;
    if (fetched == FetchOutcome::kCancelled) {
      EndProgressDialog();
      *cancelled = true;
      LogCancelled(context);
    } else if (fetched == FetchOutcome::kFailed || fetched == FetchOutcome::kInvalid) {
      // Said already.
    } else if (stop < start) {
      EndProgressDialog();
      DisplayReportError(owner, nullptr, nullptr, IDS_RANGE_INVALID_CAPTION, IDS_RANGE_INVALID_TEXT, FALSE);
    } else if (database && (database_result = RunFromDatabase(owner, profile, request, start, stop, context, output,
                                                              style, cancelled)) >= 0) {
      result = database_result;
      if (result == 1 && context->mode != kRunRealtimeReport &&
          !HandOffReport(owner, request, output, target, context, false))
        result = 0;
    } else {
      *cancel = 0;
      const WORD range = profile->bSourcesReady == 1 ? 1 : request.range;
      WORD status = 0;
      ReportSession* session =
          RIR_Cre8Report(ProgressWindow(), profile, file_name.c_str(), profile->Description, output.c_str(),
                         76, range, static_cast<DWORD>(start), static_cast<DWORD>(stop),
                         REPORT_KIND_ANALYSIS, 0, style.c_str(), request.language.c_str(), request.title.c_str(),
                         request.sections, request.section_count, 0, &status);
      if (!session) {
        EndProgressDialog();
        ShowCreateStatus(owner, status, profile);
      } else {
        if (status == REPORT_STATUS_OVERLAP && !profile->DontShowOverlapMsg) NoticeOverlap(owner, profile);
        EnableProgressButton(IDB_PROGRESS_CANCEL, true, false);
        const WORD answer = AnalyseSession(session, cancel);
        if (*cancel == 2) {
          EndProgressDialog();
          PeekMessageCallback();
          *cancelled = true;
          LogCancelled(context);
        } else if (answer == REPORT_PEEK_FAILED) {
          // Records were lost on the way: a report of the rest would
          // pass for the whole.
          EndProgressDialog();
          DisplayReportError(owner, nullptr, nullptr, IDS_REPORT_TERMINATED, IDS_SUMMARY_FAILED, FALSE);
        } else {
          result = WriteSummary(owner, session, cancelled) ? 1 : 0;
          if (result == 1 && !HandOffReport(owner, request, output, target, context, true)) result = 0;
        }
        RIR_CloseReport(session, &status);
      }
    }
  }
  if (dialog) EndProgressDialog();
  PeekMessageCallback();

  // Clean-up of every road.
  EndRemoteStatus(context, result == 1, output);
  RemoteADT_CloseReport(profile);
  // An ODBC log is read anew by the next run.
  RIR_CloseODBC(nullptr);
  RIR_DeleteTempZIPFiles(file_name.c_str());
  g_loop.output_files.clear();
  g_run.context = nullptr;
  g_run.profile = nullptr;
  g_loop.cancel = nullptr;
  return result;
}

}  // namespace vxlog

using namespace vxlog;

extern "C" void WINAPI DisplayReportError(HWND owner, const char* caption, const char* text, UINT caption_id,
                                          UINT text_id, BOOL quiet) {
  if (module().enumerating) return;
  char title[96];
  if (caption && caption[0]) lstrcpynA(title, caption, sizeof title);
  else if (caption_id && LoadLngString(static_cast<WORD>(caption_id), 1)[0])
    lstrcpynA(title, LoadLngString(static_cast<WORD>(caption_id), 1), sizeof title);
  else lstrcpynA(title, kMessageCaption, sizeof title);
  char message[496];
  if (text && text[0]) lstrcpynA(message, text, sizeof message);
  else if (text_id && LoadLngString(static_cast<WORD>(text_id), 0)[0])
    lstrcpynA(message, LoadLngString(static_cast<WORD>(text_id), 0), sizeof message);
  else lstrcpynA(message, "Report failed", sizeof message);

  const ReportRunContext* context = g_run.context;
  if (context && context->event) {
    if (context->event->Remote == kOrdinaryEvent) {
      WriteSchedulerLog(std::string("\t") + title + ": " + message);
    } else if (quiet) {
      // The status file says it; the output is left alone.
    } else if (context->event->Remote == kRemoteRequest) {
      // The requester chose the path: only the web server's report folder
      // takes the message, anything else is logged instead.
      if (!WriteRemoteErrorFile(context->event->SaveAsFilename, message))
        WriteSchedulerLog(std::string("\t") + title + ": " + message);
    } else {
      HANDLE f = CreateFileA(context->event->SaveAsFilename, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        DWORD put = 0;
        WriteFile(f, message, static_cast<DWORD>(strlen(message)), &put, nullptr);
        WriteFile(f, "\r\n", 3, &put, nullptr);  // with its terminating zero
        CloseHandle(f);
      }
    }
  } else if (context && context->mode == kRunRealtimeReport) {
    WriteSchedulerLog(std::string("\t") + title + ": " + message);
  } else {
    MessageBoxA(owner, message, title, MB_OK | MB_ICONEXCLAMATION);
  }
  g_run.last_error = message;
}
