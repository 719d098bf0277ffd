// Peers for the probe and recovery tests: ports where nothing listens, a
// TCP listener that never accepts, a DNS responder that answers as told
// (with a stranger beside it), a SQLite data source named in unixODBC's
// ini, and a service of ours registered in the test prefix.
#pragma once
#include <winsock2.h>
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "reach_probes.h"
#include "vx_testkit.h"

namespace probetest {

// Provides peers in states a test can choose, for probes to be pointed at. ClosedPort binds to
// port 0, reads the number the system picked and closes the socket, so the port is known but not
// reserved. StalledListener, DnsResponder and TestService set themselves up in their constructors
// and do not throw on failure, so a test must check ready() or installed() first;
// SqliteDataSource::Create returns null instead. Winsock must be started before the socket helpers
// are used. The destructors stop the threads and services and close the handles.
inline unsigned short ClosedPort(int kind) {
  SOCKET s = socket(AF_INET, kind, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int length = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  closesocket(s);
  return ntohs(a.sin_port);
}
// TCP and UDP ports are numbered separately, so a port found closed for one may be in use for the
// other. Use the function that matches the probe.
inline unsigned short ClosedTcpPort() { return ClosedPort(SOCK_STREAM); }
inline unsigned short ClosedUdpPort() { return ClosedPort(SOCK_DGRAM); }

// A port of the servers the ctest fixture started, or 0.
inline int ServerPort(const char* key) {
  // The 0 also covers a state file that does not exist, so callers can test for a port above 0.
  return static_cast<int>(GetPrivateProfileIntA("servers", key, 0, PROBE_STATE_FILE));
}

// A listener that never accepts, its queue filled, so a connection attempt
// gets no answer at all.
class StalledListener {
 public:
  StalledListener() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A backlog of 0 asks for the shortest queue, so that few connections fill it. If either call
    // fails, ready_ stays false.
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0 || listen(listener_, 0) != 0)
      return;
    int length = sizeof address_;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length);
    // Each round first tests whether a connection still succeeds within 300 ms, then adds one more
    // to the queue. If two tests connect and the third does not, ready_ becomes true in the third
    // round and three fillers are held. After 16 rounds without a stall it gives up.
    for (int i = 0; i < 16 && !ready_; ++i) {
      ready_ = !vxalrt::ConnectWithin(address_, 300);
      SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
      u_long non_blocking = 1;
      // A blocking connect would hang here once the queue is full. The socket is kept whether or
      // not it has connected, so that it holds its place until the destructor.
      ioctlsocket(s, FIONBIO, &non_blocking);
      connect(s, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
      fillers_.push_back(s);
    }
  }
  ~StalledListener() {
    for (SOCKET s : fillers_) closesocket(s);
    closesocket(listener_);
  }
  bool ready() const { return ready_; }
  int port() const { return ntohs(address_.sin_port); }

 private:
  SOCKET listener_ = INVALID_SOCKET;
  sockaddr_in address_{};
  std::vector<SOCKET> fillers_;
  bool ready_ = false;
};

// Answers the first query it gets as told; a stranger (another port) may
// send its own answer to the asker first.
class DnsResponder {
 public:
  // kAnswer sends all 12 bytes, the length of a DNS header, and kShort only the first two. kSilent
  // sends nothing from the server, though the stranger may still answer.
  enum Reply { kAnswer, kShort, kSilent };
  struct Behaviour {
    Reply reply;
    unsigned char flags;  // third byte of the answer
    unsigned char code;   // fourth byte
    bool stranger_first;
  };

