/*
 * Server lists: where a web-log profile's logs come from. One access
 * protocol for the whole list, a cluster flag, and one ServerInfo per server
 * in the order hits carry as their server index. In-memory records shared
 * with the web-log module.
 */
#ifndef QUILLAN_SERVERLIST_H
#define QUILLAN_SERVERLIST_H

#include "quillan_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Log protocol numbers (3 is unused). */
enum LogProtocol { LOGPROTOCOL_FILE = 0, LOGPROTOCOL_FTP = 1, LOGPROTOCOL_HTTP = 2, LOGPROTOCOL_ODBC = 4 };

#define SERVERINFO_NAME_LEN 256
#define SERVERINFO_PATH_LEN 300
#define SERVERINFO_USER_LEN 64
#define SERVERINFO_PASSWORD_LEN 64
/* Longest prefix ("unkProtocol://"), a full path and the terminator. */
#define SERVERLIST_DISPLAY_NAME_LEN 314

typedef struct ServerInfo {
  char name[SERVERINFO_NAME_LEN];     /* "LocalMachine" for a single local path */
  char path[SERVERINFO_PATH_LEN];     /* one or more log paths, patterns or URLs */
  char username[SERVERINFO_USER_LEN];
  char password[SERVERINFO_PASSWORD_LEN]; /* plain in memory only */
} ServerInfo;

typedef struct ServerList {
  UINT32 protocol;      /* LogProtocol of every server */
  INT32 isCluster;      /* nonzero: the machines of one clustered site */
  UINT32 count;
  ServerInfo** servers; /* owned; null until the first server is added */
} ServerList;

QUILLAN_API ServerList* WINAPI ServerList_New(void);
QUILLAN_API void WINAPI ServerList_Init(ServerList* list);
QUILLAN_API ServerList* WINAPI ServerList_NewWithOnePath(UINT32 protocol, const char* path);
QUILLAN_API void WINAPI ServerList_Free(ServerList* list);
QUILLAN_API void WINAPI ServerList_FreeContents(ServerList* list);
QUILLAN_API void WINAPI ServerList_Copy(ServerList* dst, const ServerList* src);
QUILLAN_API INT32 WINAPI ServerList_IsEqual(const ServerList* a, const ServerList* b);
QUILLAN_API UINT32 WINAPI ServerList_Count(const ServerList* list);
QUILLAN_API UINT32 WINAPI ServerList_GetProtocol(const ServerList* list);
QUILLAN_API void WINAPI ServerList_SetProtocol(ServerList* list, UINT32 protocol);
QUILLAN_API INT32 WINAPI ServerList_GetIsCluster(const ServerList* list);
QUILLAN_API void WINAPI ServerList_SetIsCluster(ServerList* list, INT32 isCluster);
/* The list takes ownership of the server (and frees it should the pointer
   array not grow). */
QUILLAN_API void WINAPI ServerList_Add(ServerList* list, ServerInfo* server);
QUILLAN_API void WINAPI ServerList_AddServer(ServerList* list, const char* name, const char* path,
                                             const char* username, const char* password);
QUILLAN_API void WINAPI ServerList_Delete(ServerList* list, UINT32 index);
QUILLAN_API ServerInfo* WINAPI ServerList_Get(const ServerList* list, UINT32 index);
/* Buffers: SERVERINFO_PATH_LEN, SERVERINFO_NAME_LEN, SERVERLIST_DISPLAY_NAME_LEN bytes. */
QUILLAN_API void WINAPI ServerList_GetPath(const ServerList* list, UINT32 index, char* buffer);
QUILLAN_API void WINAPI ServerList_GetServerName(const ServerList* list, UINT32 index, char* buffer);
QUILLAN_API void WINAPI ServerList_GetDisplayName(const ServerList* list, char* buffer);

QUILLAN_API ServerInfo* WINAPI ServerInfo_New(const char* name, const char* path);
QUILLAN_API void WINAPI ServerInfo_Free(ServerInfo* server);
QUILLAN_API void WINAPI ServerInfo_Copy(ServerInfo* dst, const ServerInfo* src);
QUILLAN_API INT32 WINAPI ServerInfo_IsEqual(const ServerInfo* a, const ServerInfo* b);
/* Getters copy into a buffer of the field's size; setters cut to the field. */
QUILLAN_API void WINAPI ServerInfo_GetName(const ServerInfo* server, char* buffer);
QUILLAN_API void WINAPI ServerInfo_SetName(ServerInfo* server, const char* text);
QUILLAN_API void WINAPI ServerInfo_GetPath(const ServerInfo* server, char* buffer);
QUILLAN_API void WINAPI ServerInfo_SetPath(ServerInfo* server, const char* text);
QUILLAN_API void WINAPI ServerInfo_GetUsername(const ServerInfo* server, char* buffer);
QUILLAN_API void WINAPI ServerInfo_SetUsername(ServerInfo* server, const char* text);
QUILLAN_API void WINAPI ServerInfo_GetPassword(const ServerInfo* server, char* buffer);
QUILLAN_API void WINAPI ServerInfo_SetPassword(ServerInfo* server, const char* text);

#ifdef __cplusplus
}
#endif

#endif /* QUILLAN_SERVERLIST_H */
