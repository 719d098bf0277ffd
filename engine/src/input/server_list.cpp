// Server lists and server records. Records are C heap blocks because the
// web-log module holds them across the DLL boundary.
#include "server_list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vx_ui.h"
#include "export_barrier.h"

namespace {

// A missing list is a caller's bug, never bad input: stop at once.
[[noreturn]] void AssertFailed(const char* expression, int line) {
  char text[200];
  snprintf(text, sizeof text, "Assertion failed: %s, file ServerList, line %d\n", expression, line);
  OutputDebugStringA(text);
  fputs(text, stderr);
  abort();
}
// Active in every build, and #e puts the argument's spelling into the message, so renaming a
// parameter such as lpSList changes the text that is printed.
#define SL_ASSERT(e) ((e) ? (void)0 : AssertFailed(#e, __LINE__))

struct PrefixEntry {
  const char* prefix;
  UINT32 protocol;
};
// The order in which paths are tested.
constexpr PrefixEntry kPrefixes[] = {
    {"odbc:", LOGPROTOCOL_ODBC},
    {"file:///", LOGPROTOCOL_FILE},
    {"http://", LOGPROTOCOL_HTTP},
    {"ftp://", LOGPROTOCOL_FTP},
};

const PrefixEntry* MatchPrefix(const char* path) {
  if (!path) return nullptr;
  for (const auto& e : kPrefixes)
    if (_strnicmp(path, e.prefix, strlen(e.prefix)) == 0) return &e;
  return nullptr;
}

}  // namespace

const char* ProtocolToPrefix(UINT32 protocol) {
  for (const auto& e : kPrefixes)
    if (e.protocol == protocol) return e.prefix;
  return "unkProtocol://";
}

// A null path and a plain one such as "C:\logs\a.log" both count as files.
UINT32 PrefixToProtocol(const char* path) {
  const PrefixEntry* e = MatchPrefix(path);
  return e ? e->protocol : UINT32{LOGPROTOCOL_FILE};
}

const char* SkipProtocolPrefix(const char* path) {
  const PrefixEntry* e = MatchPrefix(path);
  return e ? path + strlen(e->prefix) : path;
}

extern "C" {

ServerInfo* WINAPI ServerInfo_New(const char* name, const char* path) try {
  // Zeroed, so the user name and password start as empty strings. The block is the caller's until
  // it is handed to ServerList_Add.
  auto* s = static_cast<ServerInfo*>(calloc(1, sizeof(ServerInfo)));
  if (!s) return nullptr;
  VXUI_BufCopy(s->name, name, sizeof s->name);
  VXUI_BufCopy(s->path, path, sizeof s->path);
  return s;
} QUILLAN_BARRIER(nullptr)

void WINAPI ServerInfo_Free(ServerInfo* server) try { free(server); } QUILLAN_BARRIER()

void WINAPI ServerInfo_Copy(ServerInfo* dst, const ServerInfo* src) try {
  if (!dst || !src || dst == src) return;
  memcpy(dst, src, sizeof *dst);
} QUILLAN_BARRIER()

INT32 WINAPI ServerInfo_IsEqual(const ServerInfo* a, const ServerInfo* b) try {
  // Two null records are equal, a null and a real one are not. All four texts are compared with
  // letter case.
  if (a == b) return 1;
  if (!a || !b) return 0;
  return strcmp(a->name, b->name) == 0 && strcmp(a->path, b->path) == 0 &&
         strcmp(a->username, b->username) == 0 && strcmp(a->password, b->password) == 0;
} QUILLAN_BARRIER(0)

#define SERVERINFO_ACCESSORS(Field, member)                                     \
  void WINAPI ServerInfo_Get##Field(const ServerInfo* server, char* buffer) try { \
    if (buffer) VXUI_BufCopy(buffer, server ? server->member : "", sizeof server->member); \
  } QUILLAN_BARRIER()                                                           \
  void WINAPI ServerInfo_Set##Field(ServerInfo* server, const char* text) try { \
    if (server) VXUI_BufCopy(server->member, text, sizeof server->member);      \
  } QUILLAN_BARRIER()
