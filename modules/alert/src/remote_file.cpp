/*
 * Looks at and copies files on HTTP and FTP servers through WinINet, and opens credentialed
 * connections to Windows shares. A watched name is first split by ParseRemoteUrl; a
 * RemoteFileSession then holds one root and one connection handle, on which Look and Download open
 * short-lived requests of their own. Failures are not thrown: a session that could not be set up
 * keeps a null connection, and its methods then answer "not reached" or false. The WinINet entry
 * points come from one table that is bound once for the process and shared by the sessions.
 */
#include "remote_file.h"

#include <wininet.h>
#include <winnetwk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system_bindings.h"

namespace vxalrt {
namespace {

constexpr char kAgent[] = "Vexlanes Alerting and Monitoring";

// The pointers may be partly filled when an export is missing, so they may be called only once
// whole is true.
struct FileInet {
  decltype(&::InternetOpenA) InternetOpenA = nullptr;
  decltype(&::InternetConnectA) InternetConnectA = nullptr;
  decltype(&::InternetSetOptionA) InternetSetOptionA = nullptr;
  decltype(&::InternetReadFile) InternetReadFile = nullptr;
  decltype(&::InternetCloseHandle) InternetCloseHandle = nullptr;
  decltype(&::HttpOpenRequestA) HttpOpenRequestA = nullptr;
  decltype(&::HttpSendRequestA) HttpSendRequestA = nullptr;
  decltype(&::HttpQueryInfoA) HttpQueryInfoA = nullptr;
  decltype(&::FtpFindFirstFileA) FtpFindFirstFileA = nullptr;
  decltype(&::FtpOpenFileA) FtpOpenFileA = nullptr;
  bool whole = false;
};

template <typename F>
bool Bind(HMODULE library, F& target, const char* name) {
  target = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(library, name)));
  return target != nullptr;
}

// Answers TRUE even when the library is missing, so the one-time initialisation counts as done and
// is not tried again; whole then stays false.
BOOL CALLBACK BindFileInet(PINIT_ONCE, void* parameter, void**) {
  auto* w = static_cast<FileInet*>(parameter);
  HMODULE library = LoadSystemLibrary("WININET.DLL");
  if (library == nullptr) return TRUE;
  bool whole = Bind(library, w->InternetOpenA, "InternetOpenA");
  // &= does not short-circuit, so the remaining names are still looked up after one has failed.
  whole &= Bind(library, w->InternetConnectA, "InternetConnectA");
  whole &= Bind(library, w->InternetSetOptionA, "InternetSetOptionA");
  whole &= Bind(library, w->InternetReadFile, "InternetReadFile");
  whole &= Bind(library, w->InternetCloseHandle, "InternetCloseHandle");
  whole &= Bind(library, w->HttpOpenRequestA, "HttpOpenRequestA");
  whole &= Bind(library, w->HttpSendRequestA, "HttpSendRequestA");
  whole &= Bind(library, w->HttpQueryInfoA, "HttpQueryInfoA");
  whole &= Bind(library, w->FtpFindFirstFileA, "FtpFindFirstFileA");
  whole &= Bind(library, w->FtpOpenFileA, "FtpOpenFileA");
  w->whole = whole;
  return TRUE;
}

// Bound on first use and kept while the module runs.
const FileInet& Inet() {
  static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
  static FileInet binding;
  InitOnceExecuteOnce(&once, BindFileInet, &binding, nullptr);
  return binding;
}

// An empty credential is passed as null, which WinINet takes as none given.
const char* OrNull(const char* text) { return text && *text ? text : nullptr; }

// With redirects switched off, a 301 or 302 arrives here as the final status and fails like a 404.
bool StatusIs2xx(const FileInet& w, HINTERNET request) {
  DWORD code = 0, length = sizeof code;
  if (!w.HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &length, nullptr))
    return false;
  return code >= 200 && code < 300;
}

}  // namespace

// Only the letters and the colon are compared, so "HTTP:\\srv" counts as HTTP, while "https:"
// differs at its fifth character and counts as local.
RemoteScheme RemoteSchemeOf(const char* name) {
  if (name == nullptr) return kLocalFile;
  if (_strnicmp(name, "http:", 5) == 0) return kHttpFile;
  if (_strnicmp(name, "ftp:", 4) == 0) return kFtpFile;
  return kLocalFile;
}

