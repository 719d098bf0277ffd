#include "profile_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "brokkan_realtime.h"
#include "language.h"
#include "module_state.h"
#include "prox_identity.h"
#include "prox_ids.h"
#include "report_loop.h"

namespace vxprox {
namespace {

ProfileList g_building;  // the array an enumeration under way builds
// The profiles the array before the last one held: host entries made from
// them may still be around until the host has installed its new list.
ProfileList g_retired;
// The host entry made for each profile by the enumeration: it lives as
// long as its profile.
std::unordered_map<const ProxyProfile*, PROFILE*> g_entries;

void FreeProfiles(ProfileList& list) {
  for (ProxyProfile* p : list) {
    auto at = g_entries.find(p);
    if (at != g_entries.end()) {
      free(at->second);
      g_entries.erase(at);
    }
    ProxyProfile_Free(p);
  }
  list.clear();
}

void WINAPI SplashText(const char* text) {
  if (auto splash = vxlog::host_callback<CB_HostSetSplashText>()) splash(text);
}

}  // namespace

ProfileList& profiles() {
  static ProfileList list;
  return list;
}

bool ProfileList_Add(ProxyProfile* profile) try {
  profiles().push_back(profile);
  return true;
} catch (...) {
  return false;
}

bool ProfileList_Remove(ProxyProfile* profile) {
  ProfileList& list = profiles();
  auto at = std::find(list.begin(), list.end(), profile);
  if (at == list.end()) return false;
  list.erase(at);
  return true;
}

void SortByDescription(ProfileList& list) {
  std::stable_sort(list.begin(), list.end(), [](const ProxyProfile* a, const ProxyProfile* b) {
    return strcmp(a->Description, b->Description) < 0;
  });
}

void ProxFillProfileEntry(ProxyProfile* p, PROFILE* entry) {
  memset(entry, 0, sizeof *entry);
  entry->Version = 1;
  entry->Kind = MK_Proxy;
  lstrcpynA(entry->Name, p->Description, sizeof entry->Name);
  lstrcpynA(entry->Detail, p->LogFilePath, sizeof entry->Detail);
  snprintf(entry->ModuleText2, sizeof entry->ModuleText2, "%.8s.%.3s", p->name, p->extension);
  entry->ListSize = static_cast<INT32>(p->logSizeKB);
  if (p->logReady || p->firstLogTime || p->lastLogTime) {
    entry->ListStart = p->firstLogTime;
    entry->ListEnd = p->lastLogTime;
  } else if (p->databaseFirstTime && p->databaseLastTime) {
    entry->ListStart = p->databaseFirstTime;
    entry->ListEnd = p->databaseLastTime;
  }
  entry->Running = p->Brisklane && p->RealtimeAnalysis ? 1 : 0;
  entry->Realtime = p->RealtimeAnalysis ? 1 : 0;
  entry->ModuleProfile = p;
}

ProxyProfile* DeepCopy(const ProxyProfile& source) {
  ProxyProfile* copy = ProxyProfile_New();
  if (!copy) return nullptr;
  // CopyNonRuntime leaves the login out: the copy is a whole one.
  ProxyProfile_CopyNonRuntime(copy, &source);
  memcpy(copy->LogFileUsername, source.LogFileUsername, sizeof copy->LogFileUsername);
  memcpy(copy->LogFilePassword, source.LogFilePassword, sizeof copy->LogFilePassword);
  copy->logReady = source.logReady;
  copy->moduleValue = source.moduleValue;
  // A run's open connection stays with the profile that opened it.
  copy->odbcConnection = nullptr;
  return copy;
}

void FreeAllProfiles() {
  FreeProfiles(g_building);
  FreeProfiles(g_retired);
  FreeProfiles(profiles());
}

// Keeps a profile the host no longer lists until the next enumeration, as
// the host may still hold its entry.
void RetireProfile(ProxyProfile* profile) {
  if (ProfileList_Remove(profile)) g_retired.push_back(profile);
}

}  // namespace vxprox

using namespace vxprox;

