/*
 * Remote proxy logs: fetching the log that a proxy profile names on an FTP
 * or HTTP server into local copies before a report, and the FTP folder
 * listing of the module's FTP browser. The transfer runs in the caller's GUI
 * thread on messages to a hidden window: the caller pumps messages while it
 * polls RIR_PeekURL and RIR_GetURLDonePercent (shared with the web engine,
 * quillan_url.h). One transfer at a time.
 */
#ifndef BROKKAN_URL_H
#define BROKKAN_URL_H

#include "brokkan_api.h"
#include "brokkan_profile.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts fetching the log of the profile file (a name of the data folder,
   "name.prx"). 0 with *handle when the transfer runs or none is needed
   (a local or "odbc:" log), 0xFFFF when it cannot start (the error text says
   why) or while another transfer runs. */
BROKKAN_API WORD WINAPI RIR_OpenURL(HWND status, const char* profile_file, HGLOBAL* handle);
/* Ends the transfer and frees the handle. unused is not read. */
BROKKAN_API void WINAPI RIR_CloseFTP(HWND unused, HGLOBAL handle, ProxyProfile* profile);
/* RIR_CloseFTP, then with a profile sets its logReady byte: 1 and 0 when the
   log (the whole set of local copies of a remote log) can be read, else 0 and
   0xFFFF. A transfer that failed or was cut leaves nothing to read. */
BROKKAN_API WORD WINAPI RIR_CloseURL(HWND unused, HGLOBAL handle, ProxyProfile* profile);
/* Closes and frees the profile's log sources after a run; 0. */
BROKKAN_API WORD WINAPI RIR_FreeURL(ProxyProfile* profile);

/* Logs on to host (a name or address, with ":port" when not 21), changes to
   folder (empty: stays in the server's current one), writes the folder the
   server reports back into folder (size bytes), and writes its names into
   "shortdir.ftp" and its long listing into "longdir.ftp" of the data folder,
   giving their paths (MAX_PATH bytes each) where the buffers are given.
   0 done, -1 failure (text by RIR_GetURLErrMsg). */
BROKKAN_API int WINAPI RIR_GetFTPDirectory(const char* host, const char* user, const char* password, char* folder,
                                           int size, char* short_listing, char* long_listing);

#ifdef __cplusplus
}
#endif

#endif /* BROKKAN_URL_H */
