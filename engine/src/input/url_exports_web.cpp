// The web engine's remote-log exports over its analysis profile: which
// source a profile names, and what a report reads once the copies are in.
// The transfer itself is url_transfer.cpp's.
#include <string>

#include "engine_register.h"
#include "export_barrier.h"
#include "log_paths.h"
#include "log_timespan.h"
#include "profile_file_names.h"
#include "quillan_fileinfo.h"
#include "quillan_profile_file.h"
#include "quillan_url.h"
#include "url_transfer.h"

namespace {

// Process-wide: the download exports name no run.
ServerList g_sources{};  // the source a report reads after a download

}  // namespace

extern "C" {

QUILLAN_API WORD WINAPI RIR_OpenURL(HWND status, const char* profile_file, HGLOBAL* handle) try {
  UrlTransfer& t = Url();
  if (handle) *handle = nullptr;
  // Begin runs before the argument checks, so a call refused for a bad name has still cleared the
  // flags of the last transfer.
  if (!UrlTransfer_Begin(status)) return 0xFFFF;
  // The name is appended to the data folder and also names the download folder and the list file,
  // so anything but a plain file name is refused.
  if (!profile_file || !IsPlainFileName(profile_file) || !handle) return 0xFFFF;
  const std::string profileFile = profile_file;
  AnalysisProfile* profile = AnalysisProfile_New();
  if (!profile) return 0xFFFF;
  // Frees the profile on every return below and when an exception unwinds, so whatever must
  // outlive the call has to be taken out of it first.
  struct Freer {
    AnalysisProfile* p;
    ~Freer() { AnalysisProfile_Free(p); }
  } freer{profile};
  if (!ReadCyberFile((Engine_DataFolder() + profileFile).c_str(), profile)) return 0xFFFF;

  char firstPath[SERVERINFO_PATH_LEN] = "";
  ServerList_GetPath(&profile->Servers, 0, firstPath);
  UrlStatusLine(5600, "Accessing: ", firstPath);
  const UINT32 count = ServerList_Count(&profile->Servers);
  t.protocol = static_cast<int>(ServerList_GetProtocol(&profile->Servers));
  // Any source but FTP and HTTP needs no transfer: its servers become the report's source as they
  // stand, and the handle only carries the status window.
  if (t.protocol != LOGPROTOCOL_FTP && t.protocol != LOGPROTOCOL_HTTP) {
    t.mode = 0;
    ServerList_FreeContents(&g_sources);
    ServerList_Copy(&g_sources, &profile->Servers);
    *handle = UrlTransfer_NewHandle(status);
    return *handle ? 0 : 0xFFFF;
  }
  // A remote profile must name exactly one server; none or two are refused before a connection is
  // tried.
  if (count != 1) return 0xFFFF;

  RemoteSource source;
  source.protocol = t.protocol;
  char display[SERVERLIST_DISPLAY_NAME_LEN] = "";
  ServerList_GetDisplayName(&profile->Servers, display);
  source.location = display;
  if (const ServerInfo* server = ServerList_Get(&profile->Servers, 0)) {
    source.user = server->username;
    source.password = server->password;
  }
  source.mode = static_cast<int>(profile->IncrementalUpdate);
  const WORD result = UrlTransfer_OpenRemote(status, profileFile, source, handle);
  SecureZeroMemory(&source.password[0], source.password.size());
  if (result != 0) return result;

  // Reached only once the transfer has opened, so a failed open leaves the earlier source in
  // place. From here on the report reads the download folder as a file source.
  ServerList_FreeContents(&g_sources);
  ServerList_Init(&g_sources);
  ServerList_SetProtocol(&g_sources, LOGPROTOCOL_FILE);
  const std::string copies = DownloadFolderFor(profileFile) + "*.*";
  ServerList_AddServer(&g_sources, "", copies.c_str(), "", "");
  return 0;
} QUILLAN_BARRIER(0xFFFF)

QUILLAN_API WORD WINAPI RIR_CloseFTP(HWND status, HGLOBAL handle, AnalysisProfile* profile) try {
  // Without a profile, the protocol noted when the transfer was opened is used.
  const UINT32 protocol = profile ? ServerList_GetProtocol(&profile->Servers) : static_cast<UINT32>(Url().protocol);
  UrlTransfer_Close(status, handle, static_cast<int>(protocol), protocol == LOGPROTOCOL_ODBC);
  return 0;
} QUILLAN_BARRIER(0)

QUILLAN_API WORD WINAPI RIR_CloseURL(HWND status, HGLOBAL handle, AnalysisProfile* profile) try {
  // The close must come before the ready check below: ending a transfer that is still running
  // takes the ready flag down.
  RIR_CloseFTP(status, handle, profile);
  if (!profile) return 0;
  const UINT32 protocol = ServerList_GetProtocol(&profile->Servers);
  // A remote source whose download failed has nothing a report may read.
  if ((protocol == LOGPROTOCOL_FTP || protocol == LOGPROTOCOL_HTTP) && !UrlTransfer_FilesReady()) {
    profile->bSourcesReady = 0;
    return 0xFFFF;
  }
  ServerList copy;
  ServerList_Init(&copy);
  ServerList_Copy(&copy, &g_sources);
  // An answer of 0 marks the profile not ready and returns 0xFFFF, just as a failed download does.
  int ok = DetectLogDateOrder(status, profile, &copy);
  ServerList_FreeContents(&copy);
  profile->bSourcesReady = ok ? 1 : 0;
  return ok ? 0 : 0xFFFF;
} QUILLAN_BARRIER(0xFFFF)

QUILLAN_API WORD WINAPI RIR_FreeURL(AnalysisProfile* profile) try {
  if (profile) {
    // The files are closed while the list still holds them; only then is the list freed.
    FileInfo_CloseAll(&profile->LogSources);
    FileInfo_FreeContents(&profile->LogSources);
  }
  UrlTransfer_SetFilesReady(false);
  return 0;
} QUILLAN_BARRIER(0)

}  // extern "C"
