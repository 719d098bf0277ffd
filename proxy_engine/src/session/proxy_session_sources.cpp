// Opening a proxy run's log sources: the profile file read again for its
// look-up setting, a remote log only once its copies are complete, the
// profile's listed sources opened for the span; and their close.
#include <cstring>

#include "dns_cache.h"
#include "dns_lookup.h"
#include "engine_register.h"
#include "export_barrier.h"
#include "file_info.h"
#include "log_paths.h"
#include "profile_file_names.h"
#include "proxy_date_order.h"
#include "proxy_session.h"
#include "quillan_serverlist.h"
#include "url_transfer.h"

namespace {

constexpr WORD kNotOpen = 0xFFFF;
// What the report shows of a remote log's path.
constexpr size_t kRemoteNameShown = 80;

struct ProfileCopy {
  ProxyProfile* p = ProxyProfile_New();
  ~ProfileCopy() {
    if (!p) return;
    SecureZeroMemory(p->LogFilePassword, sizeof p->LogFilePassword);
    ProxyProfile_Free(p);
  }
};

int LogKind(const char* location) {
  char path[MAX_PATH] = "", host[SERVERINFO_NAME_LEN] = "";
  unsigned short port = 0;
  const int kind = SplitLogURL(location, path, sizeof path, host, sizeof host, &port);
  return kind < 0 ? LOGPROTOCOL_FILE : kind;
}

}  // namespace

WORD ProxOpenRunSources(ProxyProfile* profile, const char* profileFileName, time_t start, time_t end,
                        char* remoteLogName, DWORD* lookups, WORD* status) {
  *status = PROX_STATUS_NONE;
  if (remoteLogName) remoteLogName[0] = '\0';
  if (!profile || !profileFileName || !IsPlainFileName(profileFileName)) return kNotOpen;
  ProfileCopy copy;
  if (!copy.p) return kNotOpen;
  const std::string path = Engine_DataFolder() + profileFileName;
  if (Engine_DataFolder().empty() || !ReadProxyProfile(path.c_str(), copy.p, 1)) return kNotOpen;
  DWORD lookup = copy.p->DNSLookup;

  const int kind = LogKind(copy.p->LogFilePath);
  if (kind == LOGPROTOCOL_FTP || kind == LOGPROTOCOL_HTTP) {
    // Only whole copies are read: a cut download is no log.
    if (!UrlTransfer_FilesReady()) return kNotOpen;
    if (remoteLogName) {
      const size_t n = strnlen(copy.p->LogFilePath, kRemoteNameShown);
      memcpy(remoteLogName, copy.p->LogFilePath, n);
      remoteLogName[n] = '\0';
    }
  }
  FileInfo* sources = &profile->logSources;
  if (sources->count == 0 || !sources->sources) return kNotOpen;
  // Sources an earlier run left open are read again from their start.
  if (sources->wcNumOpen) FileInfo_CloseAll(sources);
  const WORD opened = FileInfo_OpenByOrder(sources, ProxDateOrderCode(profile->LogFileFormat), start, end,
                                           nullptr, nullptr, nullptr);
  if (opened == 0) {
    // The list stays: a start over another span may find records.
    FileInfo_CloseAll(sources);
    *status = PROX_STATUS_NO_DATA;
    return kNotOpen;
  }
  if (!Engine_NetworkStarted()) lookup = 0;
  if (lookups) *lookups = lookup;
  return 0;
}

void ProxStartLookups() {
  if (!DNSCache_IsOpen())
    DNSCache_Open(Engine_DnsCacheFolder().empty() ? Engine_DataFolder() : Engine_DnsCacheFolder());
  // One hidden window serves every run of the thread.
  if (!DnsLookup_Threaded() && !IsWindow(DnsLookup_Window())) CreateDNSWindow();
}

extern "C" {

BROKKAN_API WORD WINAPI RemoteADT_Cre8Report(ProxyProfile* profile, const char* profileFileName, DWORD startTime,
                                             DWORD endTime, DWORD, DWORD, char* remoteLogName, DWORD,
                                             DWORD* lookups, WORD* status) try {
  WORD ignored = 0;
  if (!status) status = &ignored;
  DWORD lookup = 0;
  const WORD opened = ProxOpenRunSources(profile, profileFileName, static_cast<time_t>(startTime),
                                         static_cast<time_t>(endTime), remoteLogName, &lookup, status);
  if (opened != 0) return opened;
  if (lookup) ProxStartLookups();
  if (lookups) *lookups = lookup;
  return 0;
} QUILLAN_BARRIER(kNotOpen)

BROKKAN_API WORD WINAPI RemoteADT_CloseReport(FileInfo* sources) try {
  if (sources) {
    FileInfo_CloseAll(sources);
    FileInfo_FreeContents(sources);
  }
  // The copies were used; the next run needs a new download.
  UrlTransfer_SetFilesReady(false);
  return 0;
} QUILLAN_BARRIER(0)

}  // extern "C"