extern "C" INT_PTR WINAPI LogFindProfile(HWND context, PROFILE*, PROFILE*, PROFILE** out) {
  vxlog::ModuleState& m = vxlog::module();
  m.parent = context;
  m.enumerating = true;
  prox().quiet = true;
  *out = nullptr;
  ProfileList& current = profiles();
  ProxyProfile* p = LogGetNextProfile(current.data(), static_cast<UINT32>(current.size()), SplashText);
  if (p) {
    auto* entry = static_cast<PROFILE*>(calloc(1, sizeof(PROFILE)));
    if (!entry) {
      ProxyProfile_Free(p);
      prox().quiet = false;
      m.enumerating = false;
      return MR_Failed;
    }
    g_building.push_back(p);
    g_entries[p] = entry;
    ProxFillProfileEntry(p, entry);
    *out = entry;
    return MR_Done;
  }
  SortByDescription(g_building);
  FreeProfiles(g_retired);
  g_retired = std::move(current);
  current = std::move(g_building);
  g_building.clear();
  prox().quiet = false;
  m.enumerating = false;
  return MR_EndOfList;
}

extern "C" INT_PTR WINAPI LogRefreshProfile(HWND, PROFILE* entry) {
  ProxyProfile* p = ProfileOf(entry);
  if (!p) return MR_Failed;
  ProfileList& list = profiles();
  ProxyFastRefresh(p, list.data(), static_cast<UINT32>(list.size()), SplashText);
  ProxFillProfileEntry(p, entry);
  return MR_Done;
}

extern "C" INT_PTR WINAPI VXM_DeleteProfile(HWND owner, PROFILE* entry) {
  ProxyProfile* p = ProfileOf(entry);
  if (!p) return MR_Done;
  char file_name[PROXY_NAME_LEN + PROXY_EXT_LEN + 2];
  snprintf(file_name, sizeof file_name, "%.8s.%.3s", p->name, p->extension);
  // A profile whose file stays would come back with the next list: say so.
  if (RIR_DeleteSet(p, file_name, 0) != 0)
    vxlog::MessageBoxById(owner, IDS_DELETE_ERROR_TEXT, IDS_DELETE_ERROR_CAPTION, MB_OK | MB_ICONSTOP);
  // Its background reports stop with it: the update event leaves the
  // running schedule (the module keeps the record for the host to free).
  if (auto* kept = reinterpret_cast<SCHEDULE_EVENT*>(p->moduleValue))
    if (auto remove = vxlog::host_callback<CB_HostDeleteScheduledEvent>()) remove(kept);
  RetireProfile(p);
  return MR_Done;
}

extern "C" INT_PTR WINAPI ProxGetProfileHelp(INT32, INT32) {
  static char help[vxlog::kLngStringSize];
  vxlog::LoadLngString(IDS_PROFILE_HELP, help);
  return reinterpret_cast<INT_PTR>(help);
}

extern "C" INT_PTR WINAPI VXM_IsHiddenFromPanel(void) { return 0; }

// One real-time pass from the host's panel timer: nobody waits on a box
// there, so a profile that cannot run in real time is told of in the
// scheduler log, once, as the setting is switched off in memory.
extern "C" INT_PTR WINAPI VXM_UpdateRealtime(HWND, PROFILE* entry) {
  ProxyProfile* p = ProfileOf(entry);
  if (!p) return PROX_UPDATE_NOTHING_NEW;
  auto warn = [&](WORD text) {
    char message[600];
    snprintf(message, sizeof message, vxlog::LoadLngString(text, 0), entry->Name);
    vxlog::WriteSchedulerLog(std::string("\t") + message);
  };
  if (p->RealtimeAnalysis && (p->statusBits & 0x18)) {
    warn(IDS_REALTIME_ZIPPED);
    p->RealtimeAnalysis = 0;
  } else if (p->Brisklane && (p->statusBits & 0x20)) {
    warn(IDS_REALTIME_ODBC);
    p->Brisklane = 0;
    p->RealtimeAnalysis = 0;
  }
  if (!p->RealtimeAnalysis && !p->Brisklane) return PROX_UPDATE_NOTHING_NEW;
  return static_cast<INT_PTR>(RIR_UpdateRealtime(
      reinterpret_cast<DWORD_PTR>(entry), p,
      reinterpret_cast<PROX_REALTIME_PROGRESS_PROC>(
          reinterpret_cast<void*>(vxlog::module().callbacks[CB_HostRealtimeProgress]))));
}
