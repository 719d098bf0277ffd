// Profile entries and sets: creating, rewriting, copying, loading, listing
// and deleting the profile files of the data folder for the module.
#include "profile_sets.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "analysis_profile.h"
#include "download_folders.h"
#include "engine_hooks.h"
#include "engine_text_cache.h"
#include "folders.h"
#include "profile_file.h"
#include "profile_file_enumeration.h"
#include "profile_file_names.h"
#include "quillan_db.h"
#include "resource_string.h"
#include "vx_ui.h"
#include "export_barrier.h"

namespace {

// Process-wide: counts changes to the profile sets for every client.
DWORD g_change_counter = 12345;

// The one running listing of the data folder's profiles.
ProfileFileEnumeration g_enumeration("*.wlp");

struct SetText {
  UINT item;
  UINT string_id;
};

// The string ids do not follow the order of the item ids (569 has 5695, 571 has 5694), so an item
// is found by searching the rows. Each item appears once; of two rows with the same item, the
// search would take the first.
constexpr SetText kSetTextTable[] = {
    {0, 5677},     {1, 5678},     {2, 5679},     {3, 5680},     {4, 5681},     {561, 5682},  {562, 5683},
    {563, 5684},   {564, 5685},   {565, 5686},   {566, 5687},   {572, 5688},   {573, 5689},  {574, 5690},
    {575, 5691},   {567, 5692},   {568, 5693},   {569, 5695},   {570, 5696},   {571, 5694},  {16384, 5697},
    {12288, 5698}, {13312, 5699}, {5632, 5700},  {10496, 5701}, {5888, 5702},  {6144, 5703}, {8960, 5705},
    {8192, 5706},  {8448, 5707},  {7936, 5704},
};

void GiveUniqueName(AnalysisProfile* profile) {
  __BuildUniqueCyberFileName(nullptr, profile->szFileName, profile->szFileExt);
}

// Null when the file cannot be read, which makes LogGetNextProfile go on to the next name. A
// returned profile belongs to the caller.
AnalysisProfile* LoadListedProfile(const std::string& file_name, RIR_PROFILE_PROGRESS_PROC progress) {
  AnalysisProfile* profile = AnalysisProfile_New();
  if (!profile) return nullptr;
  if (!ReadCyberFile((ProfileDataFolder() + file_name).c_str(), profile)) {
    AnalysisProfile_Free(profile);
    return nullptr;
  }
  if (progress) progress(profile->Description);
  // Cleared after the read, so that whatever the file held in these three fields does not reach
  // the caller.
  profile->bSourcesReady = 0;
  profile->wRealtimeState = 0;
  profile->dwDatabaseState = 0;
  // The name of the file on disk replaces any name read from inside it. Cutting at the last dot
  // turns "a.b.wlp" into "a.b"; a name without a dot is kept whole.
  std::string base = file_name.substr(0, file_name.rfind('.'));
  VXUI_BufCopy(profile->szFileName, base.c_str(), sizeof profile->szFileName);
  VXUI_BufCopy(profile->szFileExt, "wlp", sizeof profile->szFileExt);
  return profile;
}

}  // namespace

DWORD ProfileSets_ChangeCounter() { return g_change_counter; }

