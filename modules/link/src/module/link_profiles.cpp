// The module's profile list and the profile operations the panel starts:
// list, edit (the wizard), delete, copy and report.
#include "link_profiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "link_memorized.h"
#include "link_module.h"
#include "link_report_dialog.h"
#include "link_report_module.h"
#include "described_files.h"
#include "report_folders.h"
#include "link_report.h"
#include "link_report_run.h"
#include "link_url.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxlink {
namespace {

// Owns the records given to the host. A freed entry becomes null and LinkModule_KeepProfile fills
// such gaps first, so a walk over the list must expect nulls.
std::vector<PROFILE*>& Profiles() {
  static std::vector<PROFILE*> list;
  return list;
}

// The .LAP files of the module folder, taken at the first call of an
// enumeration.
std::vector<std::string>& FileList() {
  static std::vector<std::string> files;
  return files;
}
// Index in FileList() of the file the next PSL_FindProfile call reads; there is one such position,
// so only one enumeration can run at a time.
size_t g_next_file = 0;

std::vector<std::string> ListProfileFiles() {
  std::vector<std::string> files;
  int count = 0;
  LinkProfileFileEntry* list = VXLA_GetProfileFileList(&count);
  for (int i = 0; i < count; ++i) files.push_back(list[i].path);
  VXUI_MyFree(list);
  return files;
}

PROFILE* NewProfileRecord() {
  auto* p = static_cast<PROFILE*>(calloc(1, sizeof(PROFILE)));
  return p;
}

bool ReadProfile(LinkAnalysisDataStruct* data, const char* lap) {
  VXLA_GetLinkAnalysisDataStruct(data, lap, FALSE);
  return data->profilePath[0] != 0;
}

// Only the data folder that the profile's own file name gives, inside the
// module folder, is ever emptied and removed.
void RemoveDataFolder(const char* lap) {
  char module_folder[MAX_PATH];
  GetLocalSubPath(ModuleInstance(), module_folder);
  char name[VXUI_PATH_LEN];
  // For a file LINK3.LAP the name becomes LINK3 and the folder VXM_LINK\LINK3, whatever folder the
  // .LAP itself lies in.
  VXUI_IsolateFilename(lap, name);
  VXUI_StripExtension(name);
  // An empty name or "." would mean the module folder itself and ".." the program folder above it,
  // and the deletion below would empty them.
  if (!name[0] || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) return;
  std::string folder = std::string(module_folder) + name;
  // A junction or other link is refused too: deleting through it would empty a folder elsewhere.
  DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return;
  LinkReport_DeleteFiles(folder.c_str(), "*.*");
  RemoveDirectoryA(folder.c_str());
}

}  // namespace

void LinkDataDeleter::operator()(LinkAnalysisDataStruct* data) const {
  if (!data) return;
  // The array goes first, while its pointer is still there to read; the wipe then clears the
  // structure, login data included, before the heap gets it back.
  VXUI_MyFree(data->filters);
  SecureZeroMemory(data, sizeof *data);
  free(data);
}

LinkData NewLinkData() { return LinkData(static_cast<LinkAnalysisDataStruct*>(calloc(1, sizeof(LinkAnalysisDataStruct)))); }

void LinkModule_FillProfile(const LinkAnalysisDataStruct* data, const char* lap_path, PROFILE* out) {
  memset(out, 0, sizeof *out);
  out->Version = 2;
  out->Kind = MK_Link;
  vxw::CopyBounded(out->Name, data->description);
  if (data->searchMode == 1) {
    vxw::CopyBounded(out->Detail, data->localFilePath);
  } else {
    char url[kUrlLen] = "";
    LinkUrl_Join(data, nullptr, data->webServerName, data->startingPage, url, 0, false);
    vxw::CopyBounded(out->Detail, url);
  }
  vxw::CopyBounded(out->ModuleText2, lap_path);
}

void LinkModule_NewProfileFile(char* out) {
  char folder[MAX_PATH];
  GetLocalSubPath(ModuleInstance(), folder);
  CreateDirectoryA(folder, nullptr);
  // With LINK0.LAP and LINK1.LAP on disk the answer is LINK2.LAP. No file is created here, so a
  // second call before the caller writes one returns the same name.
  for (int n = 0;; ++n) {
    snprintf(out, MAX_PATH, "%sLINK%d.LAP", folder, n);
    if (GetFileAttributesA(out) == INVALID_FILE_ATTRIBUTES) return;
  }
}

}  // namespace vxlink

using namespace vxlink;

