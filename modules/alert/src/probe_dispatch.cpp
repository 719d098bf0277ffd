// The probes behind one poll, chosen by the monitor type.
#include "probe_dispatch.h"

#include <wininet.h>
#include <winnetwk.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "net_browse.h"
#include "nt_event_monitor.h"
#include "file_monitor.h"
#include "log_file_monitor.h"
#include "protocol_table.h"
#include "reach_probes.h"
#include "snmp_get_probe.h"
#include "snmp_trap_monitor.h"
#include "system_bindings.h"

namespace vxalrt {
namespace {

// Echo probes of all workers take turns: the ICMP library's replies are
// matched per handle, and a flood of parallel echoes only loses replies.
SRWLOCK g_echo_lock = SRWLOCK_INIT;

// Cuts the value to kProbeTextSize - 1 characters, so the buffer behind text must have the full
// kProbeTextSize bytes. A null text is accepted and means the caller wants only the verdict.
void SetText(char* text, const char* value) {
  if (text == nullptr) return;
  std::snprintf(text, kProbeTextSize, "%s", value);
}

// A null stop pointer means the poll cannot be cut short. The flag is read afresh on each call, so
// a loop has to call this again on every round to notice a change.
bool Stopping(const ProbeSettings& settings) { return settings.stop != nullptr && settings.stop->load() != 0; }

// Up to count bytes of source, always terminated.
void CopyField(char* out, size_t size, const char* source) { std::snprintf(out, size, "%s", source ? source : ""); }

// A network connection to a server's share or IPC, made with the profile's
// credentials and cancelled when the scope ends, when it was made.
class NetConnection {
 public:
  // A refused connection is only remembered in connected_, not reported: the caller's own query
  // then succeeds or fails with whatever access the process already has.
  NetConnection(const char* remote, const MonitorConfig& config) {
    // The name is copied because the destructor needs it again to cancel, and because lpRemoteName
    // takes a writable pointer.
    CopyField(remote_, sizeof remote_, remote);
    NETRESOURCEA resource{};
    resource.dwType = RESOURCETYPE_ANY;
    resource.lpRemoteName = remote_;
    connected_ = WNetAddConnection2A(&resource, config.Password, config.UserName, 0) == NO_ERROR;
  }
  ~NetConnection() {
    // Only a connection made here is cancelled. The last argument FALSE means no force: with files
    // still open on the connection, the cancel fails instead of cutting them off.
    if (connected_) WNetCancelConnection2A(remote_, 0, FALSE);
  }
  // A copy would cancel the same connection a second time, possibly while the other object still
  // relies on it.
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;

