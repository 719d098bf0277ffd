// Proxy report sessions: the start over a profile and a span, the run one
// record per call through the record queue, and the close.
#include "proxy_session.h"

#include <cstring>
#include <new>

#include "common_parsing_functions.h"
#include "dns_lookup.h"
#include "engine_register.h"
#include "export_barrier.h"
#include "file_info.h"
#include "log_paths.h"
#include "proxy_hit_dispatch.h"
#include "quillan_charts.h"
#include "record_blocks.h"
#include "run_progress.h"
#include "text_field.h"

namespace {

constexpr DWORD kDrainPollMs = 10;

const char kQueueRefused[] =
    "A log record could not be queued for its host names (no memory or no free queue slot); the report "
    "would have missed it.";

// The done percent is refreshed before the read that follows every 500th
// record.
bool ProgressDueAt(UINT64 count) { return count % 500 == 499; }

// The run ends failed: nothing more is read or counted, and the summary
// step gives the reason.
WORD FailRun(ProxReportSession* session, const char* reason, DWORD* progressFlag) {
  if (session->failure.empty()) session->failure = reason;
  if (progressFlag) *progressFlag = 1;
  session->donePercent = 100;
  ProxEndRun(session->run);
  return PROX_PEEK_FAILED;
}

}  // namespace

extern "C" {

BROKKAN_API ProxReportSession* WINAPI RIR_Cre8Report(HWND progress, ProxyProfile* profile,
                                                     const char* profileFileName, const char* description,
                                                     char* reportPath, DWORD, WORD rangeChoice, DWORD startTime,
                                                     DWORD endTime, DWORD kind, DWORD, const char* style,
                                                     const char* language, const char* title, HGLOBAL contentList,
                                                     WORD contentCount, WORD* status) try {
  WORD ignored = 0;
  if (!status) status = &ignored;
  *status = PROX_STATUS_NONE;
  if (!profile) return nullptr;
  std::unique_ptr<ProxReportSession> session(new (std::nothrow) ProxReportSession);
  if (!session) return nullptr;
  session->progressWindow = progress;
  session->profile = profile;
  CopyTextField(session->language, language ? language : "ENGLISH");
  if (reportPath) NormalizeLogPath(reportPath, Engine_DataFolder().c_str());
  session->queue.dnsTimeoutMs = GetDNSTimeoutMs();
  CopyTextField(session->description, description);
  CopyTextField(session->style, style);
  session->kind = kind;
  session->rangeChoice = rangeChoice;
  session->startTime = static_cast<time_t>(startTime);
  session->endTime = static_cast<time_t>(endTime);
  session->contentList = contentList;
  session->contentCount = contentCount;

  DWORD lookups = 0;
  if (ProxOpenRunSources(profile, profileFileName, session->startTime, session->endTime, session->remoteLogName,
                         &lookups, status) != 0)
    return nullptr;
  CopyTextField(session->reportPath, reportPath);
  if (kind == PROX_REPORT_KIND_ANALYSIS) {
    ProxRunSource source;
    source.profile = profile;
    source.language = session->language;
    source.style = session->style;
    source.reportPath = session->reportPath;
    source.title = title;
    source.start = session->startTime;
    source.end = session->endTime;
    source.contentList = contentList;
    source.contentCount = contentCount;
    source.realtimePeriods = ProxRunPeriodsFromRange();
    session->run = ProxNewRun(source);
    if (!session->run) {
      FileInfo_CloseAll(&profile->logSources);
      return nullptr;
    }
  }
  // From here on the start stands: engine-wide steps only now.
  session->queue.dnsLookupMode = lookups;
  session->queue.dispatch = ProxDispatchResolvedHit;
  session->queue.context = session.get();
  if (lookups) ProxStartLookups();
  InitGSWLibrary(0, Engine_LogonToken());
  return session.release();
} QUILLAN_BARRIER(nullptr)

BROKKAN_API WORD WINAPI RIR_PeekReport(ProxReportSession* session, DWORD* progressFlag, WORD* status) try {
  WORD ignored = 0;
  if (!status) status = &ignored;
  *status = 0;
  if (!session) return PROX_PEEK_DONE;
  if (!session->failure.empty()) return PROX_PEEK_FAILED;
  // After the summary step the analysis is closed: nothing more is read.
  if (session->run && session->run->finished) return PROX_PEEK_DONE;
  FileInfo* sources = &session->profile->logSources;

  if (ProgressDueAt(FileInfo_GetRecordCount(sources))) {
    session->donePercent = FileInfo_GetDonePercent(sources);
    if (progressFlag) *progressFlag = 1;
  }
  RirRecord* record = nullptr;
  const WORD read = FileInfo_ReadRecord(sources, nullptr, &record);
  if (read == FILEINFO_END) {
    RirRecord_Free(record);
    if (vxw::WinError error = FileInfo_ReadFailure(sources))
      return FailRun(session, ("Error reading log file: " + error.Text()).c_str(), progressFlag);
    // The last records may still wait for their host names.
    for (;;) {
      const WORD answer = CheckDNS(&session->queue);
      if (answer == kDnsDispatchFailed) return FailRun(session, kProxAnalysisNoMemory, progressFlag);
      if (answer != kDnsHeadWaits && answer != kDnsQueueFull) break;
      Sleep(kDrainPollMs);
    }
    if (progressFlag) *progressFlag = 1;
    return PROX_PEEK_DONE;
  }
  if (read == FILEINFO_RECORD) *status = PROX_STATUS_RECORD;
  if (!record) return PROX_PEEK_AGAIN;

  ProxSetDestinationHost(record);
  // The queue keeps the reader's block; a record it cannot take would be
  // missing from the report, so the run ends instead.
  if (!QueueSessionRecordBlock(&session->queue, record)) {
    RirRecord_Free(record);
    return FailRun(session, kQueueRefused, progressFlag);
  }
  if (CheckDNS(&session->queue) == kDnsDispatchFailed) return FailRun(session, kProxAnalysisNoMemory, progressFlag);
  ++session->recordCount;
  return PROX_PEEK_AGAIN;
} QUILLAN_BARRIER(PROX_PEEK_FAILED)

BROKKAN_API WORD WINAPI RIR_CloseReport(ProxReportSession* session, WORD*) try {
  if (!session) return 1;
  FreeGSWLibrary(0);
  // Records still queued leave with the next run's queue work, uncounted.
  DNSFifo_OrphanEntries();
  ProxEndRun(session->run);
  delete session;
  // Recycled record blocks serve a run; they need not outlive it.
  RecordBlocks_Release();
  return 1;
} QUILLAN_BARRIER(1)

// Process-wide, as the module's progress dialog hands them over: the steps
// outside a session (unpacking, an ODBC source) report to them too.
BROKKAN_API HWND WINAPI RIR_SetProgressHWND(HWND window) try {
  Engine_SetProgressWindow(window);
  return window;
} QUILLAN_BARRIER(nullptr)

BROKKAN_API BOOL* WINAPI RIR_SetCancelBOOL(BOOL* cancel) try {
  Engine_SetCancelFlag(cancel);
  return cancel;
} QUILLAN_BARRIER(nullptr)

BROKKAN_API DWORD WINAPI ADT_GetReportDonePercent(ProxReportSession* session) try {
  return session ? session->donePercent : 0;
} QUILLAN_BARRIER(0)

BROKKAN_API DWORD WINAPI ADT_GetReportRecCount(ProxReportSession* session) try {
  return session ? session->recordCount : 0;
} QUILLAN_BARRIER(0)

}  // extern "C"
