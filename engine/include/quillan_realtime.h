/*
 * Quillan.dll: bringing a profile's real-time database up to date with its
 * logs, one day per call.
 */
#ifndef QUILLAN_REALTIME_H
#define QUILLAN_REALTIME_H

#include "quillan_api.h"
#include "quillan_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The host's profile record (vx_protocol.h); only its real-time flag is
   read. */
struct PROFILE;

/* The host's real-time progress callback (HostRealtimeProgressProc): the
   day label or null, records read, per cent or -1, bytes per second; 7
   asks the engine to stop. */
typedef INT_PTR(WINAPI* RIR_REALTIME_PROGRESS_PROC)(struct PROFILE* profile, const char* text, INT32 count,
                                                   INT32 percent, INT32 rate);

/* Answers of RIR_UpdateRealtime. */
#define REALTIME_CALL_AGAIN 1 /* a day was completed; more may follow */
#define REALTIME_CANCELLED 4
#define REALTIME_UP_TO_DATE 6 /* nothing new now, or nothing to do */

/* One pass over the profile: adds the new hits of the first day of its
   database that is not complete. host is the host's record of the profile
   (its real-time flag is read; it is also the key given to progress);
   progress may be null. */
QUILLAN_API DWORD WINAPI RIR_UpdateRealtime(struct PROFILE* host, struct AnalysisProfile* profile,
                                            RIR_REALTIME_PROGRESS_PROC progress);
/* The earlier batch form: passes over every profile until all are up to
   date or the run is cancelled. Answers 0. */
QUILLAN_API WORD WINAPI OLD_UpdateRealtime(WORD count, struct AnalysisProfile** profiles,
                                           RIR_REALTIME_PROGRESS_PROC progress);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_REALTIME_H */
