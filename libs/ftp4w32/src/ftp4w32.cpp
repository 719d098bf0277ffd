// The exports of FTP4W32.DLL over the one process-wide session.
#include "ftp4w32.h"

#include <cstring>
#include <string>

#include "session.h"
#include "transfer.h"
#include "vx_win_barrier.h"

namespace ftp4w {

// Turns the exported calls into work on one shared session. All but FtpAbort and
// FtpBytesToBeTransferred hold the session's api lock until they return; those two take none, so
// they can answer while another call blocks. The usual order is FtpInit, a login, commands, a
// close and FtpRelease. Commands talk through the control connection, while listings and file
// transfers are handed to list_files and start_transfer. The busy flag marks a transfer on the
// worker thread, which is joined before the calls here use or close the connection.
Session& session() {
  static Session s;
  return s;
}

// A thread that has finished stays joinable until it is joined, so this also collects the thread
// of a transfer that ended by itself. While one still runs, it waits without a limit.
void join_worker(Session& s) {
  if (s.worker.joinable()) s.worker.join();
}

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

std::string text(const char* p) { return p ? std::string(p) : std::string(); }

// Stops a running transfer; quiet stops it without talking to the server.
void stop_worker(Session& s, bool quiet) {
  if (s.busy.load()) {
    // Set before abort, so that the choice is already made when the worker sees the request to
    // stop.
    s.quiet_abort = quiet;
    s.abort = true;
  }
  join_worker(s);
}

// A null password and an empty one differ: at 331, null returns FTP4W_ENTER_PASSWORD, while an
// empty one is sent as PASS with no argument. When USER alone is answered with 230, the password
// is not sent.
int login(Session& s, const std::string& user, const char* password) {
  Reply r;
  std::string name = user.empty() ? "anonymous" : user;
  int rc = s.control.exchange("USER " + name, r, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  if (r.code == 331) {
    if (!password) return FTP4W_ENTER_PASSWORD;
    rc = s.control.exchange("PASS " + std::string(password), r, s.timeout_ms);
    if (rc != FTP4W_OK) return rc;
  }
  if (r.code == 230 || r.code == 202) return FTP4W_OK;
  if (r.code == 332) return FTP4W_ENTER_ACCOUNT;
  if (r.code == 530) return FTP4W_LOGIN_REFUSED;
  return FTP4W_UNEXPECTED_ANSWER;
}

int connect_to(Session& s, const std::string& host) {
  if (host.empty() || host.find_first_of("\r\n") != std::string::npos) return FTP4W_BAD_PARAMETERS;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<u_short>(s.port));
  // The session is changed only after the name resolves, so an unknown host leaves the stored
  // server and login state as they were.
  if (!resolve_host(host, to.sin_addr)) return FTP4W_UNKNOWN_HOST;
  s.logged_in = false;
  s.server = to;
  return s.control.open(to, s.timeout_ms);
}

// Common entry checks for commands on a logged-in, idle session.
int ready(Session& s) {
  if (!s.initialized) return FTP4W_NOT_INITIALIZED;
  // Tested before the join, which would otherwise block until the running transfer ended.
  if (s.busy.load()) return FTP4W_CMD_IN_PROGRESS;
  join_worker(s);
  if (!s.control.is_open() || !s.logged_in) return FTP4W_NOT_CONNECTED;
  return FTP4W_OK;
}

}  // namespace
}  // namespace ftp4w

using namespace ftp4w;

