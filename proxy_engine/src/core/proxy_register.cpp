// Registration of the proxy module with the proxy engine: the program folder
// and the module's folders, the engine settings, the date conventions, the
// DNS queue and cache, and the network libraries. Nothing of it happens at
// the library's attach. A refused registration (three clients at once, or no
// memory for the DNS queue) leaves every engine-wide value as it was.
#include "brokkan_register.h"

#include <cstring>
#include <string>

#include "dns_cache.h"
#include "dns_lookup.h"
#include "dns_queue.h"
#include "download_folders.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "engine_text_cache.h"
#include "engine_texts.h"
#include "export_barrier.h"
#include "folders.h"
#include "host_classify.h"
#include "http_client.h"
#include "odbc_log_source.h"
#include "page_titles.h"
#include "proxy_dns_site.h"
#include "proxy_interval_file.h"
#include "proxy_kept_day.h"
#include "proxy_tables.h"
#include "quillan_ini.h"
#include "record_blocks.h"
#include "settings_reader.h"
#include "title_cache.h"
#include "url_transfer.h"

namespace {

constexpr char kIntl[] = "intl";

// The base INI's [intl] value, else WIN.INI's, else the fallback; only the
// first character counts.
void ReadSeparator(char (&out)[2], const char* key, const char* fallback) {
  char value[2] = "";
  GetBaseProfileString(kIntl, key, "", value, sizeof value);
  if (value[0] == '\0') GetProfileStringA(kIntl, key, fallback, value, sizeof value);
  memcpy(out, value, sizeof value);
}

// The Windows conventions, and the set the numeric log dates are read by:
// the base INI's [intl] where it sets them (iDate 99 is not set).
void ReadDateConventions(EngineSettings& s, IniSections& moduleIni) {
  ReadIntlSettings(s, moduleIni);
  int order = GetBaseProfileInt(kIntl, "iDate", 99);
  s.engineDateOrder = order == 99 ? s.systemDateOrder : static_cast<uint16_t>(order);
  ReadSeparator(s.engineTimeSeparator, "sTime", ":");
  ReadSeparator(s.engineDateSeparator, "sDate", "/");
}

// The module, data-files, template and reports folders; an existing folder
// is no error, and parent folders are not made.
void MakeModuleFolders() {
  char path[MAX_PATH];
  for (auto get : {RIR_GetMainPath, RIR_GetDatfilesPath, RIR_GetTemplatePath, RIR_GetReportsPath}) {
    get(path);
    RIR_StripTrailingSlash(path);
    CreateDirectoryA(path, nullptr);
  }
}

}  // namespace

extern "C" BROKKAN_API short WINAPI RIR_Register(WORD timeout, WORD client_id, RIR_PEEK_MESSAGE_PROC pump,
                                                 DWORD* network_word, HINSTANCE module, HINSTANCE resources,
                                                 DWORD, HANDLE logon_token,
                                                 RIR_DISPLAY_ERROR_PROC display_error) try {
  // The limit is checked before anything is replaced, so a refused client
  // cannot disturb the clients already registered.
  const bool first = EngineClients_NeverRegistered();
  if (EngineClients_Full()) return -1;

  // The program folder goes with the registration: taken aside until the
  // queue is there.
  const std::string previousFolder = Engine_ProgramFolder();
  RIR_InitApplicationPath(module);
  EngineSettings settings = Engine_Settings();
  IniSections moduleIni = ModuleIniReading();
  ReadRegistrationSettings(settings, moduleIni);
  // The queue of an earlier registration is freed as this one replaces it.
  if (!DnsQueue_Allocate(settings.dnsQueueSize)) {
    Engine_SetProgramFolder(previousFolder);
    return -1;
  }

  MakeModuleFolders();
  Engine_SetLogonToken(logon_token);
  glpfnDisplayReportError = display_error;
  Engine_SetResourceInstance(resources);
  char datfiles[MAX_PATH];
  RIR_GetDatfilesPath(datfiles);
  OpenDNSCache(datfiles);
  if (first) {
    Engine_ClearTextCache();
    ReadDateConventions(settings, moduleIni);
    EngineClients_Reset();
  }
  Engine_Settings() = settings;
  InitDNSLookupMode();
  DnsQueue_SetHostClassifier(ClassifyHostName);
  ProxDnsQueue_Install();
  OdbcLogSource_Install();

  const int slot = EngineClients_Take(client_id);
  // A title cache of another data folder goes back to its own file first.
  TitleCache_Save(Engine_DataFolder());
  Engine_SetDataFolder(datfiles);
  EngineClients_SetNetworkWord(slot, ACP_Register(timeout, pump, network_word));
  TitleCache_Load(Engine_DataFolder());

  EngineFixedTexts& texts = Engine_FixedTexts();
  texts.none = EngineText(5615);
  texts.numericIP = EngineText(5614);
  texts.unknown = EngineText(5616);
  return static_cast<short>(slot);
} QUILLAN_BARRIER(-1)

extern "C" BROKKAN_API void WINAPI RIR_DeRegister(short slot) try {
  // Look-up threads write into queue slots and call WinSock: they end
  // before either goes away.
  DnsQueue_StopLookups();
  // Transfers in flight hold sockets and FTP sessions of the libraries
  // released below.
  UrlTransfer_Shutdown();
  TitleFetch_Shutdown();
  HttpGet_CancelAll();
  TitleCache_Save(Engine_DataFolder());
  // "Detect" keeps the local copies, so that the next run fetches only
  // what changed.
  if (Engine_Settings().ftpDownloadMode != 1) DeleteDownloadFolders(Engine_DataFolder());
  const WORD network_word = EngineClients_Release(slot);
  Engine_ClearTextCache();
  CloseDNSCache();
  ACP_DeRegister(network_word);
  DnsQueue_Free();
  RecordBlocks_Release();
  ProxReleaseKeptDay();
  ProxReleaseWriterBlocks();
  ProxReleaseLinkBlocks();
} QUILLAN_BARRIER()

extern "C" BROKKAN_API void WINAPI RIR_StripTrailingSlash(char* path) try {
  if (!path) return;
  size_t n = strlen(path);
  if (n > 0 && path[n - 1] == '\\') path[n - 1] = '\0';
} QUILLAN_BARRIER()
