// Report sessions: creation over a profile and a span, the record-by-record
// run through the record queue, and the close.
#include "report_session.h"

#include <cstring>
#include <new>

#include "common_parsing_functions.h"
#include "activity_detail.h"
#include "analysis_settings.h"
#include "chart_server.h"
#include "dns_lookup.h"
#include "engine_register.h"
#include "file_info.h"
#include "filter_eval.h"
#include "folders.h"
#include "log_paths.h"
#include "quillan_charts.h"
#include "record_blocks.h"
#include "run_progress.h"
#include "report_writer.h"
#include "report_writer_pending.h"
#include "table_memory.h"
#include "text_field.h"
#include "export_barrier.h"

namespace {

// Process-wide: RIR_SetProgressHWND and RIR_SetCancelBOOL name no session.
HWND g_progress_window = nullptr;
BOOL* g_cancel_flag = nullptr;

constexpr DWORD kDrainPollMs = 10;

// A record leaving the queue: filters, then counting or the detail text.
int DispatchSessionRecord(void* context, RirRecord* record) {
  auto* session = static_cast<ReportSession*>(context);
  if (!HitPassesFilters(session->profile->lpFilters, record)) return 1;
  if (session->kind == REPORT_KIND_ANALYSIS) return AnalyzeSessionHit(session, record) ? 1 : 0;
  if (session->kind == REPORT_KIND_READ_ONLY) return 1;
  return WriteDetailRecord(session, record);
}

bool IsDetailKind(uint32_t kind) { return kind != REPORT_KIND_READ_ONLY && kind != REPORT_KIND_ANALYSIS; }

// Whether a run refreshes its progress before the read that follows `count`
// records: at the first and then every 500th.
bool ProgressDueAt(UINT64 count) { return count == 0 || count % 500 == 499; }

// The run ends because a record could not be handed on.
WORD FailRun(ReportSession* session, DWORD* progressFlag) {
  if (progressFlag) *progressFlag = 1;
  session->donePercent = 100;
  session->failed = 1;
  if (session->kind == REPORT_KIND_ANALYSIS) ReleaseSessionTables(session);
  return REPORT_PEEK_FAILED;
}

void FreeViews(ReportSession* session, bool deleteFiles) {
  for (uint32_t i = 0; i < session->viewCount; ++i) {
    ViewReportBuffer* view = session->views[i];
    if (!view) continue;
    ViewFile_Close(session, static_cast<WORD>(i));
    if (deleteFiles && view->fileName[0]) DeleteFileA(view->fileName);
    delete view;
  }
  if (session->viewHandle) {
    GlobalUnlock(session->viewHandle);
    GlobalFree(session->viewHandle);
  }
  session->views = nullptr;
  session->viewHandle = nullptr;
  session->viewCount = 0;
}

}  // namespace

