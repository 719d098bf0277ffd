#include "profile_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "language.h"
#include "log_ids.h"
#include "module_state.h"

namespace vxlog {
namespace {

ProfileList g_building;  // the list an enumeration under way builds
// The records the list before the last one held: host records made from
// them may still be around until the host has installed its new list.
ProfileList g_retired;
// The host record made for each profile: it lives exactly as long as its
// profile, so every full rebuild of the host's list frees the records of
// the list before the last, as it frees their profiles.
std::unordered_map<const AnalysisProfile*, PROFILE*> g_records;

void FreeProfiles(ProfileList& list) {
  for (AnalysisProfile* p : list) {
    auto at = g_records.find(p);
    if (at != g_records.end()) {
      free(at->second);
      g_records.erase(at);
    }
    AnalysisProfile_Free(p);
  }
  list.clear();
}

void WINAPI SplashText(const char* text) {
  if (auto splash = host_callback<CB_HostSetSplashText>()) splash(text);
}

}  // namespace

ProfileList& profiles() {
  static ProfileList list;
  return list;
}

void FillProfileRecord(PROFILE* record, AnalysisProfile* p) {
  memset(record, 0, sizeof *record);
  record->Version = 1;
  record->Kind = MK_WebLog;
  lstrcpynA(record->Name, p->Description, sizeof record->Name);
  ServerList_GetDisplayName(&p->Servers, record->Detail);
  snprintf(record->ModuleText2, sizeof record->ModuleText2, "%s.%s", p->szFileName, p->szFileExt);
  record->ListSize = static_cast<INT32>(p->dwLogSizeKB);
  if (p->bSourcesReady || p->tLogStart || p->tLogEnd) {
    record->ListStart = p->tLogStart;
    record->ListEnd = p->tLogEnd;
  } else if (p->tDatabaseStart && p->tDatabaseEnd) {
    record->ListStart = p->tDatabaseStart;
    record->ListEnd = p->tDatabaseEnd;
  }
  record->Running = p->BrisklaneFlag && p->RealtimeAnalysis ? 1 : 0;
  record->Realtime = p->RealtimeAnalysis ? 1 : 0;
  record->ModuleProfile = p;
}

void KeepHostRecord(const AnalysisProfile* profile, PROFILE* record) { g_records[profile] = record; }

int FindProfileByDescription(const char* text) {
  const ProfileList& list = profiles();
  for (size_t i = 0; i < list.size(); ++i)
    if (strcmp(list[i]->Description, text) == 0) return static_cast<int>(i);
  return -1;
}

void FreeAllProfiles() {
  FreeProfiles(g_building);
  FreeProfiles(g_retired);
  FreeProfiles(profiles());
}

}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI LogFindProfile(HWND owner, PROFILE*, PROFILE*, PROFILE** out) {
  ModuleState& m = module();
  m.parent = owner;
  m.enumerating = true;
  *out = nullptr;
  ProfileList& current = profiles();
  AnalysisProfile* p = LogGetNextProfile(current.data(), static_cast<UINT32>(current.size()), SplashText);
  if (p) {
    auto* record = static_cast<PROFILE*>(calloc(1, sizeof(PROFILE)));
    if (!record) {
      AnalysisProfile_Free(p);
      m.enumerating = false;
      return MR_Failed;
    }
    g_building.push_back(p);
    KeepHostRecord(p, record);
    FillProfileRecord(record, p);
    *out = record;
    return MR_Done;
  }
  FreeProfiles(g_retired);
  g_retired = std::move(current);
  current = std::move(g_building);
  g_building.clear();
  m.enumerating = false;
  return MR_EndOfList;
}

extern "C" INT_PTR WINAPI LogRefreshProfile(HWND, PROFILE* record) {
  AnalysisProfile* p = ProfileOf(record);
  if (!p) return MR_Failed;
  ProfileList& list = profiles();
  LogFastRefresh(p, reinterpret_cast<DWORD_PTR>(list.data()), list.size(), nullptr);
  FillProfileRecord(record, p);
  return MR_Done;
}

extern "C" INT_PTR WINAPI VXM_DeleteProfile(HWND, PROFILE* record) {
  AnalysisProfile* p = ProfileOf(record);
  if (!p) return MR_Done;
  if (p->BrisklaneFlag || p->RealtimeAnalysis) RIR_DeleteRealtimeDatabase(p);
  char file_name[80];
  snprintf(file_name, sizeof file_name, "%s.%s", p->szFileName, p->szFileExt);
  RIR_DeleteSet(p, file_name, 1, nullptr);
  ProfileList& list = profiles();
  auto at = std::find(list.begin(), list.end(), p);
  // The host still holds its record until it drops it: the profile goes
  // with the next list.
  if (at != list.end()) {
    list.erase(at);
    g_retired.push_back(p);
  }
  return MR_Done;
}

extern "C" INT_PTR WINAPI LogGetProfileHelp(INT32, INT32) {
  static char help[kLngStringSize];
  LoadLngString(IDS_PROFILE_HELP, help);
  return reinterpret_cast<INT_PTR>(help);
}

extern "C" INT_PTR WINAPI VXM_IsHiddenFromPanel(void) { return 0; }

extern "C" INT_PTR WINAPI VXM_IsClusterProfile(PROFILE* record) {
  AnalysisProfile* p = ProfileOf(record);
  return p && ServerList_GetIsCluster(&p->Servers) ? 1 : 0;
}
