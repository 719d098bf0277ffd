// The proxy module's set of profiles: listing the ".prx" files of the data
// folder one per call, refreshing a listed profile's log facts for the main
// panel, and deleting a profile with its database and download copies.
#include <cstring>
#include <string>

#include "brokkan_profile.h"
#include "download_folders.h"
#include "export_barrier.h"
#include "log_paths.h"
#include "profile_file_enumeration.h"
#include "profile_file_names.h"
#include "proxy_database.h"
#include "proxy_date_order.h"
#include "proxy_profile_file.h"
#include "vx_ui.h"

namespace {

// The one running listing of the data folder's profiles, closed at its end.
ProfileFileEnumeration g_enumeration("*.prx");

// A listed file as a profile named after it; null when the file cannot be
// read or its name does not fit the profile's 8-character name field.
ProxyProfile* LoadListedProfile(const std::string& file_name, PROXY_PROFILE_STATUS_PROC progress) {
  const std::string base = file_name.substr(0, file_name.rfind('.'));
  if (base.empty() || base.size() >= PROXY_NAME_LEN) return nullptr;
  ProxyProfile* profile = ProxyProfile_New();
  if (!profile) return nullptr;
  if (!ReadProxyProfile((ProfileDataFolder() + file_name).c_str(), profile, 1)) {
    ProxyProfile_Free(profile);
    return nullptr;
  }
  if (progress) progress(profile->Description);
  profile->logReady = 0;
  VXUI_BufCopy(profile->name, base.c_str(), sizeof profile->name);
  VXUI_BufCopy(profile->extension, "prx", sizeof profile->extension);
  return profile;
}

bool StartsWithNoCase(const char* text, const char* prefix) {
  return _strnicmp(text, prefix, strlen(prefix)) == 0;
}

// Bits of statusBits: the kinds of log source a profile was seen with, the
// web engine's values (the module tests 0x18 for packed logs, 0x20 ODBC).
constexpr WORD kSeenPlain = 0x01, kSeenFtp = 0x02, kSeenHttp = 0x04, kSeenZip = 0x08, kSeenGzip = 0x10,
               kSeenOdbc = 0x20;

}  // namespace

extern "C" {

ProxyProfile* WINAPI LogGetNextProfile(ProxyProfile** known, UINT32 count, PROXY_PROFILE_STATUS_PROC progress) try {
  std::string name;
  // A file that cannot be read is passed over, so the profiles after it
  // still come and the next enumeration starts at the beginning.
  while (g_enumeration.Next(name)) {
    DWORD_PTR carried = 0;
    for (UINT32 i = 0; known && i < count; ++i) {
      const ProxyProfile* k = known[i];
      if (k && std::string(k->name) + "." + k->extension == name) {
        carried = k->moduleValue;
        break;
      }
    }
    if (ProxyProfile* profile = LoadListedProfile(name, progress)) {
      profile->moduleValue = carried;
      return profile;
    }
  }
  return nullptr;
} QUILLAN_BARRIER(nullptr)

int WINAPI ProxyFastRefresh(ProxyProfile* profile, ProxyProfile**, UINT32, PROXY_PROFILE_STATUS_PROC progress) try {
  if (!profile) return 1;
  if (progress) progress(profile->Description);
  const char* path = profile->LogFilePath;
  const bool ftp = StartsWithNoCase(path, "ftp://");
  const bool http = StartsWithNoCase(path, "http://");
  const bool odbc = StartsWithNoCase(path, "odbc:");
  WORD kind = odbc ? FILEINFO_KIND_ODBC : FILEINFO_KIND_PLAIN;
  profile->logReady = 0;
  // Only a local log is read here; a server's log is read once fetched for
  // a run, and its times stay those of the last run.
  if (!ftp && !http && !odbc) {
    char local[MAX_PATH];
    if (StartsWithNoCase(path, "file:///")) {
      if (SplitLogURL(path, local, sizeof local, nullptr, 0, nullptr) == kLogUrlTooLong) local[0] = '\0';
    } else {
      VXUI_BufCopy(local, path, sizeof local);
    }
    profile->logReady = local[0] && ProxReadLogTimeRange(profile, local, &kind) ? 1 : 0;
  }
  if (kind != FILEINFO_KIND_PLAIN) profile->logReady = 0;
  switch (kind) {
    case FILEINFO_KIND_ZIP: profile->statusBits |= kSeenZip; break;
    case FILEINFO_KIND_ODBC: profile->statusBits |= kSeenOdbc; break;
    case FILEINFO_KIND_GZIP: profile->statusBits |= kSeenGzip; break;
    default: profile->statusBits |= ftp ? kSeenFtp : http ? kSeenHttp : kSeenPlain; break;
  }
  // What the database holds widens the log's span.
  ProxGetDatabaseTimeSpan(profile);
  if (profile->firstLogTime && profile->databaseFirstTime && profile->databaseFirstTime < profile->firstLogTime)
    profile->firstLogTime = profile->databaseFirstTime;
  if (profile->lastLogTime && profile->databaseLastTime && profile->databaseLastTime > profile->lastLogTime)
    profile->lastLogTime = profile->databaseLastTime;
  return 1;
} QUILLAN_BARRIER(1)

int WINAPI RIR_DeleteSet(ProxyProfile* profile, const char* file_name, DWORD) try {
  // The name comes from the module and from remote administration: only a
  // plain name inside the data folder is deleted.
  if (!IsPlainFileName(file_name)) return -1;
  const std::string path = ProfileDataFolder() + file_name;
  if (profile && profile->Brisklane != BRISKLANE_NONE) ProxDeleteRealtimeDatabase(profile);
  const bool gone = DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  const size_t dot = path.rfind('.');
  if (dot != std::string::npos && _stricmp(path.c_str() + dot, ".prx") == 0)
    DeleteDownloadFolder(path.substr(0, dot) + ".DIR");
  ProxyProfiles_NoteChange();
  return gone ? 0 : -1;
} QUILLAN_BARRIER(-1)

}  // extern "C"
