/*
 * Log sources opened for reading, and the record reader on top of them.
 *
 * A LogFile hands out lines by 64-bit byte position from one 16384-byte
 * buffer; ReadLogRecord turns the lines at a position into hit records,
 * detecting the log format of each source by itself.
 */
#ifndef QUILLAN_LOGFILE_H
#define QUILLAN_LOGFILE_H

#include "quillan_api.h"
#include "quillan_record.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LogFile LogFile;

/* Log formats, as detected per line and remembered per source. */
typedef enum LogFormatCode {
  LOGFMT_NONE_YET = 0,
  LOGFMT_NONE = 1,        /* header line, or nothing recognised */
  LOGFMT_COMMON = 2,      /* NCSA common and combined */
  LOGFMT_IIS = 3,         /* IIS comma-separated */
  LOGFMT_SPACE = 4,       /* space-separated with leading weekday and date */
  LOGFMT_TAB = 5,
  LOGFMT_KEYWORD = 6,
  LOGFMT_REFERRER = 7,
  LOGFMT_AGENT = 8,
  LOGFMT_REFERRER_DATED = 9,  /* parsed as 7 */
  LOGFMT_AGENT_DATED = 10,    /* turned into 8 */
  LOGFMT_W3C = 11,
  LOGFMT_PIPE = 12,
  LOGFMT_TIMESTAMP = 13
} LogFormatCode;

/* ReadLine and ReadLogRecord results. */
#define LOGREAD_END 1      /* nothing more (end, window used up, no memory) */
#define LOGREAD_SKIPPED 2  /* ReadLine: an over-long line was skipped whole */
#define LOGREAD_LINE 3     /* a line, or a record */

/* LogFile_Open modes */
#define LOGFILE_SEQUENTIAL 1
#define LOGFILE_RANDOM 0

/* Answers nonzero to stop a long search. */
typedef int(WINAPI* LogCancelTest)(void);

QUILLAN_API LogFile* WINAPI LogFile_New(void);
QUILLAN_API void WINAPI LogFile_Init(LogFile* lpFile);
QUILLAN_API void WINAPI LogFile_Delete(LogFile* lpFile);
/* 1 when opened, 0 when not. Servers keep their logs open: the source is
   opened so that they can go on writing, renaming and deleting it.
   headerFormat is the profile's log format; a date-order code there (8, 9,
   10, 34, 35, 36) is the order in which this source's numeric dates are
   read, any other value leaves them to the engine's date order. */
QUILLAN_API int WINAPI LogFile_Open(LogFile* lpFile, const char* path, DWORD headerFormat, DWORD mode);
QUILLAN_API void WINAPI LogFile_Close(LogFile* lpFile);
QUILLAN_API int WINAPI LogFile_IsOpen(const LogFile* lpFile);
QUILLAN_API int WINAPI LogFile_GetKind(const LogFile* lpFile);
QUILLAN_API ULONGLONG WINAPI LogFile_GetSize(const LogFile* lpFile);
QUILLAN_API ULONGLONG WINAPI LogFile_Seek(LogFile* lpFile, LONGLONG offset, DWORD origin);
/* Reads past the line buffer (header inspection). Nonzero on success. */
QUILLAN_API BOOL WINAPI LogFile_ReadAt(LogFile* lpFile, ULONGLONG position, void* buffer, DWORD count,
                                       DWORD* bytesRead);
/* LOGREAD_LINE with the line at the position, up to and including its line
   feed (valid until the next read on this LogFile); LOGREAD_END at the end
   of the source (a last line without a line feed is never returned) and
   when a read fails;
   LOGREAD_SKIPPED when the line at the position is longer than the buffer:
   *length is then the number of bytes skipped, line feed included, and
   *line is null. A run of zero or other control bytes that long is skipped
   by itself when text follows it before the line feed. */