  explicit DnsResponder(Behaviour behaviour) : behaviour_(behaviour) {
    server_ = socket(AF_INET, SOCK_DGRAM, 0);
    // This socket is not bound, so the system gives it a port at its first send, and that port
    // differs from the server's.
    stranger_ = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(server_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    int length = sizeof a;
    getsockname(server_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
    // The thread starts last, when the socket is bound and port_ is set. A query that arrives
    // before the thread runs waits in the socket's buffer.
    thread_ = std::thread([this] { Serve(); });
  }
  ~DnsResponder() {
    // The thread must end before its sockets are closed. If no query came, this can wait for the
    // ten seconds Serve allows.
    if (thread_.joinable()) thread_.join();
    closesocket(server_);
    closesocket(stranger_);
  }
  bool ready() const { return port_ != 0; }
  int port() const { return port_; }
  // Joining first makes queries_ final, so it can be read without a lock. A second call finds no
  // thread to join and returns the same count.
  int queries() {
    if (thread_.joinable()) thread_.join();
    return queries_;
  }

 private:
  void Serve() {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(server_, &readable);
    // Ten seconds at most, so that the joins end even if no query arrives.
    timeval wait{10, 0};
    if (select(0, &readable, nullptr, nullptr, &wait) != 1) return;
    char query[512];
    sockaddr_in from{};
    int from_length = sizeof from;
    if (recvfrom(server_, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &from_length) < 0) return;
    ++queries_;
    // The first two bytes are the message ID and stay 0, as do the eight after the code.
    const char answer[12] = {0, 0, static_cast<char>(behaviour_.flags), static_cast<char>(behaviour_.code)};
    if (behaviour_.stranger_first) {
      sendto(stranger_, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), from_length);
      // The pause lets the stranger's answer arrive first, so the probe has to pass over it and go
      // on waiting for the server.
      Sleep(100);
    }
    if (behaviour_.reply == kAnswer)
      sendto(server_, answer, sizeof answer, 0, reinterpret_cast<sockaddr*>(&from), from_length);
    else if (behaviour_.reply == kShort)
      sendto(server_, answer, 2, 0, reinterpret_cast<sockaddr*>(&from), from_length);
  }

  Behaviour behaviour_;
  SOCKET server_ = INVALID_SOCKET;
  SOCKET stranger_ = INVALID_SOCKET;
  int port_ = 0;
  int queries_ = 0;
  std::thread thread_;
};

// Asks Wine, through a function its kernel32 exports, for the Unix form of a path. Where that
// export is missing or the conversion fails, the path comes back unchanged.
inline std::string UnixPath(const std::string& windows_path) {
  using ToUnix = char*(CDECL*)(LPCWSTR);
  auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide, MAX_PATH);
  char* path = to_unix ? to_unix(wide) : nullptr;
  if (!path) return windows_path;
  // Copied first, because Wine allocates the string on the process heap and the caller has to free
  // it.
  std::string out = path;
  HeapFree(GetProcessHeap(), 0, path);
  return out;
}

// A SQLite file with one table "facts", named as a data source in the ini
// that ctest names in ODBCINI. Reached through the test's own connection.
class SqliteDataSource {
 public:
  static std::unique_ptr<SqliteDataSource> Create(const vxtest::TempFolder& folder) {
    char ini_unix[MAX_PATH] = "";
    if (GetEnvironmentVariableA("ODBCINI", ini_unix, sizeof ini_unix) == 0) return nullptr;
    std::unique_ptr<SqliteDataSource> source(new SqliteDataSource);
    // The SQLite driver behind unixODBC is a Unix library, so it needs the Unix form of the path.
    source->database_ = UnixPath(folder.file("facts.db"));
    const std::string ini = "[" + source->name() + "]\nDriver=SQLite3\nDescription=Probe facts\nDatabase=" +
                            source->database_ + "\n";
    // Wine maps drive Z: to the Unix root by default, so "/tmp/odbc.ini" becomes
    // "Z:\tmp\odbc.ini", which CreateFileA can open.
    std::string windows_ini = std::string("Z:") + ini_unix;
    for (char& c : windows_ini)
      if (c == '/') c = '\\';
    // CREATE_ALWAYS replaces the whole ini, so this data source is the only one in it afterwards.
    HANDLE file = CreateFileA(windows_ini.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    DWORD written = 0;
    WriteFile(file, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
    CloseHandle(file);
    // SQLite creates the database file when it is first used. A table left in the same folder
    // would make the CREATE fail and give null.
    if (!source->Execute("CREATE TABLE facts (name VARCHAR(40), value INTEGER)") ||
        !source->Execute("INSERT INTO facts VALUES ('answer', 42)"))
      return nullptr;
    return source;
  }
  std::string name() const { return "vx_probe_facts"; }
  // Selecting from a missing table fails, while an empty table still counts as present.
  bool HasTable(const std::string& table) { return Execute("SELECT * FROM " + table); }

  // Runs one statement on a connection of its own; true when it succeeded.
  bool Execute(const std::string& sql) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool done = false;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
      // The ODBC version has to be set before a connection handle is allocated, or the driver
      // manager refuses the allocation.
      SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
      if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        // Names the driver and the file directly, so this connection does not depend on the data
        // source entry that the probe uses.
        const std::string connect = "DRIVER=SQLite3;Database=" + database_ + ";";
        SQLCHAR out[512];
        SQLSMALLINT out_length = 0;
        if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR*)connect.c_str(), SQL_NTS, out, sizeof out,
                                            &out_length, SQL_DRIVER_NOPROMPT))) {
          if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt))) {
            // ODBC connections start in autocommit mode, so a statement that succeeds is kept and
            // the next connection sees it.
            done = SQL_SUCCEEDED(SQLExecDirect(stmt, (SQLCHAR*)sql.c_str(), SQL_NTS));
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
          }
          SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      }
      SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    return done;
  }

 private:
  SqliteDataSource() = default;
  std::string database_;
};

