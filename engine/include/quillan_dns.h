/*
 * The DNS cache, the DNS look-up window and the abort request of a running
 * real-time analysis.
 */
#ifndef QUILLAN_DNS_H
#define QUILLAN_DNS_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Called once when the real-time analysis that an abort request stopped has
   ended. */
typedef void(WINAPI* RIR_ABORT_PROC)(void);

/* Asks a running real-time analysis to stop. Returns the number of real-time
   analyses running: 0 means nothing runs and the callback will not be called;
   otherwise it is called once when the analysis ends. */
QUILLAN_API DWORD WINAPI RIR_AbortRealtimeAnalysis(RIR_ABORT_PROC on_ended);

/* Empties the DNS cache: deletes both cache files and starts afresh with two
   empty ones. The argument is ignored; returns 1. */
QUILLAN_API WORD WINAPI RIR_FlushDNSCache(DWORD unused);

/* Window procedure of the hidden "DNSLOOK" windows that receive the answers
   of asynchronous look-ups (message WM_USER + 10). */
QUILLAN_API LRESULT WINAPI DNSWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_DNS_H */
