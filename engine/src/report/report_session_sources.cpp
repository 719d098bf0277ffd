// Opening and closing a run's log sources, and the checks that refuse a run
// whose logs overlap or come from several machines.
#include <cstring>
#include <map>
#include <string>

#include "dns_cache.h"
#include "dns_lookup.h"
#include "log_paths.h"
#include "network_libs.h"
#include "progress_hub.h"
#include "report_session.h"
#include "export_barrier.h"

namespace {

// 75 minutes, handed to the overlap check as its tolerance.
constexpr DWORD kOverlapToleranceSeconds = 4500;
constexpr WORD kFormatIIS = 3;
constexpr WORD kFormatW3C = 11;

int WINAPI open_cancelled() { return IsSessionOpenCancelled() ? 1 : 0; }

// 0x8007 / 0x8008 when two open sources of one server name different
// server computers; 0 otherwise. Only formats that carry the name count.
WORD CheckMachines(const AnalysisProfile* profile, const FileInfo* info) {
  std::map<WORD, std::string> last;  // per server: computer of its previous source
  for (WORD i = 0; i < info->count; ++i) {
    if (!FileInfo_IsSourceOpen(info, i)) continue;
    RirRecord* first = nullptr;
    FileInfo_GetPendingRecord(info, i, &first);
    // A source without a pending record has nothing to compare and is skipped, as are the other
    // log formats.
    if (!first || (first->wLogFormat != kFormatW3C && first->wLogFormat != kFormatIIS)) continue;
    // A missing computer name counts as an empty one, so it differs from any source of the same
    // server that has a name.
    std::string name = first->lpszComputerName ? first->lpszComputerName : "";
    WORD server = FileInfo_GetServerIndex(info, i);
    auto seen = last.find(server);
    // Each source is compared with the previous one of its own server, ignoring case: "WEB1" then
    // "web1" passes, "WEB1" then "WEB2" ends the check. Different servers may name different
    // computers.
    if (seen != last.end() && _stricmp(seen->second.c_str(), name.c_str()) != 0)
      return ServerList_Count(&profile->Servers) > 1 ? REPORT_STATUS_MACHINES_SERVER
                                                     : REPORT_STATUS_MACHINES_PROFILE;
    last[server] = name;
  }
  return 0;
}

void CloseSources(FileInfo* info) {
  FileInfo_CloseAll(info);
  FileInfo_FreeContents(info);
}

}  // namespace

// The machine check runs first, so its status wins when the sources also overlap.
WORD CheckOpenSources(const AnalysisProfile* profile, const FileInfo* info) {
  if (WORD machines = CheckMachines(profile, info)) return machines;
  WORD servers = 0;
  BOOL overlap = FALSE;
  FileInfo_CheckOverlap(info, &servers, &overlap, kOverlapToleranceSeconds);
  if (!overlap) return 0;
  return profile->BrisklaneFlag ? REPORT_STATUS_OVERLAP_DATABASE : REPORT_STATUS_OVERLAP;
}

extern "C" {

// Returns 0 when the run may start and 0xFFFF when it is refused. A refusal before the sources are
// opened leaves *status at 0, so callers must test the return value and not the status alone.
WORD WINAPI RemoteADT_Cre8Report(AnalysisProfile* profile, const char*, DWORD startTime, DWORD endTime, DWORD,
                                 DWORD, char* firstLogPath, DWORD, DWORD* dnsLookupMode, WORD, WORD* status) try {
  WORD ignored = 0;
  if (!status) status = &ignored;
  *status = 0;
  if (!profile) return 0xFFFF;
  DWORD mode = profile->DNSLookup;

  char first[FILEINFO_PATH_LEN] = {};
  UINT32 protocol = ServerList_GetProtocol(&profile->Servers);
  if (protocol == LOGPROTOCOL_FTP || protocol == LOGPROTOCOL_HTTP) {
    // A remote log must already be downloaded; the close of a run resets this flag, so another
    // remote run needs it set again.
    if (!RemoteLog_DownloadReady()) return 0xFFFF;
    if (ServerInfo* server = ServerList_Get(&profile->Servers, 0)) ServerInfo_GetPath(server, first);
  }
  FileInfo* info = &profile->LogSources;
  if (info->count == 0 || !info->sources) return 0xFFFF;

  BOOL cancel = FALSE;
  WORD opened = FileInfo_Open(info, profile, static_cast<time_t>(startTime), static_cast<time_t>(endTime), first,
                              &cancel, open_cancelled);
  // The path is handed out before the checks, so a run refused by them still fills it. The
  // caller's buffer must hold kSessionPathLen bytes; the terminator is set by hand because strncpy
  // omits it for a text that fills the space.
  if (firstLogPath) {
    strncpy(firstLogPath, first, kSessionPathLen - 1);
    firstLogPath[kSessionPathLen - 1] = '\0';
  }
  *status = opened == 0 ? REPORT_STATUS_NO_DATA : CheckOpenSources(profile, info);
  // A plain overlap is only reported: the run goes on with its sources open and *status set. Any
  // other status, the database overlap included, closes the sources and refuses the run.
  if (*status != 0 && *status != REPORT_STATUS_OVERLAP) {
    CloseSources(info);
    return 0xFFFF;
  }

  // Without Winsock the run still starts, but with look-ups off, so the mode handed back can be 0
  // although the profile asks for them.
  if (mode != 0 && !Engine_Winsock().module) mode = 0;
  if (mode != 0) {
    if (!DNSCache_IsOpen()) DNSCache_Open(Engine_DnsCacheFolder());
    // One hidden window serves every session of the thread.
    if (!DnsLookup_Threaded() && !IsWindow(DnsLookup_Window())) CreateDNSWindow();
  }
  if (dnsLookupMode) *dnsLookupMode = mode;
  return 0;
} QUILLAN_BARRIER(0xFFFF)

WORD WINAPI RemoteADT_CloseReport(AnalysisProfile* profile) try {
  if (profile) CloseSources(&profile->LogSources);
  // Reset even when the profile is null.
  RemoteLog_SetDownloadReady(false);
  return 0;
} QUILLAN_BARRIER(0)

void WINAPI RIR_CheckFileOverLap(AnalysisProfile* profile, DWORD startTime, DWORD endTime, WORD* status) try {
  WORD ignored = 0;
  if (!status) status = &ignored;
  *status = 0;
  if (!profile) return;
  // The check opens a list of its own, so the profile's LogSources stay untouched; the list must
  // be closed and freed here.
  FileInfo* info = FileInfo_New();
  if (!info) return;
  FileInfo_AddServerList(nullptr, profile->szFileName, profile->ODBCDataSource, &profile->Servers, info, FALSE,
                         ExpandLogPath);
  WORD opened = FileInfo_Open(info, profile, static_cast<time_t>(startTime), static_cast<time_t>(endTime), nullptr,
                              nullptr, nullptr);
  *status = opened == 0 ? REPORT_STATUS_NO_DATA : CheckOpenSources(profile, info);
  FileInfo_CloseAll(info);
  FileInfo_Free(info);
} QUILLAN_BARRIER()

}  // extern "C"
