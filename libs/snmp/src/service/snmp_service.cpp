// vx_snmp_service.exe: a small SNMP service for systems without one (Wine).
// Installed in the service manager as "SNMP" with the usual
// Parameters\ExtensionAgents list, it loads the agents listed there,
// answers SNMPv1 and v2c GET, GET-NEXT, GETBULK and SET on its UDP port and
// sends the agents' traps (SNMPv1) to the configured destinations.
//
// Settings under HKLM\SYSTEM\CurrentControlSet\Services\SNMP\Parameters:
//   Port (DWORD, default 161), Address (text, default 127.0.0.1);
//   ValidCommunities: one value per community, DWORD rights (4 read only,
//     8 read-write, 16 read-create); "public" read only when there is none;
//   TrapConfiguration\<community>: values "host" or "host:port" (162).
//
//   vx_snmp_service /install   adds the service and its Parameters keys
//   vx_snmp_service /remove    deletes the service
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "extension_agents.h"
#include "snmp_message.h"

namespace {

using namespace vxsnmp;

// Hosts SNMP extension agents as a Windows service. main either changes the service manager's
// database or hands over to the dispatcher, which calls ServiceMain; that runs Serve until g_stop
// is set. Serve reads the settings once, binds the socket, loads the agents and then waits on the
// stop event, the socket and the agents' trap events together. A datagram goes to Answer, which
// decodes it, checks the community and lets Respond query the agents one variable at a time; a
// trap event goes to SendTraps. All of this runs on the ServiceMain thread, and the control
// handler reaches it through g_stop.
constexpr char kServiceName[] = "SNMP";
constexpr char kParameters[] = "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters";
// Rights are compared by size, so 16 passes this threshold as 8 does and 4 does not.
constexpr DWORD kRightsReadWrite = 8;
// Repetitions one GETBULK may ask for.
constexpr int32_t kMaxRepetitions = 32;
// Datagrams read in one turn before traps and the stop request get a look.
constexpr int kDatagramsPerTurn = 64;
// Traps taken from one agent in one turn.
constexpr int kTrapsPerTurn = 16;

struct Community {
  std::string name;
  DWORD rights = 4;
};

struct Settings {
  std::string address = "127.0.0.1";
  unsigned short port = 161;
  std::vector<Community> communities;
  std::vector<std::pair<std::string, sockaddr_in>> trap_destinations;  // community, address
};

bool Resolve(const std::string& text, unsigned short default_port, sockaddr_in* out) {
  std::string host = text;
  unsigned short port = default_port;
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    const unsigned long p = std::strtoul(text.c_str() + colon + 1, nullptr, 10);
    if (p == 0 || p > 65535) return false;
    port = static_cast<unsigned short>(p);
  }
  addrinfo hints = {}, *found = nullptr;
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  std::memcpy(out, found->ai_addr, sizeof *out);
  out->sin_port = htons(port);
  freeaddrinfo(found);
  return true;
}

std::vector<std::pair<std::string, std::string>> TextValues(HKEY key) {
  std::vector<std::pair<std::string, std::string>> values;
  for (DWORD i = 0; i < 1000; ++i) {
    char name[256], data[256];
    // RegEnumValueA overwrites both sizes, so they are set again for each value. Data gets one
    // byte less than the buffer to leave room for a terminator; a value that doesn't fit is
    // skipped and the listing goes on.
    DWORD name_size = sizeof name, data_size = sizeof data - 1, type = 0;
    LONG r = RegEnumValueA(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data), &data_size);
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      // Registry text need not be stored with its terminating null, so one is added here.
      data[data_size < sizeof data ? data_size : sizeof data - 1] = '\0';
      values.emplace_back(name, data);
    } else if (type == REG_DWORD && data_size == sizeof(DWORD)) {
      DWORD v;
      std::memcpy(&v, data, sizeof v);
      // Numbers become decimal text so that callers handle one kind of value; ReadSettings turns a
      // community's rights back with strtoul.
      values.emplace_back(name, std::to_string(v));
    }
  }
  return values;
}

