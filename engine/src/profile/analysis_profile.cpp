// The analysis profile: defaults, freeing what it owns, and the copy that a
// report run and the module's list exchange.
#include "analysis_profile.h"
#include "export_barrier.h"

#include <cstdlib>
#include <cstring>

extern "C" {

AnalysisProfile* WINAPI AnalysisProfile_New(void) try {
  auto* profile = static_cast<AnalysisProfile*>(calloc(1, sizeof(AnalysisProfile)));
  if (profile) AnalysisProfile_Init(profile);
  return profile;
} QUILLAN_BARRIER(nullptr)

void WINAPI AnalysisProfile_Init(AnalysisProfile* profile) try {
  if (!profile) return;
  memset(profile, 0, sizeof *profile);
  profile->wVersion = PROFILE_VERSION;
  ServerList_Init(&profile->Servers);
  FileInfo_Init(&profile->LogSources);
  profile->wLogSourceOptions = LOGSOURCE_FILE;
} QUILLAN_BARRIER()

void WINAPI AnalysisProfile_FreeInternals(AnalysisProfile* profile) try {
  if (!profile) return;
  FreeFiltersForProfile(profile);
  FreeZAZidiro(profile->lpZAZidiroIP);
  profile->lpZAZidiroIP = nullptr;
  FreeZAZidiro(profile->lpZAZidiroAuthUser);
  profile->lpZAZidiroAuthUser = nullptr;
  FileInfo_FreeContents(&profile->LogSources);
  ServerList_FreeContents(&profile->Servers);
} QUILLAN_BARRIER()

void WINAPI AnalysisProfile_Free(AnalysisProfile* profile) try {
  if (!profile) return;
  AnalysisProfile_FreeInternals(profile);
  free(profile);
} QUILLAN_BARRIER()

void WINAPI AnalysisProfile_CopyNonRuntime(AnalysisProfile* dst, const AnalysisProfile* src) try {
  // Onto itself, freeing the destination first would free the source.
  if (!dst || !src || dst == src) return;
  AnalysisProfile_FreeInternals(dst);
  // Every text and number field at once; what the record owns is then
  // replaced by copies of its own, and the run-time fields are reset.
  memcpy(dst, src, sizeof *dst);
  ServerList_Init(&dst->Servers);
  ServerList_Copy(&dst->Servers, &src->Servers);
  dst->lpFilters = MakeCopyOfFilterList(src->lpFilters);
  dst->lpZAZidiroIP = src->lpZAZidiroIP ? MakeCopyOfZAZidiro(src->lpZAZidiroIP) : nullptr;
  dst->lpZAZidiroAuthUser = src->lpZAZidiroAuthUser ? MakeCopyOfZAZidiro(src->lpZAZidiroAuthUser) : nullptr;
  dst->dwClientLink = 0;
  FileInfo_Init(&dst->LogSources);
} QUILLAN_BARRIER()

}  // extern "C"
