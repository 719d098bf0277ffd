/*
 * Time helpers of the web-log engine: conversions that accept two-digit
 * years, broken-down times in shared records, and the date formatter that
 * follows the [intl] conventions.
 */
#ifndef QUILLAN_TIME_H
#define QUILLAN_TIME_H

#include <time.h>

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ReportLanguage; /* report-language texts, owned by the report output */

/* Local mktime; a year field below 70 is taken as 20xx (100 is added in the
   caller's record). -1 when the time can't be represented. */
QUILLAN_API time_t WINAPI Y2K_mktime(struct tm* tm);
/* The time_t of a record that holds UTC; -1 when it can't be made. */
QUILLAN_API time_t WINAPI Y2K_mkGMT(struct tm* tm);
/* Y2K_mkGMT of the given fields (month 0-11, year since 1900 or two-digit);
   the result is also stored through out (which may be null). */
QUILLAN_API time_t WINAPI Y2K_mktimeEx(WORD hour, WORD minute, WORD second, WORD month, WORD day,
                                       WORD year, time_t* out);
/* Broken-down local or UTC time of *t in a shared record that the next call
   overwrites. A null or unrepresentable time gives 1 January 1970. */
QUILLAN_API struct tm* WINAPI GetLocalTm(const time_t* t);
QUILLAN_API struct tm* WINAPI GetGmTm(const time_t* t);
/* strftime-like formatting with the [intl] date order and separators, or
   those of a report language when one is given. Writes at most size - 1
   characters and a terminator; returns the length written. */
QUILLAN_API int WINAPI FormatIntlDateTime(char* out, int size, const char* format, const struct tm* tm,
                                          const struct ReportLanguage* language);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_TIME_H */
