/*
 * Registration of the web-log module with the engine. The module registers
 * once as it loads, before any other engine call, and deregisters as it
 * unloads.
 */
#ifndef QUILLAN_REGISTER_H
#define QUILLAN_REGISTER_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The module's error display: window, caption text, message text, caption
   string id, message string id, quiet flag. The engine passes either two
   texts with ids 0, or two null texts with ids of the module's strings. */
typedef void(WINAPI* RIR_DISPLAY_ERROR_PROC)(HWND window, const char* caption, const char* message, UINT caption_id,
                                             UINT message_id, BOOL quiet);
/* The module's message pump; its result is ignored. */
typedef BOOL(WINAPI* RIR_PEEK_MESSAGE_PROC)(void);

/* Registers a client. data_folder ends with a backslash; network_started,
   when not null, receives 1 when WinSock and the FTP library were bound and
   started (null: the network libraries are not bound). Returns the client's
   entry index (0 to 3), or -1: at most three registrations are accepted
   while the library is loaded. A refused registration changes nothing. */
QUILLAN_API short WINAPI RIR_Register(const char* data_folder, WORD timeout, WORD client_id,
                                      RIR_PEEK_MESSAGE_PROC pump, DWORD* network_started,
                                      HINSTANCE resources, HANDLE logon_token,
                                      RIR_DISPLAY_ERROR_PROC display_error);
/* Ends the engine's use and releases what registration acquired. */
QUILLAN_API void WINAPI RIR_DeRegister(short index);
/* Re-reads the settings the module's option pages can change; returns 0. */
QUILLAN_API WORD WINAPI RIR_NotifyIniFileChanged(WORD unused);

/* Copies "Undefined Error", then the engine library's own string id, into
   buffer; returns the number of characters loaded (0: no such string). */
QUILLAN_API int WINAPI ADT_GetErrorTxtMsg(UINT id, char* buffer, int size);

/* The error display handed to RIR_Register (null before). */
extern QUILLAN_API RIR_DISPLAY_ERROR_PROC glpfnDisplayReportError;

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_REGISTER_H */
