// Connections waiting for their first byte are watched together.
#define FD_SETSIZE 1024
#include "remote_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "remote_logon.h"
#include "remote_paths.h"
#include "remote_reader.h"
#include "remote_reports.h"
#include "remote_request.h"
#include "remote_sessions.h"
#include "remote_text.h"
#include "vx_base_settings.h"
#include "vx_program_folder.h"
#include "vx_win_text.h"

namespace vxh::remote {

namespace {

constexpr DWORD kHousekeepingMs = 30000;
// Longest wait in a single select, so the accept and receive loops notice a cleared running flag
// within about a quarter of a second when idle.
constexpr DWORD kPollMs = 250;
// Limits one stall, not the whole answer: whenever the peer takes some bytes, the next wait starts
// from zero again.
constexpr DWORD kSendStallMs = 10000;
constexpr unsigned short kDefaultPort = 99;

const char kNoPasswordCheck[] =
    "Remote logons are refused: this system accepts any password for any user, so it cannot check who logs on.";
const char kLogonFailed[] = "Logon failed: unknown user or wrong password.";
const char kCoolingDown[] = "Too many failed logons: try again in a minute.";

// Passed by value from the accept thread to a worker. The accepted tick is written twice: at
// accept, where it limits how long the client may stay silent, and at the hand-over, where it
// starts the time allowed for the whole request.
struct Connection {
  SOCKET socket = INVALID_SOCKET;
  sockaddr_in peer = {};
  DWORD accepted = 0;  // tick count: the whole request's deadline runs from here
};

// Accepted connections that have sent nothing yet wait here, not in a
// connection thread, so silent clients cannot take the pool.
constexpr size_t kMaxWaiting = 512;

// Shared by the accept thread, the workers and callers of the public functions. control serialises
// start and stop; settings, hooks and log each have their own lock; queue_lock guards both queue
// and stopping. The listener, thread objects and free_slots have no lock: they change only while
// control is held and the threads using them are not running.
class Server {
 public:
  std::mutex control;  // start and stop, one at a time
  std::mutex settings_lock;
  RemoteServerSettings settings = {};
  std::atomic<bool> running{false};
  SOCKET listener = INVALID_SOCKET;
  std::thread accept_thread;
  std::vector<std::thread> workers;
  // Counts workers without a connection. The accept thread takes a slot before it queues a
  // connection and the worker gives it back after closing the socket, so the queue holds no more
  // connections than there are workers to take them.
  HANDLE free_slots = nullptr;
  std::mutex queue_lock;
  std::condition_variable queue_cv;
  std::deque<Connection> queue;
  bool stopping = false;
  SessionStore sessions;
  LogonThrottle throttle;
  std::mutex log_lock;
  HANDLE log = INVALID_HANDLE_VALUE;
  std::atomic<bool> checker_works{true};
  bool winsock = false;
  std::mutex hooks_lock;
  ServerHooks hooks;  // none until the program or a test sets them