SERVERINFO_ACCESSORS(Name, name)
SERVERINFO_ACCESSORS(Path, path)
SERVERINFO_ACCESSORS(Username, username)
SERVERINFO_ACCESSORS(Password, password)
#undef SERVERINFO_ACCESSORS

ServerList* WINAPI ServerList_New(void) try {
  // All zero is a valid empty list: realloc in ServerList_Add takes the null array as a first
  // allocation.
  return static_cast<ServerList*>(calloc(1, sizeof(ServerList)));
} QUILLAN_BARRIER(nullptr)

void WINAPI ServerList_Init(ServerList* list) try {
  // Only overwrites, freeing nothing: meant for raw storage. A list that already holds servers
  // needs ServerList_FreeContents first, or they leak.
  if (list) memset(list, 0, sizeof *list);
} QUILLAN_BARRIER()

ServerList* WINAPI ServerList_NewWithOnePath(UINT32 protocol, const char* path) try {
  ServerList* list = ServerList_New();
  if (!list) return nullptr;
  list->protocol = protocol;
  // Without memory for the server the list is still returned, with a count of 0.
  if (ServerInfo* s = ServerInfo_New("LocalMachine", path)) ServerList_Add(list, s);
  return list;
} QUILLAN_BARRIER(nullptr)

void WINAPI ServerList_FreeContents(ServerList* list) try {
  if (!list) return;
  // The list owns its records as well as the pointer array, so both are freed. Protocol and
  // cluster flag stay, and the null array with count 0 lets the list be filled again.
  for (UINT32 i = 0; i < list->count; ++i) ServerInfo_Free(list->servers[i]);
  free(list->servers);
  list->servers = nullptr;
  list->count = 0;
} QUILLAN_BARRIER()

void WINAPI ServerList_Free(ServerList* list) try {
  if (!list) return;
  ServerList_FreeContents(list);
  free(list);
} QUILLAN_BARRIER()

void WINAPI ServerList_Copy(ServerList* dst, const ServerList* src) try {
  // Copying a list onto itself would free the servers it is about to copy.
  if (!dst || !src || dst == src) return;
  dst->protocol = src->protocol;
  dst->isCluster = src->isCluster;
  ServerList_FreeContents(dst);
  for (UINT32 i = 0; i < src->count; ++i) {
    // Each server gets a block of its own, so the two lists share none and can be freed in either
    // order. When memory runs out, dst keeps the servers copied so far.
    auto* s = static_cast<ServerInfo*>(malloc(sizeof(ServerInfo)));
    if (!s) break;
    memcpy(s, src->servers[i], sizeof *s);
    ServerList_Add(dst, s);
  }
} QUILLAN_BARRIER()

INT32 WINAPI ServerList_IsEqual(const ServerList* a, const ServerList* b) try {
  if (a == b) return 1;
  if (!a || !b) return 0;
  if (a->protocol != b->protocol || a->isCluster != b->isCluster || a->count != b->count) return 0;
  // Compared position by position: the same servers in another order make unequal lists. The equal
  // counts checked above keep the index inside both arrays.
  for (UINT32 i = 0; i < a->count; ++i)
    if (!ServerInfo_IsEqual(a->servers[i], b->servers[i])) return 0;
  return 1;
} QUILLAN_BARRIER(0)

UINT32 WINAPI ServerList_Count(const ServerList* lpSList) try {
  SL_ASSERT(lpSList);
  return lpSList->count;
} QUILLAN_BARRIER(0)

UINT32 WINAPI ServerList_GetProtocol(const ServerList* lpSList) try {
  SL_ASSERT(lpSList);
  return lpSList->protocol;
} QUILLAN_BARRIER(0)

void WINAPI ServerList_SetProtocol(ServerList* lpSList, UINT32 protocol) try {
  SL_ASSERT(lpSList);
  lpSList->protocol = protocol;
} QUILLAN_BARRIER()

