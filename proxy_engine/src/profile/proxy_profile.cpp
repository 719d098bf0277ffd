// The proxy profile record: defaults, copy and release.
#include <cstdlib>
#include <cstring>

#include "brokkan_profile.h"
#include "export_barrier.h"
#include "proxy_filters.h"

extern "C" {

ProxyProfile* WINAPI ProxyProfile_New(void) try {
  auto* profile = static_cast<ProxyProfile*>(calloc(1, sizeof(ProxyProfile)));
  if (profile) ProxyProfile_Init(profile);
  return profile;
} QUILLAN_BARRIER(nullptr)

void WINAPI ProxyProfile_Init(ProxyProfile* profile) try {
  if (!profile) return;
  // Overwrites the filter and log source pointers without releasing them, so a profile that
  // already owns any must go through ProxyProfile_FreeInternals first.
  memset(profile, 0, sizeof *profile);
  profile->firstLogWord2 = 33;
  profile->lastLogWord2 = 33;
  profile->statusBits = 1;
  FileInfo_Init(&profile->logSources);
} QUILLAN_BARRIER()

void WINAPI ProxyProfile_FreeInternals(ProxyProfile* profile) try {
  if (!profile) return;
  FreeFiltersForProfile(profile);
  FileInfo_FreeContents(&profile->logSources);
} QUILLAN_BARRIER()

void WINAPI ProxyProfile_Free(ProxyProfile* profile) try {
  if (!profile) return;
  ProxyProfile_FreeInternals(profile);
  free(profile);
} QUILLAN_BARRIER()

void WINAPI ProxyProfile_CopyNonRuntime(ProxyProfile* dst, const ProxyProfile* src) try {
  // Copying a profile onto itself would release the very filters that are to be copied.
  if (!dst || !src || dst == src) return;
  // Has to run before the memcpy of the whole record, which overwrites the destination's pointers
  // to its old filters and log sources.
  ProxyProfile_FreeInternals(dst);
  // The login stays the destination's own: a run copy never needs it and
  // the module keeps it apart.
  char username[PROXY_LOGIN_LEN], password[PROXY_LOGIN_LEN];
  memcpy(username, dst->LogFileUsername, sizeof username);
  memcpy(password, dst->LogFilePassword, sizeof password);
  memcpy(dst, src, sizeof *dst);
  memcpy(dst->LogFileUsername, username, sizeof username);
  memcpy(dst->LogFilePassword, password, sizeof password);
  dst->logReady = 0;
  dst->moduleValue = 0;
  // The memcpy left the source's own pointers in logSources and Filters. Both are replaced,
  // because two profiles sharing one filter list would each free it.
  FileInfo_Init(&dst->logSources);
  dst->Filters = CopyProxyFilterList(src->Filters);
} QUILLAN_BARRIER()

}  // extern "C"
