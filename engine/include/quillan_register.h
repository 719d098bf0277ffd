/*
 * Registration of the web-log module with the engine. The module registers
 * once as it loads, before any other engine call, and deregisters as it
 * unloads.
 */
#ifndef QUILLAN_REGISTER_H
#define QUILLAN_REGISTER_H

#include "quillan_callbacks.h"

#ifdef __cplusplus
extern "C" {
#endif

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

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_REGISTER_H */
