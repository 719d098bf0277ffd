/*
 * What a client hands an engine at registration (its error display and
 * message pump), and the exports around registration that every engine
 * has under the same names.
 */
#ifndef QUILLAN_CALLBACKS_H
#define QUILLAN_CALLBACKS_H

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

#endif /* QUILLAN_CALLBACKS_H */
