// The SNMP agent's registration with the SNMP service and the program's NT
// service, changed from the option sheet (system_options.h). Every failed
// registry or service step says so with its own message; none is taken for
// success.
#include "system_options.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "host_state.h"
#include "remote_server.h"
#include "vx_base_settings.h"
#include "vx_handles.h"
#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vx_windows_version.h"

namespace vxh {

namespace {

// Registers or removes the SNMP agent in the registry, and installs, starts or removes the
// program's NT service, to match the choices of the option sheet. SnmpAgentKeyPath names the
// agent's key, and ReadSnmpAgentState tells whether the SNMP service's list refers to it.
// ApplySystemOptions compares that state with what the user wants, makes the change and offers to
// restart the SNMP service if it succeeded. It then handles the program's own service, where a
// completed change ends this process. The same key path has to be used throughout, because the
// list entry is found by its text.
constexpr char kExtensionAgents[] = "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters\\ExtensionAgents";
constexpr char kAgentCaption[] = "Vexlanes SNMP Agent";
constexpr char kServiceCaption[] = "Vexlanes Service";
constexpr char kServiceExit[] =
    "Vexlanes Service will now exit. Please restart Vexlanes for the new settings to take effect.";

// Owns one registry key and closes it at the end of its scope. out() does not close a key already
// held, so use each object for a single open.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

void agent_message(UINT text_id) {
  ShowHostMessage(host().panel, LoadTextString(text_id, 0), kAgentCaption, MB_OK | MB_ICONWARNING);
}

std::string program_file() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  return path;
}

// Works in two steps: a key of the agent's own, whose "Pathname" gives the DLL, then an entry in
// the SNMP service's list that points to that key. It does not look for an existing entry;
// ApplySystemOptions calls it only when the state read was 0.
bool register_agent(const std::string& agent_key) {
  std::string agent_dll = program_file();
  // The DLL is expected beside the program: C:\App\host.exe gives C:\App\VXAgent.dll.
  agent_dll = agent_dll.substr(0, agent_dll.rfind('\\')) + "\\VXAgent.dll";
  bool ok = false;
  {
    RegKey key;
    ok = RegCreateKeyExA(HKEY_LOCAL_MACHINE, agent_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.out(),
                         nullptr) == ERROR_SUCCESS &&
         RegSetValueExA(key.get(), "Pathname", 0, REG_SZ, reinterpret_cast<const BYTE*>(agent_dll.c_str()),
                        static_cast<DWORD>(agent_dll.size() + 1)) == ERROR_SUCCESS;
  }
  if (!ok) {
    agent_message(32146);
  } else {
    RegKey list;
    ok = RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensionAgents, 0, KEY_ALL_ACCESS, list.out()) == ERROR_SUCCESS;
    if (ok) {
      // The first free number names the new value.
      char name[16];
      // With values 1, 2 and 4 present, the new one becomes 3, so a gap left by a removed agent is
      // filled again.
      for (unsigned n = 1;; ++n) {
        std::snprintf(name, sizeof name, "%u", n);
        if (RegQueryValueExA(list.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_FILE_NOT_FOUND) break;
      }
      ok = RegSetValueExA(list.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(agent_key.c_str()),
                          static_cast<DWORD>(agent_key.size() + 1)) == ERROR_SUCCESS;
    }
    if (!ok) agent_message(32147);
  }
  write_ini_text(keys::SnmpRoot, host().product.snmp_oid);
  return ok;
}

// Takes the list entry away before the key, so the list does not point to a deleted key if the
// second step fails. An agent that is not listed counts as a failure and brings up the message.
bool unregister_agent(const std::string& agent_key) {
  bool ok = false;
  {
    RegKey list;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensionAgents, 0, KEY_ALL_ACCESS, list.out()) == ERROR_SUCCESS) {
      for (DWORD i = 0;; ++i) {
        char name[64], data[256];
        // The sizes are set again on each turn because RegEnumValueA overwrites them. One byte of
        // data is held back, since a registry string may be stored without its terminator, which
        // is added below.
        DWORD name_size = sizeof name, data_size = sizeof data - 1, type = 0;
        LONG r = RegEnumValueA(list.get(), i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data),
                               &data_size);
        if (r == ERROR_MORE_DATA) continue;
        if (r != ERROR_SUCCESS) break;
        data[data_size < sizeof data ? data_size : sizeof data - 1] = '\0';
        // Registry paths ignore letter case, and so does this comparison.
        if ((type == REG_SZ || type == REG_EXPAND_SZ) && lstrcmpiA(data, agent_key.c_str()) == 0) {
          ok = RegDeleteValueA(list.get(), name) == ERROR_SUCCESS;
          // Deleting a value shifts the indexes of the enumeration, so the loop ends here instead
          // of going on.
          break;
        }
      }
    }
  }
  if (ok) ok = RegDeleteKeyA(HKEY_LOCAL_MACHINE, agent_key.c_str()) == ERROR_SUCCESS;
  if (!ok) agent_message(32148);
  return ok;
}

