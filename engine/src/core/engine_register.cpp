// Registration of clients with the engine. A refused registration (three
// clients registered at once, or no memory for the DNS queue) leaves every
// engine-wide value as it was. Deregistration gives a client's place back,
// so a process may register and deregister as often as it likes.
#include "engine_register.h"

#include <cstdint>

#include "day_merge.h"
#include "dns_cache.h"
#include "dns_lookup.h"
#include "dns_queue.h"
#include "download_folders.h"
#include "engine_settings.h"
#include "engine_text_cache.h"
#include "engine_texts.h"
#include "folders.h"
#include "hit_classify.h"
#include "http_client.h"
#include "host_classify.h"
#include "network_libs.h"
#include "odbc_api.h"
#include "odbc_log_source.h"
#include "quillan_charts.h"
#include "quillan_register.h"
#include "realtime_slots.h"
#include "record_blocks.h"
#include "page_titles.h"
#include "settings_reader.h"
#include "table_memory.h"
#include "title_cache.h"
#include "url_transfer.h"
#include "export_barrier.h"

extern "C" QUILLAN_API short WINAPI RIR_Register(const char* data_folder, WORD timeout, WORD client_id,
                                                 RIR_PEEK_MESSAGE_PROC pump, DWORD* network_started,
                                                 HINSTANCE resources, HANDLE logon_token,
                                                 RIR_DISPLAY_ERROR_PROC display_error) try {
  // The limit is checked before anything is replaced, so a refused client
  // cannot disturb the clients already registered.
  bool first = EngineClients_NeverRegistered();
  if (EngineClients_Full()) return -1;

  Engine_EnsureProgramFolder();
  EngineSettings settings = Engine_Settings();
  IniSections moduleIni = ModuleIniReading();
  ReadRegistrationSettings(settings, moduleIni);
  if (!DnsQueue_Allocate(settings.dnsQueueSize)) return -1;

  Engine_SetLogonToken(logon_token);
  glpfnDisplayReportError = display_error;
  Engine_SetResourceInstance(resources);
  std::string folder = data_folder ? data_folder : "";
  OpenDNSCache(folder);

  if (first) {
    Engine_ClearTextCache();
    ReadIntlSettings(settings, moduleIni);
    EngineClients_Reset();
  }
  Engine_Settings() = settings;
  InitDNSLookupMode();
  DnsQueue_SetHostClassifier(ClassifyHostName);
  OdbcLogSource_Install();
  DayMerge_SetMonthSlotFinders(FindRealtimeSlot12, FindRealtimeSlot24);

  int index = EngineClients_Take(client_id);
  // A cache of another data folder goes back to its own file first.
  TitleCache_Save(Engine_DataFolder());
  Engine_SetDataFolder(folder);
  EngineClients_SetNetworkWord(index, ACP_Register(timeout, pump, network_started));
  TitleCache_Load(Engine_DataFolder());

  EngineFixedTexts& texts = Engine_FixedTexts();
  texts.none = EngineText(5615);
  texts.numericIP = EngineText(5614);
  texts.unknown = EngineText(5616);
  return static_cast<short>(index);
} QUILLAN_BARRIER(-1)

extern "C" QUILLAN_API void WINAPI RIR_DeRegister(short index) try {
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
  WORD network_word = EngineClients_Release(index);
  Engine_ClearTextCache();
  CloseDNSCache();
  ACP_DeRegister(network_word);
  DnsQueue_Free();
  RecordBlocks_Release();
  TableBlocks_Release();
} QUILLAN_BARRIER()
