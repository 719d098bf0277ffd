/*
 * Quillan.dll: report output. A finished analysis session, or a date range
 * of a real-time profile's database, becomes a report folder: content
 * pages, a table of contents and a frame set, pictures and charts, in the
 * style and report language the caller names.
 */
#ifndef QUILLAN_REPORT_H
#define QUILLAN_REPORT_H

#include <time.h>

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

struct AnalysisProfile;
typedef struct ReportSession ReportSession;

/* Progress while pages are written: the percentage done, or 65535. An
   answer of 0 asks to stop: the build of real-time tables, or the writing
   of the pages (the report then fails as cancelled and leaves no pages). */
typedef int(WINAPI* RIR_PEEK_CALLBACK)(int percent);
/* Report files and status texts: (1, path, 1) before a picture is copied,
   (1, path, 0) after a page is closed, (0, text, 0) a status line. */
typedef int(WINAPI* RIR_STATUS_CALLBACK)(int flag, const char* text, int kind);
/* Called before the pages of a real-time report are written. */
typedef void(WINAPI* RIR_BEFORE_WRITE_PROC)(void);

/* Writes the report of a session that RIR_PeekReport ran to its end.
   Nonzero: written. 0: failed or stopped by peek, with the reason in
   RIR_GetSummaryErrMsg. */
QUILLAN_API DWORD WINAPI RIR_DoSummary(ReportSession* session, RIR_PEEK_CALLBACK peek, RIR_STATUS_CALLBACK status);

/* Results of RIR_DoRealtime. */
#define REALTIME_REPORT_DONE 0
#define REALTIME_REPORT_NO_DATA 1
#define REALTIME_REPORT_FAILED 2     /* the pages could not be written; see RIR_GetSummaryErrMsg */
#define REALTIME_REPORT_CANCELLED 7

/* Builds the tables of [start, end] from the profile's database and writes
   the report. With checkOnly the build's status word comes back and nothing
   is written. */
QUILLAN_API WORD WINAPI RIR_DoRealtime(struct AnalysisProfile* profile, const char* reportPath,
                                       const char* styleName, RIR_PEEK_CALLBACK peek, RIR_STATUS_CALLBACK status,
                                       WORD runMode, time_t startTime, time_t endTime,
                                       RIR_BEFORE_WRITE_PROC beforeWrite, const char* language,
                                       HGLOBAL templateSections, WORD templateSectionCount,
                                       const char* reportTitle, DWORD checkOnly, DWORD reserved);

/* Copies the text of the last failed report operation (at most 512 bytes
   with its terminator). */
QUILLAN_API void WINAPI RIR_GetSummaryErrMsg(char* buffer);
#define kSummaryErrMsgSize 512

#ifdef __cplusplus
}
#endif

#endif
