// The SNMP agent's registration state and the apply step of the option
// sheet (system_options.h).
#include "system_options.h"

#include <windows.h>

#include "host_state.h"

namespace vxh {

namespace {
constexpr char kExtensionAgents[] = "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters\\ExtensionAgents";
}  // namespace

std::string SnmpAgentKeyPath() {
  char word[PRD_TEXT_LEN] = "Product";
  if (host().product.GetProductRegKey) {
    char given[PRD_TEXT_LEN] = "";
    host().product.GetProductRegKey(given);
    given[sizeof given - 1] = '\0';
    if (given[0]) lstrcpynA(word, given, sizeof word);
  }
  return std::string("SOFTWARE\\Zerizizu Vuzuzevedur\\") + word + "\\VXAgent";
}

int ReadSnmpAgentState(const std::string& agent_key_path) {
  HKEY list = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensionAgents, 0, KEY_ALL_ACCESS, &list) != ERROR_SUCCESS) return -1;
  int state = 0;
  for (DWORD i = 0; state == 0; ++i) {
    char name[64], data[256];
    DWORD name_size = sizeof name, data_size = sizeof data - 1, type = 0;
    LONG r = RegEnumValueA(list, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data), &data_size);
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;
    data[data_size < sizeof data ? data_size : sizeof data - 1] = '\0';
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && lstrcmpiA(data, agent_key_path.c_str()) == 0) state = 1;
  }
  RegCloseKey(list);
  return state;
}

void ApplySystemOptions(const GeneralSheetState&) { StartRemoteServer(); }

}  // namespace vxh