PROFILE* LinkModule_KeepProfile(const PROFILE* profile) {
  if (!profile) return nullptr;
  PROFILE* copy = NewProfileRecord();
  if (!copy) return nullptr;
  *copy = *profile;
  auto& list = Profiles();
  auto slot = std::find(list.begin(), list.end(), nullptr);
  if (slot != list.end()) {
    *slot = copy;
  } else {
    // Growing the list may throw; the copy is in no list yet, so it is freed here and the caller
    // gets null.
    try {
      list.push_back(copy);
    } catch (...) {
      free(copy);
      return nullptr;
    }
  }
  return copy;
}

void LinkModule_ForgetProfile(PROFILE* profile, bool free_it) {
  if (!profile || !free_it) return;
  auto& list = Profiles();
  // The pointer is only compared until it is found in the list, so a record the module does not
  // hold is neither read nor freed.
  auto at = std::find(list.begin(), list.end(), profile);
  if (at == list.end()) return;
  free(*at);
  *at = nullptr;
}

void LinkModule_FreeProfiles() {
  for (PROFILE*& p : Profiles()) {
    free(p);
    p = nullptr;
  }
  Profiles().clear();
  FileList().clear();
}

PROFILE* LinkModule_FindProfileByPath(const char* path) {
  if (!path) return nullptr;
  for (PROFILE* p : Profiles())
    if (p && lstrcmpiA(p->ModuleText2, path) == 0) return p;
  return nullptr;
}

// The report settings chosen in "Create Link Analysis Report" over the
// profile's own, in data; false when the user cancelled.
static bool ChooseReportSettings(HWND owner, const PROFILE* profile, LinkAnalysisDataStruct* data) {
  LinkMemorizedReport record{};
  LinkReportDialogParams params{profile->ModuleText2, &record, FALSE, FALSE};
  if (LinkReportDialog_Run(owner, &params) != 1) {
    SecureZeroMemory(&record, sizeof record);
    return false;
  }
  // The profile is read first and the dialog's choices laid over it; the other way round the read
  // would undo them. The choices are wiped on both ways out.
  ReadProfile(data, profile->ModuleText2);
  LinkMemorizedReport_Apply(data, &record);
  SecureZeroMemory(&record, sizeof record);
  return true;
}

