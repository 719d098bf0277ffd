// The engine's client slots and what registration keeps for the rest of the
// engine: the data folder, the logon token, the network start and the
// progress callbacks. Each engine's RIR_Register fills them.
#include "engine_register.h"

#include "network_libs.h"
#include "odbc_api.h"
#include "quillan_charts.h"

namespace {

struct EngineClient {
  uint32_t inUse = 0;
  uint16_t clientId = 0;
  uint16_t networkWord = 0;
};

constexpr uint16_t kNeverRegistered = 65535;
constexpr int kMaxRegistrations = 3;

// The registration of the engine's clients: process-wide by design.
EngineClient g_clients[kEngineClientSlots];
uint16_t g_registrations = kNeverRegistered;
std::string g_data_folder;
HANDLE g_logon_token = nullptr;
DWORD g_network_started = 0;
EngineCallbacks g_callbacks;

}  // namespace

const std::string& Engine_DataFolder() { return g_data_folder; }
void Engine_SetDataFolder(const std::string& folder) { g_data_folder = folder; }
HANDLE Engine_LogonToken() { return g_logon_token; }
void Engine_SetLogonToken(HANDLE token) { g_logon_token = token; }
DWORD Engine_NetworkStarted() { return g_network_started; }
EngineCallbacks& Engine_Callbacks() { return g_callbacks; }

bool EngineClients_NeverRegistered() { return g_registrations == kNeverRegistered; }

bool EngineClients_Full() {
  int made = EngineClients_NeverRegistered() ? 0 : g_registrations;
  return made + 1 > kMaxRegistrations;
}

void EngineClients_Reset() {
  for (auto& c : g_clients) c = EngineClient{};
  g_registrations = 0;
}

int EngineClients_Take(WORD client_id) {
  if (EngineClients_NeverRegistered()) EngineClients_Reset();
  ++g_registrations;
  int index = 0;
  while (g_clients[index].inUse) ++index;  // at most three are ever taken
  g_clients[index].clientId = client_id;
  g_clients[index].networkWord = 0;
  g_clients[index].inUse = 1;
  return index;
}

void EngineClients_SetNetworkWord(int index, WORD word) {
  if (index >= 0 && index < kEngineClientSlots) g_clients[index].networkWord = word;
}

WORD EngineClients_Release(short index) {
  if (index < 0 || index >= kEngineClientSlots) return 0;
  // Only an entry in use gives its place back: a second deregistration of
  // the same index must not free another client's.
  if (g_clients[index].inUse) {
    g_clients[index].inUse = 0;
    if (g_registrations != kNeverRegistered && g_registrations > 0) --g_registrations;
  }
  return g_clients[index].networkWord;
}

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