// For example, "http:\\srv:8080\logs\a.txt" gives host "srv", port 8080 and path "logs/a.txt". A
// name without a slash after the host gives an empty path.
RemoteUrl ParseRemoteUrl(const char* name) {
  RemoteUrl url;
  url.scheme = RemoteSchemeOf(name);
  if (url.scheme == kLocalFile) return url;
  std::string text = name;
  for (char& c : text)
    if (c == '\\') c = '/';
  const size_t prefix = url.scheme == kHttpFile ? 7 : 6;  // "http://", "ftp://"
  std::string rest = text.size() > prefix ? text.substr(prefix) : std::string();
  const size_t slash = rest.find('/');
  std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
  url.path = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
  url.port = url.scheme == kHttpFile ? 80 : 21;
  const size_t colon = host.find(':');
  if (colon != std::string::npos) {
    const long port = std::strtol(host.c_str() + colon + 1, nullptr, 10);
    // A port of 0, 70000 or no digits at all leaves the scheme's default in place; the colon and
    // what follows are cut from the host either way.
    if (port > 0 && port < 65536) url.port = static_cast<uint16_t>(port);
    host.resize(colon);
  }
  url.host = host;
  return url;
}

// Each early return leaves connection_ null, which is what Look and Download test before they use
// the session.
RemoteFileSession::RemoteFileSession(const RemoteUrl& url, const MonitorConfig& config, DWORD timeout_ms)
    : url_(url), timeout_ms_(timeout_ms) {
  const FileInet& w = Inet();
  if (!w.whole || url_.host.empty()) return;
  root_ = w.InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (root_ == nullptr) return;
  // A server that accepts and then says nothing must not hold the worker.
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT,
                       INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT})
    w.InternetSetOptionA(root_, option, &timeout_ms_, sizeof timeout_ms_);
  const bool http = url_.scheme == kHttpFile;
  // Passive mode lets this side open the FTP data connection too, which firewalls usually require.
  connection_ = w.InternetConnectA(root_, url_.host.c_str(), url_.port, OrNull(config.UserName),
                                   OrNull(config.Password), http ? INTERNET_SERVICE_HTTP : INTERNET_SERVICE_FTP,
                                   http ? 0 : INTERNET_FLAG_PASSIVE, 0);
}

RemoteFileSession::~RemoteFileSession() {
  const FileInet& w = Inet();
  // The connection was opened from the root handle, so it is closed first.
  if (connection_) w.InternetCloseHandle(connection_);
  if (root_) w.InternetCloseHandle(root_);
}

