/*
 * Quillan.dll: the time range of a real-time report and the time span of a
 * profile's logs.
 */
#ifndef QUILLAN_REALTIME_REPORT_H
#define QUILLAN_REALTIME_REPORT_H

#include "quillan_api.h"
#include "quillan_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Replaces *start and *end (the span of the data on entry) by the range of
   the given kind (0-48, the module's range list); kinds 0 and 1 leave them
   as they are. Ranges reported by months also set the month tables. */
QUILLAN_API void WINAPI RIR_CalculateRealtimeReportRange(WORD kind, DWORD* start, DWORD* end);
/* 1 with the earliest and latest record times over the profile's log
   sources (from the given server list), 0 when there are none. */
QUILLAN_API DWORD WINAPI GetLogFileStartAndEndTimes(struct AnalysisProfile* profile, ServerList* servers,
                                                    DWORD* start, DWORD* end);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_REALTIME_REPORT_H */