 private:
  char remote_[MAX_PATH] = "";
  bool connected_ = false;
};

// WinINet's entry points, looked up at run time. The pointers may be used only when whole is true,
// since a failed lookup leaves a null among them.
struct WinInet {
  HMODULE library = nullptr;
  decltype(&::InternetOpenA) InternetOpenA = nullptr;
  decltype(&::InternetOpenUrlA) InternetOpenUrlA = nullptr;
  decltype(&::InternetReadFile) InternetReadFile = nullptr;
  decltype(&::InternetCloseHandle) InternetCloseHandle = nullptr;
  decltype(&::HttpQueryInfoA) HttpQueryInfoA = nullptr;
  decltype(&::InternetSetOptionA) InternetSetOptionA = nullptr;
  bool whole = false;
};

template <typename F>
bool Bind(HMODULE library, F& target, const char* name) {
  // Stores the result even when it is null, so target then shows which function was not found. The
  // step through void* keeps compilers from warning about a cast between unrelated function types.
  target = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return target != nullptr;
}

BOOL CALLBACK BindWinInet(PINIT_ONCE, void* parameter, void**) {
  auto* w = static_cast<WinInet*>(parameter);
  w->library = LoadSystemLibrary("WININET.DLL");
  // TRUE is returned even on failure, because FALSE would leave the one-time initialization open
  // and have the next URL probe try the load again. With whole still false, ProbeUrl answers down
  // from then on.
  if (w->library == nullptr) return TRUE;
  bool whole = Bind(w->library, w->InternetOpenA, "InternetOpenA");
  // &= instead of && keeps going after a miss, so all six lookups are made and whole ends true
  // only if each succeeded.
  whole &= Bind(w->library, w->InternetOpenUrlA, "InternetOpenUrlA");
  whole &= Bind(w->library, w->InternetReadFile, "InternetReadFile");
  whole &= Bind(w->library, w->InternetCloseHandle, "InternetCloseHandle");
  whole &= Bind(w->library, w->HttpQueryInfoA, "HttpQueryInfoA");
  whole &= Bind(w->library, w->InternetSetOptionA, "InternetSetOptionA");
  w->whole = whole;
  return TRUE;
}

// Bound once, on the first URL probe, and kept while the module runs.
const WinInet& UrlBinding() {
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  static WinInet binding;
  // Workers arriving while another one is binding wait here until it has finished, so none sees a
  // half-filled binding. Afterwards the structure is only read and needs no lock.
  InitOnceExecuteOnce(&once, BindWinInet, &binding, nullptr);
  return binding;
}

}  // namespace

// The cases must stay in step with the switch in RunProbe: a type added to only one of them is
// either announced and then answered as unsupported, or probed although it is denied here.
bool IsProbeSupported(int32_t monitor_type) {
  if (IsProtocolMonitorType(monitor_type)) return true;
  switch (monitor_type) {
    case MT_DISK_SPACE:
    case MT_NT_EVENT:
    case MT_NT_SERVICE:
    case MT_ODBC:
    case MT_URL:
    case MT_DNS:
    case MT_WINDOWS_SYSTEM:
    case MT_NETWARE_SERVER:
    case MT_FILE:
    case MT_LOG_FILE:
    case MT_SNMP_GET:
    case MT_SNMP_TRAP:
      return true;
    default:
      return false;
  }
}

int32_t ProbeEcho(const char* host, char* text) {
  // Held over the name lookup and all attempts, so a slow lookup delays the echo probes of the
  // other workers too. Every path below must reach the single release at the end.
  AcquireSRWLockExclusive(&g_echo_lock);
  int32_t up = kProbeDown;
  sockaddr_in address{};
  if (!ResolveHostAddress(host, 0, &address)) {
    SetText(text, "1 Cannot Resolve Address");
  } else {
    // Up to three echoes of 100 ms each, ending at the first good reply: a single lost packet does
    // not turn the monitor down, and a silent host costs about 300 ms after the lookup.
    for (int attempt = 0; attempt < 3 && up == kProbeDown; ++attempt) {
      int replied = 0;
      if (SendIcmpEcho(address, 100, &replied) && replied == 1) up = kProbeUp;
    }
    if (up == kProbeDown) SetText(text, "2 Missing reply from Ping");
  }
  ReleaseSRWLockExclusive(&g_echo_lock);
  return up;
}

int32_t ProbeTcp(const char* host, int32_t port, char* text, const ProbeSettings& settings) {
  sockaddr_in address{};
  if (!ResolveHostAddress(host, 0, &address)) {
    SetText(text, "1 Cannot Resolve Address");
    return kProbeDown;
  }
  // Set after the lookup, because ResolveHostAddress fills in only the family and the address.
  address.sin_port = htons(static_cast<u_short>(port));
  const DWORD limit = settings.max_connect_seconds * 1000;
  // The stop flag is checked once, before connecting; an attempt already begun may last the full
  // limit, 20000 ms with the default of 20 seconds.
  if (!Stopping(settings) && ConnectWithin(address, limit)) return kProbeUp;
  SetText(text, "4 Cannot connect to host");
  return kProbeDown;
}

int32_t ProbeDns(const char* host, int32_t port, char* text, const ProbeSettings& settings) {
  sockaddr_in server{};
  if (!ResolveHostAddress(host, 0, &server)) {
    SetText(text, "1 Cannot Resolve Address");
    return kProbeDown;
  }
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<u_short>(port));
  SocketOwner s(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (s.get() == INVALID_SOCKET) return kProbeDown;
  sockaddr_in any{};
  // Port 0 and the zero address let the system pick a free local port on any interface, so
  // parallel DNS probes do not collide.
  any.sin_family = AF_INET;
  if (bind(s.get(), reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
    SetText(text, "2 Socket failed to bind");
    return kProbeDown;
  }
  // A header with id 0, no flags and no question: any live server answers
  // it with an error code, which is all the probe asks for.
  const char query[12] = {};
  // The result is not checked: a datagram that was not sent simply gets no answer, and the loop
  // below ends with its time limit.
  sendto(s.get(), query, sizeof query, 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
  u_long non_blocking = 1;
  ioctlsocket(s.get(), FIONBIO, &non_blocking);

  constexpr DWORD kLimitMs = 5000;
  const DWORD start = GetTickCount();
  char reply[4096];
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;  // unsigned: wrap-safe
    // Leaving by this break, whether for time or for a stop, falls through to the "no response"
    // text and down.
    if (elapsed >= kLimitMs || Stopping(settings)) break;
    sockaddr_in from{};
    int from_length = sizeof from;
    const int got = recvfrom(s.get(), reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &from_length);
    if (got == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      // Would-block only means that nothing has arrived yet. Other errors end the probe at once,
      // for example the connection reset Windows reports when the server's host answers that the
      // port is closed.
      if (error != WSAEWOULDBLOCK) {
        SetText(text, "4 Failed to recvfrom server");
        return kProbeDown;
      }
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(s.get(), &readable);
      const DWORD left = kLimitMs - elapsed;
      // Waits in slices of at most 100 ms so that the stop flag is seen soon. With 4950 ms
      // elapsed, 50 ms are left and the wait is 50000 microseconds; elapsed is below the limit
      // here, so the subtraction cannot wrap.
      const DWORD slice = left < 100 ? left : 100;
      timeval wait{0, static_cast<long>(slice * 1000)};
      select(0, &readable, nullptr, nullptr, &wait);
      continue;
    }
    // Anyone may send to our port: only the server's own address and port
    // speak for it.
    if (from_length < static_cast<int>(sizeof from) || from.sin_addr.s_addr != server.sin_addr.s_addr ||
        from.sin_port != server.sin_port)
      continue;
    const auto* bytes = reinterpret_cast<const unsigned char*>(reply);
    // In a DNS header the top bit of byte 2 marks a response and the low four bits of byte 3 hold
    // the error code. Bytes 0x80 0x01 are a response with code 1, so the verdict is up. The length
    // test comes first because a shorter datagram leaves those bytes unset.
    if (got >= 4 && (bytes[2] & 0x80) != 0 && (bytes[3] & 0x0F) != 0) return kProbeUp;
    break;
  }
  SetText(text, "3 No response from DNS server");
  return kProbeDown;
}

int32_t ProbeUrl(const char* url, const ProbeSettings& settings) {
  const WinInet& w = UrlBinding();
  if (!w.whole || url == nullptr) return kProbeDown;
  HINTERNET internet = w.InternetOpenA("Vexlanes Alert", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (internet == nullptr) return kProbeDown;
  // A server that accepts and then says nothing must not hold the worker.
  DWORD limit_ms = settings.max_connect_seconds * 1000;
  // Set on the session handle before the page is opened, because the page handle inherits them.
  // Connect, send and receive each get the whole limit, so a poll can last longer than one limit.
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    w.InternetSetOptionA(internet, option, &limit_ms, sizeof limit_ms);
  static const char kHeaders[] = "Accept: */*\r\n";
  // The header length leaves out the terminating zero. The reload and no-cache-write flags make
  // the request go to the server, so a cached copy cannot pass for a live page.
  HINTERNET page = w.InternetOpenUrlA(internet, url, kHeaders, sizeof kHeaders - 1,
                                      INTERNET_FLAG_RELOAD | INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (page == nullptr) {
    w.InternetCloseHandle(internet);
    return kProbeDown;
  }
  int32_t up = kProbeDown;
  // Only HTTP has a status code to judge by; the prefix is compared without regard to case.
  if (_strnicmp(url, "http://", 7) == 0 || _strnicmp(url, "https://", 8) == 0) {
    char code[100] = "";
    DWORD length = sizeof code;
    // The code comes back as text, so its first digit gives the class: "204" is up, "404" and
    // "500" are down.
    if (w.HttpQueryInfoA(page, HTTP_QUERY_STATUS_CODE, code, &length, nullptr) && code[0] == '2') up = kProbeUp;
  } else {
    char content[1024];
    DWORD read = 0;
    static const char kErrorPage[] = "<html><head><title>Error ";
    // For other schemes a successful read is up, even of zero bytes, unless the content starts
    // with the error page's opening. The size test comes before the comparison so that a short
    // read is not compared with bytes that were never filled in.
    if (w.InternetReadFile(page, content, sizeof content, &read) &&
        !(read >= sizeof kErrorPage - 1 && std::memcmp(content, kErrorPage, sizeof kErrorPage - 1) == 0))
      up = kProbeUp;
  }
  // The page was opened from the session, so it is closed first.
  w.InternetCloseHandle(page);
  w.InternetCloseHandle(internet);
  return up;
}

int32_t ProbeDiskSpace(const MonitorConfig& config, const char* path, int32_t min_free_mib, char* text) {
  char folder[MAX_PATH + 1];
  CopyField(folder, sizeof folder, path);
  size_t length = std::strlen(folder);
  // "X:\" and "\\server\share\" are asked for without their last backslash.
  if (length > 0 && folder[length - 1] == '\\') folder[--length] = '\0';
  const bool share = folder[0] == '\\';
  // The failure text is written up front and replaced once the query succeeds. The text therefore
  // tells whether the disk could be read, while the verdict tells whether enough is free.
  SetText(text, "3 Cannot access Disk");
  int32_t up = kProbeDown;
  {
    // Connected for the query below, cancelled at the end of the scope.
    std::optional<NetConnection> connection;
    // Local paths skip this. For a share the connection has to exist before the space query, which
    // then runs with the profile's credentials.
    if (share) connection.emplace(folder, config);
    ULARGE_INTEGER available{}, total{}, free_bytes{};
    if (GetDiskFreeSpaceExA(folder, &available, &total, &free_bytes)) {
      // Counts all free bytes of the volume, not the part available to this user, and rounds down
      // to whole MiB: 1572864 bytes count as 1, which meets a threshold of 1 but not of 2.
      const uint64_t free_mib = free_bytes.QuadPart / 1048576u;
      // A negative threshold widens to a huge one: never reached.
      const uint64_t wanted = static_cast<uint64_t>(static_cast<int64_t>(min_free_mib));
      up = free_mib >= wanted ? kProbeUp : kProbeDown;
      SetText(text, kProbeOkText);
    }
  }
  return up;
}

// Details of a failed query go to scratch instead of a result text. They are cleared before the
// first early return, so a summary from an earlier poll cannot be taken for this one's.
int32_t ProbeOdbc(const MonitorConfig& config, const char* data_source, ProbeScratch& scratch) {
  scratch.odbc_summary_present = false;
  scratch.odbc_summary[0] = '\0';
  if (OdbcAvailable() != 1) return kProbeDown;
  const OdbcBinding& odbc = Odbc();
  auto ok = [](SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; };
  SQLHENV env = SQL_NULL_HENV;
  if (!ok(odbc.SQLAllocEnv(&env))) return kProbeDown;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!ok(odbc.SQLAllocConnect(env, &dbc))) {
    odbc.SQLFreeEnv(env);
    return kProbeDown;
  }
  // The user's query is the job, but only as a reader. Some drivers take
  // the read-only mode and ignore it, so the query also runs in a
  // transaction that is always rolled back.
  const bool read_only = ok(odbc.SQLSetConnectAttr(dbc, SQL_ATTR_ACCESS_MODE,
                                                   reinterpret_cast<SQLPOINTER>(SQL_MODE_READ_ONLY), 0));
  auto* source = reinterpret_cast<SQLCHAR*>(const_cast<char*>(data_source ? data_source : ""));
  auto* user = reinterpret_cast<SQLCHAR*>(const_cast<char*>(config.UserName));
  auto* password = reinterpret_cast<SQLCHAR*>(const_cast<char*>(config.Password));
  const SQLRETURN connected =
      odbc.SQLConnect(dbc, source, static_cast<SQLSMALLINT>(std::strlen(reinterpret_cast<char*>(source))), user,
                      static_cast<SQLSMALLINT>(std::strlen(config.UserName)), password,
                      static_cast<SQLSMALLINT>(std::strlen(config.Password)));
  int32_t up = kProbeDown;
  if (ok(connected)) {
    // Without a custom query, a successful connect is the whole test.
    if (!config.EnableODBCQuery) {
      up = kProbeUp;
    } else {
      SQLHSTMT stmt = SQL_NULL_HSTMT;
      // Autocommit has to be off before the query runs, or there would be nothing left to roll
      // back. The flag remembers whether a transaction has to be ended below.
      const bool in_transaction =
          read_only && ok(odbc.SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                                                 reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0));
      // The query runs only when the driver accepted read-only mode; otherwise the probe stays
      // down and the summary says why.
      if (read_only && ok(odbc.SQLAllocStmt(dbc, &stmt))) {
        // Bounded by the field's size, so a query that fills the whole array without a terminator
        // is still measured correctly.
        const size_t query_length = strnlen(config.ODBCQuery, sizeof config.ODBCQuery);
        if (ok(odbc.SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(config.ODBCQuery)),
                                  static_cast<SQLINTEGER>(query_length)))) {
          up = kProbeUp;
        } else {
          size_t used = std::snprintf(scratch.odbc_summary, sizeof scratch.odbc_summary, "ODBC Error Summary: \n");
          // Each call hands out one record and removes it; the count bounds
          // a driver that never runs dry.
          for (int record = 0; record < 64; ++record) {
            SQLCHAR state[6] = "";
            SQLINTEGER native = 0;
            SQLCHAR message[511] = "";
            SQLSMALLINT message_length = 0;
            if (odbc.SQLError(env, dbc, stmt, state, &native, message, sizeof message, &message_length) !=
                SQL_SUCCESS)
              break;
            const size_t line = std::strlen(reinterpret_cast<char*>(message)) + 1;
            if (used + line >= sizeof scratch.odbc_summary) break;
            used += std::snprintf(scratch.odbc_summary + used, sizeof scratch.odbc_summary - used, "%s\n",
                                  reinterpret_cast<char*>(message));
          }
          scratch.odbc_summary_present = true;
        }
        // The statement goes first, then the transaction, then the connection: a disconnect is
        // refused while a transaction is still open.
        odbc.SQLFreeStmt(stmt, SQL_DROP);
        if (in_transaction) odbc.SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
      } else if (!read_only) {
        std::snprintf(scratch.odbc_summary, sizeof scratch.odbc_summary,
                      "ODBC Error Summary: \nThe data source cannot be opened read-only\n");
        scratch.odbc_summary_present = true;
      }
    }
    odbc.SQLDisconnect(dbc);
  }
  // Reached whether or not the connect worked. The connection handle belongs to the environment
  // and must be freed before it.
  odbc.SQLFreeConnect(dbc);
  odbc.SQLFreeEnv(env);
  return up;
}

