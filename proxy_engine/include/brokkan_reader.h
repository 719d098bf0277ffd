/*
 * The proxy engine's record reader: the format of every line is told from
 * the line itself, so one log source may mix the proxy formats.
 */
#ifndef BROKKAN_READER_H
#define BROKKAN_READER_H

#include <time.h>

#include "brokkan_api.h"
#include "quillan_logfile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ProxLogFormat: the format code of a line, kept in the record's wLogFormat. */
enum {
  PROXFMT_NONE = 1,      /* "format=" lines and lines of no format: passed over */
  PROXFMT_COMMON = 2,    /* a bracketed date and a quoted request */
  PROXFMT_COMMA = 3,     /* comma-separated, 22 commas */
  PROXFMT_NATIVE = 7,    /* a leading time of seconds and milliseconds */
  PROXFMT_W3C = 11,      /* W3C extended */
  PROXFMT_BRACKET = 12   /* a bracketed date without a quoted request, or a weekday date */
};

/* CacheStatusCategory (0 to 14) and CacheSource (0 to 3) of a record. */
enum {
  PROXCACHE_NO_DETAILS = 0, PROXCACHE_INET_CACHED_NEW = 1, PROXCACHE_INET_CACHED_OLD = 2,
  PROXCACHE_CACHE_VERIFIED = 3, PROXCACHE_CACHE_NOT_VERIFIED = 4, PROXCACHE_NOT_CACHEABLE = 5,
  PROXCACHE_WRITE_ABORTED = 6, PROXCACHE_MEMBER = 7, PROXCACHE_UPSTREAM = 8, PROXCACHE_CACHE_NO_DETAILS = 9,
  PROXCACHE_BEGIN = 10, PROXCACHE_REJECTED = 11, PROXCACHE_NORMAL_TERM = 12, PROXCACHE_ABORTED_TERM = 13,
  PROXCACHE_INET_NO_DETAILS = 14
};
enum { PROXSOURCE_UNKNOWN = 0, PROXSOURCE_INET = 1, PROXSOURCE_CACHE = 2, PROXSOURCE_ERROR = 3 };

/* Reads lines from the position until one gives a hit record: LOGREAD_LINE
   (3) with the record filled (the caller frees its line buffer), or
   LOGREAD_END (1) when the data ends or a line that gives no record ends at
   or past position + window (window 0: exactly one line). *next is the
   position after the last line read. With time_only set, W3C lines are read
   only as far as their time. A line copy that cannot be allocated answers 1
   and marks the source failed (its read failure names the call). */
BROKKAN_API WORD WINAPI ProxReadNextRecord(LogFile* file, ULONGLONG position, RirRecord* record, ULONGLONG* next,
                                           DWORD window, BOOL time_only);
/* The ProxLogFormat of the text between start and end. */
BROKKAN_API WORD WINAPI DetectProxyLogFormat(const LogFile* file, const char* text, DWORD start, DWORD end);
/* A numeric date and time ("12/31/98, 10:20:30") in the date order given
   (0 month/day/year, 1 day/month/year, 2 year/month/day) into tm; 1 when
   the result is a valid log time, else 0. */
BROKKAN_API int WINAPI ParseProxyDate(const char* text, WORD order, struct tm* tm);
/* Sets a record's cache-status category and source class from its cache
   word (or, without one, from its status code). */
BROKKAN_API void WINAPI ClassifyCacheStatus(RirRecord* record);

#ifdef __cplusplus
}
#endif

#endif /* BROKKAN_READER_H */
