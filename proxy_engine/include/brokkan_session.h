/*
 * Proxy report runs: one analysis of a proxy profile's logs over a span of
 * time, driven record by record from the client's GUI thread, and the
 * report drawn from the profile's database in one call.
 *
 * Order of calls: RIR_Cre8Report -> RIR_PeekReport until it answers a
 * nonzero word (or the client stops asking: "Stop Here") -> RIR_DoSummary
 * -> RIR_CloseReport. The profile's log sources are listed before the
 * start (RIR_CloseURL) and stay listed after the close (RIR_FreeURL frees
 * them). One run at a time: the record queue is the engine's.
 */
#ifndef BROKKAN_SESSION_H
#define BROKKAN_SESSION_H

#include <time.h>

#include "brokkan_api.h"
#include "brokkan_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ProxReportSession ProxReportSession;

/* The client's message pump while a report is written (the percentage
   done; an answer of 0 asks to stop), its status-line callback, and the
   call made just before the pages of a database report are written. */
typedef int(WINAPI* PROX_PUMP_CALLBACK)(int percent);
typedef int(WINAPI* PROX_STATUS_CALLBACK)(int flag, const char* text, int kind);
typedef void(WINAPI* PROX_BEFORE_WRITE_PROC)(void);

/* The only report kind whose records are counted into analysis tables. */
#define PROX_REPORT_KIND_ANALYSIS 6

/* Status word of RIR_Cre8Report and RemoteADT_Cre8Report. */
#define PROX_STATUS_NONE 0         /* no session: nothing to report, or a failed start */
#define PROX_STATUS_NO_DATA 0x8002 /* the log sources hold no record in the span */
/* Status word after RIR_PeekReport: 1 when the call read a record. */
#define PROX_STATUS_RECORD 1

/* RIR_PeekReport answers: 0 call again; either of the others ends the run. */
#define PROX_PEEK_AGAIN 0
#define PROX_PEEK_DONE 0xFFFF   /* every record was read and left the queue */
#define PROX_PEEK_FAILED 0xFFFE /* the run failed; RIR_DoSummary gives the reason */

/* Opens a session over the profile's listed log sources for [start, end].
   progress: the client's progress window. profileFileName: "name.prx" in
   the data folder (a plain file name). reportPath (MAX_PATH bytes) is
   normalised in place against the data folder. kind: 6 analyses the
   records. style and language may be null ("ENGLISH"). title: the report
   title. contentList/contentCount: the template items of the report's
   content choices. Returns the session, or null with *status 0 (profile
   file unreadable, remote log not downloaded, no listed source, no memory)
   or 0x8002 (no record in the span). A failed start changes nothing of the
   engine's state. */
BROKKAN_API ProxReportSession* WINAPI RIR_Cre8Report(HWND progress, ProxyProfile* profile,
                                                     const char* profileFileName, const char* description,
                                                     char* reportPath, DWORD unused1, WORD rangeChoice,
                                                     DWORD startTime, DWORD endTime, DWORD kind, DWORD unused2,
                                                     const char* style, const char* language, const char* title,
                                                     HGLOBAL contentList, WORD contentCount, WORD* status);
/* Reads at most one record and hands it to the record queue; records leave
   the queue in log order to the profile's filters and the analysis.
   *status is cleared, then 1 when a record was read. *progressFlag (may be
   null) becomes 1 when the done percent was refreshed or the run ended.
   PROX_PEEK_DONE once the logs are read and the queue has drained (also
   after RIR_DoSummary); PROX_PEEK_FAILED when a record could not be
   queued or counted. */
BROKKAN_API WORD WINAPI RIR_PeekReport(ProxReportSession* session, DWORD* progressFlag, WORD* status);
/* Finishes the analysis with what was read and writes the report. 1
   written; 0 with the reason in RIR_GetSummaryErrMsg. Records still waiting
   in the queue are not counted. */
BROKKAN_API DWORD WINAPI RIR_DoSummary(ProxReportSession* session, PROX_PUMP_CALLBACK pump,
                                       PROX_STATUS_CALLBACK status);
/* The reason the last summary or database report failed (512 bytes). */
BROKKAN_API void WINAPI RIR_GetSummaryErrMsg(char* buffer);
/* Frees the session; records still queued leave later without being
   counted. Returns 1. */
BROKKAN_API WORD WINAPI RIR_CloseReport(ProxReportSession* session, WORD* unused);
/* The window that receives the engine's progress and status messages
   while it unpacks, reads an ODBC source or analyses, and the flag its long
   loops test (nonzero stops them); each answers what it was given. */
BROKKAN_API HWND WINAPI RIR_SetProgressHWND(HWND window);
BROKKAN_API BOOL* WINAPI RIR_SetCancelBOOL(BOOL* cancel);

/* Results of RIR_DoRealtime. */
#define PROX_REALTIME_DONE 0      /* written, or nothing to do */
#define PROX_REALTIME_NO_DATA 1   /* nothing in the database, or it failed (reason in RIR_GetSummaryErrMsg) */
#define PROX_REALTIME_CANCELLED 7

/* Draws a report of [start, end] from the profile's database. A profile
   without a database answers 0 and writes nothing. reportPath (MAX_PATH
   bytes) is normalised in place. */
BROKKAN_API WORD WINAPI RIR_DoRealtime(ProxyProfile* profile, char* reportPath, const char* style,
                                       PROX_PUMP_CALLBACK pump, PROX_STATUS_CALLBACK status, WORD mode,
                                       DWORD startTime, DWORD endTime, PROX_BEFORE_WRITE_PROC beforeWrite,
                                       const char* language, HGLOBAL contentList, WORD contentCount,
                                       const char* title, DWORD updateOnly, DWORD unused);

/* Replaces *start and *end (the span of the data on entry) by the range of
   the given kind (0-48, the module's range list; 0 and 1 leave them). The
   month-cut ranges (21, 23, 39, 41, 48: twelve months; 24: twenty-four)
   also set the month starts that the next report's intervals follow. */
BROKKAN_API void WINAPI RIR_CalculateRealtimeReportRange(WORD kind, DWORD* start, DWORD* end);

/* The start's inner step: opens the profile's listed log sources for the
   span. remoteLogName (at least 81 bytes) receives the profile's remote
   log path when the log came by FTP or HTTP, else "". *lookups (may be
   null) receives whether host names are looked up. 0 open; 0xFFFF not,
   with *status 0 or 0x8002 as for RIR_Cre8Report. */
BROKKAN_API WORD WINAPI RemoteADT_Cre8Report(ProxyProfile* profile, const char* profileFileName, DWORD startTime,
                                             DWORD endTime, DWORD unused1, DWORD unused2, char* remoteLogName,
                                             DWORD unused3, DWORD* lookups, WORD* status);
/* Closes and frees the log sources of the profile's list. Returns 0. */
BROKKAN_API WORD WINAPI RemoteADT_CloseReport(FileInfo* sources);

/* Progress of a session: 0 to 100, refreshed every 500 records; and the
   records handed to the queue so far. */
BROKKAN_API DWORD WINAPI ADT_GetReportDonePercent(ProxReportSession* session);
BROKKAN_API DWORD WINAPI ADT_GetReportRecCount(ProxReportSession* session);

#ifdef __cplusplus
}
#endif

#endif /* BROKKAN_SESSION_H */