// Service states start at 1, so 0 stands for a failed query and matches none of them.
DWORD service_state(SC_HANDLE service) {
  SERVICE_STATUS status{};
  return QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

// The SNMP service loads its agents at its start: offer to restart it.
void restart_snmp_service() {
  // Without NT there is no service manager to ask, so the SNMP program is closed and started by
  // command line.
  if (!IsWindowsNtPlatform()) {
    if (ShowHostMessage(host().panel, LoadTextString(32149, 0), kAgentCaption, MB_YESNO | MB_ICONQUESTION) == IDYES) {
      WinExec("command.com /c snmp -close", SW_HIDE);
      WinExec("command.com /c snmp", SW_HIDE);
    }
    return;
  }
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ServiceHandle service(manager ? OpenServiceA(manager.get(), "SNMP", SERVICE_ALL_ACCESS) : nullptr);
  // Also reached when the service manager could not be opened, as service is then null.
  if (!service) {
    agent_message(32152);
    return;
  }
  const DWORD state = service_state(service.get());
  // A service that is paused or still changing state, or whose state could not be read, is left
  // alone, and the user is not asked.
  if (state != SERVICE_RUNNING && state != SERVICE_STOPPED) {
    OutputDebugStringA("Unknown Service state.\r\n");
    return;
  }
  if (ShowHostMessage(host().panel, LoadTextString(32149, 0), kAgentCaption, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  if (state == SERVICE_RUNNING) {
    SERVICE_STATUS status{};
    ControlService(service.get(), SERVICE_CONTROL_STOP, &status);
    bool stopped = false;
    // A stop request returns before the service has ended, so the state is checked up to ten
    // times, a second apart. A refused request shows up here too, as a service that never stops.
    for (int i = 0; i < 10 && !stopped; ++i) {
      stopped = service_state(service.get()) == SERVICE_STOPPED;
      if (!stopped) Sleep(1000);
    }
    if (!stopped) {
      agent_message(32150);
      return;
    }
  }
  if (!StartServiceA(service.get(), 0, nullptr)) agent_message(32151);
}

void end_program() { PostMessageA(host().main_window, WM_QUIT, 0, 0); }

// Installs and starts the service; false (with its message) when either
// fails, and then no service is left behind.
bool install_service() {
  HostState& h = host();
  // The quotes keep a path with blanks in one piece; without them C:\Program Files\App\host.exe
  // could be read as C:\Program with arguments.
  const std::string command = "\"" + program_file() + "\" /service";
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ServiceHandle service(manager ? CreateServiceA(manager.get(), h.product.names.service_name.c_str(),
                                                 h.product.names.service_display_name.c_str(), SERVICE_ALL_ACCESS,
                                                 SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS,
                                                 SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr)
                                : nullptr);
  if (!service) {
    ShowHostMessage(h.panel,
                    "Vexlanes Service failed to install/start. Administrator privileges is required to install and "
                    "start the Vexlanes Service.",
                    kServiceCaption, MB_OK | MB_ICONWARNING);
    return false;
  }
  const char* args[] = {"0"};
  if (!StartServiceA(service.get(), 1, args)) {
    char text[160];
    // GetLastError has to be read before another call, such as the message box, can replace the
    // code from StartServiceA.
    std::snprintf(text, sizeof text, "Vexlanes Service failed to start. Vexlanes will remove the Service. (%lu)",
                  GetLastError());
    ShowHostMessage(h.panel, text, "Vexlanes", MB_OK | MB_ICONWARNING);
    DeleteService(service.get());
    return false;
  }
  return true;
}

// Deleting only marks a service that still runs; it disappears once it has stopped and its handles
// are closed. That is why ApplySystemOptions ends the program after a successful removal.
bool remove_service() {
  HostState& h = host();
  ServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  ServiceHandle service(manager ? OpenServiceA(manager.get(), h.product.names.service_name.c_str(), DELETE)
                                : nullptr);
  if (!service) {
    ShowHostMessage(h.panel, "OpenService Failed", kServiceCaption, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (!DeleteService(service.get())) {
    ShowHostMessage(h.panel, "DeleteService Failed", kServiceCaption, MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

}  // namespace

// The path is relative to HKEY_LOCAL_MACHINE. Its middle part comes from the product's
// GetProductRegKey; if that is not set or gives an empty text, "Product" stands in, for a path
// ending in \Product\VXAgent.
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

// Gives 1 when the agent is listed, 0 when it is not, and -1 when the list cannot be opened. It
// asks for full access although it only reads, so an account that could not change the list gets
// -1 as well.
int ReadSnmpAgentState(const std::string& agent_key_path) {
  RegKey list;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kExtensionAgents, 0, KEY_ALL_ACCESS, list.out()) != ERROR_SUCCESS) return -1;
  int state = 0;
  for (DWORD i = 0; state == 0; ++i) {
    char name[64], data[256];
    DWORD name_size = sizeof name, data_size = sizeof data - 1, type = 0;
    LONG r = RegEnumValueA(list.get(), i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data), &data_size);
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;
    data[data_size < sizeof data ? data_size : sizeof data - 1] = '\0';
    if ((type == REG_SZ || type == REG_EXPAND_SZ) && lstrcmpiA(data, agent_key_path.c_str()) == 0) state = 1;
  }
  return state;
}

void ApplySystemOptions(const GeneralSheetState& s) {
  bool changed = false;
  // A state of -1 matches neither branch, so an unreadable list is left untouched.
  if (s.snmp_agent_state == 0 && s.agent_wanted) changed = register_agent(s.agent_key_path);
  else if (s.snmp_agent_state == 1 && !s.agent_wanted) changed = unregister_agent(s.agent_key_path);
  if (changed) restart_snmp_service();

  HostState& h = host();
  // Outside service mode a wanted service is installed; in service mode a changed logon needs a
  // restart and an unwanted service is removed. Other combinations change nothing and go on to the
  // remote server. A failed install or removal returns at once, and the program keeps running.
  if (!h.service_mode && s.service_wanted) {
    if (!install_service()) return;
    end_program();  // the service takes over
  } else if (h.service_mode && s.service_wanted && s.logon_changed) {
    ShowHostMessage(h.panel, kServiceExit, kServiceCaption, MB_OK | MB_ICONINFORMATION);
    end_program();
  } else if (h.service_mode && !s.service_wanted) {
    ShowHostMessage(h.panel, kServiceExit, kServiceCaption, MB_OK | MB_ICONINFORMATION);
    if (!remove_service()) return;
    end_program();
  }
  // The server rereads its settings and starts or stops to match them.
  remote::StartRemoteServer();
}

}  // namespace vxh