QUILLAN_API WORD WINAPI LogFile_ReadLine(LogFile* lpFile, ULONGLONG position, char** line, DWORD* length);
QUILLAN_API DWORD WINAPI LogFile_GetLines(LogFile* lpFile, ULONGLONG position, DWORD wanted, char** first,
                                          DWORD* length);
QUILLAN_API void WINAPI LogFile_Advance(LogFile* lpFile, DWORD count);
/* Start of the line before the position; 0 when none is found. */
QUILLAN_API ULONGLONG WINAPI LogFile_LineStartBefore(LogFile* lpFile, ULONGLONG position);

/* The LogFormatCode of one line (length bytes from line + start). */
QUILLAN_API WORD WINAPI DetectLogFormat(const LogFile* lpFile, const char* line, DWORD start, DWORD length);

/* Reads lines from the position until one holds a record: LOGREAD_LINE with
   the record filled (the caller frees its line buffer), or LOGREAD_END when
   the source ends, the first failing line at or past position + window is
   met, or memory runs out. *next is the position after the last line read.
   With probe set, parsers that can stop once the time is known do so. */
QUILLAN_API WORD WINAPI ReadLogRecord(LogFile* lpFile, ULONGLONG position, RirRecord* record, ULONGLONG* next,
                                      DWORD window, BOOL probe);
/* The same, with a leading argument that is not used. */
QUILLAN_API WORD WINAPI ReadLogRecordAt(void* unused, LogFile* lpFile, ULONGLONG position, RirRecord* record,
                                        ULONGLONG* next, DWORD window, BOOL probe);

/* First and last record of the source as new records (RirRecord_Free):
   position after the first record's line, or the start of the last one's. */
QUILLAN_API int WINAPI LogFile_ReadFirstRecord(LogFile* lpFile, RirRecord** record, ULONGLONG* position);
QUILLAN_API int WINAPI LogFile_ReadLastRecord(LogFile* lpFile, RirRecord** record, ULONGLONG* position);
/* Bisection for the target time between low and high: forward, the start of
   the first record at or after it; backward, of the last at or before it. */
QUILLAN_API int WINAPI LogFile_ScanRange(LogFile* lpFile, int forward, RirRecord* record, time_t target,
                                         ULONGLONG* position, ULONGLONG low, ULONGLONG high, BOOL* cancelFlag,
                                         LogCancelTest cancel);
/* 1 when records fall into [windowStart, windowEnd]: the start positions of
   the first and the last of them and their times; 0 otherwise or cancelled. */
QUILLAN_API int WINAPI LogFile_FindRange(LogFile* lpFile, time_t windowStart, time_t windowEnd,
                                         ULONGLONG* startPosition, ULONGLONG* endPosition, time_t* firstTime,
                                         time_t* lastTime, BOOL* cancelFlag, LogCancelTest cancel);
QUILLAN_API int WINAPI LogFile_GetFirstRecordTime(const char* path, DWORD headerFormat, time_t* time,
                                                  ULONGLONG* position);
QUILLAN_API int WINAPI LogFile_GetLastRecordTime(const char* path, DWORD headerFormat, time_t* time,
                                                 ULONGLONG* position);

QUILLAN_API DWORD WINAPI LogFile_GetHeaderFormat(const LogFile* lpFile);
QUILLAN_API void WINAPI LogFile_SetHeaderFormat(LogFile* lpFile, DWORD format);
QUILLAN_API DWORD WINAPI LogFile_GetRecordFormat(const LogFile* lpFile);
QUILLAN_API void WINAPI LogFile_SetRecordFormat(LogFile* lpFile, DWORD format);
QUILLAN_API void* WINAPI LogFile_GetW3CFields(const LogFile* lpFile);
QUILLAN_API void WINAPI LogFile_SetW3CFields(LogFile* lpFile, void* fields);

/* Ends the ODBC log source after a report: frees the rows it indexed, so
   the next "odbc:" source is read afresh. The handle is not needed. */
QUILLAN_API void WINAPI RIR_CloseODBC(void* handle);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_LOGFILE_H */
