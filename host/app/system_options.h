// What the option sheet changes outside VEXLANE.INI: the program's SNMP
// agent in the SNMP service's list of extension agents, and the NT service
// the program runs as. Applied once when the options frame ends with OK.
#pragma once

#include <string>

#include "general_options.h"

namespace vxh {

// "SOFTWARE\Zerizizu Vuzuzevedur\<product key>\VXAgent" under
// HKEY_LOCAL_MACHINE.
std::string SnmpAgentKeyPath();
// -1 without an extension-agent list (no SNMP service), 1 when a value of
// the list names the agent key (without regard to case), else 0.
int ReadSnmpAgentState(const std::string& agent_key_path);

// The registration, the service and the web server's restart, as the sheet
// asks for them.
void ApplySystemOptions(const GeneralSheetState& state);

}  // namespace vxh