// A service of ours ("probe_service.exe" beside the tests), registered
// under a name of this process for the life of the object.
class TestService {
 public:
  TestService() {
    // The process ID keeps test programs that run at the same time from registering the same name.
    name_ = "vx_probe_svc_" + std::to_string(GetCurrentProcessId());
    manager_ = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (manager_ == nullptr) {
      error_ = "no service manager: " + std::to_string(GetLastError());
      return;
    }
    // The paths are quoted because they may contain spaces. The folder is passed on so that the
    // service and this object can share files in it.
    const std::string command = "\"" + vxtest::test_bin_file("probe_service.exe") + "\" \"" + folder_.path() +
                                "\" " + name_;
    service_ = CreateServiceA(manager_, name_.c_str(), name_.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                              SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, command.c_str(), nullptr, nullptr, nullptr,
                              nullptr, nullptr);
    if (service_ == nullptr) error_ = "the service was not created: " + std::to_string(GetLastError());
  }
  ~TestService() {
    if (service_ != nullptr) {
      // A service that is still told to hang would not stop, and Stop would then wait its full 20
      // seconds.
      Hang(false);
      Stop();
      // This only marks the service for deletion. It goes once it has stopped and its open handles
      // are closed.
      DeleteService(service_);
      CloseServiceHandle(service_);
    }
    if (manager_ != nullptr) CloseServiceHandle(manager_);
  }
  TestService(const TestService&) = delete;
  TestService& operator=(const TestService&) = delete;

  bool installed() const { return service_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& name() const { return name_; }

  // Gives 0 when the query fails. No service state has that value, so WaitFor simply goes on
  // trying.
  DWORD State() {
    SERVICE_STATUS status{};
    return QueryServiceStatus(service_, &status) ? status.dwCurrentState : 0;
  }
  // Checks ten times a second, so the default of 20 seconds means 200 tries before it returns
  // false.
  bool WaitFor(DWORD state, int seconds = 20) {
    for (int i = 0; i < seconds * 10; ++i) {
      if (State() == state) return true;
      Sleep(100);
    }
    return false;
  }
  bool Start() {
    if (State() == SERVICE_RUNNING) return true;
    // The result is not used, because the wait below decides: true means the service reached
    // running, whatever this call returned.
    StartServiceA(service_, 0, nullptr);
    return WaitFor(SERVICE_RUNNING);
  }
  bool Stop() {
    if (State() == SERVICE_STOPPED) return true;
    SERVICE_STATUS status{};
    ControlService(service_, SERVICE_CONTROL_STOP, &status);
    return WaitFor(SERVICE_STOPPED);
  }
  // While on, a stop hangs in "stop pending" without progress.
  void Hang(bool on) {
    // The signal is the file's presence in the folder named on the service's command line.
    if (on)
      folder_.write("hang", "1");
    else
      DeleteFileA(folder_.file("hang").c_str());
  }
  // How often the service was started so far.
  size_t Starts() const { return folder_.exists("starts") ? folder_.read("starts").size() : 0; }

 private:
  vxtest::TempFolder folder_;
  std::string name_;
  std::string error_;
  SC_HANDLE manager_ = nullptr;
  SC_HANDLE service_ = nullptr;
};

}  // namespace probetest