extern "C" {

short WINAPI RIR_CreateCyberEntry(AnalysisProfile* profile) try {
  if (!profile) return -1;
  // Named before the write, because the file is written under the name held in the profile.
  GiveUniqueName(profile);
  // A profile that brings filters keeps them as they are. If the filter cannot be made, nothing is
  // written, though the profile already has its new name.
  if (!profile->lpFilters) {
    Filter* everything = CreateNewIncludeFilter();
    if (!everything) return -1;
    VXUI_BufCopy(everything->Name, "Include Everything", sizeof everything->Name);
    AddFilterToProfile(everything, profile, -1);
  }
  return WriteProfileFile(profile) ? 0 : -1;
} QUILLAN_BARRIER(-1)

short WINAPI RIR_UpdateCyberEntry(AnalysisProfile* profile) try {
  return WriteProfileFile(profile) ? 0 : -1;
} QUILLAN_BARRIER(-1)

short WINAPI RIR_PutSet(AnalysisProfile* profile) try { return WriteProfileFile(profile) ? 0 : -1; } QUILLAN_BARRIER(-1)

short WINAPI RIR_DuplicateCyberEntry(AnalysisProfile* source, AnalysisProfile* copy) try {
  if (!source || !copy) return -1;
  // The copy is taken from the file on disk, so changes in source that have not been written yet
  // are not in it.
  std::string from = ProfileFilePath(source->szFileName, source->szFileExt);
  if (from.empty()) return -1;
  char to[MAX_PATH];
  __BuildUniqueCyberFileName(to, copy->szFileName, copy->szFileExt);
  return CopyFileA(from.c_str(), to, FALSE) ? 0 : -1;
} QUILLAN_BARRIER(-1)

AnalysisProfile* WINAPI RIR_GetSet(const char* file_name) try {
  if (!IsPlainFileName(file_name)) return nullptr;
  AnalysisProfile* profile = AnalysisProfile_New();
  if (!profile) return nullptr;
  if (!ReadCyberFile((ProfileDataFolder() + file_name).c_str(), profile)) {
    AnalysisProfile_Free(profile);
    return nullptr;
  }
  return profile;
} QUILLAN_BARRIER(nullptr)

short WINAPI RIR_DeleteSet(AnalysisProfile* profile, const char* file_name, WORD delete_database, void*) try {
  if (!IsPlainFileName(file_name)) return -1;
  const std::string path = ProfileDataFolder() + file_name;
  if (delete_database == 1 && profile) RIR_DeleteRealtimeDatabase(profile);
  // A file that is already missing counts as deleted, so deleting a set a second time still
  // returns 0.
  bool gone = DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
              GetLastError() == ERROR_PATH_NOT_FOUND;

  size_t dot = path.rfind('.');
  // The extension is compared without regard to case: "site.wlp" and "site.WLP" both lead to the
  // folder "site.DIR". This runs even when the file could not be deleted.
  if (dot != std::string::npos && _strnicmp(path.c_str() + dot, ".wlp", 4) == 0)
    DeleteDownloadFolder(path.substr(0, dot) + ".DIR");
  ++g_change_counter;
  return gone ? 0 : -1;
} QUILLAN_BARRIER(-1)

short WINAPI RIR_QuerySetListChange(DWORD* last_seen, BOOL* changed, WORD) try {
  if (!last_seen || !changed) return 0;
  *changed = *last_seen != g_change_counter;
  // Brings the caller up to date, so the next call reports no change until another set is deleted.
  // A caller starting at 0 gets a change at once, as the counter starts at 12345.
  if (*changed) *last_seen = g_change_counter;
  return 0;
} QUILLAN_BARRIER(0)

AnalysisProfile* WINAPI LogGetNextProfile(AnalysisProfile** known, UINT32 count,
                                          RIR_PROFILE_PROGRESS_PROC progress) try {
  std::string name;
  while (g_enumeration.Next(name)) {
    DWORD_PTR link = 0;
    for (UINT32 i = 0; known && i < count; ++i) {
      const AnalysisProfile* k = known[i];
      if (k && std::string(k->szFileName) + "." + k->szFileExt == name) {
        // A profile the caller already holds passes its link to the newly loaded one; for a file
        // not among known, the link stays 0.
        link = k->dwClientLink;
        break;
      }
    }
    if (AnalysisProfile* profile = LoadListedProfile(name, progress)) {
      profile->dwClientLink = link;
      return profile;
    }
  }
  return nullptr;
} QUILLAN_BARRIER(nullptr)

short WINAPI RIR_GetSetString(UINT id, char* buffer, int size) try {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  for (const SetText& t : kSetTextTable) {
    if (t.item == id) {
      if (LoadStringResource(Engine_ResourceInstance(), t.string_id, buffer, size) > 0) return 0;
      break;
    }
  }
  // The id is printed in hexadecimal: 600, which has no row, gives "Unknown StringID=258".
  snprintf(buffer, size, "Unknown StringID=%x", id);
  return 0;
} QUILLAN_BARRIER(0)

void WINAPI GenerateCyberFilePath(char* buffer, const AnalysisProfile* profile) try {
  // The buffer must have room for MAX_PATH bytes. Without a profile it gets the folder alone,
  // ending in a backslash.
  if (!buffer) return;
  Engine_EnsureProgramFolder();
  std::string path = Engine_ProgramFolder() + EngineHook_Identity().moduleFolder + "datfiles\\";
  if (profile) path += std::string(profile->szFileName) + "." + profile->szFileExt;
  VXUI_BufCopy(buffer, path.c_str(), MAX_PATH);
} QUILLAN_BARRIER()

void WINAPI BuildLogProfileFilename(char* buffer, const AnalysisProfile* profile) try {
  if (!buffer) return;
  std::string path = ProfileDataFolder();
  if (profile) path += std::string(profile->szFileName) + "." + profile->szFileExt;
  VXUI_BufCopy(buffer, path.c_str(), MAX_PATH);
} QUILLAN_BARRIER()

}  // extern "C"
