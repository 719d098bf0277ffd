// The extension agents that the service loads from its ExtensionAgents
// list, each answering for its own subtree, and the way one variable of a
// request travels to them and back.
#pragma once

#include <windows.h>
#include <snmp.h>

#include <string>
#include <vector>

#include "snmp_message.h"

namespace vxsnmp {

class ExtensionAgents {
 public:
  ExtensionAgents() = default;
  ~ExtensionAgents();
  ExtensionAgents(const ExtensionAgents&) = delete;
  ExtensionAgents& operator=(const ExtensionAgents&) = delete;

  // Loads the library at the full path and starts it; false (and nothing
  // kept) when it is not an agent or its start fails.
  bool Load(const std::string& path, DWORD uptime_reference);
  // Closes and unloads every agent.
  void Unload();

  // One variable of a GET, GET-NEXT or SET: the SNMPv1 error status (0 when
  // answered; for GET-NEXT, 2 when no agent has a later variable). The bind
  // holds the answer.
  int Query(uint8_t pdu, VarBind* bind);

  size_t Count() const { return agents_.size(); }
  // The agent's trap event (null when it sends none).
  HANDLE TrapEvent(size_t agent) const { return agents_[agent].trap_event; }
  // The agent's next waiting trap; false when it has none.
  bool NextTrap(size_t agent, TrapV1* trap);

 private:
  struct Agent {
    HMODULE library = nullptr;
    PFNSNMPEXTENSIONQUERY query = nullptr;
    PFNSNMPEXTENSIONTRAP trap = nullptr;
    PFNSNMPEXTENSIONCLOSE close = nullptr;
    HANDLE trap_event = nullptr;
    std::vector<uint32_t> region;
  };
  int Ask(const Agent& agent, uint8_t pdu, VarBind* bind);

  std::vector<Agent> agents_;  // in region order
};

// The paths of the agents' libraries: each value of the ExtensionAgents key
// names a key below HKEY_LOCAL_MACHINE whose "Pathname" is the library.
std::vector<std::string> ListedAgentLibraries(HKEY extension_agents);

}  // namespace vxsnmp
