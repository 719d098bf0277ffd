/*
 * The engine's HTTP client: host-name resolution and the background fetch of
 * one URL into a file.
 */
#ifndef QUILLAN_HTTP_H
#define QUILLAN_HTTP_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Resolves a host name or dotted address; writes the IPv4 address in network
   byte order, or INADDR_NONE when it does not resolve. */
QUILLAN_API void WINAPI GetHostByName(const char* host, DWORD* address);

/* Starts fetching an http URL into out_path (status line, headers and body
   as sent). user, referrer and user_agent may be null; an empty user sends
   no authorization. Returns 1 when the connection is under way, else 0.
   At the end notify_window (if not null) gets notify_message posted with
   wParam 0 when the server closed after sending, else the WinSock error
   (WSAETIMEDOUT when the server stayed silent for the transfer time-out). */
QUILLAN_API int WINAPI RIR_HTTP_Get(const char* url, const char* out_path, const char* user, const char* password,
                                    const char* referrer, const char* user_agent, HWND notify_window,
                                    UINT notify_message);

/* Window procedure of RIR_HTTP_Get's hidden window. */
QUILLAN_API LRESULT WINAPI HttpGetWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

#ifdef __cplusplus
}
#endif

#endif
