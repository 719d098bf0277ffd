/*
 * Remote logs and report upload: fetching a profile's logs from an FTP or
 * HTTP server into local copies, uploading one file by FTP, page titles,
 * Domino view names. Everything runs in the caller's GUI thread, driven by
 * messages to hidden windows of that thread: the caller pumps messages while
 * it polls.
 */
#ifndef QUILLAN_URL_H
#define QUILLAN_URL_H

#include "quillan_api.h"
#include "quillan_profile.h"
#include "quillan_report.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Messages sent to the status window of a transfer. */
#define URL_STATUS_TEXT 1044       /* lParam: status line */
#define URL_STATUS_CLOSING 1045
#define URL_STATUS_CLOSED 1046
#define URL_STATUS_CLOSED_ODBC 1047
#define URL_STATUS_LISTING 1048
#define URL_STATUS_CONNECTING 1049
#define URL_STATUS_SENDING 1050    /* lParam: remote path */
#define URL_STATUS_BYTES 1055      /* lParam: decimal text of the bytes done */

#define URL_ERROR_TEXT_LEN 104

/* Starts fetching the remote logs of the profile file (a name in the data
   folder) into its local copies. 0 when the transfer runs or nothing needs
   fetching (*handle set), 0xFFFF when it cannot start. */
QUILLAN_API WORD WINAPI RIR_OpenURL(HWND status, const char* profile_file, HGLOBAL* handle);
/* 0xFFFF once the transfer has ended, else 0. */
QUILLAN_API WORD WINAPI RIR_PeekURL(void);
/* Per cent done (0 while the size is unknown). */
QUILLAN_API WORD WINAPI RIR_GetURLDonePercent(HGLOBAL handle);
/* Ends the transfer; with a profile, finds the local copies' date order and
   span. 0 when the copies are ready for a report, else 0xFFFF. */
QUILLAN_API WORD WINAPI RIR_CloseURL(HWND status, HGLOBAL handle, AnalysisProfile* profile);
/* Ends an upload or a download. */
QUILLAN_API WORD WINAPI RIR_CloseFTP(HWND status, HGLOBAL handle, AnalysisProfile* profile);
/* Closes and frees the profile's log sources after a run. */
QUILLAN_API WORD WINAPI RIR_FreeURL(AnalysisProfile* profile);
/* Starts uploading local_path to an ftp:// URL. 0 when it runs. */
QUILLAN_API WORD WINAPI RIR_Cre8URL(HWND status, const char* url, const char* user, const char* password,
                                    const char* local_path, HGLOBAL* handle);
/* The last transfer's error text into buffer (URL_ERROR_TEXT_LEN bytes);
   empty when it had none. */
QUILLAN_API void WINAPI RIR_GetURLErrMsg(char* buffer);
QUILLAN_API LRESULT WINAPI URLWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* The title of a page of the analysed site (tag kind 1: the VXHDR element)
   into title (81 bytes). 1 with a title (possibly empty), 0 with none.
   progress gets (0, status text or null, 0) and pumps messages; it is called
   over and over while a fetch is waited for. */
QUILLAN_API int WINAPI RIR_GetHTML_Title(int tag_kind, const char* url, const char* user, const char* password,
                                         char* title, RIR_STATUS_CALLBACK progress, UINT* failed);
QUILLAN_API LRESULT WINAPI HTML_URL_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

#ifdef __cplusplus
}
#endif

#endif
