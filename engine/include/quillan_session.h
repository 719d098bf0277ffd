/*
 * Report sessions: one analysis run of a web-log profile over a span of
 * time, driven record by record from the client's GUI thread, and the view
 * buffers of its activity-detail text.
 *
 * Order of calls: RIR_Cre8Report -> RIR_PeekReport until it answers a
 * nonzero word -> (report output or text viewer) -> RIR_CloseReport. The
 * log sources stay open after the close; RemoteADT_CloseReport closes them.
 */
#ifndef QUILLAN_SESSION_H
#define QUILLAN_SESSION_H

#include <time.h>

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

struct AnalysisProfile;
typedef struct ReportSession ReportSession;

/* ReportSessionKind */
#define REPORT_KIND_DETAILED 2   /* activity detail, one block of lines per hit */
#define REPORT_KIND_STANDARD 3   /* activity detail, one line per hit under visitor blocks */
#define REPORT_KIND_KEEP_TEXT 4  /* activity detail whose text files stay on disk */
#define REPORT_KIND_READ_ONLY 5  /* records are read, queued and filtered only */
#define REPORT_KIND_ANALYSIS 6   /* records are counted into the analysis tables */

/* ReportCreateStatus */
#define REPORT_STATUS_NO_DATA 0x8002           /* no record of the logs lies in the span */
#define REPORT_STATUS_OVERLAP 0x8003           /* two logs of one server overlap; session given */
#define REPORT_STATUS_OVERLAP_DATABASE 0x8005  /* the same with a database profile; no session */
#define REPORT_STATUS_MACHINES_SERVER 0x8007   /* one server's logs come from several machines */
#define REPORT_STATUS_MACHINES_PROFILE 0x8008  /* a one-server profile's logs: several machines */

/* RIR_PeekReport answers: 0 call again; either of the others ends the run. */
#define REPORT_PEEK_AGAIN 0
#define REPORT_PEEK_DONE 0xFFFF    /* every record was read and handed on */
#define REPORT_PEEK_FAILED 0xFFFE  /* handing a record on failed; the results are incomplete */

/* Returns the session, or 0 with *status telling why (0: nothing to report
   or no memory). styleName and language may be null ("ENGLISH"). */
QUILLAN_API ReportSession* WINAPI RIR_Cre8Report(HWND hostWindow, struct AnalysisProfile* profile,
                                                 const char* profileFileName, const char* description,
                                                 const char* reportPath, DWORD lineWidth, WORD realtimeOption,
                                                 DWORD startTime, DWORD endTime, DWORD kind, DWORD detailView,
                                                 const char* styleName, const char* language,
                                                 const char* reportTitle, HGLOBAL templateItems,
                                                 WORD templateItemCount, WORD unused, WORD* status);
/* Handles at most one record. *recordFlag (cleared on entry) becomes 1 when
   a record was read; *progressFlag (may be null) becomes 1 when the done
   percent was refreshed. */
QUILLAN_API WORD WINAPI RIR_PeekReport(ReportSession* session, DWORD* progressFlag, WORD* recordFlag);
/* Frees the session; records still queued are discarded later. Returns 0. */
QUILLAN_API WORD WINAPI RIR_CloseReport(ReportSession* session, WORD* status);

/* Opens the profile's log sources for the span and checks them; 0 or
   0xFFFF. firstLogPath holds 260 bytes. */
QUILLAN_API WORD WINAPI RemoteADT_Cre8Report(struct AnalysisProfile* profile, const char* profileFileName,
                                             DWORD startTime, DWORD endTime, DWORD unused1, DWORD unused2,
                                             char* firstLogPath, DWORD unused3, DWORD* dnsLookupMode,
                                             WORD unused4, WORD* status);
QUILLAN_API WORD WINAPI RemoteADT_CloseReport(struct AnalysisProfile* profile);
/* The source checks of a run, without a session; the result is *status. */
QUILLAN_API void WINAPI RIR_CheckFileOverLap(struct AnalysisProfile* profile, DWORD startTime, DWORD endTime,
                                             WORD* status);

QUILLAN_API DWORD WINAPI ADT_GetReportDonePercent(ReportSession* session);
QUILLAN_API DWORD WINAPI ADT_GetReportRecCount(ReportSession* session);

/* Progress window and cancel flag of the log unpacking and ODBC reading;
   each returns its argument. */
QUILLAN_API HWND WINAPI RIR_SetProgressHWND(HWND window);
QUILLAN_API BOOL* WINAPI RIR_SetCancelBOOL(BOOL* cancel);

/* View buffers of an activity-detail session. */
QUILLAN_API DWORD WINAPI ADT_ViewReportCount(ReportSession* session);
QUILLAN_API DWORD WINAPI ADT_GetViewReportBufferNum(ReportSession* session);
/* The buffer's group key; null for an index out of range. */
QUILLAN_API const char* WINAPI ADT_GetViewReportDescPtr(ReportSession* session, DWORD index);
/* Each makes a buffer the shown one and returns its attached value. */
QUILLAN_API DWORD WINAPI ADT_SetViewReportBuffer(ReportSession* session, DWORD index);
QUILLAN_API DWORD WINAPI ADT_NextViewReportBuffer(ReportSession* session);
QUILLAN_API DWORD WINAPI ADT_PreviousViewReportBuffer(ReportSession* session);
QUILLAN_API DWORD WINAPI ADT_AttachLongToReport(ReportSession* session, DWORD value);
/* The shown buffer's open text file. */
QUILLAN_API HANDLE WINAPI ADT_GetReportASCII_fh(ReportSession* session);
/* The shown buffer's file path into buffer (MAX_PATH bytes); returns buffer. */
QUILLAN_API char* WINAPI ADT_GetReportASCII_Filename(ReportSession* session, char* buffer);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_SESSION_H */