INT32 WINAPI ServerList_GetIsCluster(const ServerList* lpSList) try {
  SL_ASSERT(lpSList);
  return lpSList->isCluster;
} QUILLAN_BARRIER(0)

void WINAPI ServerList_SetIsCluster(ServerList* lpSList, INT32 isCluster) try {
  SL_ASSERT(lpSList);
  lpSList->isCluster = isCluster;
} QUILLAN_BARRIER()

void WINAPI ServerList_Add(ServerList* lpSList, ServerInfo* server) try {
  SL_ASSERT(lpSList);
  if (!server) return;
  // The result goes to a local first because a failed realloc returns null but leaves the old
  // array in place; the list then keeps what it had.
  auto* grown = static_cast<ServerInfo**>(realloc(lpSList->servers, (lpSList->count + 1) * sizeof(ServerInfo*)));
  if (!grown) {
    ServerInfo_Free(server);  // the list owns it from the call on
    return;
  }
  lpSList->servers = grown;
  lpSList->servers[lpSList->count++] = server;
} QUILLAN_BARRIER()

void WINAPI ServerList_AddServer(ServerList* lpSList, const char* name, const char* path, const char* username,
                                 const char* password) try {
  SL_ASSERT(lpSList);
  ServerInfo* s = ServerInfo_New(name, path);
  if (!s) return;
  // ServerInfo_New fills only name and path, so the credentials follow before the record passes to
  // the list.
  ServerInfo_SetUsername(s, username);
  ServerInfo_SetPassword(s, password);
  ServerList_Add(lpSList, s);
} QUILLAN_BARRIER()

void WINAPI ServerList_Delete(ServerList* lpSList, UINT32 index) try {
  SL_ASSERT(lpSList);
  if (index >= lpSList->count) return;
  ServerInfo_Free(lpSList->servers[index]);
  // Closes the gap so the order is kept. With 5 servers and index 1, the 5 - 1 - 1 = 3 pointers
  // behind it move down; for the last server nothing moves. The array keeps its size until the
  // next ServerList_Add.
  memmove(&lpSList->servers[index], &lpSList->servers[index + 1],
          (lpSList->count - index - 1) * sizeof(ServerInfo*));
  --lpSList->count;
} QUILLAN_BARRIER()

ServerInfo* WINAPI ServerList_Get(const ServerList* lpSList, UINT32 index) try {
  SL_ASSERT(lpSList);
  // The record still belongs to the list: the caller must not free it, and the pointer ends with
  // ServerList_Delete or ServerList_FreeContents. An index past the end gives null.
  return index < lpSList->count ? lpSList->servers[index] : nullptr;
} QUILLAN_BARRIER(nullptr)

void WINAPI ServerList_GetPath(const ServerList* lpSList, UINT32 index, char* szText) try {
  SL_ASSERT(lpSList && szText);
  // szText needs room for SERVERINFO_PATH_LEN bytes. An index past the end gives the placeholder,
  // not an error.
  VXUI_BufCopy(szText, index < lpSList->count ? lpSList->servers[index]->path : "<no file>", SERVERINFO_PATH_LEN);
} QUILLAN_BARRIER()

void WINAPI ServerList_GetServerName(const ServerList* lpSList, UINT32 index, char* szText) try {
  SL_ASSERT(lpSList && szText);
  // Here the buffer size is SERVERINFO_NAME_LEN, and an index past the end gives an empty name.
  VXUI_BufCopy(szText, index < lpSList->count ? lpSList->servers[index]->name : "", SERVERINFO_NAME_LEN);
} QUILLAN_BARRIER()

void WINAPI ServerList_GetDisplayName(const ServerList* lpSList, char* szText) try {
  SL_ASSERT(lpSList && szText);
  snprintf(szText, SERVERLIST_DISPLAY_NAME_LEN, "%s%s", ProtocolToPrefix(lpSList->protocol),
           lpSList->count ? lpSList->servers[0]->path : "<no file>");
} QUILLAN_BARRIER()

}  // extern "C"