extern "C" {

int WINAPI FtpInit(HWND) try {
  Session& s = session();
  Lock lock(s.api);
  // Repeated calls do not start WinSock again, so a single FtpRelease undoes any number of them.
  if (s.initialized) return FTP4W_OK;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return FTP4W_NO_RESOURCES;
  s.initialized = true;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpRelease(void) try {
  Session& s = session();
  Lock lock(s.api);
  if (!s.initialized) return FTP4W_RELEASE_WITHOUT_INIT;
  // Noted before the close below. FTP4W_RELEASE_WITHOUT_CLOSE only reports that a connection was
  // still open; the release is carried out either way.
  bool was_open = s.control.is_open();
  stop_worker(s, true);
  s.control.close();
  s.logged_in = false;
  s.cancel_sync = false;
  WSACleanup();
  s.initialized = false;
  return was_open ? FTP4W_RELEASE_WITHOUT_CLOSE : FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpSetDefaultPort(int port) try {
  Session& s = session();
  Lock lock(s.api);
  if (port <= 0 || port > 65535) return FTP4W_BAD_PARAMETERS;
  // Used at the next connect; a connection already open keeps its port.
  s.port = port;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpSetDefaultTimeOut(int seconds) try {
  Session& s = session();
  Lock lock(s.api);
  // The limit of one day keeps the product in range: 86400 seconds give 86,400,000 ms, which fits
  // an int.
  if (seconds <= 0 || seconds > 24 * 3600) return FTP4W_BAD_PARAMETERS;
  s.timeout_ms = seconds * 1000;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpSetPassiveMode(BOOL on) try {
  Session& s = session();
  Lock lock(s.api);
  s.passive = on != FALSE;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpSetAsynchronousMode(void) try {
  Session& s = session();
  Lock lock(s.api);
  s.asynchronous = true;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpSetSynchronousMode(void) try {
  Session& s = session();
  Lock lock(s.api);
  s.asynchronous = false;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpOpenConnection(const char* host) try {
  Session& s = session();
  Lock lock(s.api);
  if (!s.initialized) return FTP4W_NOT_INITIALIZED;
  // An open connection is refused here even when nobody has logged in on it yet.
  if (s.control.is_open()) return FTP4W_SESSION_USED;
  s.cancel_sync = false;
  return connect_to(s, text(host));
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpLogin(const char* host, const char* user, const char* password, HWND, UINT) try {
  Session& s = session();
  Lock lock(s.api);
  if (!s.initialized) return FTP4W_NOT_INITIALIZED;
  if (s.control.is_open() && s.logged_in) return FTP4W_SESSION_USED;
  std::string name = text(user);
  // Checked before connecting, so a bad name or password costs no connection. The password may be
  // null, which strpbrk must not be given.
  if (name.find_first_of("\r\n") != std::string::npos || (password && std::strpbrk(password, "\r\n")))
    return FTP4W_BAD_PARAMETERS;
  // Only a new connection starts with the flag cleared. One made by FtpOpenConnection keeps a stop
  // that was asked for since, and host is then ignored.
  if (!s.control.is_open()) s.cancel_sync = false;
  int rc = s.control.is_open() ? FTP4W_OK : connect_to(s, text(host));
  if (rc == FTP4W_OK) rc = login(s, name, password);
  // FTP4W_ENTER_PASSWORD and FTP4W_ENTER_ACCOUNT close the connection too, so the next FtpLogin
  // connects again from the start.
  if (rc != FTP4W_OK) {
    s.control.close();
    return rc;
  }
  s.logged_in = true;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpCloseConnection(void) try {
  Session& s = session();
  Lock lock(s.api);
  stop_worker(s, false);
  if (!s.control.is_open()) return FTP4W_NOT_CONNECTED;
  Reply r;
  // The result tells only whether the exchange worked; the code of the reply to QUIT is not looked
  // at, and the connection is closed in both cases.
  int rc = s.control.exchange("QUIT", r, s.timeout_ms);
  s.control.close();
  s.logged_in = false;
  s.cancel_sync = false;
  return rc;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpLocalClose(void) try {
  Session& s = session();
  Lock lock(s.api);
  stop_worker(s, true);
  s.control.close();
  s.logged_in = false;
  s.cancel_sync = false;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpPWD(char* buffer, UINT size) try {
  Session& s = session();
  Lock lock(s.api);
  if (!buffer || size == 0) return FTP4W_BAD_PARAMETERS;
  // Emptied first, so the caller finds an empty string after any later failure.
  buffer[0] = '\0';
  int rc = ready(s);
  if (rc != FTP4W_OK) return rc;
  Reply r;
  rc = s.control.exchange("PWD", r, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  if (r.code != 257) return FTP4W_UNEXPECTED_ANSWER;
  // 257 "dir" text; a quote inside the name is written twice.
  size_t q = r.text.find('"');
  if (q == std::string::npos) return FTP4W_UNEXPECTED_ANSWER;
  std::string dir;
  // The reply 257 "/a""b" gives /a"b: the doubled quote adds one quote and skips its twin, and the
  // next single quote ends the name.
  for (size_t i = q + 1; i < r.text.size(); ++i) {
    if (r.text[i] == '"') {
      if (i + 1 < r.text.size() && r.text[i + 1] == '"') {
        dir += '"';
        ++i;
        continue;
      }
      break;
    }
    dir += r.text[i];
  }
  // A longer name is cut without an error: a size of 4 keeps 3 characters. The size was checked
  // above, so size - 1 cannot wrap round.
  size_t n = dir.size() < size - 1 ? dir.size() : size - 1;
  memcpy(buffer, dir.data(), n);
  buffer[n] = '\0';
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpCWD(const char* directory) try {
  Session& s = session();
  Lock lock(s.api);
  int rc = ready(s);
  if (rc != FTP4W_OK) return rc;
  if (!directory || !*directory) return FTP4W_BAD_PARAMETERS;
  Reply r;
  // A directory holding CR or LF is refused by send_command and comes back as
  // FTP4W_BAD_PARAMETERS.
  rc = s.control.exchange(std::string("CWD ") + directory, r, s.timeout_ms);
  if (rc != FTP4W_OK) return rc;
  return r.code / 100 == 2 ? FTP4W_OK : FTP4W_ACTION_NOT_TAKEN;
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpDir(const char* pattern, const char* local_file, BOOL long_form, HWND, UINT) try {
  Session& s = session();
  Lock lock(s.api);
  if (!s.initialized) return FTP4W_NOT_INITIALIZED;
  return list_files(s, text(pattern), text(local_file), long_form != FALSE);
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpRecvFile(const char* remote, const char* local, char type, int notify, HWND window, UINT message) try {
  Session& s = session();
  Lock lock(s.api);
  if (!s.initialized) return FTP4W_NOT_INITIALIZED;
  return start_transfer(s, false, text(remote), text(local), type, notify ? Notify{window, message} : Notify{});
} VXW_BARRIER(FTP4W_NO_MEMORY)

int WINAPI FtpSendFile(const char* local, const char* remote, char type, int notify, HWND window, UINT message) try {
  Session& s = session();
  Lock lock(s.api);
  if (!s.initialized) return FTP4W_NOT_INITIALIZED;
  // This export takes the local name first, but start_transfer takes the remote one first in both
  // directions.
  return start_transfer(s, true, text(remote), text(local), type, notify ? Notify{window, message} : Notify{});
} VXW_BARRIER(FTP4W_NO_MEMORY)

long WINAPI FtpBytesToBeTransferred(void) try {
  // The interface is 32-bit; a size beyond it is reported as unknown.
  long long n = session().to_transfer.load();
  return n > 0x7fffffffLL ? 0 : static_cast<long>(n);
} VXW_BARRIER(0)

int WINAPI FtpAbort(void) try {
  // Takes no lock: it is called from another thread while a command blocks.
  Session& s = session();
  if (s.busy.load()) s.abort = true;
  else s.cancel_sync = true;
  return FTP4W_OK;
} VXW_BARRIER(FTP4W_NO_MEMORY)

}  // extern "C"