// An empty HostDesc means the local machine; HostPath names the service. Unlike SetText, the error
// paths write to text directly, so it must not be null.
int32_t ProbeService(const MonitorConfig& config, int32_t last_result, char* text) {
  const bool remote = config.HostDesc[0] != '\0';
  int32_t up = kProbeDown;
  std::optional<NetConnection> connection;
  // Made before the manager is opened so that the remote call can use the profile's credentials.
  // It is declared ahead of the handles and lives until the function returns, after both are
  // closed.
  if (remote) connection.emplace(config.HostDesc, config);
  // Connecting is all a status query needs of the manager.
  SC_HANDLE manager = OpenSCManagerA(remote ? config.HostDesc : nullptr, "ServicesActive", SC_MANAGER_CONNECT);
  if (manager == nullptr) {
    std::snprintf(text, kProbeTextSize, "%lu Failed to Open Service Manager\n", GetLastError());
  } else {
    SC_HANDLE service = OpenServiceA(manager, config.HostPath, SERVICE_QUERY_STATUS);
    if (service == nullptr) {
      std::snprintf(text, kProbeTextSize, "%lu Failed to Access Service for Status\n", GetLastError());
    } else {
      SERVICE_STATUS status{};
      if (!QueryServiceStatus(service, &status)) {
        std::snprintf(text, kProbeTextSize, "%lu Failed to Query Service Status\n", GetLastError());
      } else if (status.dwCurrentState == SERVICE_STOPPED) {
        up = kProbeDown;
      } else if (status.dwCurrentState == SERVICE_START_PENDING) {
        // A starting service keeps the previous verdict: one that was up and is restarting stays
        // up, one that was down stays down until a later poll finds it running.
        up = last_result == kProbeUp ? kProbeUp : kProbeDown;
      } else {
        // The remaining states, paused and stop pending among them, count as up.
        up = kProbeUp;
      }
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
  }
  return up;
}

// host_name and port_id change their meaning with the type: host_name may be a host, a path, a URL
// or an ODBC data source, and port_id a port or, for disk space, the free MiB wanted.
int32_t RunProbe(MonitorConfig& config, const char* host_name, int32_t port_id, ProbeScratch& scratch,
                 char* text, const ProbeSettings& settings) {
  const int32_t type = config.MonitorType;
  // Tested before the switch because these types are numbered at run time from the protocol table
  // and cannot be case labels. Port -1 marks a protocol that is checked by echo instead of a
  // connect.
  if (IsProtocolMonitorType(type))
    return port_id == -1 ? ProbeEcho(host_name, text) : ProbeTcp(host_name, port_id, text, settings);
  switch (type) {
    case MT_DISK_SPACE:
      return ProbeDiskSpace(config, host_name, port_id, text);
    case MT_NT_SERVICE:
      return ProbeService(config, scratch.last_result, text);
    case MT_ODBC:
      return ProbeOdbc(config, host_name, scratch);
    case MT_URL:
      return ProbeUrl(host_name, settings);
    case MT_DNS:
      return ProbeDns(host_name, port_id, text, settings);
    case MT_NT_EVENT:
      // Without an entry there is nothing to check the event log for, so the monitor counts as up.
      return settings.entry ? CheckNtEventLog(*settings.entry, config, settings.log, settings.queues, text) : kProbeUp;
    case MT_WINDOWS_SYSTEM:
    case MT_NETWARE_SERVER:
      return ProbeNetworkSystem(config, host_name, port_id);
    case MT_FILE:
      return ProbeFile(config, settings.max_connect_seconds * 1000);
    case MT_LOG_FILE:
      return CheckFile(settings.entry, config, settings.max_connect_seconds * 1000);
    case MT_SNMP_GET:
      return CheckSnmpValue(host_name, config.HostDesc, config.HostPath, static_cast<int32_t>(config.SNMPCompareId),
                            config.SNMPComparator);
    case MT_SNMP_TRAP:
      return ProbeSnmpTrap(settings.engine);
    default:
      SetText(text, kUnsupportedTypeText);
      return kProbeDown;
  }
}

}  // namespace vxalrt