extern "C" {

// next_of is the record the host got last (null at the first call);
// previous is a record the host gives back, freed here.
INT_PTR WINAPI PSL_FindProfile(HWND, PROFILE* next_of, PROFILE* previous, PROFILE** out) try {
  if (out) *out = nullptr;
  LinkModule_ForgetProfile(previous, true);
  // next_of only tells a first call from a later one; the place in the list comes from
  // g_next_file. With no files the first call answers MR_Failed, not MR_EndOfList.
  if (!next_of) {
    FileList() = ListProfileFiles();
    g_next_file = 0;
    if (FileList().empty()) return MR_Failed;
  }
  if (g_next_file >= FileList().size()) {
    FileList().clear();
    g_next_file = 0;
    return MR_EndOfList;
  }
  // The index moves on before the file is read, so a call that fails below does not make the next
  // one try the same file again.
  const std::string lap = FileList()[g_next_file++];
  LinkData data = NewLinkData();
  if (!data) return MR_Failed;
  ReadProfile(data.get(), lap.c_str());
  PROFILE record;
  LinkModule_FillProfile(data.get(), lap.c_str(), &record);
  PROFILE* kept = LinkModule_KeepProfile(&record);
  if (!kept) return MR_Failed;
  if (out) *out = kept;
  return MR_Done;
} VXW_BARRIER(MR_Failed)

INT_PTR WINAPI PSL_EditProfile(HWND owner, PROFILE* profile, PROFILE** out) try {
  if (out) *out = nullptr;
  char lap[MAX_PATH];
  if (profile)
    vxw::CopyBounded(lap, profile->ModuleText2);
  else
    LinkModule_NewProfileFile(lap);
  LinkData data = NewLinkData();
  if (!data) return MR_Failed;
  if (VXLA_DoLinkAnalysisWizard(owner, data.get(), profile ? FALSE : TRUE, lap, 1, FALSE) != 1) return MR_Failed;
  PROFILE record;
  LinkModule_FillProfile(data.get(), lap, &record);
  // An edited profile is rewritten in place, so the pointer the host holds stays good; a new one
  // gets its own record in the list.
  PROFILE* result = profile;
  if (profile) {
    *profile = record;
  } else {
    result = LinkModule_KeepProfile(&record);
    if (!result) return MR_Failed;
  }
  if (out) *out = result;
  return MR_Done;
} VXW_BARRIER(MR_Failed)

INT_PTR WINAPI PSL_DeleteProfile(HWND, PROFILE* profile) try {
  if (!profile || !profile->ModuleText2[0]) return MR_Done;
  char lap[MAX_PATH];
  vxw::CopyBounded(lap, profile->ModuleText2);
  // The PROFILE record itself stays listed until the host gives it back through PSL_FindProfile or
  // the module shuts down.
  RemoveDataFolder(lap);
  DeleteFileA(lap);
  return MR_Done;
} VXW_BARRIER(MR_Failed)

INT_PTR WINAPI PSL_CopyProfile(HWND owner, PROFILE* profile, PROFILE** out) try {
  if (out) *out = nullptr;
  if (!profile) return MR_Failed;
  char lap[MAX_PATH];
  LinkModule_NewProfileFile(lap);
  if (!VXUI_MyCopyFile(profile->ModuleText2, lap)) return MR_Failed;
  std::string description = std::string("Copy of ") + profile->Name;
  // "Copy of " takes 8 characters, so a name of 71 still fits; one of 75 makes 83 and loses its
  // last 4.
  if (description.size() > 79) description.resize(79);
  WritePrivateProfileStringA("Main", "Description", description.c_str(), lap);
  // Three nulls with a file name flush the cached INI data, so the new description is on disk
  // before the wizard reads the copy.
  WritePrivateProfileStringA(nullptr, nullptr, nullptr, lap);
  PROFILE copy = *profile;
  vxw::CopyBounded(copy.ModuleText2, lap);
  vxw::CopyBounded(copy.Name, description.c_str());
  PROFILE* kept = LinkModule_KeepProfile(&copy);
  if (!kept) return MR_Failed;
  return PSL_EditProfile(owner, kept, out);
} VXW_BARRIER(MR_Failed)

// The report run from the panel: the report dialog, then a scan of the
// profile with its report after it.
INT_PTR WINAPI PSL_GenerateReport(HWND owner, PROFILE* profile, INT32) try {
  if (!profile) return MR_Failed;
  LinkData data = NewLinkData();
  if (!data) return MR_Failed;
  if (!ChooseReportSettings(owner, profile, data.get())) return MR_Cancelled;
  return VXLA_DoLinkAnalysis(owner, data.get(), profile->ModuleText2, 1) ? MR_Done : MR_Failed;
} VXW_BARRIER(MR_Failed)

// A report of the database the last scan left, without a new scan.
LinkProfileFileEntry* WINAPI VXLA_GetProfileFileList(int* count) try {
  // Zeroed before anything can fail, so a null return comes with a count of 0; the real count is
  // set once the list is filled.
  if (count) *count = 0;
  const std::vector<vxrep::DescribedFile> files =
      vxrep::ListDescribedFiles(vxrep::ModuleFolder(LinkReportModule()), "*.LAP", "Main", "Description",
                                "No profile description found");
  if (files.empty()) return nullptr;
  // The caller frees the block with VXUI_MyFree, as ListProfileFiles does.
  auto* list = static_cast<LinkProfileFileEntry*>(VXUI_MyAlloc(files.size() * sizeof(LinkProfileFileEntry)));
  if (!list) return nullptr;
  for (size_t i = 0; i < files.size(); ++i) {
    vxw::CopyBounded(list[i].path, files[i].path.c_str());
    vxw::CopyBounded(list[i].description, files[i].description.c_str());
  }
  if (count) *count = static_cast<int>(files.size());
  return list;
} VXW_BARRIER(nullptr)

INT_PTR WINAPI VXLA_GenerateReport(HWND owner, PROFILE* profile) try {
  if (!profile) return MR_Failed;
  LinkData data = NewLinkData();
  if (!data) return MR_Failed;
  if (!ChooseReportSettings(owner, profile, data.get())) return MR_Failed;
  // No report is started unless this mutex could be made. Its handle is kept in data until the
  // summary is finished, so it is destroyed before data is freed.
  data->dataPathMutex = VXLA_CreateMutexEx(owner, data->datPath, FALSE, TRUE);
  if (!data->dataPathMutex) return MR_Failed;
  data->flags |= LINK_REPORT_ASKED;
  BOOL produced = VXLA_GenerateLinkAnalysisSummary(owner, data.get(), nullptr, nullptr);
  VXLA_DestroyMutexEx(&data->dataPathMutex);
  return produced ? 1 : 0;
} VXW_BARRIER(0)

}  // extern "C"