  // Returns a copy, so a connection keeps one consistent set of settings while StartRemoteServer
  // stores new ones.
  RemoteServerSettings Settings() {
    std::lock_guard<std::mutex> guard(settings_lock);
    return settings;
  }
  ServerHooks Hooks() {
    std::lock_guard<std::mutex> guard(hooks_lock);
    return hooks;
  }
};

Server& server() {
  static Server* instance = new Server;  // lives to the process end: threads may still look
  return *instance;
}

// Zero or negative minutes become 30, and the cap is seven days: 10080 minutes give 604800000 ms,
// which fits a DWORD. Without the cap a large setting could wrap to a short timeout.
DWORD TimeoutMs(const RemoteServerSettings& s) {
  long long minutes = s.web_user_timeout > 0 ? s.web_user_timeout : 30;
  if (minutes > 7 * 24 * 60) minutes = 7 * 24 * 60;
  return static_cast<DWORD>(minutes * 60000);
}

int LeadingInt(const std::string& text) { return std::atoi(text.c_str()); }

std::string IniText(const std::string& ini, const char* key, const char* fallback) {
  char value[260];
  GetPrivateProfileStringA("Defaults", key, fallback, value, sizeof value, ini.c_str());
  return value;
}

// The folder names are appended without a separator, so this relies on GetProgramFolderPath ending
// in a backslash. Numbers are read by their leading digits: "10 days" gives 10, and text without
// digits gives 0.
RemoteServerSettings ReadSettings() {
  RemoteServerSettings s = {};
  std::string folder = GetProgramFolderPath();
  std::string ini = GetIniFilePath();
  vxw::CopyBounded(s.program_folder, folder.c_str());
  vxw::CopyBounded(s.settings_path, ini.c_str());
  vxw::CopyBounded(s.web_enable, IniText(ini, "WebEnable", "FALSE").c_str());
  vxw::CopyBounded(s.web_address, IniText(ini, "WebAddress", "").c_str());
  vxw::CopyBounded(s.web_admin, IniText(ini, "WebAdmin", "").c_str());
  s.web_user_timeout = LeadingInt(IniText(ini, "WebUserTimeout", "30"));
  s.web_no_reports = LeadingInt(IniText(ini, "WebNoReports", "10"));
  s.web_no_days = LeadingInt(IniText(ini, "WebNoDays", "7"));
  s.web_logging = LeadingInt(IniText(ini, "WebLogging", "0"));
  s.web_allow_report = LeadingInt(IniText(ini, "WebAllowReport", "0"));
  vxw::CopyBounded(s.wwwroot, (folder + "wwwroot").c_str());
  vxw::CopyBounded(s.users_root, (folder + "Reports\\Remote Reports\\users").c_str());
  return s;
}

// Only the first letter counts: "TRUE" and "t" switch the server on, while "1" or "yes" leave it
// off.
bool Wanted(const RemoteServerSettings& s) { return s.web_enable[0] == 't' || s.web_enable[0] == 'T'; }

// "a.b.c.d[:port]", ":port" or empty; false when it is not one of those.
bool ListenAddress(const char* text, sockaddr_in* address) {
  std::memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  address->sin_port = htons(kDefaultPort);
  address->sin_addr.s_addr = htonl(INADDR_ANY);
  // The defaults above stand for whatever part the text leaves out: empty text listens on port 99
  // of all interfaces, and ":8080" changes just the port.
  std::string value = text;
  size_t colon = value.find(':');
  if (colon != std::string::npos) {
    std::string port = value.substr(colon + 1);
    // Five digits at most keep atoi from overflowing. "70000" passes this test and is refused by
    // the range check below.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
    int n = std::atoi(port.c_str());
    if (n <= 0 || n > 65535) return false;
    address->sin_port = htons(static_cast<unsigned short>(n));
    value.resize(colon);
  }
  if (!value.empty() && inet_pton(AF_INET, value.c_str(), &address->sin_addr) != 1) return false;
  return true;
}

// Compares the wanted state with the open handle, so repeated calls with unchanged settings do
// nothing. StartRemoteServer calls it whenever the server runs, which lets logging be switched
// without a restart.
void OpenOrCloseLog(Server& s, const RemoteServerSettings& settings) {
  std::lock_guard<std::mutex> guard(s.log_lock);
  if (settings.web_logging && s.log == INVALID_HANDLE_VALUE) {
    s.log = CreateFileA((std::string(settings.program_folder) + "Remote.log").c_str(), FILE_APPEND_DATA,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  } else if (!settings.web_logging && s.log != INVALID_HANDLE_VALUE) {
    CloseHandle(s.log);
    s.log = INVALID_HANDLE_VALUE;
  }
}

// Holding the lock for the whole write keeps lines from different workers apart and keeps the
// handle from being closed midway.
void WriteLog(Server& s, const std::string& line) {
  std::lock_guard<std::mutex> guard(s.log_lock);
  if (s.log == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(s.log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

std::string PeerText(const sockaddr_in& peer) {
  // sin_addr is in network byte order, so its bytes in memory already stand in the order they are
  // printed, whatever the machine's own order.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(&peer.sin_addr);
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
  return text;
}

std::string LogLine(const sockaddr_in& peer, const char* user, const std::string& path, const std::string& query,
                    unsigned status) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME t;
  GetLocalTime(&t);
  std::string logged_query = QueryForLog(query);
  char line[1400];
  // The method, the HTTP version and the final 0 are fixed text, not taken from the request. The
  // precision limits of 400 and 600 characters leave room in the 1400-byte line for the other
  // fields and the closing line break. For the month, January gives (1 + 11) % 12 = 0.
  std::snprintf(line, sizeof line, "%s - %s [%u/%s/%u:%u:%u:%u] \"GET %.400s%s%.600s HTTP/1.0\" %u 0\r\n",
                PeerText(peer).c_str(), (user && *user) ? user : "-", t.wDay, kMonths[(t.wMonth + 11) % 12], t.wYear,
                t.wHour, t.wMinute, t.wSecond, path.c_str(), logged_query.empty() ? "" : "?",
                logged_query.c_str(), status);
  return line;
}

std::string DateNow() {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME t;
  GetLocalTime(&t);
  TIME_ZONE_INFORMATION zone;
  DWORD which = GetTimeZoneInformation(&zone);
  // Windows defines the bias as UTC minus local time in minutes, so its sign is the reverse of the
  // printed offset. A Bias of 300 with a DaylightBias of -60 gives 240 in summer, printed as
  // "-0400".
  long bias = zone.Bias + (which == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : 0);
  long magnitude = bias < 0 ? -bias : bias;
  char text[64];
  std::snprintf(text, sizeof text, "%s, %u %s %04u %02u:%02u:%02u %c%02ld%02ld", kDays[t.wDayOfWeek % 7], t.wDay,
                kMonths[(t.wMonth + 11) % 12], t.wYear, t.wHour, t.wMinute, t.wSecond, bias >= 0 ? '-' : '+',
                magnitude / 60, magnitude % 60);
  return text;
}

// One connection's page host: sends on its socket and reaches the sessions
// and the program through the server.
class ConnectionHost : public PageHost {
 public:
  // Keeps references to the server and the hooks, so both must outlive it. The hooks are the
  // worker's own copy, which lasts as long as its thread.
  ConnectionHost(Server& s, SOCKET socket, const sockaddr_in& peer, const ServerHooks& hooks)
      : server_(s), socket_(socket), peer_(peer), hooks_(hooks) {}

  // The socket is non-blocking, so send may take part of the data or none. 100000 bytes go out as
  // 65536 and then 34464 if the peer keeps up. When the socket buffer is full, select waits for
  // room; a timeout or another error sets failed_, and later calls then drop their data at once
  // instead of stalling again.
  void Send(const char* data, size_t size) override {
    while (size > 0 && !failed_) {
      int n = send(socket_, data, static_cast<int>(size > 65536 ? 65536 : size), 0);
      if (n > 0) {
        data += n;
        size -= static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
        // A peer that takes nothing for a while is given up.
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(socket_, &writable);
        timeval wait = {static_cast<long>(kSendStallMs / 1000), 0};
        if (select(0, nullptr, &writable, nullptr, &wait) == 1) continue;
      }
      failed_ = true;
    }
  }
  std::string String(unsigned id) override { return hooks_.string ? hooks_.string(id) : std::string(); }

  bool Logon(Request& request) override {
    RemoteRequestVars& vars = *request.vars();
    // With a system that accepts whatever password it is given, a check would prove nothing, so
    // the logon is refused before the parameters are even read.
    if (!server_.checker_works) {
      vxw::CopyBounded(vars.error_message, kNoPasswordCheck);
      return false;
    }
    std::string name = request.Parameter("Username");
    std::string password = request.Parameter("Password");
    std::string domain;
    // Splits at the first separator: "OFFICE\anna" gives the domain "OFFICE" and the name "anna".
    // Without one the domain stays empty.
    size_t sep = name.find_first_of("\\/");
    if (sep != std::string::npos) {
      domain = name.substr(0, sep);
      name = name.substr(sep + 1);
    }
    DWORD now = GetTickCount();
    std::string address = PeerText(peer_);
    bool ok = false;
    // Asked before the password is checked, so during a cool-down even the right password is
    // refused and no system logon is tried. The name reaches the log only if it is plain,
    // otherwise as "?".
    if (server_.throttle.Refused(address, name, now)) {
      vxw::CopyBounded(vars.error_message, kCoolingDown);
      WriteLog(server_, address + " - - logon of \"" + (IsPlainName(name) ? name : "?") +
                            "\" refused unchecked: too many failures\r\n");
    } else if (IsPlainName(name) && name.size() < sizeof vars.user_name && !password.empty() &&
               CheckLogonPassword(name, domain, password)) {
      ok = true;
    } else {
      server_.throttle.Failed(address, name, now);
      vxw::CopyBounded(vars.error_message, kLogonFailed);
    }
    // Done ahead of the early return, so the local password is wiped after failures as well as
    // successes.
    SecureZeroMemory(password.data(), password.size());
    if (!ok) return false;
    server_.throttle.Succeeded(name);
    RemoteServerSettings settings = server_.Settings();
    // The first letter chooses how the rest is read: "uanna" makes the user anna an administrator,
    // ignoring case, and "gStaff" does so for members of the local group Staff. Empty text or
    // another letter makes nobody one.
    std::string admin = settings.web_admin;
    bool is_admin = false;
    if (!admin.empty() && (admin[0] == 'u' || admin[0] == 'U')) is_admin = EqualsNoCase(admin.substr(1), name);
    if (!admin.empty() && (admin[0] == 'g' || admin[0] == 'G')) is_admin = UserInLocalGroup(name, admin.substr(1));
    RemoteSessionCopy(request, name, is_admin, now);
    return vars.session != nullptr;
  }

  bool RefreshSession(Request& request) override {
    RemoteRequestVars& vars = *request.vars();
    return vars.session &&
           server_.sessions.Refresh(vars.user_token, GetTickCount(), TimeoutMs(server_.Settings()));
  }
  bool UserInGroup(const std::string& user, const std::string& group) override {
    return UserInLocalGroup(user, group);
  }
  // Asks the hook once and then answers from the copy, until OfferToModules clears the flag.
  std::vector<ProfileEntry> Profiles() override {
    if (!profiles_loaded_) {
      profiles_ = hooks_.profiles ? hooks_.profiles() : std::vector<ProfileEntry>();
      profiles_loaded_ = true;
    }
    return profiles_;
  }
  std::vector<ModuleEntry> Modules() override { return hooks_.modules ? hooks_.modules() : std::vector<ModuleEntry>(); }
  size_t OfferToModules(const char* text, Request& request) override {
    profiles_loaded_ = false;  // a module may change the list
    return hooks_.offer_to_modules ? hooks_.offer_to_modules(text, request.vars()) : 0;
  }
  void RemoveReportEvent(const std::string& item) override {
    if (hooks_.remove_report_event) hooks_.remove_report_event(item);
  }
  // StopLocked joins the worker threads, so a worker that called StartRemoteServer itself could
  // end up waiting for its own end.
  void SettingsChanged() override {
    // Restarting may stop this very server: do it outside the connection.
    std::thread([] { StartRemoteServer(); }).detach();
  }
  std::string Language() override {
    char value[200];
    GetPrivateProfileStringA("Language", "Program", "ENGLISH", value, sizeof value, server_.Settings().settings_path);
    return value;
  }
  unsigned long Tick() override { return GetTickCount(); }
  std::string DateText() override { return DateNow(); }

 private:
  // The request points at its own session_copy, not into the store, so the pages read data that
  // other threads do not change. The token and name are filled in only after LogOn succeeds.
  void RemoteSessionCopy(Request& request, const std::string& name, bool admin, DWORD now) {
    RemoteRequestVars& vars = *request.vars();
    RemoteUserSession& copy = request.data().session_copy;
    if (!server_.sessions.LogOn(name, admin, now, &copy)) return;
    vars.session = &copy;
    vxw::CopyBounded(vars.user_token, copy.token);
    vxw::CopyBounded(vars.user_name, copy.name);
  }

  Server& server_;
  SOCKET socket_;
  sockaddr_in peer_;
  const ServerHooks& hooks_;
  bool failed_ = false;
  bool profiles_loaded_ = false;
  std::vector<ProfileEntry> profiles_;
};

// One attempt with at most a second's wait, enough for the short error answer. What the peer does
// not take is dropped.
void SendAll(SOCKET socket, const char* text) {
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(socket, &writable);
  timeval wait = {1, 0};
  if (select(0, nullptr, &writable, nullptr, &wait) == 1) send(socket, text, static_cast<int>(std::strlen(text)), 0);
}

// Runs one request on a worker thread: reads until the reader has a complete request, parses it,
// runs the page and logs the result. Reading also ends when time runs out, the peer closes, the
// reader rejects the data or the server stops. The caller closes the socket on each of these
// paths.
void Serve(Server& s, const Connection& c, const ServerHooks& hooks) {
  u_long nonblocking = 1;
  ioctlsocket(c.socket, FIONBIO, &nonblocking);
  RequestReader reader;
  DWORD start = c.accepted;
  size_t received = 0;
  char buffer[4096];
  while (reader.state() == RequestReader::State::kNeedMore && s.running) {
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it
    // gives 0x200, or 512 ms.
    DWORD spent = GetTickCount() - start;
    if (spent >= kRequestDeadlineMs) break;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(c.socket, &readable);
    timeval wait = {0, static_cast<long>(kPollMs * 1000)};
    int ready = select(0, &readable, nullptr, nullptr, &wait);
    if (ready < 0) break;
    if (ready == 0) continue;
    int n = recv(c.socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    received += static_cast<size_t>(n);
    reader.Feed(buffer, static_cast<size_t>(n));
  }
  RemoteServerSettings settings = s.Settings();
  if (reader.state() != RequestReader::State::kComplete) {
    // Too long, malformed, too slow or cut: 400, unless nothing came at all.
    if (received > 0) {
      SendAll(c.socket, "HTTP/1.0 400 Bad Request\r\n\r\n<TITLE>Bad Request</TITLE>\r\nBad Request\r\n");
      WriteLog(s, LogLine(c.peer, "", "(bad request)", "", 400));
    }
    return;
  }
  // The request keeps a pointer to these local settings, so they must stay in scope until the log
  // line is written.
  Request request(&settings, c.socket);
  DWORD timeout = TimeoutMs(settings);
  ParseRemoteRequest(request, reader.head(), reader.body(), [&](const char* token, RemoteUserSession* copy) {
    return s.sessions.Find(token, GetTickCount(), timeout, copy);
  });
  // The file asked for, not where a page redirected (a redirect carries
  // the session in its query).
  std::string path = request.vars()->file_path;
  ConnectionHost host(s, c.socket, c.peer, hooks);
  RunRemotePage(request, host);
  // The log shows paths relative to their root: a file at "\docs\a.htm" below wwwroot is logged as
  // "/docs/a.htm".
  size_t root = std::strlen(settings.wwwroot);
  if (path.size() >= root && StartsWithNoCase(path, settings.wwwroot)) path = path.substr(root);
  else if (StartsWithNoCase(path, settings.users_root)) path = path.substr(std::strlen(settings.users_root));
  for (char& ch : path) {
    if (ch == '\\') ch = '/';
  }
  // Read after the page has run, so a logon just made appears under its user name and the status
  // is the one the page set.
  WriteLog(s, LogLine(c.peer, request.vars()->user_name, path, request.data().query, request.vars()->status));
}

// Runs on the accept thread between connections. A web_no_days of zero or less keeps reports for
// good. The time passed on is local time, not UTC.
void Housekeeping(Server& s) {
  RemoteServerSettings settings = s.Settings();
  s.sessions.Expire(GetTickCount(), TimeoutMs(settings));
  if (settings.web_no_days > 0) {
    SYSTEMTIME local;
    GetLocalTime(&local);
    FILETIME now;
    SystemTimeToFileTime(&local, &now);
    RemoveOldReports(settings.users_root, settings.web_no_days, now);
  }
}

// Moves connections from waiting, where they have sent nothing, to ready and then to the workers'
// queue. Both lists belong to this thread and need no lock. Each pass does housekeeping, drops
// silent clients, hands over what it can and then waits for network activity.
void AcceptLoop(Server& s, ServerHooks hooks) {
  if (hooks.trap) hooks.trap("Vexlanes is Enabled");
  DWORD last_housekeeping = GetTickCount();
  std::vector<Connection> waiting;  // accepted, silent so far, in accept order
  std::deque<Connection> ready;     // have sent something: served first come, first served
  while (s.running) {
    DWORD now = GetTickCount();
    if (now - last_housekeeping >= kHousekeepingMs) {
      Housekeeping(s);
      last_housekeeping = GetTickCount();
    }
    // Silent past the deadline: closed without an answer.
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                 [&](const Connection& c) {
                                   if (now - c.accepted < kRequestDeadlineMs) return false;
                                   closesocket(c.socket);
                                   return true;
                                 }),
                  waiting.end());
    // Free connection threads take the oldest ready connections; the whole
    // request's deadline runs from there.
    while (!ready.empty() && WaitForSingleObject(s.free_slots, 0) == WAIT_OBJECT_0) {
      Connection c = ready.front();
      ready.pop_front();
      c.accepted = GetTickCount();
      {
        std::lock_guard<std::mutex> guard(s.queue_lock);
        s.queue.push_back(c);
      }
      s.queue_cv.notify_one();
    }
    // Beyond kMaxWaiting, connections wait in the listen backlog.
    bool room = waiting.size() + ready.size() < kMaxWaiting;
    // Holds at most 512 waiting sockets and the listener, within the FD_SETSIZE of 1024 defined at
    // the top.
    fd_set readable;
    FD_ZERO(&readable);
    if (room) FD_SET(s.listener, &readable);
    for (const Connection& c : waiting) FD_SET(c.socket, &readable);
    // With connections ready and no thread free, look again soon.
    long wait_us = ready.empty() ? static_cast<long>(kPollMs * 1000) : 10000;
    timeval wait = {0, wait_us};
    // Winsock's select fails when it is given no sockets. That happens when ready connections
    // alone fill the limit, so the thread sleeps 10 ms instead and then tries the workers again.
    int ready_count = (room || !waiting.empty()) ? select(0, &readable, nullptr, nullptr, &wait)
                                                  : (Sleep(wait_us / 1000), 0);
    if (ready_count < 0) {
      if (!s.running) break;
      continue;
    }
    if (ready_count == 0) continue;
    // Erasing moves the next connection into position i, so the index advances only past those
    // that stay. This runs before the accept below, so a socket that was not in the select is not
    // tested.
    for (size_t i = 0; i < waiting.size();) {
      if (FD_ISSET(waiting[i].socket, &readable)) {
        ready.push_back(waiting[i]);
        waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    if (room && FD_ISSET(s.listener, &readable)) {
      Connection c;
      int size = sizeof c.peer;
      c.socket = accept(s.listener, reinterpret_cast<sockaddr*>(&c.peer), &size);
      c.accepted = GetTickCount();
      if (c.socket != INVALID_SOCKET) waiting.push_back(c);
    }
  }
  for (const Connection& c : waiting) closesocket(c.socket);
  for (const Connection& c : ready) closesocket(c.socket);
  if (hooks.trap) hooks.trap("Vexlanes is Disabled");
}

// The hooks are taken by value, which gives each thread its own copy, independent of later
// SetServerHooks calls.
void WorkerLoop(Server& s, ServerHooks hooks) {
  for (;;) {
    Connection c;
    {
      std::unique_lock<std::mutex> guard(s.queue_lock);
      s.queue_cv.wait(guard, [&] { return s.stopping || !s.queue.empty(); });
      // The queue is emptied before the thread ends, even while stopping. Serve then finds running
      // false, reads nothing, and the connection is closed without an answer.
      if (s.queue.empty()) return;
      c = s.queue.front();
      s.queue.pop_front();
    }
    Serve(s, c, hooks);
    shutdown(c.socket, SD_SEND);
    closesocket(c.socket);
    // Released last, so a free slot means that the previous connection is fully closed.
    ReleaseSemaphore(s.free_slots, 1, nullptr);
  }
}

// The caller holds control. The order matters: the accept thread ends first, so nothing is queued
// any more and the listener is no longer in use when it is closed. Then the workers are joined,
// and only after that can the semaphore they release be closed.
void StopLocked(Server& s) {
  if (!s.running && !s.accept_thread.joinable()) return;
  s.running = false;
  if (s.accept_thread.joinable()) s.accept_thread.join();
  closesocket(s.listener);
  s.listener = INVALID_SOCKET;
  {
    std::lock_guard<std::mutex> guard(s.queue_lock);
    // Set under the lock, so a worker cannot test the condition, miss the notification and then
    // sleep on.
    s.stopping = true;
  }
  s.queue_cv.notify_all();
  for (std::thread& t : s.workers) t.join();
  s.workers.clear();
  s.stopping = false;
  CloseHandle(s.free_slots);
  s.free_slots = nullptr;
  // Everyone has to log on again after a stop, including a restart caused by a changed address.
  s.sessions.Clear();
  std::lock_guard<std::mutex> guard(s.log_lock);
  if (s.log != INVALID_HANDLE_VALUE) CloseHandle(s.log);
  s.log = INVALID_HANDLE_VALUE;
}

// The caller holds control and the server is stopped. Nothing in the Server changes until the
// listener is ready, so a failure up to that point only has to close the local socket.
bool StartLocked(Server& s, const RemoteServerSettings& settings, const ServerHooks& hooks) {
  sockaddr_in address;
  if (!ListenAddress(settings.web_address, &address)) {
    OutputDebugStringA("bind failed\r\n");
    return false;
  }
  std::string reports = std::string(settings.program_folder) + "Reports";
  // Created from the outside in, because CreateDirectoryA makes one level at a time. The results
  // are ignored, since the call also fails when the folder already exists.
  CreateDirectoryA(reports.c_str(), nullptr);
  CreateDirectoryA((reports + "\\Remote Reports").c_str(), nullptr);
  CreateDirectoryA(settings.users_root, nullptr);
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) {
    OutputDebugStringA("socket failed\r\n");
    return false;
  }
  // Keeps another socket from binding to the same address and port while this one listens.
  BOOL exclusive = TRUE;
  setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(listener);
    OutputDebugStringA("bind failed\r\n");
    return false;
  }
  if (listen(listener, SOMAXCONN) != 0) {
    closesocket(listener);
    OutputDebugStringA("listen failed\r\n");
    return false;
  }
  s.checker_works = LogonCheckerWorks();
  if (!s.checker_works && hooks.logons_refused) hooks.logons_refused(kNoPasswordCheck);
  s.listener = listener;
  s.free_slots = CreateSemaphoreA(nullptr, kConnectionThreads, kConnectionThreads, nullptr);
  // Must be true before the threads start, or the accept loop would end at once.
  s.running = true;
  for (int i = 0; i < kConnectionThreads; ++i) s.workers.emplace_back(WorkerLoop, std::ref(s), hooks);
  s.accept_thread = std::thread(AcceptLoop, std::ref(s), hooks);
  return true;
}

}  // namespace

// Drops the values of parameters named "user" or containing "pass", and keeps names, separators
// and the other pairs as sent. "User=123&x=1" becomes "User=&x=1". The name is decoded and lowered
// for the comparison only, so "%55ser" is recognised too.
std::string QueryForLog(const std::string& query) {
  std::string out;
  size_t pos = 0;
  while (pos < query.size()) {
    size_t end = query.find_first_of("&;", pos);
    if (end == std::string::npos) end = query.size();
    std::string pair = query.substr(pos, end - pos);
    size_t eq = pair.find('=');
    std::string name = UrlDecode(pair.substr(0, eq));
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (eq != std::string::npos && (lower.find("pass") != std::string::npos || lower == "user")) {
      pair = pair.substr(0, eq + 1);
    }
    out += pair;
    if (end < query.size()) out += query[end];
    pos = end + 1;
  }
  return out;
}

// Brings the server in line with the settings file: it starts, stops, restarts or just updates it.
// The result is 0 on success and failure alike, so callers learn the outcome from
// RemoteServerRunning.
int StartRemoteServer() {
  Server& s = server();
  std::lock_guard<std::mutex> control(s.control);
  if (!s.winsock) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    s.winsock = true;
  }
  RemoteServerSettings settings = ReadSettings();
  // Compared before the stored settings are overwritten below. Only a new address needs a restart;
  // other changes reach connections served from then on.
  bool restart = s.running && std::strcmp(settings.web_address, s.Settings().web_address) != 0;
  {
    std::lock_guard<std::mutex> guard(s.settings_lock);
    s.settings = settings;
  }
  ServerHooks hooks = s.Hooks();
  if (s.running && (!Wanted(settings) || restart)) StopLocked(s);
  if (!s.running && Wanted(settings)) {
    if (LogonPrivilegeMissing()) {
      if (hooks.privilege_missing) hooks.privilege_missing();
    } else {
      StartLocked(s, settings, hooks);
    }
  }
  if (s.running) OpenOrCloseLog(s, settings);
  return 0;
}

void StopRemoteServer() {
  Server& s = server();
  std::lock_guard<std::mutex> control(s.control);
  StopLocked(s);
}

bool RemoteServerRunning() { return server().running; }

// Running threads keep the copies they were started with, so new hooks take effect for them at the
// next real start.
void SetServerHooks(const ServerHooks& hooks) {
  Server& s = server();
  std::lock_guard<std::mutex> guard(s.hooks_lock);
  s.hooks = hooks;
}

// Empty text means that passwords can be checked.
std::string LogonRefusalText() {
  // A stopped server has not asked the system yet: ask now, as a start would.
  const bool works = server().running ? server().checker_works.load() : LogonCheckerWorks();
  return works ? std::string() : kNoPasswordCheck;
}

}  // namespace vxh::remote