extern "C" {

ReportSession* WINAPI RIR_Cre8Report(HWND hostWindow, AnalysisProfile* profile, const char* profileFileName,
                                     const char* description, const char* reportPath, DWORD lineWidth,
                                     WORD realtimeOption, DWORD startTime, DWORD endTime, DWORD kind,
                                     DWORD detailView, const char* styleName, const char* language, const char* reportTitle,
                                     HGLOBAL templateItems, WORD templateItemCount, WORD, WORD* status) try {
  if (!profile) return nullptr;
  auto* session = new (std::nothrow) ReportSession;
  if (!session) return nullptr;
  session->hostWindow = hostWindow;
  session->profile = profile;
  session->overrideMultiHome = profile->OverrideMultiHome;

  CopyTextField(session->language, language ? language : "ENGLISH");
  // Starts the chart server per report only where a system needs that.
  InitGSWLibrary(0, ChartServerLogonToken());
  SessionFolders folders = Engine_SessionFolders(Engine_DataFolder());
  CopyTextField(session->reportPath, folders.data.c_str());
  CopyTextField(session->upperFolder, folders.parent.c_str());
  CopyTextField(session->topFolder, folders.grandparent.c_str());
  char full[MAX_PATH] = {};
  strncpy(full, reportPath ? reportPath : "", MAX_PATH - 1);
  NormalizeLogPath(full, folders.data.c_str());
  CopyTextField(session->reportPath, full);

  session->queue.dnsTimeoutMs = GetDNSTimeoutMs();
  CopyTextField(session->profileFileName, profileFileName);
  CopyTextField(session->description, description);
  CopyTextField(session->styleName, styleName);

  session->kind = kind;
  session->detailView = detailView <= 9 ? detailView : 0;
  session->realtimeOption = realtimeOption;
  session->startTime = static_cast<time_t>(startTime);
  session->endTime = static_cast<time_t>(endTime);
  session->lineWidth = lineWidth;
  session->templateItems = templateItems;
  session->templateItemCount = templateItemCount;
  // The top lists are ordered as far as the template shows them.
  SetSectionTopCountsFromTemplate(*session->run, templateItems, templateItemCount);

  DWORD mode = 0;
  if (RemoteADT_Cre8Report(profile, profileFileName, startTime, endTime, 0, 0, session->firstLogPath, 0, &mode,
                           0, status) != 0) {
    delete session;
    return nullptr;
  }
  session->queue.dnsLookupMode = mode;
  session->queue.dispatch = DispatchSessionRecord;
  session->queue.context = session;

  CopyTextField(session->textFolder, reportPath);
  if (IsDetailKind(kind)) {
    if (NewViewBuffer(session) != 0) {
      FreeViews(session, true);
      delete session;
      return nullptr;
    }
    WriteViewHeader(session);
  }
  if (kind == REPORT_KIND_ANALYSIS) {
    // The working template is made from the template items; the title is
    // text for the report's header, never a file.
    LoadAnalysisSettings(session, 1, WorkingTemplate::FromItems);
    auto* tables = static_cast<AnalysisTables*>(session->tables);
    if (tables && reportTitle && reportTitle[0]) {
      char title[201];  // a title holds up to 200 characters
      CopyTextField(title, reportTitle);
      CopyTextField(tables->ReportTitle, title);
    }
  }
  return session;
} QUILLAN_BARRIER(nullptr)

WORD WINAPI RIR_PeekReport(ReportSession* session, DWORD* progressFlag, WORD* recordFlag) try {
  WORD ignored = 0;
  if (!recordFlag) recordFlag = &ignored;
  *recordFlag = 0;
  if (!session) return REPORT_PEEK_DONE;
  if (session->failed) return REPORT_PEEK_FAILED;
  FileInfo* info = &session->profile->LogSources;

  if (ProgressDueAt(FileInfo_GetRecordCount(info))) {
    if (info->wcNumOpen > 0) session->donePercent = FileInfo_GetDonePercent(info);
    if (progressFlag) *progressFlag = 1;
  }
  RirRecord* record = nullptr;
  WORD state = FileInfo_ReadRecord(info, session->profile, &record);
  if (state == FILEINFO_END) {
    if (vxw::WinError error = FileInfo_ReadFailure(info)) {
      SetSummaryError("Error reading log file: " + error.Text());
      return FailRun(session, progressFlag);
    }
    // The last records may still wait for their host names.
    for (;;) {
      WORD answer = CheckDNS(&session->queue);
      if (answer == kDnsDispatchFailed) return FailRun(session, progressFlag);
      if (answer != kDnsHeadWaits && answer != kDnsQueueFull) break;
      Sleep(kDrainPollMs);
    }
    session->donePercent = 100;
    if (progressFlag) *progressFlag = 1;
    return REPORT_PEEK_DONE;
  }
  if (state == FILEINFO_RECORD) *recordFlag = 1;
  if (!record) return REPORT_PEEK_AGAIN;

  // The queue keeps the reader's block; it is freed here only when refused.
  if (!QueueSessionRecordBlock(&session->queue, record)) {
    RirRecord_Free(record);
    return REPORT_PEEK_AGAIN;
  }
  if (CheckDNS(&session->queue) == kDnsDispatchFailed) return FailRun(session, progressFlag);
  ++session->recordCount;
  return REPORT_PEEK_AGAIN;
} QUILLAN_BARRIER(REPORT_PEEK_FAILED)

WORD WINAPI RIR_CloseReport(ReportSession* session, WORD*) try {
  if (!session) return 0;
  FreeGSWLibrary(0);
  DNSFifo_OrphanEntries();
  if (IsDetailKind(session->kind)) FreeViews(session, session->kind != REPORT_KIND_KEEP_TEXT);
  if (session->kind == REPORT_KIND_ANALYSIS) ReleaseSessionTables(session);
  delete session;
  // Recycled record blocks and table blocks serve a run; they need not outlive it.
  RecordBlocks_Release();
  TableBlocks_Release();
  return 0;
} QUILLAN_BARRIER(0)

DWORD WINAPI ADT_GetReportDonePercent(ReportSession* session) try {
  return session ? session->donePercent : 0;
} QUILLAN_BARRIER(0)
DWORD WINAPI ADT_GetReportRecCount(ReportSession* session) try {
  return session ? session->recordCount : 0;
} QUILLAN_BARRIER(0)

HWND WINAPI RIR_SetProgressHWND(HWND window) try {
  // The steps outside a session (unpacking, an ODBC source's index) report
  // to it too.
  Engine_SetProgressWindow(window);
  return g_progress_window = window;
} QUILLAN_BARRIER(nullptr)
BOOL* WINAPI RIR_SetCancelBOOL(BOOL* cancel) try {
  // The loops outside a session (downloads, unpacking) read it too.
  Engine_SetCancelFlag(cancel);
  return g_cancel_flag = cancel;
} QUILLAN_BARRIER(nullptr)

}  // extern "C"

HWND Session_ProgressWindow() { return g_progress_window; }