Settings ReadSettings() {
  Settings s;
  HKEY params = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kParameters, 0, KEY_READ, &params) != ERROR_SUCCESS) {
    s.communities.push_back({"public", 4});
    return s;
  }
  DWORD port = 0, size = sizeof port, type = 0;
  if (RegQueryValueExA(params, "Port", nullptr, &type, reinterpret_cast<BYTE*>(&port), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && port > 0 && port <= 65535)
    s.port = static_cast<unsigned short>(port);
  char address[64] = "";
  size = sizeof address - 1;
  if (RegQueryValueExA(params, "Address", nullptr, &type, reinterpret_cast<BYTE*>(address), &size) == ERROR_SUCCESS &&
      type == REG_SZ) {
    address[size < sizeof address ? size : sizeof address - 1] = '\0';
    if (address[0]) s.address = address;
  }
  HKEY key = nullptr;
  if (RegOpenKeyExA(params, "ValidCommunities", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (const auto& v : TextValues(key))
      s.communities.push_back({v.first, std::strtoul(v.second.c_str(), nullptr, 10)});
    RegCloseKey(key);
  }
  // Reached when the key is missing and also when it exists but holds no usable value.
  if (s.communities.empty()) s.communities.push_back({"public", 4});
  if (RegOpenKeyExA(params, "TrapConfiguration", 0, KEY_READ, &key) == ERROR_SUCCESS) {
    for (DWORD i = 0; i < 100; ++i) {
      char community[256];
      DWORD n = sizeof community;
      if (RegEnumKeyExA(key, i, community, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      HKEY destinations = nullptr;
      if (RegOpenKeyExA(key, community, 0, KEY_READ, &destinations) != ERROR_SUCCESS) continue;
      for (const auto& v : TextValues(destinations)) {
        sockaddr_in to = {};
        if (Resolve(v.second, 162, &to)) s.trap_destinations.emplace_back(community, to);
      }
      RegCloseKey(destinations);
    }
    RegCloseKey(key);
  }
  RegCloseKey(params);
  return s;
}

// The match is exact, case included, and the first entry wins. The pointer refers into s and is
// good only while s.communities is unchanged.
const Community* FindCommunity(const Settings& s, const std::string& name) {
  for (const Community& c : s.communities) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// Starts from the request, so its id, community and original variables go back unchanged, and
// results gathered before the failure are dropped. index counts from zero but the wire field from
// one: a failure at binds[0] is reported as 1.
Message ErrorResponse(const Message& in, int status, size_t index) {
  Message out = in;
  out.pdu = kPduResponse;
  out.error_status = status;
  out.error_index = static_cast<int32_t>(index + 1);
  return out;
}

// Builds the answer to a decoded request. GETBULK is handled first and returns by itself; the
// other kinds walk the variables in order. In v1 the first failing variable turns the whole answer
// into an error, whereas v2c marks a missing variable in place and carries on.
Message Respond(const Message& in, ExtensionAgents& agents) {
  Message out = in;
  out.pdu = kPduResponse;
  out.error_status = 0;
  out.error_index = 0;
  const bool v2 = in.version == kVersion2c;
  if (in.pdu == kPduGetBulk) {
    // GETBULK carries its two counts in the error fields. Negative counts become 0, and a
    // max-repetitions of 100 is cut to 32.
    const size_t non_repeaters = static_cast<size_t>(in.error_status < 0 ? 0 : in.error_status);
    const int32_t repetitions =
        in.error_index < 0 ? 0 : (in.error_index > kMaxRepetitions ? kMaxRepetitions : in.error_index);
    out.binds.clear();
    std::vector<VarBind> current;
    for (size_t i = 0; i < in.binds.size(); ++i) {
      VarBind b = in.binds[i];
      // This first step serves both groups: a non-repeater's result goes straight out, while a
      // repeater's becomes row one and the starting point for the next GET-NEXT.
      const int status = agents.Query(kPduGetNext, &b);
      if (status == 2)
        b.value = Value{kTagEndOfMibView};
      else if (status != 0)
        return ErrorResponse(in, status, i);
      if (i < non_repeaters)
        out.binds.push_back(std::move(b));
      else
        current.push_back(std::move(b));
    }
    for (int32_t r = 0; r < repetitions && !current.empty(); ++r) {
      bool more = false;
      for (VarBind& b : current) {
        // Rows are cut off at the variable cap, even in the middle. Ten repeaters and no
        // non-repeaters give six full rows and four entries of the seventh.
        if (out.binds.size() >= kMaxBinds) return out;
        out.binds.push_back(b);
        // A finished column still fills its place in the row, which keeps the columns aligned, but
        // it no longer asks for another row.
        if (b.value.tag == kTagEndOfMibView) continue;
        more = true;
      }
      // Stops before querying for a row that would not be sent.
      if (!more || r + 1 == repetitions) break;
      for (size_t i = 0; i < current.size(); ++i) {
        if (current[i].value.tag == kTagEndOfMibView) continue;
        const int status = agents.Query(kPduGetNext, &current[i]);
        if (status == 2)
          current[i].value = Value{kTagEndOfMibView};
        else if (status != 0)
          return ErrorResponse(in, status, non_repeaters + i);
      }
    }
    return out;
  }
  for (size_t i = 0; i < out.binds.size(); ++i) {
    // Works on a copy, so a failed query leaves the requested name in out for the exception values
    // below.
    VarBind b = out.binds[i];
    int status = agents.Query(in.pdu, &b);
    if (status == 0) {
      out.binds[i] = std::move(b);
      continue;
    }
    if (v2 && status == 2 && in.pdu == kPduGet) {
      out.binds[i].value = Value{kTagNoSuchObject};
      continue;
    }
    if (v2 && status == 2 && in.pdu == kPduGetNext) {
      out.binds[i].value = Value{kTagEndOfMibView};
      continue;
    }
    // Only SET can get here with v2c and status 2, since GET and GET-NEXT continued above. In v1
    // the 2 stays as it is.
    if (v2 && status == 2) status = 17;  // notWritable
    return ErrorResponse(in, status, i);
  }
  return out;
}

// The service's state, for its control handler.
SERVICE_STATUS_HANDLE g_status_handle = nullptr;
SERVICE_STATUS g_status = {};
HANDLE g_stop = nullptr;

// Stop and shutdown are accepted only while running, by which time ServiceMain has created g_stop.
// The pending states carry a wait hint of 5000 ms; the settled ones carry none.
void Report(DWORD state, DWORD exit_code = NO_ERROR) {
  g_status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
  g_status.dwCurrentState = state;
  g_status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
  g_status.dwWin32ExitCode = exit_code;
  g_status.dwWaitHint = state == SERVICE_RUNNING || state == SERVICE_STOPPED ? 0 : 5000;
  if (g_status_handle) SetServiceStatus(g_status_handle, &g_status);
}

// Runs on the dispatcher's thread, so it only reports and signals; Serve does the cleaning up
// after its wait returns.
void WINAPI Control(DWORD control) {
  if (control == SERVICE_CONTROL_STOP || control == SERVICE_CONTROL_SHUTDOWN) {
    Report(SERVICE_STOP_PENDING);
    SetEvent(g_stop);
  }
}

void SendTraps(SOCKET socket, const Settings& s, ExtensionAgents& agents, size_t agent, const sockaddr_in& self) {
  for (int n = 0; n < kTrapsPerTurn; ++n) {
    TrapV1 trap;
    // The trap is taken from the agent before the destinations are looked at, so the agent's traps
    // are consumed even when the list is empty.
    if (!agents.NextTrap(agent, &trap)) return;
    std::memcpy(trap.agent_address, &self.sin_addr, 4);
    for (const auto& d : s.trap_destinations) {
      // The community belongs to the destination, so the packet is encoded anew for each one.
      trap.community = d.first;
      const std::vector<uint8_t> packet = EncodeTrapV1(trap);
      sendto(socket, reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()), 0,
             reinterpret_cast<const sockaddr*>(&d.second), sizeof d.second);
    }
  }
}

void Answer(SOCKET socket, const Settings& s, ExtensionAgents& agents, const uint8_t* data, size_t size,
            const sockaddr_in& from) {
  Message request;
  if (!DecodeMessage(data, size, &request, nullptr)) return;
  // An unknown community gets no answer at all, as SNMP has it.
  const Community* community = FindCommunity(s, request.community);
  if (!community) return;
  Message response;
  if (request.pdu == kPduSet && community->rights < kRightsReadWrite) {
    response = ErrorResponse(request, request.version == kVersion2c ? 17 : 2, 0);  // notWritable / noSuchName
  } else {
    response = Respond(request, agents);
  }
  std::vector<uint8_t> packet = EncodeMessage(response);
  // An IPv4 UDP datagram holds at most 65507 bytes. A larger answer is replaced by an error
  // without variables, which keeps the request id so the manager can match it.
  if (packet.size() > 65000) {
    Message too_big = request;
    too_big.pdu = kPduResponse;
    too_big.error_status = 1;  // tooBig
    too_big.error_index = 0;
    too_big.binds.clear();
    packet = EncodeMessage(too_big);
  }
  sendto(socket, reinterpret_cast<const char*>(packet.data()), static_cast<int>(packet.size()), 0,
         reinterpret_cast<const sockaddr*>(&from), sizeof from);
}

DWORD Serve() {
  const Settings s = ReadSettings();
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return ERROR_NETWORK_UNREACHABLE;
  SOCKET sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in self = {};
  self.sin_family = AF_INET;
  self.sin_port = htons(s.port);
  // One error code covers a bad address, a failed socket and a failed bind. The address must be a
  // numeric IPv4 one, as inet_pton looks up no names. Binding comes before the agents are loaded,
  // so a port in use ends the start without running any agent code.
  if (inet_pton(AF_INET, s.address.c_str(), &self.sin_addr) != 1 || sock == INVALID_SOCKET ||
      bind(sock, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
    if (sock != INVALID_SOCKET) closesocket(sock);
    WSACleanup();
    return ERROR_ADDRESS_ALREADY_ASSOCIATED;
  }
  ExtensionAgents agents;
  HKEY list = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, (std::string(kParameters) + "\\ExtensionAgents").c_str(), 0, KEY_READ, &list) ==
      ERROR_SUCCESS) {
    // One tick count is taken before the loop, so every agent is given the same start time.
    const DWORD start = GetTickCount();
    for (const std::string& path : ListedAgentLibraries(list)) agents.Load(path, start);
    RegCloseKey(list);
  }
  WSAEVENT readable = WSACreateEvent();
  // This also makes the socket non-blocking, which lets the read loop below end when the queue is
  // empty.
  WSAEventSelect(sock, readable, FD_READ);
  std::vector<HANDLE> waits = {g_stop, readable};
  std::vector<size_t> trap_agents;
  // A wait takes at most 64 handles and two are already in use, so up to 62 trap events fit.
  // trap_agents[k] names the agent behind waits[k + 2]: if only agents 0 and 2 have events,
  // waits[3] belongs to agent 2.
  for (size_t i = 0; i < agents.Count() && waits.size() < MAXIMUM_WAIT_OBJECTS; ++i) {
    if (agents.TrapEvent(i)) {
      waits.push_back(agents.TrapEvent(i));
      trap_agents.push_back(i);
    }
  }
  Report(SERVICE_RUNNING);
  // Static because 64 KB is a lot for a stack; Serve's single thread is its only user.
  static uint8_t datagram[65536];
  for (;;) {
    const DWORD r = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) break;
    if (r == WAIT_OBJECT_0 + 1) {
      // Reset before reading, so a datagram that arrives during the loop sets the event again. The
      // same happens when the loop ends at its limit with data still queued.
      WSAResetEvent(readable);
      for (int n = 0; n < kDatagramsPerTurn; ++n) {
        sockaddr_in from = {};
        int from_size = sizeof from;
        const int got = recvfrom(sock, reinterpret_cast<char*>(datagram), sizeof datagram, 0,
                                 reinterpret_cast<sockaddr*>(&from), &from_size);
        if (got < 0) {
          // A port-unreachable from an earlier answer is no reason to stop.
          if (WSAGetLastError() == WSAECONNRESET) continue;
          break;
        }
        Answer(sock, s, agents, datagram, static_cast<size_t>(got), from);
      }
      continue;
    }
    const size_t which = r - WAIT_OBJECT_0 - 2;
    if (which < trap_agents.size()) SendTraps(sock, s, agents, trap_agents[which], self);
  }
  agents.Unload();
  WSACloseEvent(readable);
  closesocket(sock);
  WSACleanup();
  return NO_ERROR;
}

// The stop event is manual-reset and made before any state that accepts a stop. Whatever Serve
// returns becomes the exit code the service manager shows.
void WINAPI ServiceMain(DWORD, char**) {
  g_status_handle = RegisterServiceCtrlHandlerA(kServiceName, Control);
  if (!g_status_handle) return;
  g_stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  Report(SERVICE_START_PENDING);
  const DWORD result = g_stop ? Serve() : GetLastError();
  Report(SERVICE_STOPPED, result);
}

// Can be run again: an existing service counts as success and the key is still made, with
// Parameters created on the way to ExtensionAgents. The path is quoted because it may contain
// spaces, and a truncated path is refused.
int Install() {
  char path[MAX_PATH] = "";
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  const std::string command = std::string("\"") + path + "\"";
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) {
    std::fprintf(stderr, "OpenSCManager failed (%lu)\n", GetLastError());
    return 1;
  }
  SC_HANDLE service = CreateServiceA(manager, kServiceName, "SNMP Service", SERVICE_ALL_ACCESS,
                                     SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, SERVICE_ERROR_NORMAL,
                                     command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  const DWORD error = service ? NO_ERROR : GetLastError();
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  if (error != NO_ERROR && error != ERROR_SERVICE_EXISTS) {
    std::fprintf(stderr, "CreateService failed (%lu)\n", error);
    return 1;
  }
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, (std::string(kParameters) + "\\ExtensionAgents").c_str(), 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "the ExtensionAgents key could not be made\n");
    return 1;
  }
  RegCloseKey(key);
  return 0;
}

