// RIR_GetHTML_Title: the title of a page of the analysed site, from the
// title cache or fetched (a local file, or over FTP or HTTP through the
// hidden "HTML_URL Window"), while the caller's callback pumps messages.
#include "page_titles.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "download_list.h"
#include "engine_hooks.h"
#include "engine_instance.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "engine_text_cache.h"
#include "http_client.h"
#include "log_paths.h"
#include "network_libs.h"
#include "progress_hub.h"
#include "quillan_serverlist.h"
#include "quillan_url.h"
#include "quillan_report.h"
#include "title_cache.h"
#include "export_barrier.h"

namespace {

// Finds the title of a page and copies it to the caller's buffer. RIR_GetHTML_Title asks the fetch
// rule, then the title cache; on a miss it takes the local file, or has FetchByFtp or FetchByHttp
// bring the page into a temporary file, and FindPageTitle scans it. A network fetch runs on window
// messages: the fetch function starts it and stays in Wait while HTML_URL_WndProc takes in data
// and watches for silence. Both sides share g_fetch, and the wait ends once done equals total. The
// scope functions test whether a URL lies under the site's home.
constexpr char kClassName[] = "HTMLURL";
constexpr UINT kFtpMessage = WM_USER + 80;
constexpr UINT kSocketMessage = WM_USER + 120;
constexpr size_t kBlock = 10240;
// In characters without the NUL: the caller's title buffer must hold 81 bytes.
constexpr size_t kTitleMax = 80;

struct TitleFetch {
  int protocol = 0;
  bool connectionOpen = false, running = false;
  HWND window = nullptr;
  bool classRegistered = false;
  // Wait runs until these two are equal, so whatever ends a fetch sets them to the same value.
  uint64_t total = 0, done = 0;
  // Timer ticks since the last FTP or socket message.
  int idleSeconds = 0;
  SOCKET socket = INVALID_SOCKET;
  bool connecting = false;     // the connect has not completed yet
  bool unreachable = false;    // it failed or ran out of time
  // May hold the encoded login, so it is wiped once sent and on the failure paths.
  char request[kDownloadRequestSize + 300] = "";
  // 0 until the whole HTTP header has arrived; after that the received bytes are page content.
  int status = 0;
  char buffer[1024] = "";
  size_t fill = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::string tempPath;
};

// The one fetch in progress (the export names no run), and the site whose
// pages may be fetched, set by the report at work.
TitleFetch g_fetch;
std::string g_scopeHome;

uint64_t TempSize() {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(g_fetch.tempPath.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void CloseTitleTransfer() {
  TitleFetch& f = g_fetch;
  CloseTransferConnection(f.protocol == LOGPROTOCOL_HTTP, &f.connectionOpen, &f.socket, &f.running, f.window);
  if (f.protocol != LOGPROTOCOL_HTTP) f.running = false;
}

// Ends the fetch from the window procedure's side. The flush comes before TempSize because that
// reads the size by path, not through the open handle. Setting total and done alike releases Wait,
// even when nothing arrived and both are 0.
void EndFetch() {
  g_fetch.running = false;
  CloseTitleTransfer();
  if (g_fetch.file != INVALID_HANDLE_VALUE) FlushFileBuffers(g_fetch.file);
  g_fetch.total = g_fetch.done = TempSize();
}

// The class is registered once and kept for later fetches; one that exists already will do. The
// window has no size and no WS_VISIBLE, so it stays hidden and serves for messages and the timer.
bool CreateTitleWindow() {
  TitleFetch& f = g_fetch;
  if (!f.classRegistered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HTML_URL_WndProc;
    wc.hInstance = Engine_OwnInstance();
    wc.lpszClassName = kClassName;
    f.classRegistered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    if (!f.classRegistered) return false;
  }
  f.window = CreateWindowA(kClassName, "HTML_URL Window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0,
                           0, 0, nullptr, nullptr, Engine_OwnInstance(), nullptr);
  return f.window != nullptr;
}

void DestroyTitleWindow() {
  if (g_fetch.window) DestroyWindow(g_fetch.window);
  // RIR_GetHTML_Title takes a non-null window for a fetch still at work, so the handle must be
  // cleared.
  g_fetch.window = nullptr;
}

void Say(RIR_STATUS_CALLBACK progress, const char* text) {
  if (progress) progress(0, text, 0);
}

void SayLine(RIR_STATUS_CALLBACK progress, UINT id, const char* fallback, const std::string& path) {
  char line[120];
  snprintf(line, sizeof line, "%s%.60s", EngineTextOr(id, fallback), path.c_str());
  Say(progress, line);
}

// Waits for the fetch to end, calling the progress callback (which pumps);
// without one, this thread's messages are pumped here.
void Wait(RIR_STATUS_CALLBACK progress) {
  TitleFetch& f = g_fetch;
  // No real count equals this value, so the first pass reports at once.
  uint64_t reported = static_cast<uint64_t>(-1);
  const DWORD start = GetTickCount();
  // An upper bound on the whole fetch, beside the timer's limit on silence: a time-out of 30
  // seconds gives 30 * 1000 * 4 = 120000 ms. The unsigned subtraction below stays right when the
  // tick count wraps.
  const DWORD limit = static_cast<DWORD>(Engine_Settings().transferTimeout > 0 ? Engine_Settings().transferTimeout
                                                                                : 30) * 1000 * 4;
  while (f.done != f.total && GetTickCount() - start < limit) {
    // Nothing new since the last report: pump messages, as the window procedure can move done only
    // when they are dispatched, then sleep briefly to spare the processor.
    if (f.done == reported) {
      if (progress) {
        progress(0, nullptr, 0);
      } else {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
      }
      Sleep(1);
    } else {
      char text[80];
      int percent = f.total ? static_cast<int>(f.done * 100 / f.total) : 0;
      // A translated text must keep both conversions, a long and then an int, in this order.
      snprintf(text, sizeof text, EngineTextOr(5604, "%ld bytes received. %d%%"), static_cast<long>(f.done), percent);
      Say(progress, text);
      reported = f.done;
    }
  }
}

// Logs in and lists the file in synchronous mode, where each call returns its result, then
// receives it in asynchronous mode, where progress comes to the window as kFtpMessage. It returns
// true even if the wait ran out; the caller then searches whatever has arrived.
bool FetchByFtp(const std::string& host, unsigned short port, const std::string& path, const char* user,
                const char* password, RIR_STATUS_CALLBACK progress) {
  TitleFetch& f = g_fetch;
  const FtpApi& ftp = Engine_Ftp();
  if (!ftp.module) return false;
  ftp.FtpSetSynchronousMode();
  ftp.FtpSetDefaultPort(port);
  char line[300];
  snprintf(line, sizeof line, EngineTextOr(5601, "FTP Login: %s into %s"), user, host.c_str());
  Say(progress, line);
  if (ftp.FtpLogin(host.c_str(), user, password, nullptr, 0) != 0) return false;
  Say(progress, EngineTextOr(5602, "Retrieving File Size..."));
  f.total = 0;
  // The listing goes to the temporary file merely to read the page's size from its first 300
  // bytes.
  if (ftp.FtpDir(path.c_str(), f.tempPath.c_str(), 1, nullptr, 0) == 0) {
    char head[301] = "";
    if (FILE* in = fopen(f.tempPath.c_str(), "rb")) {
      size_t n = fread(head, 1, 300, in);
      head[n] = '\0';
      fclose(in);
    }
    f.total = ListingLineSize(head);
  }
  // The listing must go before the transfer, since TempSize measures this same path to count the
  // page's bytes.
  DeleteFileA(f.tempPath.c_str());
  if (!CreateTitleWindow()) {
    if (ftp.FtpCloseConnection() != 0) ftp.FtpLocalClose();
    return false;
  }
  ftp.FtpSetAsynchronousMode();
  if (Engine_Settings().ftpPassive) ftp.FtpSetPassiveMode(1);
  if (ftp.FtpRecvFile(path.c_str(), f.tempPath.c_str(), 'I', 1, f.window, kFtpMessage) != 0) {
    DeleteFileA(f.tempPath.c_str());
    if (ftp.FtpCloseConnection() != 0) ftp.FtpLocalClose();
    DestroyTitleWindow();
    return false;
  }
  f.protocol = LOGPROTOCOL_FTP;
  f.running = f.connectionOpen = true;
  SayLine(progress, 5603, "Retrieving: ", path);
  if (long size = ftp.FtpBytesToBeTransferred()) f.total = static_cast<uint64_t>(size);
  f.done = 0;
  // With both counts at 0 Wait would return at once. The largest value keeps it waiting until the
  // end message makes the two equal.
  if (f.total == 0) f.total = static_cast<uint64_t>(-1);
  Wait(progress);
  Say(progress, EngineTextOr(5605, "Disconnecting..."));
  f.running = false;
  CloseTitleTransfer();
  DestroyTitleWindow();
  Say(progress, EngineTextOr(5606, "Transfer Complete."));
  return true;
}

// Sends the request once the connection is up; the text is wiped after.
bool SendTitleRequest() {
  TitleFetch& f = g_fetch;
  int sent = Engine_Winsock().send(f.socket, f.request, static_cast<int>(strlen(f.request)), 0);
  SecureZeroMemory(f.request, sizeof f.request);
  return sent != SOCKET_ERROR;
}

// Builds the request, opens the temporary file and the window, starts the connect and waits. The
// request leaves either from here, when the connect completes at once, or from the window
// procedure on FD_CONNECT. Exits through fail() set *failed when the caller passed it.
bool FetchByHttp(const std::string& host, unsigned short port, const std::string& path, const char* user,
                 const char* password, RIR_STATUS_CALLBACK progress, UINT* failed) {
  TitleFetch& f = g_fetch;
  const WinsockApi& ws = Engine_Winsock();
  auto fail = [&]() {
    if (failed) *failed = 1;
    return false;
  };
  if (!ws.module) return fail();
  char line[300];
  snprintf(line, sizeof line, EngineTextOr(5607, "HTTP Login: %s into %s"), user, host.c_str());
  Say(progress, line);
  sockaddr_in target{};
  bool viaProxy = false;
  if (!ChooseHttpTarget(host.c_str(), port, &target, &viaProxy)) return fail();
  // Holds until a Content-Length replaces it; without one, the closing of the connection ends the
  // wait.
  f.total = 0xFFFFFFFFull;
  f.done = 0;
  Say(progress, EngineTextOr(5608, "Retrieving Document..."));
  char credentials[200] = "";
  if (user[0]) {
    char pair[200];
    snprintf(pair, sizeof pair, "%.80s:%.80s", user, password);
    Base64Encode(pair, credentials);
    SecureZeroMemory(pair, sizeof pair);
  }
  bool built = BuildDownloadRequestText(f.request, sizeof f.request, (host + path).c_str(), 0, 0, viaProxy,
                                        credentials);
  SecureZeroMemory(credentials, sizeof credentials);
  // The request can carry the login, so exits that never reach SendTitleRequest must wipe it
  // themselves.
  auto forgetRequest = [&]() { SecureZeroMemory(f.request, sizeof f.request); };
  if (!built) {
    forgetRequest();
    return fail();
  }
  f.file = CreateFileA(f.tempPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f.file == INVALID_HANDLE_VALUE) {
    forgetRequest();
    return false;
  }
  // Undoes everything for the failures after the temporary file exists. The handle is closed
  // before the delete, which would fail while it is open, as the file is not shared for deletion.
  auto closeAll = [&]() {
    forgetRequest();
    if (f.socket != INVALID_SOCKET) ws.closesocket(f.socket);
    f.socket = INVALID_SOCKET;
    f.connectionOpen = f.running = f.connecting = false;
    CloseHandle(f.file);
    f.file = INVALID_HANDLE_VALUE;
    DeleteFileA(f.tempPath.c_str());
    DestroyTitleWindow();
  };
  if (!CreateTitleWindow()) {
    closeAll();
    return fail();
  }
  // g_fetch outlives a fetch, so what an earlier one left must be reset before the first socket
  // message.
  f.protocol = LOGPROTOCOL_HTTP;
  f.status = 0;
  f.fill = 0;
  f.unreachable = false;
  Say(progress, EngineTextOr(5609, "Retrieving File..."));
  SayLine(progress, 5603, "Retrieving: ", path);
  // No progress call (it pumps) between the connect and the state its
  // events need.
  f.socket = ws.socket(AF_INET, SOCK_STREAM, 0);
  // The connect does not block: the window's timer ends one that a peer
  // never answers after the transfer time-out.
  const int started =
      f.socket == INVALID_SOCKET ? -1 : StartHttpConnect(f.socket, target, f.window, kSocketMessage, FD_READ | FD_CLOSE);
  if (started < 0) {
    closeAll();
    return fail();
  }
  // The window procedure ignores socket messages while running is false, so this must be set
  // before Wait pumps any.
  f.running = f.connectionOpen = true;
  // 1 means the connect is still pending and FD_CONNECT will follow.
  f.connecting = started == 1;
  if (!f.connecting && !SendTitleRequest()) {
    closeAll();
    return fail();
  }
  Wait(progress);
  if (f.unreachable) {
    closeAll();
    return fail();
  }
  Say(progress, EngineTextOr(5605, "Disconnecting..."));
  f.running = false;
  CloseTitleTransfer();
  DestroyTitleWindow();
  // Closed here so that the caller can delete the file after reading it.
  CloseHandle(f.file);
  f.file = INVALID_HANDLE_VALUE;
  Say(progress, EngineTextOr(5606, "Transfer Complete."));
  return true;
}

// Reads until the socket has no more for now. Bytes gather in buffer until the header is complete;
// then its length and status are taken, and the rest goes to the file. With a 400-byte header in a
// first read of 600, 200 bytes move to the front, are written, and done becomes 200.
void ReceiveTitleData() {
  TitleFetch& f = g_fetch;
  const WinsockApi& ws = Engine_Winsock();
  for (int k = 0; k < 100000 && f.running; ++k) {
    // One byte stays free for the NUL that the header functions' text needs.
    int n = ws.recv(f.socket, f.buffer + f.fill, static_cast<int>(sizeof f.buffer - 1 - f.fill), 0);
    // The peer has closed; the FD_CLOSE branch ends the fetch after this returns.
    if (n == 0) return;
    if (n < 0) {
      if (ws.WSAGetLastError() == WSAEWOULDBLOCK) return;
      f.running = false;
      CloseTitleTransfer();
      f.done = f.total;
      return;
    }
    f.fill += static_cast<size_t>(n);
    f.buffer[f.fill] = '\0';
    if (f.status == 0) {
      int code = HttpTitleStatus(f.buffer);
      size_t head = HttpHeaderLength(f.buffer);
      // Gives up on a bad status line, on a complete header with a status other than 200 or 302,
      // and on a header that does not fit in 1023 bytes.
      if (code < 0 || (head && code != 200 && code != 302) || (!head && f.fill == sizeof f.buffer - 1)) {
        EndFetch();
        return;
      }
      // The header is still incomplete: fill stays, so the next read appends to it.
      if (!head) continue;
      HttpHeadFields fields = ReadHttpHeadFields(f.buffer, head);
      if (fields.hasLength) f.total = fields.contentLength;
      f.status = code;
      memmove(f.buffer, f.buffer + head, f.fill - head);
      f.fill -= head;
    }
    DWORD written = 0;
    WriteFile(f.file, f.buffer, static_cast<DWORD>(f.fill), &written, nullptr);
    f.done += written;
    f.fill = 0;
  }
}

// Case-insensitive comparison of the bytes at p with text.
bool At(const char* p, const char* end, const char* text) {
  size_t n = strlen(text);
  // The length test comes first, so nothing at or past end is read.
  return static_cast<size_t>(end - p) >= n && _strnicmp(p, text, n) == 0;
}

// Takes the first non-empty line, without inner tags, up to the closing tag or 80 characters: "My
// <b>Home</b> page</title>" gives "My Home page". A '<' with no '>' after it ends the title too.
std::string CutTitle(const char* p, const char* end, const char* closing) {
  std::string title;
  while (p < end && (*p == '\r' || *p == '\n')) ++p;
  while (p < end && title.size() < kTitleMax && *p != '\r' && *p != '\n') {
    if (*p == '<') {
      if (At(p, end, closing)) break;
      const char* close = static_cast<const char*>(memchr(p, '>', static_cast<size_t>(end - p)));
      if (!close) break;
      p = close + 1;
      continue;
    }
    title += *p++;
  }
  return title;
}

// Splits a URL or local path into scheme-protocol, host, port and path for
// the scope test; paths in one form: '/' separators, no leading drive
// change.
struct UrlParts {
  int protocol;
  std::string host, path;
  unsigned short port;
};

UrlParts PartsOf(const std::string& url) {
  char path[MAX_PATH] = "", host[SERVERINFO_NAME_LEN] = "";
  unsigned short port = 0;
  // Braced initializers run left to right, so SplitLogURL fills host, path and port before they
  // are copied. The protocol must stay the first member.
  UrlParts parts{SplitLogURL(url.c_str(), path, sizeof path, host, sizeof host, &port), host, path, port};
  if (parts.protocol == 0) {
    char expanded[MAX_PATH];
    snprintf(expanded, sizeof expanded, "%s", path);
    NormalizeLogPath(expanded, Engine_DataFolder().c_str());
    parts.path = expanded;
  }
  for (char& c : parts.path)
    if (c == '\\') c = '/';
  return parts;
}

// Finds ".." as a whole segment: "/a/../b" counts, "/a..b" and "/.../b" do not. It expects '/'
// separators, which PartsOf provides.
bool HasParentStep(const std::string& path) {
  size_t at = 0;
  while ((at = path.find("..", at)) != std::string::npos) {
    bool startsSegment = at == 0 || path[at - 1] == '/';
    bool endsSegment = at + 2 == path.size() || path[at + 2] == '/';
    if (startsSegment && endsSegment) return true;
    at += 2;
  }
  return false;
}

}  // namespace

void SetTitleFetchScope(const std::string& home) { g_scopeHome = home; }

bool IsInTitleFetchScope(const std::string& url) {
  // With no home set, no page is in scope.
  if (g_scopeHome.empty() || url.empty()) return false;
  const UrlParts home = PartsOf(g_scopeHome), page = PartsOf(url);
  if (home.protocol != page.protocol || home.protocol == LOGPROTOCOL_ODBC) return false;
  if (home.protocol != LOGPROTOCOL_FILE && (_stricmp(home.host.c_str(), page.host.c_str()) != 0 || home.port != page.port))
    return false;
  // A local page is a plain file path: no stream, device or UNC name.
  if (home.protocol == LOGPROTOCOL_FILE &&
      (page.path.rfind("//", 0) == 0 || page.path.find(':', 2) != std::string::npos))
    return false;
  // A path that names another address is no page of this site.
  if (HasParentStep(page.path) || page.path.find("://") != std::string::npos ||
      _strnicmp(page.path.c_str(), "/file:", 6) == 0)
    return false;
  std::string folder = home.path;
  // The closing '/' keeps "/site" from admitting "/site2/a.htm".
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string path = page.path.empty() ? "/" : page.path;
  // The second test admits the home folder named without its slash: "/site" + "/" equals "/site/".
  return _strnicmp(path.c_str(), folder.c_str(), folder.size()) == 0 || _stricmp((path + "/").c_str(), folder.c_str()) == 0;
}

// Scans the file in blocks for the opening tag, then reads anew from just behind it, so the title
// need not lie in the same block. An element with no text still returns true, with an empty title.
bool FindPageTitle(const std::string& path, int tag_kind, std::string& title) {
  title.clear();
  // Both opening tags are 7 bytes long, and the 7s below depend on it.
  const char* open = tag_kind == 1 ? "<vxhdr>" : "<title>";
  const char* closing = tag_kind == 1 ? "</vxhdr" : "</title";
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  bool found = false;
  if (size.QuadPart >= 16) {
    std::vector<char> block(kBlock);
    uint64_t offset = 0;
    while (!found && offset < static_cast<uint64_t>(size.QuadPart)) {
      LARGE_INTEGER at;
      at.QuadPart = static_cast<LONGLONG>(offset);
      SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
      DWORD n = 0;
      if (!ReadFile(file, block.data(), kBlock, &n, nullptr) || n == 0) break;
      const char* end = block.data() + n;
      for (const char* p = block.data(); p + 7 <= end; ++p) {
        if (*p != '<' || !At(p, end, open)) continue;
        // The title is read afresh right after the tag.
        at.QuadPart = static_cast<LONGLONG>(offset + (p - block.data()) + 7);
        SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
        DWORD got = 0;
        ReadFile(file, block.data(), kBlock, &got, nullptr);
        title = CutTitle(block.data(), block.data() + got, closing);
        found = true;
        break;
      }
      // A short read is the end of the file.
      if (n < kBlock) break;
      // Blocks start at 0, 10233, 20466 and so on. A tag at 10235 has 5 of its bytes in the first
      // block and is found whole at index 2 of the second.
      offset += n - 7;  // a tag across the boundary is found in the next block
    }
  }
  CloseHandle(file);
  return found;
}

// Leaves running false and window null, the state RIR_GetHTML_Title requires before it starts a
// new fetch.
void TitleFetch_Shutdown() {
  if (g_fetch.connectionOpen) CloseTitleTransfer();
  g_fetch.running = false;
  DestroyTitleWindow();
}

extern "C" {

QUILLAN_API LRESULT WINAPI HTML_URL_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) try {
  TitleFetch& f = g_fetch;
  switch (message) {
    case WM_CREATE:
      f.idleSeconds = 0;
      SetTimer(window, 1, 1000, nullptr);
      break;
    case WM_DESTROY:
      KillTimer(window, 1);
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_TIMER: {
      int limit = Engine_Settings().transferTimeout > 0 ? Engine_Settings().transferTimeout : 30;
      // Ticks come once a second and any FTP or socket message resets the count, so with a limit
      // of 30 the 31st silent tick ends the fetch.
      if (++f.idleSeconds > limit) {
        // Running out of time before the connect completes counts as unreachable; a stall later on
        // leaves what arrived to be searched.
        f.unreachable = f.connecting;
        EndFetch();
      }
      break;
    }
    case kFtpMessage:
      f.idleSeconds = 0;
      // 1 marks the end of the transfer; other values report progress, measured by the file's
      // size.
      if (wparam == 1) {
        f.total = f.done = TempSize();
        f.running = false;
        CloseTitleTransfer();
      } else {
        f.done = TempSize();
      }
      return 0;
    case kSocketMessage:
      f.idleSeconds = 0;
      // Drops messages still queued from an earlier socket or for a fetch that has ended.
      if (static_cast<SOCKET>(wparam) != f.socket || !f.running) return 0;
      if (WSAGETSELECTEVENT(lparam) == FD_CONNECT) {
        f.connecting = false;
        if (WSAGETSELECTERROR(lparam) != 0 || !SendTitleRequest()) {
          f.unreachable = true;
          EndFetch();
        }
      } else if (WSAGETSELECTEVENT(lparam) == FD_READ) {
        ReceiveTitleData();
      } else if (WSAGETSELECTEVENT(lparam) == FD_CLOSE) {
        // Data can still be waiting when the close is reported, so it is read before the
        // connection goes.
        ReceiveTitleData();
        EndFetch();
      }
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
} QUILLAN_BARRIER(0)

QUILLAN_API int WINAPI RIR_GetHTML_Title(int tag_kind, const char* url, const char* user, const char* password,
                                         char* title, RIR_STATUS_CALLBACK progress, UINT* failed) try {
  if (title) title[0] = '\0';
  if (!title || !url) return 0;
  // The engine says which pages may be fetched: never a host or a local
  // path that a log line names on its own.
  const TitleFetchRule rule = EngineHook_TitleFetchRule(url);
  if (!rule.allowed) return 0;
  // Without the rule's leave, the caller's login is not used for this URL.
  if (!rule.withLogin) user = password = nullptr;
  std::string cached;
  if (TitleCache_Lookup(url, cached)) {
    snprintf(title, kTitleMax + 1, "%s", cached.c_str());
    return 1;
  }
  // The progress callback pumps messages, so a second call can arrive during a fetch. It must not
  // touch g_fetch or the shared temporary file.
  if (g_fetch.running || g_fetch.window) return 0;  // one fetch at a time
  // Stores an empty title before the attempt. If the fetch fails, later calls find this entry
  // until it expires and return 1 with an empty title instead of trying again.
  TitleCache_Store(url, nullptr);
  TitleFetch& f = g_fetch;
  f.tempPath = Engine_DataFolder() + "TEMP2.TMP";
  DeleteFileA(f.tempPath.c_str());
  SayLine(progress, 5600, "Accessing: ", url);
  const UrlParts parts = PartsOf(url);
  const char* u = user ? user : "";
  const char* pw = password ? password : "";
  std::string page;
  bool network = parts.protocol == LOGPROTOCOL_FTP || parts.protocol == LOGPROTOCOL_HTTP;
  if (parts.protocol == LOGPROTOCOL_FILE) {
    char local[MAX_PATH];
    // Split again because PartsOf turned the separators into '/'; here the path keeps its own form
    // for opening the file.
    if (SplitLogURL(url, local, sizeof local, nullptr, 0, nullptr) != LOGPROTOCOL_FILE) return 0;
    NormalizeLogPath(local, Engine_DataFolder().c_str());
    page = local;
  } else if (parts.protocol == LOGPROTOCOL_FTP) {
    if (!FetchByFtp(parts.host, parts.port, parts.path, u, pw, progress)) return 0;
    page = f.tempPath;
  } else if (parts.protocol == LOGPROTOCOL_HTTP) {
    if (!FetchByHttp(parts.host, parts.port, parts.path, u, pw, progress, failed)) return 0;
    page = f.tempPath;
  } else {
    return 0;
  }
  // A transfer that left no file counts as failed.
  if (network && GetFileAttributesA(page.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (failed) *failed = 1;
    return 0;
  }
  std::string found;
  bool ok = FindPageTitle(page, tag_kind, found);
  // For a local page this must be skipped: page is then the site's own file.
  if (network) DeleteFileA(f.tempPath.c_str());
  if (!ok) return 0;
  snprintf(title, kTitleMax + 1, "%s", found.c_str());
  // The key is the same, so this replaces the empty entry stored above.
  TitleCache_Store(url, title);
  return 1;
} QUILLAN_BARRIER(0)

}  // extern "C"
