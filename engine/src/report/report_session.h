// The report session record and what its parts share: the session code,
// the source opening and checks, the record dispatch and the
// activity-detail text. In memory only; the client holds it as a handle.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dns_queue.h"
#include "quillan_profile.h"
#include "quillan_session.h"
#include "run_context.h"

struct ViewReportBuffer;

constexpr size_t kSessionPathLen = 260;
constexpr size_t kDetailTextLen = 3096;

struct ReportSession {
  HWND hostWindow = nullptr;            // kept, not used
  DnsQueueSession queue;                // DNS look-up mode, time-out and the dispatch hook
  int32_t overrideMultiHome = 0;
  time_t startTime = 0;                 // first and last second of the span
  time_t endTime = 0;
  uint32_t donePercent = 0;
  uint32_t recordCount = 0;             // records handed to the queue
  char reportPath[kSessionPathLen] = {};
  char upperFolder[kSessionPathLen] = {};   // the module folder
  char topFolder[kSessionPathLen] = {};     // the program folder
  char firstLogPath[kSessionPathLen] = {};
  char profileFileName[kSessionPathLen] = {};
  char description[55] = {};
  uint32_t kind = 0;                    // REPORT_KIND_*
  uint32_t detailView = 0;              // 0..9, the grouping of the detail text
  uint16_t realtimeOption = 0;
  uint32_t viewCount = 0;
  uint32_t writeBuffer = 0;
  uint32_t shownBuffer = 0;
  uint16_t tempSeries = 0;              // first number of the text file names
  char styleName[kSessionPathLen] = {};
  char language[79] = {};
  char textFolder[300] = {};            // the report path as given
  uint32_t headerBuilt = 0;
  uint32_t headerLines = 0;
  uint32_t headerLength = kDetailTextLen;
  char headerText[kDetailTextLen] = {};
  char recordText[kDetailTextLen] = {};
  uint16_t openFiles = 0;               // text files open now (at most five)
  ViewReportBuffer** views = nullptr;   // locked block of viewHandle
  HGLOBAL viewHandle = nullptr;
  uint32_t lineWidth = 76;
  uint32_t columnWidths[16] = {};
  HGLOBAL tablesHandle = nullptr;       // analysis tables; none until they exist
  void* tables = nullptr;
  AnalysisProfile* profile = nullptr;   // not owned
  HGLOBAL templateItems = nullptr;      // not owned
  uint16_t templateItemCount = 0;
  uint32_t failed = 0;                  // a record could not be handed on
  // The state of the run: its own, or the run's of the session it serves
  // (a day of a database report works for the report's session).
  RunContext ownRun;
  RunContext* run = &ownRun;
};

// Counts a hit that passed the filters into the session's tables. 1
// counted or skipped, 0 out of memory (the run ends).
int AnalyzeSessionHit(ReportSession* session, RirRecord* record);

// Whether a remote (FTP or HTTP) log download has completed and not yet
// been used by a run; the transfer code sets it, a run's close consumes it.
bool RemoteLog_DownloadReady();
void RemoteLog_SetDownloadReady(bool ready);

// The source checks of a run over the profile's open sources: 0, 0x8003,
// 0x8005, 0x8007 or 0x8008.
WORD CheckOpenSources(const AnalysisProfile* profile, const FileInfo* info);

// The progress window handed over with RIR_SetProgressHWND, or null.
HWND Session_ProgressWindow();
