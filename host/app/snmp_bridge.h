// The program's side of the SNMP bridge: a thread that answers the
// extension agent's GET, GET-NEXT and SET requests for the product's four
// variables, and the traps the program hands to the agent. The exchange
// runs through the named block, mutex and events of vx_snmp_block.h.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "vx_snmp_block.h"

namespace vxh::snmp {

// What the variables read and what a SET changes.
struct BridgeHooks {
  std::function<std::string()> panel_title;
  // [Defaults] of VEXLANE.INI.
  std::function<std::string(const char* key)> read_default;
  std::function<bool(const char* key, const char* value)> write_default;
  // Restarts the web server after a SET; called once the answer is back
  // with the agent, never while it waits.
  std::function<void()> restart_server;
  std::function<bool()> is_nt;
};

// The program's hooks: its panel, its VEXLANE.INI and its web server.
BridgeHooks ProgramBridgeHooks();

// Answers the get (2), get-next (3) or set (4) in the block. *restart is
// set when a SET changed the web server's setting.
void AnswerSnmpRequest(vxsnmp::SnmpSharedBlock* block, const BridgeHooks& hooks, bool* restart);

// The trap block's value text for a trap message.
std::string TrapValue(const char* message);

// One bridge: the named objects of one instance and the thread that
// answers on them.
class SnmpBridge {
 public:
  SnmpBridge() = default;
  ~SnmpBridge();
  SnmpBridge(const SnmpBridge&) = delete;
  SnmpBridge& operator=(const SnmpBridge&) = delete;

  // Creates (or opens) the objects for the identifier's instance and
  // starts the thread; true when it runs (also when it ran already).
  bool Start(const std::string& oid, BridgeHooks hooks);
  // Hands the message to the agent: 0 when it answered, -1 when it did not
  // (or the bridge has no block). Waits are bounded: a stuck agent costs
  // the caller at most a few seconds.
  int ExchangeTrap(const char* message);
  // Ends the thread and closes the objects (the program's bridge lives to
  // the process end; tests stop theirs).
  void Stop();
  bool Running() const { return thread_ != nullptr; }
  unsigned Instance() const { return instance_; }

 private:
  static DWORD WINAPI ThreadProc(void* self);
  void Serve();

  std::string oid_;
  unsigned instance_ = 0;
  BridgeHooks hooks_;
  HANDLE mutex_ = nullptr, get_request_ = nullptr, get_response_ = nullptr;
  HANDLE trap_request_ = nullptr, trap_response_ = nullptr, mapping_ = nullptr;
  HANDLE stop_ = nullptr, thread_ = nullptr;
  vxsnmp::SnmpSharedBlock* block_ = nullptr;
};

// Host callback 17 and the program's own traps ("Vexlanes is Up", ...):
// 0 when the trap was delivered, or traps are off (options bit 0x40
// clear, no product identifier); -1 when the agent did not answer. Starts
// the program's bridge with the first trap.
int SendSnmpTrap(const char* message);

}  // namespace vxh::snmp