// Needs a non-null connection_. A returned handle has already been answered with a 2xx status and
// belongs to the caller, who must close it.
void* RemoteFileSession::Request(const char* verb) {
  const FileInet& w = Inet();
  static const char* kTypes[] = {"text/*", "application/*", "image/*", nullptr};
  const std::string object = "/" + url_.path;
  // The reload and no-cache flags make the answer come from the server; a cached copy would hide a
  // change in the watched file.
  HINTERNET request =
      w.HttpOpenRequestA(connection_, verb, object.c_str(), nullptr, nullptr, kTypes,
                         INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT |
                             INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_KEEP_CONNECTION,
                         0);
  if (request == nullptr) return nullptr;
  for (DWORD option : {INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
    w.InternetSetOptionA(request, option, &timeout_ms_, sizeof timeout_ms_);
  if (!w.HttpSendRequestA(request, nullptr, 0, nullptr, 0) || !StatusIs2xx(w, request)) {
    w.InternetCloseHandle(request);
    return nullptr;
  }
  return request;
}

RemoteFileInfo RemoteFileSession::Look() {
  RemoteFileInfo info;
  if (connection_ == nullptr) return info;
  const FileInet& w = Inet();
  // Time and size are filled in independently: a server may leave out either header, and the file
  // still counts as reached.
  if (url_.scheme == kHttpFile) {
    HINTERNET request = Request("HEAD");
    if (request == nullptr) return info;
    info.reached = true;
    SYSTEMTIME modified{};
    DWORD length = sizeof modified;
    FILETIME time{};
    if (w.HttpQueryInfoA(request, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &modified, &length,
                         nullptr) &&
        SystemTimeToFileTime(&modified, &time)) {
      info.has_time = true;
      info.time = FileTimeValue(time);
    }
    DWORD size = 0;
    length = sizeof size;
    if (w.HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &size, &length, nullptr)) {
      info.has_size = true;
      info.size = size;
    }
    w.InternetCloseHandle(request);
    return info;
  }
  WIN32_FIND_DATAA found{};
  HINTERNET find = w.FtpFindFirstFileA(connection_, url_.path.c_str(), &found,
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_RAW_DATA | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  if (find == nullptr) return info;
  info.reached = true;
  info.has_time = info.has_size = true;
  info.time = FileTimeValue(found.ftLastWriteTime);
  // The listing gives the size in two 32-bit halves: high 1 and low 0 make 4294967296 bytes.
  info.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  w.InternetCloseHandle(find);
  return info;
}

bool RemoteFileSession::Download(const char* local_path) {
  if (connection_ == nullptr) return false;
  const FileInet& w = Inet();
  // Both kinds of handle are read by the same InternetReadFile loop below.
  HINTERNET source = url_.scheme == kHttpFile
                         ? Request("GET")
                         : w.FtpOpenFileA(connection_, url_.path.c_str(), GENERIC_READ,
                                          FTP_TRANSFER_TYPE_BINARY | INTERNET_FLAG_RELOAD, 0);
  if (source == nullptr) return false;
  HANDLE file = CreateFileA(local_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  bool whole = false;
  if (file != INVALID_HANDLE_VALUE) {
    char block[4096];
    // Counts failures in a row, since a successful read resets it; the eleventh gives up.
    for (int failures = 0;;) {
      DWORD got = 0;
      if (!w.InternetReadFile(source, block, sizeof block, &got)) {
        // A failed read is tried again a few times; a stalled server ends
        // each try at the receive time-out.
        if (++failures > 10) break;
        continue;
      }
      failures = 0;
      // A successful read of zero bytes is the end of the data and the only way whole becomes
      // true, so an empty remote file also succeeds.
      if (got == 0) {
        whole = true;
        break;
      }
      DWORD written = 0;
      if (!WriteFile(file, block, got, &written, nullptr) || written != got) break;
    }
    CloseHandle(file);
    // The file was opened without sharing, so it must be closed before it can be deleted. No
    // partial copy is left to be taken for a full one.
    if (!whole) DeleteFileA(local_path);
  }
  w.InternetCloseHandle(source);
  return whole;
}

std::string MakeDownloadName(const std::string& folder) {
  char name[MAX_PATH] = "";
  // With 0 as the unique number, Windows picks a free name and creates an empty file under it,
  // which reserves the name; Download later overwrites that file.
  if (GetTempFileNameA(folder.c_str(), "dlt", 0, name) == 0) return std::string();
  return name;
}

// The search starts behind the two leading backslashes: "\\srv\share\a.log" gives length 5 and
// remote_ "\\srv".
ShareConnection::ShareConnection(const char* path, const MonitorConfig& config) {
  if (path == nullptr || path[0] != '\\' || !config.UserName[0] || !config.Password[0]) return;
  // "\\server": up to the backslash that follows the server name.
  const char* end = std::strchr(path + 2, '\\');
  const size_t length = end ? static_cast<size_t>(end - path) : std::strlen(path);
  if (length >= sizeof remote_) return;
  std::memcpy(remote_, path, length);
  remote_[length] = '\0';
  // No local name is set, so the connection takes no drive letter.
  NETRESOURCEA resource{};
  resource.dwType = RESOURCETYPE_ANY;
  resource.lpRemoteName = remote_;
  connected_ = WNetAddConnection2A(&resource, config.Password, config.UserName, 0) == NO_ERROR;
}

ShareConnection::~ShareConnection() {
  // Cancels only a connection this object made, and without force, so it stays while files on it
  // are open.
  if (connected_) WNetCancelConnection2A(remote_, 0, FALSE);
}

}  // namespace vxalrt
