// The proxy engine's remote-log exports over its .prx profile: which source
// the profile names, and whether its local copies may be read. The transfer
// itself is the shared url_transfer.cpp's.
#include <cstring>
#include <string>

#include "brokkan_url.h"
#include "engine_register.h"
#include "export_barrier.h"
#include "log_paths.h"
#include "profile_file_names.h"
#include "proxy_date_order.h"
#include "quillan_fileinfo.h"
#include "quillan_serverlist.h"
#include "url_transfer.h"

namespace {

// Process-wide: what the last open found to read, a local log path (date
// tokens expanded) or the pattern of a remote log's local copies.
std::string g_localPath;

int KindOf(const char* location) {
  char path[MAX_PATH] = "", host[SERVERINFO_NAME_LEN] = "";
  unsigned short port = 0;
  const int kind = SplitLogURL(location, path, sizeof path, host, sizeof host, &port);
  return kind < 0 ? LOGPROTOCOL_FILE : kind;
}

bool IsOdbc(const char* location) { return _strnicmp(location, "odbc:", 5) == 0; }

// At least one file answers to the path (which may hold wildcards).
bool AnyFileAt(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(path.c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool any = false;
  do {
    any = any || !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  } while (!any && FindNextFileA(h, &found));
  FindClose(h);
  return any;
}

}  // namespace

extern "C" {

BROKKAN_API WORD WINAPI RIR_OpenURL(HWND status, const char* profile_file, HGLOBAL* handle) try {
  UrlTransfer& t = Url();
  if (handle) *handle = nullptr;
  // A second open while a transfer runs is refused: the state is one.
  if (!UrlTransfer_Begin(status)) return 0xFFFF;
  if (!profile_file || !IsPlainFileName(profile_file) || !handle) return 0xFFFF;
  const std::string profileFile = profile_file;
  ProxyProfile* profile = ProxyProfile_New();
  if (!profile) return 0xFFFF;
  struct Freer {
    ProxyProfile* p;
    ~Freer() {
      SecureZeroMemory(p->LogFilePassword, sizeof p->LogFilePassword);
      ProxyProfile_Free(p);
    }
  } freer{profile};
  if (!ReadProxyProfile((Engine_DataFolder() + profileFile).c_str(), profile, 0)) return 0xFFFF;

  UrlStatusLine(5600, "Accessing: ", profile->LogFilePath);
  t.protocol = KindOf(profile->LogFilePath);
  g_localPath.clear();
  if (t.protocol != LOGPROTOCOL_FTP && t.protocol != LOGPROTOCOL_HTTP) {
    // A local file or an ODBC table is read where it is.
    char path[MAX_PATH] = "";
    snprintf(path, sizeof path, "%s", profile->LogFilePath);
    if (t.protocol == LOGPROTOCOL_FILE) NormalizeLogPath(path, Engine_DataFolder().c_str());
    g_localPath = path;
    t.mode = 0;
    *handle = UrlTransfer_NewHandle(status);
    return *handle ? 0 : 0xFFFF;
  }

  RemoteSource source;
  source.protocol = t.protocol;
  source.location = profile->LogFilePath;
  source.user = profile->LogFileUsername;
  source.password = profile->LogFilePassword;
  source.mode = static_cast<int>(profile->IncrementalUpdate);
  const WORD result = UrlTransfer_OpenRemote(status, profileFile, source, handle);
  SecureZeroMemory(&source.password[0], source.password.size());
  if (result == 0) g_localPath = DownloadFolderFor(profileFile) + "*.*";
  return result;
} QUILLAN_BARRIER(0xFFFF)

BROKKAN_API void WINAPI RIR_CloseFTP(HWND status, HGLOBAL handle, ProxyProfile* profile) try {
  const int protocol = profile ? KindOf(profile->LogFilePath) : Url().protocol;
  UrlTransfer_Close(status, handle, protocol, profile && IsOdbc(profile->LogFilePath));
} QUILLAN_BARRIER()

BROKKAN_API WORD WINAPI RIR_CloseURL(HWND status, HGLOBAL handle, ProxyProfile* profile) try {
  RIR_CloseFTP(status, handle, profile);
  if (!profile) return 0;
  const int protocol = KindOf(profile->LogFilePath);
  bool ready = false;
  if (protocol == LOGPROTOCOL_FTP || protocol == LOGPROTOCOL_HTTP) {
    // A cut or failed transfer leaves copies that are not the whole log.
    ready = UrlTransfer_FilesReady() && !g_localPath.empty() && AnyFileAt(g_localPath);
  } else if (protocol == LOGPROTOCOL_ODBC) {
    ready = !g_localPath.empty();
  } else {
    ready = !g_localPath.empty() && AnyFileAt(g_localPath);
  }
  // The copies' sources, span and date order, as the run will read them; a
  // profile whose order had to change is saved with it.
  if (ready) ready = ProxCheckLogDateOrder(status, profile, g_localPath.c_str()) != 0;
  profile->logReady = ready ? 1 : 0;
  return ready ? 0 : 0xFFFF;
} QUILLAN_BARRIER(0xFFFF)

BROKKAN_API WORD WINAPI RIR_FreeURL(ProxyProfile* profile) try {
  if (profile) {
    FileInfo_CloseAll(&profile->logSources);
    FileInfo_FreeContents(&profile->logSources);
  }
  UrlTransfer_SetFilesReady(false);
  return 0;
} QUILLAN_BARRIER(0)

}  // extern "C"
