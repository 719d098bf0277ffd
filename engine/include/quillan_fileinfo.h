/*
 * The log sources of an analysis: every log file, archive member or ODBC
 * source that a profile's servers lead to, opened for a time window and read
 * as one stream of hit records in time order. Embedded in every
 * AnalysisProfile. Source entries are private to the engine.
 *
 * Life cycle: empty (New, Init, FreeContents) -> listed (AddServerList,
 * AddLogPath, AddSource) -> open (Open answered above 0; ReadRecord until
 * FILEINFO_END) -> listed again (CloseAll) -> empty (FreeContents).
 */
#ifndef QUILLAN_FILEINFO_H
#define QUILLAN_FILEINFO_H

#include <time.h>

#include "quillan_api.h"
#include "quillan_logfile.h"
#include "quillan_record.h"
#include "quillan_serverlist.h"

#ifdef __cplusplus
extern "C" {
#endif

struct FileInfoSource;
struct AnalysisProfile;

/* Size of a source path, and of the first-path buffer of FileInfo_Open. */
#define FILEINFO_PATH_LEN 520
#define FILEINFO_NO_SOURCE 65535

/* sourceKind */
#define FILEINFO_KIND_PLAIN 0
#define FILEINFO_KIND_ZIP 1
#define FILEINFO_KIND_ODBC 2
#define FILEINFO_KIND_GZIP 3

/* FileInfo_ReadRecord results (the record reader's). */
#define FILEINFO_END 1
#define FILEINFO_NO_RECORD 2
#define FILEINFO_RECORD 3

typedef struct FileInfo {
  time_t earliestFileTime;    /* earliest last-write time of the files; 0 none */
  time_t latestFileTime;
  time_t firstRecordTime;     /* earliest first record of an opened source; -1 (all ones) before any */
  time_t lastRecordTime;      /* latest last record; 0 before any */
  WORD firstRecordSource;     /* FILEINFO_NO_SOURCE none */
  WORD lastRecordSource;
  struct FileInfoSource* current; /* handed out next */
  struct FileInfoSource* next;    /* earliest pending record among the others */
  WORD count;
  WORD wcNumOpen;             /* sources FileInfo_Open opened for the window */
  UINT32 totalKB;
  UINT64 totalBytes;          /* of the windows of the opened sources */
  WORD sourceKind;            /* FILEINFO_KIND_* of the source added last */
  struct FileInfoSource** sources;
  UINT64 recordCount;         /* records handed out since FileInfo_Open */
  WORD serverCount;
  UINT64 skippedLines;        /* lines read since FileInfo_Open that gave no record */
  UINT64 skippedBytes;        /* and their bytes: bad lines, headers, damage */
} FileInfo;

/* Writes the expanded form of path into out (MAX_PATH bytes). */
typedef void (*FileInfoPathCallback)(char* out, const char* path);

QUILLAN_API FileInfo* WINAPI FileInfo_New(void);
QUILLAN_API void WINAPI FileInfo_Init(FileInfo* info);
QUILLAN_API void WINAPI FileInfo_FreeContents(FileInfo* info);
QUILLAN_API void WINAPI FileInfo_Free(FileInfo* info);
/* The list of sources (paths, sizes, times, windows, servers), unopened. */
QUILLAN_API void WINAPI FileInfo_Copy(FileInfo* dst, const FileInfo* src);

/* Replaces the sources by those of every server of the list. With openFlag
   set, zip and gzip files are unpacked and an ODBC source is opened; with it
   clear they are listed as they are and ODBC adds nothing. */
QUILLAN_API void WINAPI FileInfo_AddServerList(HWND progress, const char* profileFileName, const char* odbcSource,
                                               const ServerList* servers, FileInfo* info, BOOL openFlag,
                                               FileInfoPathCallback expand);
/* The same for one log path, optionally with a protocol prefix. */
QUILLAN_API void WINAPI FileInfo_AddLogPath(HWND progress, const char* profileFileName, const char* odbcSource,
                                            const char* logPath, FileInfo* info, BOOL openFlag,
                                            FileInfoPathCallback expand);
/* Appends one entry; null (the list unchanged) when memory runs out or the
   path does not fit. */
QUILLAN_API FileInfo* WINAPI FileInfo_AddSource(FileInfo* info, const char* path, time_t fileTime, UINT64 size,
                                                WORD serverIndex);
QUILLAN_API int WINAPI FileInfo_ContainsPath(const FileInfo* info, const char* path);

/* Opens the sources whose records reach into [windowStart, windowEnd] and
   reads the first record of each. Answers the number opened; 0 when none
   opened or when cancelled. firstPath (FILEINFO_PATH_LEN bytes, may be null)
   receives the path of the first listed source. */
QUILLAN_API WORD WINAPI FileInfo_Open(FileInfo* info, struct AnalysisProfile* profile, time_t windowStart,
                                      time_t windowEnd, char* firstPath, BOOL* cancelFlag, LogCancelTest cancel);
/* The next record of all sources in time order; the caller frees it
   (FILEINFO_RECORD). FILEINFO_END with *record null after the last. */
QUILLAN_API WORD WINAPI FileInfo_ReadRecord(FileInfo* info, struct AnalysisProfile* profile, RirRecord** record);
QUILLAN_API void WINAPI FileInfo_CloseAll(FileInfo* info);

QUILLAN_API WORD WINAPI FileInfo_GetSourceCount(const FileInfo* info);
QUILLAN_API WORD WINAPI FileInfo_GetServerCount(const FileInfo* info);
/* FILEINFO_NO_SOURCE out of range. */
QUILLAN_API WORD WINAPI FileInfo_GetServerIndex(const FileInfo* info, WORD index);
QUILLAN_API LogFile* WINAPI FileInfo_GetLogFile(FileInfo* info, WORD index);
QUILLAN_API int WINAPI FileInfo_IsSourceOpen(const FileInfo* info, WORD index);
/* The entry's reading state and its pending record (still the entry's). */
QUILLAN_API WORD WINAPI FileInfo_GetPendingRecord(const FileInfo* info, WORD index, RirRecord** record);
/* Progress of an open FileInfo. */
QUILLAN_API WORD WINAPI FileInfo_GetDonePercent(const FileInfo* info);
QUILLAN_API UINT64 WINAPI FileInfo_GetBytesRead(const FileInfo* info);
QUILLAN_API UINT64 WINAPI FileInfo_GetRecordCount(const FileInfo* info);
/* 1 with the span of the sources' records, 0 when no record was found. */
QUILLAN_API int WINAPI FileInfo_GetTimeRange(FileInfo* info, struct AnalysisProfile* profile, time_t* start,
                                             time_t* end);
/* Whether the open sources of one server overlap in time by more than
   toleranceSeconds. */
QUILLAN_API void WINAPI FileInfo_CheckOverlap(const FileInfo* info, WORD* serverCount, BOOL* overlap,
                                              DWORD toleranceSeconds);

/* Refreshes a profile's log span, sources-ready flag and log-kind bits from
   its first and last log files. The two reserved values are not read; the
   status callback (may be null) receives the profile's description first.
   Answers 1. */
typedef void(WINAPI* LogFastRefreshStatus)(const char* description);
QUILLAN_API int WINAPI LogFastRefresh(struct AnalysisProfile* profile, DWORD_PTR reserved1, DWORD_PTR reserved2,
                                      LogFastRefreshStatus status);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_FILEINFO_H */
