/*
 * FindLogs.dll: finds the access logs of the web servers on this machine
 * and describes them in the search record its caller hands in.
 *
 * The caller loads the library by its full path in the program folder for
 * one search, zero-fills a FindLogsRecord, puts the program folder (with its
 * trailing backslash) into it and calls FindLogs_Find. The search reports
 * each folder it looks at through the callback, which answers nonzero to
 * stop it; the record's result then says 2. The library keeps nothing after
 * the call.
 */
#ifndef FINDLOGS_H
#define FINDLOGS_H

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#ifdef FINDLOGS_BUILDING
#define FINDLOGS_API __declspec(dllexport)
#else
#define FINDLOGS_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result words of the record. */
#define FINDLOGS_FOUND 1        /* logs found: the caller makes profiles of them */
#define FINDLOGS_STOPPED 2      /* the search was stopped through the callback */
#define FINDLOGS_INSTRUCTIONS 3 /* not found, but instructions exist */
#define FINDLOGS_NOTHING 4      /* nothing found */
#define FINDLOGS_FAILED 5       /* the search could not run */

/* Kinds of a found log; any other value is an access log. */
#define FINDLOGS_KIND_REFERRER 7
#define FINDLOGS_KIND_AGENT 8

#define FINDLOGS_MAX_LOGS 10
#define FINDLOGS_TEXT_LEN 260

#pragma pack(push, 1)

/* One found log, 1310 bytes.
 *   offset  size  field
 *        0     2  kind (7 referrer, 8 agent, anything else an access log)
 *        2   260  site name (the host of the site's pages)
 *      262   260  user name for the log's location
 *      522   260  password for the log's location
 *      782   260  log path or URL ("ftp://", "http://", "file:///", "odbc:"
 *                 or none); may hold a pattern such as "ex*.log"
 *     1042   260  home page file names, blank-separated
 *     1302     1  DNS look-up flag
 *     1303     3  (zero)
 *     1306     2  database option (0 none, 1 files, 2 ODBC)
 *     1308     2  (zero)
 */
typedef struct FindLogsFoundLog {
  uint16_t kind;
  char site[FINDLOGS_TEXT_LEN];
  char username[FINDLOGS_TEXT_LEN];
  char password[FINDLOGS_TEXT_LEN];
  char url[FINDLOGS_TEXT_LEN];
  char home_pages[FINDLOGS_TEXT_LEN];
  uint8_t dns_lookup;
  uint8_t reserved1[3];
  uint16_t database;
  uint8_t reserved2[2];
} FindLogsFoundLog;

/* The search record, 13404 bytes, zero-filled by the caller.
 *   offset  size  field
 *        0     2  result (FINDLOGS_*), set by the library
 *        2    20  (zero)
 *       22   268  program folder with its trailing backslash, set by the caller
 *      290     4  } three 32-bit slots of the caller's font and status-window
 *      294     4  } helpers; a 64-bit function address does not fit them, so
 *      298     4  } they stay 0 and the library uses none of them
 *      302     2  number of found logs (at most 10)
 *      304 13100  the found logs
 */
typedef struct FindLogsRecord {
  uint16_t result;
  uint8_t reserved[20];
  char program_folder[268];
  uint32_t prep_window_fonts;
  uint32_t switch_font_to_bold;
  uint32_t close_status;
  uint16_t count;
  FindLogsFoundLog logs[FINDLOGS_MAX_LOGS];
} FindLogsRecord;

#pragma pack(pop)

/* The status callback: text is a line to show (may be empty); answers 0 to
   go on, nonzero to stop the search. */
typedef int(WINAPI* FindLogsCallback)(HWND parent, const char* status);

/* Searches this machine's usual web-server log folders and fills the
   record. mode and reserved are 0. Returns nothing; the record's result
   says what happened. */
FINDLOGS_API void WINAPI FindLogs_Find(WORD mode, HWND parent, FindLogsRecord* record, FindLogsCallback callback,
                                       WORD reserved);
typedef void(WINAPI* FindLogsFindProc)(WORD mode, HWND parent, FindLogsRecord* record, FindLogsCallback callback,
                                       WORD reserved);

#ifdef __cplusplus
}

static_assert(sizeof(FindLogsFoundLog) == 1310, "found log layout");
static_assert(sizeof(FindLogsRecord) == 13404, "search record layout");
static_assert(offsetof(FindLogsRecord, program_folder) == 22 && offsetof(FindLogsRecord, prep_window_fonts) == 290 &&
                  offsetof(FindLogsRecord, count) == 302 && offsetof(FindLogsRecord, logs) == 304,
              "search record offsets");
static_assert(offsetof(FindLogsFoundLog, url) == 782 && offsetof(FindLogsFoundLog, dns_lookup) == 1302 &&
                  offsetof(FindLogsFoundLog, database) == 1306,
              "found log offsets");
#endif

#endif /* FINDLOGS_H */
