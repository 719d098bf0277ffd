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
#include "realtime_slots.h"
#include "record_blocks.h"
#include "page_titles.h"
#include "settings_reader.h"
#include "table_memory.h"
#include "title_cache.h"
#include "url_transfer.h"
#include "export_barrier.h"

namespace {

struct EngineClient {
  uint32_t inUse = 0;
  uint16_t clientId = 0;
  uint16_t networkWord = 0;
};

constexpr uint16_t kNeverRegistered = 65535;
constexpr int kMaxRegistrations = 3;

// The registration of the engine's clients: process-wide by design.
EngineClient g_clients[4];
uint16_t g_registrations = kNeverRegistered;
std::string g_data_folder;
HANDLE g_logon_token = nullptr;
DWORD g_network_started = 0;
EngineCallbacks g_callbacks;

}  // namespace

const std::string& Engine_DataFolder() { return g_data_folder; }
HANDLE Engine_LogonToken() { return g_logon_token; }
void Engine_SetLogonToken(HANDLE token) { g_logon_token = token; }
DWORD Engine_NetworkStarted() { return g_network_started; }
EngineCallbacks& Engine_Callbacks() { return g_callbacks; }

WORD ACP_Register(WORD, RIR_PEEK_MESSAGE_PROC pump, DWORD* network_started) {
  if (network_started) {
    // Bound by their first user: a run without look-ups or downloads never
    // pays for them.
    g_network_started = WantNetworkLibraries() ? 1 : 0;
    *network_started = g_network_started;
  }
  g_callbacks = EngineCallbacks{};
  g_callbacks.currentPump = pump;
  g_callbacks.registeredPump = pump;
  return 0;
}

WORD ACP_DeRegister(WORD) {
  // The chart server that the client started when it loaded would
  // otherwise outlive the program.
  FreeGSWLibrary(1);
  ReleaseNetworkLibraries();
  UnloadODBCLibrary();
  g_network_started = 0;
  return 0;
}

extern "C" QUILLAN_API short WINAPI RIR_Register(const char* data_folder, WORD timeout, WORD client_id,
                                                 RIR_PEEK_MESSAGE_PROC pump, DWORD* network_started,
                                                 HINSTANCE resources, HANDLE logon_token,
                                                 RIR_DISPLAY_ERROR_PROC display_error) try {
  // The limit is checked before anything is replaced, so a refused client
  // cannot disturb the clients already registered.
  bool first = g_registrations == kNeverRegistered;
  int made = first ? 0 : g_registrations;
  if (made + 1 > kMaxRegistrations) return -1;

  Engine_EnsureProgramFolder();
  EngineSettings settings = Engine_Settings();
  ReadRegistrationSettings(settings);
  if (!DnsQueue_Allocate(settings.dnsQueueSize)) return -1;

  g_logon_token = logon_token;
  glpfnDisplayReportError = display_error;
  Engine_SetResourceInstance(resources);
  std::string folder = data_folder ? data_folder : "";
  OpenDNSCache(folder);

  if (first) {
    Engine_ClearTextCache();
    ReadIntlSettings(settings);
    for (auto& c : g_clients) c.inUse = 0;
    g_registrations = 0;
  }
  Engine_Settings() = settings;
  InitDNSLookupMode();
  DnsQueue_SetHostClassifier(ClassifyHostName);
  OdbcLogSource_Install();
  DayMerge_SetMonthSlotFinders(FindRealtimeSlot12, FindRealtimeSlot24);
  ++g_registrations;

  int index = 0;
  while (g_clients[index].inUse) ++index;  // at most three are ever taken
  EngineClient& client = g_clients[index];
  client.clientId = client_id;
  // A cache of another data folder goes back to its own file first.
  TitleCache_Save(g_data_folder);
  g_data_folder = folder;
  client.networkWord = ACP_Register(timeout, pump, network_started);
  TitleCache_Load(g_data_folder);
  client.inUse = 1;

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
  TitleCache_Save(g_data_folder);
  // "Detect" keeps the local copies, so that the next run fetches only
  // what changed.
  if (Engine_Settings().ftpDownloadMode != 1) DeleteDownloadFolders(g_data_folder);
  bool valid = index >= 0 && index < 4;
  // Only an entry in use gives its place back: a second deregistration of
  // the same index must not free another client's.
  if (valid && g_clients[index].inUse) {
    g_clients[index].inUse = 0;
    if (g_registrations != kNeverRegistered && g_registrations > 0) --g_registrations;
  }
  Engine_ClearTextCache();
  CloseDNSCache();
  ACP_DeRegister(valid ? g_clients[index].networkWord : 0);
  DnsQueue_Free();
  RecordBlocks_Release();
  TableBlocks_Release();
} QUILLAN_BARRIER()
