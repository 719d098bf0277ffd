/*
 * Registration of the proxy module with the proxy engine, and the engine's
 * own path helpers. The module registers once its library has loaded and
 * deregisters before it unloads; nothing happens at the engine's attach.
 */
#ifndef BROKKAN_REGISTER_H
#define BROKKAN_REGISTER_H

#include "brokkan_api.h"
#include "quillan_callbacks.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Registers a client. timeout is not used; network_word, when not null,
   receives 1 when WinSock and the FTP library can be loaded, else 0 (the
   registration still succeeds). module: a module of the program folder
   (its file's folder becomes the program folder, and the module's folders
   under "vxm_prox\" are made); resources: the module that holds the
   engine's texts. Returns the slot, 0 to 3, or -1: at most three clients at
   once, or no memory for the DNS queue. A refused registration changes
   nothing; a new one replaces the DNS queue of the one before. */
BROKKAN_API short WINAPI RIR_Register(WORD timeout, WORD client_id, RIR_PEEK_MESSAGE_PROC pump,
                                      DWORD* network_word, HINSTANCE module, HINSTANCE resources,
                                      DWORD unused, HANDLE logon_token, RIR_DISPLAY_ERROR_PROC display_error);
/* Gives the slot back and releases what registration acquired. */
BROKKAN_API void WINAPI RIR_DeRegister(short slot);
/* Cuts one trailing backslash of path in place. */
BROKKAN_API void WINAPI RIR_StripTrailingSlash(char* path);

#ifdef __cplusplus
}
#endif

#endif /* BROKKAN_REGISTER_H */