int Remove() {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  SC_HANDLE service = manager ? OpenServiceA(manager, kServiceName, SERVICE_ALL_ACCESS) : nullptr;
  bool ok = false;
  if (service) {
    SERVICE_STATUS status = {};
    // The result is ignored, because a service that isn't running refuses the stop and must still
    // be deleted.
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    ok = DeleteService(service) != FALSE;
    CloseServiceHandle(service);
  }
  if (manager) CloseServiceHandle(manager);
  if (!ok) std::fprintf(stderr, "the service could not be removed (%lu)\n", GetLastError());
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && lstrcmpiA(argv[1], "/install") == 0) return Install();
  if (argc > 1 && lstrcmpiA(argv[1], "/remove") == 0) return Remove();
  // The table entry takes a non-const char*, so the name needs a writable array.
  char name[] = "SNMP";
  SERVICE_TABLE_ENTRYA table[] = {{name, ServiceMain}, {nullptr, nullptr}};
  // Blocks until the service has stopped. It fails at once when the program is started from a
  // console, which leads to the usage hint.
  if (!StartServiceCtrlDispatcherA(table)) {
    std::fprintf(stderr, "vx_snmp_service runs as the service \"SNMP\" (/install, /remove)\n");
    return 1;
  }
  return 0;
}
