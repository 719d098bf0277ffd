/*
 * Real-time analysis of proxy profiles that keep a database: each call adds
 * what is new in the profile's log to the days of its database. Runs in the
 * caller's (GUI) thread; the host's progress callback is called with the
 * profile's list index and answers 7 to stop.
 */
#ifndef BROKKAN_REALTIME_H
#define BROKKAN_REALTIME_H

#include "brokkan_api.h"
#include "brokkan_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's five-argument real-time progress callback: the index given to
   the update, the text or null, lines read, per cent or -1, bytes per
   second. 7 asks the engine to stop. */
typedef INT_PTR(WINAPI* PROX_REALTIME_PROGRESS_PROC)(DWORD_PTR index, const char* text, INT32 count, INT32 percent,
                                                    INT32 rate);

/* Answers of RIR_UpdateRealtime. */
#define PROX_UPDATE_CALL_AGAIN 1 /* a day was completed; the next may hold more */
#define PROX_UPDATE_CANCELLED 4
#define PROX_UPDATE_NOTHING_NEW 6 /* not a real-time profile with a database, or nothing more now */

/* One pass: adds the new records of the first day of the profile's
   database that is not complete. The profile's realtimeNothingNew says
   whether there is more to do now. */
BROKKAN_API DWORD WINAPI RIR_UpdateRealtime(DWORD_PTR index, ProxyProfile* profile,
                                            PROX_REALTIME_PROGRESS_PROC progress);
/* Passes over the list until every profile is up to date or the host asks
   to stop. Answers 0. */
BROKKAN_API WORD WINAPI OLD_UpdateRealtime(WORD count, ProxyProfile** profiles, PROX_REALTIME_PROGRESS_PROC progress);

#ifdef __cplusplus
}
#endif

#endif /* BROKKAN_REALTIME_H */
