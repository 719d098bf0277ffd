// What registration keeps for the rest of the engine: the client slots, the
// data folder, the logon token, the network start result and the progress
// callbacks. Each engine's RIR_Register fills them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "quillan_callbacks.h"

// The data folder of the latest registration (ending in '\').
const std::string& Engine_DataFolder();
void Engine_SetDataFolder(const std::string& folder);
HANDLE Engine_LogonToken();
void Engine_SetLogonToken(HANDLE token);
// 1 when the network libraries were bound and started at registration.
DWORD Engine_NetworkStarted();

// Progress callbacks, called by the progress hub: the real-time progress
// callback, else the summary callback, else the current pump. The summary
// writer and the real-time update clear the current pump while they run and
// copy the registered pump back when they end.
typedef int(WINAPI* EngineRealtimeProgressProc)(void* key, const char* text, long count, int percent, long rate);
typedef int(WINAPI* EngineSummaryProgressProc)(int percent);
struct EngineCallbacks {
  EngineRealtimeProgressProc realtimeProgress = nullptr;
  EngineSummaryProgressProc summaryProgress = nullptr;
  RIR_PEEK_MESSAGE_PROC currentPump = nullptr;
  RIR_PEEK_MESSAGE_PROC registeredPump = nullptr;
};
EngineCallbacks& Engine_Callbacks();

// Binds the network libraries when network_started is given (storing the
// result through it) and installs the pump. Returns 0.
WORD ACP_Register(WORD timeout, RIR_PEEK_MESSAGE_PROC pump, DWORD* network_started);
// Releases the network libraries. Returns 0.
WORD ACP_DeRegister(WORD network_word);

// Client slots. At most three clients are registered at once; giving a slot
// back makes room for another, so a process may register and deregister as
// often as it likes.
constexpr int kEngineClientSlots = 4;
// True until the first registration.
bool EngineClients_NeverRegistered();
// True when one more registration would be refused.
bool EngineClients_Full();
// Clears every slot (the first registration).
void EngineClients_Reset();
// Takes the first free slot for the client; its index.
int EngineClients_Take(WORD client_id);
void EngineClients_SetNetworkWord(int index, WORD word);
// Gives a slot back (an index not in use changes nothing); the slot's
// network word, 0 for an index out of range.
WORD EngineClients_Release(short index);
