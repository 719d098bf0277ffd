// The spider's connection half: scan and worker set-up, name look-up,
// connecting, the request, reading the answer and the fetch of one record.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "http_internal.h"
#include "link_url.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxlink {

// Fetches one record at a time over a nonblocking socket, or from a local folder when searchMode
// is 1. LinkHttp_FetchPage drives the steps: connect, send, wait until the peer closes, then hand
// the collected bytes to the answer code. LinkHttp_WaitEvent does the waiting; it polls the
// socket, which gathers events in the worker's eventBits and reads data as it arrives. A worker's
// block holds its socket and buffer, while the locks, the address cache and the byte total are
// shared. LinkHttp_ScanStart and LinkHttp_WorkerInit must come before the first fetch.
volatile LONG g_linkOutOfMemory = 0;

namespace {

// The site server's address, looked up once per scan.
struct AddressCache {
  sockaddr_in address;
  // Set after the address is written and read before it is used, so a worker that sees true also
  // sees the complete address without taking the lock.
  std::atomic<bool> valid{false};
};
AddressCache g_addressCache;

std::atomic<int64_t> g_bytesReceived{0};

CRITICAL_SECTION* Lock(LinkAnalysisDataStruct* data, int slot) {
  return static_cast<CRITICAL_SECTION*>(data->locks[slot]);
}

bool IsWeb(int kind) { return kind == LINK_SCHEME_HTTP || kind == LINK_SCHEME_HTTPS; }

bool Stopped(const LinkAnalysisDataStruct* data) { return (data->flags & LINK_STOP_REQUESTED) != 0; }

// The port an http or https record is fetched on: https has no TLS here and
// goes to port 80 as plain HTTP.
int WebPort(const LinkPageRecord* record) {
  int port = HostPort(record);
  // Another port on an https link is kept, as is 443 on an http one.
  if (port == 0 || (record->schemeKind == LINK_SCHEME_HTTPS && port == 443)) return 80;
  return port;
}

void RaiseEvents(LinkWorkerBlock* block, uint32_t bits) { InterlockedOr(&block->eventBits, static_cast<LONG>(bits)); }

bool UsesProxy(const LinkAnalysisDataStruct* data) { return data->proxyHost[0] != 0; }

// The URL as the CONNECT and answer lines of the debug log show it.
std::string LogUrl(const LinkPageRecord* record) {
  if (IsWeb(record->schemeKind) && (record->pageFlags & LINK_PAGE_OUTSIDE))
    return std::string(record->schemeKind == LINK_SCHEME_HTTPS ? "https://" : "http://") + record->host +
           record->path;
  return record->path;
}

bool IsDeviceName(const std::string& segment) {
  // Windows takes "nul.txt" for the device as well, so only the part before the first dot is
  // compared, without trailing blanks.
  std::string base = segment.substr(0, segment.find('.'));
  while (!base.empty() && (base.back() == ' ')) base.pop_back();
  for (char& c : base) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* n : kNames)
    if (base == n) return true;
  if (base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) && base[3] >= '0' &&
      base[3] <= '9')
    return true;
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The file a local-folder record names, below folder, or false when the
// decoded path would leave the folder or name something other than a
// plain file.
bool LocalFileFor(const char* folder, const char* relative, std::string* out) {
  std::string decoded;
  // Decoding comes before the checks and is done once, so "%2e%2e" is tested as ".." and "%2541"
  // stays "%41". A percent sign without two hex digits after it is kept as it is.
  for (const char* p = relative; *p; ++p) {
    if (*p == '%' && p[1] && p[2] && HexValue(p[1]) >= 0 && HexValue(p[2]) >= 0) {
      decoded += static_cast<char>(HexValue(p[1]) * 16 + HexValue(p[2]));
      p += 2;
    } else {
      decoded += *p;
    }
  }
  // Cut after decoding, so an encoded "?" or "#" ends the name as well.
  decoded = decoded.substr(0, decoded.find_first_of("?#"));
  for (char& c : decoded)
    if (c == '/') c = '\\';
  if (decoded.find(':') != std::string::npos) return false;  // drive or stream
  if (decoded.compare(0, 2, "\\\\") == 0) return false;       // UNC
  size_t i = 0;
  // The "<=" lets the piece behind a trailing backslash come up too, as an empty segment; the step
  // past the end then stops the loop.
  while (i <= decoded.size()) {
    size_t next = decoded.find('\\', i);
    if (next == std::string::npos) next = decoded.size();
    std::string segment = decoded.substr(i, next - i);
    if (segment == ".." || segment == ".") return false;
    if (!segment.empty() && IsDeviceName(segment)) return false;
    // A decoded %00 is caught here as a control character; c_str() would otherwise end the file
    // name at it.
    for (unsigned char c : segment)
      if (c < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|') return false;
    i = next + 1;
  }
  // Slashes at the end of the folder are dropped and one is put before the name, so that exactly
  // one separator joins them.
  std::string root = folder;
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  if (decoded.empty() || decoded[0] != '\\') decoded.insert(0, "\\");
  *out = root + decoded;
  // MAX_PATH counts the terminating zero, so a name of that length is already too long.
  return out->size() < MAX_PATH;
}

// Returns 0 when ready, 1 when a lock could not be allocated and 2 when Winsock did not start.
// What was set up before a failure stays in data, where LinkHttp_ScanEnd finds it.
int LinkHttp_ScanStart(LinkAnalysisDataStruct* data) {
  // A new scan can have another server, so the address of the last one must not be used again.
  g_addressCache.valid = false;
  g_bytesReceived = 0;
  for (int slot : {kLockCookie, kLockDns, kLockDebug}) {
    if (data->locks[slot]) continue;
    auto* cs = new (std::nothrow) CRITICAL_SECTION;
    if (!cs) return 1;
    InitializeCriticalSection(cs);
    data->locks[slot] = cs;
  }
  if (!data->socketsStarted) {
    WSADATA wsa;
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 2;
    data->socketsStarted = 1;
  }
  return 0;
}

// Frees the cookies and deletes the locks without entering them, so the workers must have finished
// their fetches. Each slot is cleared, so a second call finds nothing left to free.
void LinkHttp_ScanEnd(LinkAnalysisDataStruct* data) {
  free(data->cookies);
  data->cookies = nullptr;
  data->cookieCount = 0;
  for (int slot : {kLockCookie, kLockDns, kLockDebug}) {
    if (auto* cs = Lock(data, slot)) {
      DeleteCriticalSection(cs);
      delete cs;
      data->locks[slot] = nullptr;
    }
  }
  if (data->socketsStarted) {
    WSACleanup();
    data->socketsStarted = 0;
  }
}

int LinkHttp_WorkerInit(LinkWorkerBlock* block) {
  block->socket = kNoSocket;
  InitializeCriticalSection(&block->lock);
  // The extra byte is for the zero kept behind the received data.
  block->receive = static_cast<char*>(malloc(kReceiveStart + 1));
  block->receiveCapacity = block->receive ? kReceiveStart + 1 : 0;
  // The lock exists even on this failure, so LinkHttp_WorkerFree is still needed to delete it.
  if (!block->receive) return 0;
  block->receive[0] = 0;
  return 1;
}

void LinkHttp_WorkerFree(LinkWorkerBlock* block) {
  LinkHttp_CloseSocket(block);
  free(block->receive);
  block->receive = nullptr;
  block->receiveCapacity = block->bytesReceived = 0;
  DeleteCriticalSection(&block->lock);
}

void LinkWorker_SetLed(LinkWorkerBlock* block, int state) {
  // The exchange returns the old state, so the window is redrawn only when the state has changed.
  if (InterlockedExchange(&block->ledState, state) != state && block->ledWindow)
    InvalidateRect(block->ledWindow, nullptr, FALSE);
}

void LinkHttp_CloseSocket(LinkWorkerBlock* block) {
  // The pseudo socket stands for a mail address or local file and has no handle to close.
  // Resetting the field makes a repeated call do nothing, which callers use after a failed wait
  // has already closed the socket.
  if (block->socket != kNoSocket && block->socket != kPseudoSocket) {
    closesocket(static_cast<SOCKET>(block->socket));
  }
  block->socket = kNoSocket;
}

int LinkHttp_Resolve(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block, const char* host,
                     const char* path) {
  const bool web = IsWeb(record->schemeKind);
  const bool site_server = web && _stricmp(HostName(record).c_str(), data->webServerName) == 0 &&
                           (HostPort(record) == 0 || HostPort(record) == data->startPort);
  auto* address = reinterpret_cast<sockaddr_in*>(block->serverAddress);
  // Once the start server's address is known, its pages skip the look-up and the lock altogether.
  if (site_server && g_addressCache.valid.load(std::memory_order_acquire)) {
    *address = g_addressCache.address;
    return 1;
  }
  CRITICAL_SECTION* dns = Lock(data, kLockDns);
  // Checked before the look-up, which can block and cannot be broken off by a stop.
  if (Stopped(data)) return 0;
  // For an outside link that is not a web page the server's name is taken from the path, which
  // carries the whole URL.
  std::string name = (record->pageFlags & LINK_PAGE_OUTSIDE) && !web && !UsesProxy(data) ? path : host;
  int port = 0;
  if (UsesProxy(data)) {
    port = data->proxyPort ? data->proxyPort : 80;
  } else if (web) {
    port = WebPort(record);
  } else {
    static const struct {
      int kind;
      int port;
      const char* prefixes[3];
    } kDefaults[] = {{LINK_SCHEME_FTP, 21, {"ftp://"}},
                     {LINK_SCHEME_GOPHER, 70, {"gopher://"}},
                     {LINK_SCHEME_NEWS, 119, {"news://", "snews://", "news:"}}};
    for (const auto& d : kDefaults)
      if (d.kind == record->schemeKind) {
        port = d.port;
        for (const char* prefix : d.prefixes)
          if (prefix && _strnicmp(name.c_str(), prefix, strlen(prefix)) == 0) {
            name.erase(0, strlen(prefix));
            break;
          }
      }
    // A port the URL names wins over the scheme's own.
    if (record->port > 0) port = record->port;
  }
  // The order matters: "user:pw@host:2121/x" loses its path, then everything up to the "@", and
  // only then is the colon looked for. That leaves "host" and port 2121; an earlier search would
  // hit the colon in the login.
  name = name.substr(0, name.find('/'));
  if (size_t at = name.rfind('@'); at != std::string::npos) name.erase(0, at + 1);
  if (size_t colon = name.find(':'); colon != std::string::npos) {
    int named = atoi(name.c_str() + colon + 1);
    if (named > 0 && named < 65536) port = named;
    name.erase(colon);
  }
  if (name.empty() || port <= 0 || port > 65535) {
    record->status = kStatusNotResolved;
    return 0;
  }
  sockaddr_in found = {};
  found.sin_family = AF_INET;
  found.sin_port = htons(static_cast<u_short>(port));
  LinkWorker_SetLed(block, kLedWaiting);
  bool ok = false;
  {
    // Where the lock exists, look-ups of all workers go one after another.
    if (dns) EnterCriticalSection(dns);
    if (LinkUrl_IsDottedNumber(name.c_str())) {
      found.sin_addr.s_addr = inet_addr(name.c_str());
      ok = found.sin_addr.s_addr != INADDR_NONE;
    } else {
      addrinfo hints = {};
      // Limits the results to IPv4, which the cast to sockaddr_in below depends on.
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      addrinfo* result = nullptr;
      if (getaddrinfo(name.c_str(), nullptr, &hints, &result) == 0 && result) {
        found.sin_addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
        ok = true;
      }
      if (result) freeaddrinfo(result);
    }
    // Tested again under the lock, since another worker may have filled the cache meanwhile;
    // rewriting the address could disturb one reading it without the lock.
    if (ok && site_server && !g_addressCache.valid.load(std::memory_order_acquire)) {
      g_addressCache.address = found;
      g_addressCache.valid.store(true, std::memory_order_release);
    }
    if (dns) LeaveCriticalSection(dns);
  }
  if (!ok) {
    record->status = kStatusNotResolved;
    return 0;
  }
  *address = found;
  RaiseEvents(block, kEventResolved);
  return 1;
}

// How long one select() waits at most, so that a stop is seen soon.
constexpr DWORD kStopPollMs = 100;

// Waits up to wait ms for the socket to be ready for what the fetch waits
// for, takes what happened into the worker's event bits and reads what
// arrived. select() rather than an event per socket: under Wine every
// event selection, reset and enumeration is a round trip to the server,
// and they made up most of a request's cost.
static bool PollSocket(LinkAnalysisDataStruct* data, LinkWorkerBlock* block, uint32_t wanted, DWORD wait) {
  SOCKET s = static_cast<SOCKET>(block->socket);
  fd_set readable, writable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  const bool reading = block->receiving != 0;
  const bool writing = (wanted & (kEventConnected | kEventWritable)) != 0;
  if (reading) FD_SET(s, &readable);
  if (writing) {
    FD_SET(s, &writable);
    // Winsock reports a failed nonblocking connect in this third set and not as writable.
    FD_SET(s, &failed);
  }
  if (!reading && !writing) FD_SET(s, &readable);  // a close while waiting for nothing else
  // Seconds and microseconds: 100 ms become 0 and 100000.
  timeval limit = {static_cast<long>(wait / 1000), static_cast<long>(wait % 1000) * 1000};
  int n = select(0, &readable, &writable, &failed, &limit);
  // False means that select() itself failed. A timeout or an error on the connection returns true,
  // and the caller learns of the error from the event bits.
  if (n == SOCKET_ERROR) return false;
  if (n == 0) return true;
  if (FD_ISSET(s, &failed)) {
    RaiseEvents(block, kEventError);  // the connection was refused
    return true;
  }
  // A nonblocking connect is finished when the socket becomes writable, so both bits are raised
  // together.
  if (FD_ISSET(s, &writable)) RaiseEvents(block, kEventConnected | kEventWritable);
  if (FD_ISSET(s, &readable)) {
    if (reading) {
      RaiseEvents(block, kEventData);
      // Read all there is; a close may leave data unread.
      for (int got = LinkHttp_Receive(data, block); got > 0; got = LinkHttp_Receive(data, block)) {
      }
    } else {
      char probe;
      // Peeking leaves the byte queued for the real read later; a result of 0 means the peer has
      // closed.
      int got = recv(s, &probe, 1, MSG_PEEK);
      if (got == 0) RaiseEvents(block, kEventClosed);
      else if (got < 0 && WSAGetLastError() != WSAEWOULDBLOCK) RaiseEvents(block, kEventError);
    }
  }
  return true;
}

// Returns 1 once a wanted bit is set and leaves the bits as they are. On a stop, an error or a
// timeout it closes the socket and returns 0; only a timeout is noted in timeoutStatus.
int LinkHttp_WaitEvent(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block, uint32_t wanted,
                       int timeout_status) {
  block->lastActivity = GetTickCount();
  // At least one second, so that a timeout of zero does not end each wait at once.
  const DWORD limit = static_cast<DWORD>(std::max(1, data->currentTimeout)) * 1000u;
  auto give_up = [&](bool timed_out) {
    LinkHttp_CloseSocket(block);
    LinkWorker_SetLed(block, kLedAborted);
    if (timed_out) record->timeoutStatus = timeout_status;
    return 0;
  };
  for (;;) {
    uint32_t bits = static_cast<uint32_t>(block->eventBits);
    if (Stopped(data) || (bits & kEventError)) return give_up(false);
    // Tested before the close, so an event that was waited for counts even if the peer has closed
    // since.
    if (bits & wanted) return 1;
    if ((bits & kEventClosed) && !(wanted & kEventClosed)) return give_up(false);
    DWORD now = GetTickCount();
    // Unsigned subtraction gives the right span even when the tick count has wrapped around to
    // zero.
    DWORD idle = now - block->lastActivity;
    DWORD whole = now - block->fetchStart;
    // Two limits apply: the time since the last activity, and the time since the fetch began,
    // which stops a server that sends a little now and then from holding a worker forever.
    if (idle >= limit || whole >= limit * kFetchTimeoutFactor) return give_up(true);
    if (block->socket == kNoSocket || block->socket == kPseudoSocket) return give_up(false);
    // Both differences are above zero after the test before, and the shortest of the three is
    // waited.
    DWORD wait = std::min({limit - idle, limit * kFetchTimeoutFactor - whole, kStopPollMs});
    if (!PollSocket(data, block, wanted, wait)) return give_up(false);
  }
}

// Returns the socket, kPseudoSocket for a mail address or local file that passed its check, or
// kNoSocket. A failure sets the record's status, except where the scan was stopped.
uintptr_t LinkHttp_Connect(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block) {
  if (data->debugFile && data->debugFile != INVALID_HANDLE_VALUE) {
    std::string line = "CONNECT: " + LogUrl(record) + "\r\n";
    LinkHttp_DebugLog(data, line.c_str(), static_cast<int>(line.size()), 0);
  }
  if (record->schemeKind == LINK_SCHEME_MAILTO) {
    std::string address = record->path;
    if (_strnicmp(address.c_str(), "mailto:", 7) == 0) address.erase(0, 7);
    address = address.substr(0, address.find('?'));
    if (LinkUrl_IsValidMailto(address.c_str())) return block->socket = kPseudoSocket;
    record->status = kStatusBadMailto;
    return kNoSocket;
  }
  if (data->searchMode == 1) {
    std::string file;
    // In a local folder "/" means the starting page, since a folder itself cannot be read as a
    // file.
    bool inside = strcmp(record->path, "/") == 0 ? LocalFileFor(data->localFilePath, data->startingPage, &file)
                                                  : LocalFileFor(data->localFilePath, record->path, &file);
    DWORD attributes = inside ? GetFileAttributesA(file.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      record->status = kStatusFileMissing;
      return kNoSocket;
    }
    // The file name travels to ReceiveLocal in the work buffer, which holds the request text in
    // the other mode.
    vxw::CopyBounded(block->work, sizeof block->work, file.c_str());
    return block->socket = kPseudoSocket;
  }
  const char* name = UsesProxy(data) ? data->proxyHost : record->host;
  if (!LinkHttp_Resolve(data, record, block, name, record->path)) return kNoSocket;
  LinkWorker_SetLed(block, kLedResolved);
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    record->status = kStatusNoSocket;
    return kNoSocket;
  }
  block->socket = s;
  u_long nonblocking = 1;
  // Must come before connect(), which would otherwise block and escape both the time limits and a
  // stop.
  if (ioctlsocket(s, FIONBIO, &nonblocking) != 0) {
    LinkHttp_CloseSocket(block);
    record->status = kStatusAsyncRefused;
    return kNoSocket;
  }
  const auto* address = reinterpret_cast<const sockaddr*>(block->serverAddress);
  // WSAEWOULDBLOCK is the normal result here and means that the connection is under way.
  if (connect(s, address, sizeof(sockaddr_in)) != 0 && WSAGetLastError() != WSAEWOULDBLOCK) {
    LinkHttp_CloseSocket(block);
    record->status = kStatusNoConnection;
    return kNoSocket;
  }
  if (!LinkHttp_WaitEvent(data, record, block, kEventConnected, kTimeoutConnect)) {
    LinkHttp_CloseSocket(block);
    record->status = kStatusNoConnection;
    return kNoSocket;
  }
  if (Stopped(data)) {
    LinkHttp_CloseSocket(block);
    return kNoSocket;
  }
  LinkWorker_SetLed(block, kLedConnected);
  // Merely marks the record as connected; the handle itself stays in the block.
  record->socket = 1;
  return block->socket;
}

int LinkHttp_SendRequest(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block,
                         const char* method) {
  // A local file needs no request and is read right here. The result is 1 even if that failed;
  // LinkHttp_FetchPage sees the failure in kEventError.
  if (data->searchMode == 1) {
    LinkHttp_Receive(data, block);
    LinkWorker_SetLed(block, kLedReceiving);
    return 1;
  }
  std::string request = BuildRequest(data, record, block, method);
  // A request that does not fit the work buffer with its zero is refused as a whole and not cut
  // short.
  if (request.size() >= sizeof block->work) {
    record->status = kStatusNotSent;
    return 0;
  }
  memcpy(block->work, request.c_str(), request.size() + 1);
  if (data->debugFile && data->debugFile != INVALID_HANDLE_VALUE) {
    std::string shown = MaskCredentials(request);
    LinkHttp_DebugLog(data, shown.c_str(), static_cast<int>(shown.size()), 0);
  }
  LinkWorker_SetLed(block, kLedSending);
  SOCKET s = static_cast<SOCKET>(block->socket);
  size_t sent = 0;
  // send() may take only part of the text, so each round goes on from what has been accepted. The
  // writable bit raised by connecting is still set, so the first round does not wait.
  while (sent < request.size()) {
    if (!LinkHttp_WaitEvent(data, record, block, kEventWritable, kTimeoutSend)) {
      record->status = kStatusNotSent;
      return 0;
    }
    int n = send(s, request.data() + sent, static_cast<int>(request.size() - sent), 0);
    if (n > 0) {
      sent += n;
      block->lastActivity = GetTickCount();
    } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
      // The bit must be cleared, or the next wait would return on the old event at once and the
      // loop would spin.
      InterlockedAnd(&block->eventBits, ~static_cast<LONG>(kEventWritable));
    } else {
      LinkHttp_CloseSocket(block);
      record->status = kStatusNotSent;
      return 0;
    }
  }
  LinkWorker_SetLed(block, kLedReceiving);
  return 1;
}

// Room for `more` bytes and a terminating zero behind the data, within the
// answer's cap.
static bool Reserve(LinkWorkerBlock* block, uint32_t more) {
  // Computed in 64 bits, so that the sum cannot wrap before it is compared.
  uint64_t need = static_cast<uint64_t>(block->bytesReceived) + more + 1;
  if (need <= block->receiveCapacity) return true;
  // At least doubling keeps the number of moves small for a long answer.
  uint64_t grown = std::max<uint64_t>(need, static_cast<uint64_t>(block->receiveCapacity) * 2);
  grown = std::min<uint64_t>(grown, kBodyCap + 1);
  // More than the cap allows: the buffer stays unchanged and the caller sets the status.
  if (grown < need) return false;
  char* bigger = static_cast<char*>(realloc(block->receive, static_cast<size_t>(grown)));
  if (!bigger) {
    InterlockedExchange(&g_linkOutOfMemory, 1);
    if (block->record) block->record->status = kStatusMemory;
    return false;
  }
  block->receive = bigger;
  block->receiveCapacity = static_cast<uint32_t>(grown);
  return true;
}

// Puts an HTTP-like header before the file's bytes, so that LinkHttp_ProcessResponse reads a file
// like a web answer. Returns the number of bytes in the buffer, or -2 on failure.
static int ReceiveLocal(LinkAnalysisDataStruct* data, LinkWorkerBlock* block) {
  LinkPageRecord* record = block->record;
  HANDLE file = CreateFileA(block->work, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    record->status = kStatusReceive;
    return -2;
  }
  LARGE_INTEGER size = {};
  FILETIME written = {};
  GetFileSizeEx(file, &size);
  GetFileTime(file, nullptr, nullptr, &written);
  FILETIME local_ft;
  SYSTEMTIME t = {};
  FileTimeToLocalFileTime(&written, &local_ft);
  FileTimeToSystemTime(&local_ft, &t);
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char head[256];
  // Header values are read from the first blank on, so "HTTP/: 200" gives status 200. The
  // remainders keep the day and month indexes inside their tables; month 1 gives (1 + 11) % 12 =
  // 0, "Jan".
  int head_len = snprintf(head, sizeof head, "%s: 200\r\n%s: %lld\r\n%s: %s, %02d %s %04d %02d:%02d:%02d GMT\r\n\r\n",
                          "HTTP/", "Content-length:", static_cast<long long>(size.QuadPart), "Last-Modified:",
                          kDays[t.wDayOfWeek % 7], t.wDay, kMonths[(t.wMonth + 11) % 12], t.wYear, t.wHour,
                          t.wMinute, t.wSecond);
  block->bytesReceived = 0;
  int result = 1;
  if (!Reserve(block, head_len)) {
    result = -2;
  } else {
    memcpy(block->receive, head, head_len);
    block->bytesReceived = head_len;
    block->headerLength = head_len;
    // A record that has just been asked for with HEAD gets the header alone.
    if (record->pageFlags & LINK_PAGE_GET_SENT) {
      // The header counts towards the cap too. Passing this test also bounds the size for the
      // narrower casts that follow.
      if (size.QuadPart > kBodyCap - head_len) {
        record->status = kStatusReceive;
        result = -2;
      } else if (!Reserve(block, static_cast<uint32_t>(size.QuadPart) + 1024)) {
        result = -2;
      } else {
        DWORD want = static_cast<DWORD>(size.QuadPart), got = 0, total = 0;
        // ReadFile may return less than was asked for, so reading goes on until the size is
        // reached or nothing more comes.
        while (total < want && ReadFile(file, block->receive + block->bytesReceived + total, want - total, &got,
                                        nullptr) &&
               got > 0)
          total += got;
        // The file became shorter after its size was taken, or a read failed; the length in the
        // header would then be wrong.
        if (total != want) {
          record->status = kStatusReceive;
          result = -2;
        }
        block->bytesReceived += total;
      }
    }
    block->receive[block->bytesReceived] = 0;
  }
  CloseHandle(file);
  if (result < 0) RaiseEvents(block, kEventError);
  LinkWorker_SetLed(block, kLedReceiving);
  return result > 0 ? static_cast<int>(block->bytesReceived) : result;
}

// Returns the number of bytes read, 0 when the peer has closed, -1 when nothing is waiting and -2
// when the fetch is to be given up. The read loop in PollSocket goes on while the result is above
// zero.
int LinkHttp_Receive(LinkAnalysisDataStruct* data, LinkWorkerBlock* block) {
  if (Stopped(data)) return -2;
  EnterCriticalSection(&block->lock);
  int result;
  if (data->searchMode == 1) {
    result = ReceiveLocal(data, block);
  } else {
    block->lastActivity = GetTickCount();
    LinkWorker_SetLed(block, kLedReceiving);
    if (block->bytesReceived >= kBodyCap || !Reserve(block, std::min<uint32_t>(kReceiveStart,
                                                                               kBodyCap - block->bytesReceived))) {
      // Past the cap, or no memory: the answer is given up.
      if (block->record && block->record->status != kStatusMemory) block->record->status = kStatusReceive;
      // Ends the wait in LinkHttp_WaitEvent, which looks at the bits and not at this result.
      RaiseEvents(block, kEventError);
      result = -2;
    } else {
      // One byte of the capacity is held back for the zero written behind the data.
      uint32_t room = std::min<uint32_t>(kReceiveStart, block->receiveCapacity - 1 - block->bytesReceived);
      int n = recv(static_cast<SOCKET>(block->socket), block->receive + block->bytesReceived, static_cast<int>(room),
                   0);
      if (n > 0) {
        block->bytesReceived += n;
        block->receive[block->bytesReceived] = 0;
        result = n;
      } else if (n == 0) {
        RaiseEvents(block, kEventClosed);
        result = 0;
      } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
        // Not an error: the data has been drained for now and the fetch goes on waiting.
        result = -1;
      } else {
        if (block->record) block->record->status = kStatusReceive;
        RaiseEvents(block, kEventError);
        result = -2;
      }
    }
  }
  LeaveCriticalSection(&block->lock);
  return result;
}

// Returns 1 when the record was fetched and processed, which includes answers with an error
// status. The block must have come from LinkHttp_WorkerInit and serves one fetch at a time.
int LinkHttp_FetchPage(LinkAnalysisDataStruct* data, LinkPageRecord* record, LinkWorkerBlock* block, int method) {
  block->record = record;
  record->socket = -1;
  record->downloadMs = 0;
  // Clears the mark of an earlier hop; the answer sets it again if it redirects once more.
  record->pageFlags &= ~LINK_PAGE_REDIRECT;
  block->bytesReceived = 0;
  block->headerLength = 0;
  // A large answer before does not keep its buffer: 60 workers would hold
  // the cap each.
  if (block->receiveCapacity > 4 * kReceiveStart) {
    // If shrinking fails the old buffer is still valid and simply stays in use.
    if (char* smaller = static_cast<char*>(realloc(block->receive, kReceiveStart + 1))) {
      block->receive = smaller;
      block->receiveCapacity = kReceiveStart + 1;
    }
  }
  if (block->receive) block->receive[0] = 0;
  // Flags and counters follow the method asked for, even where a query string turns the HEAD into
  // a GET on the wire.
  if (method == kMethodHead) {
    record->pageFlags |= LINK_PAGE_HEAD_SENT;
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&data->counters[kCountHeadSent]));
  } else {
    record->pageFlags |= LINK_PAGE_GET_SENT;
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&data->counters[kCountGetSent]));
  }
  // A query string always asks for the page itself.
  const char* verb = method == kMethodGet || strchr(record->path, '?') ? "GET" : "HEAD";
  // Bits left from the record before would satisfy or break off the first wait of this one.
  block->eventBits = 0;
  block->fetchStart = block->lastActivity = GetTickCount();
  int result = 0;
  do {
    if (LinkHttp_Connect(data, record, block) == kNoSocket) break;
    if (Stopped(data)) break;
    if (!IsWeb(record->schemeKind)) {
      // For ftp, mail, gopher and news the connection is the check.
      LinkHttp_CloseSocket(block);
      record->pageFlags |= LINK_PAGE_CONTENT;
      result = 1;
      break;
    }
    // Set before the request goes out, so that an answer arriving during the sending is read as
    // well.
    block->receiving = 1;
    if (!LinkHttp_SendRequest(data, record, block, verb)) break;
    if (data->searchMode != 1) {
      // The close marks the end of the answer; the data itself is read while this waits.
      if (!LinkHttp_WaitEvent(data, record, block, kEventClosed, kTimeoutFinish)) break;
    } else {
      if (block->eventBits & kEventError) break;
      LinkWorker_SetLed(block, kLedDisconnected);
    }
    block->receiving = 0;
    record->downloadMs = static_cast<int32_t>(GetTickCount() - block->fetchStart);
    // Bytes are added up before the division, so small answers count too: two of 600 bytes give
    // 1200 / 1024 = 1 KB.
    int64_t total = g_bytesReceived += block->bytesReceived;
    InterlockedExchange(reinterpret_cast<volatile LONG*>(&data->counters[kCountKBReceived]),
                        static_cast<LONG>(std::min<int64_t>(total / 1024, 0x7fffffff)));
    InterlockedExchangeAdd(reinterpret_cast<volatile LONG*>(&data->counters[kCountDownloadMs]), record->downloadMs);
    if (block->bytesReceived == 0 && data->searchMode != 1) {
      // The peer closed without an answer.
      record->status = kStatusReceive;
      break;
    }
    // Must run before the data file is written, since it settles the length and the content flag
    // used there.
    result = LinkHttp_ProcessResponse(data, record, block, method) && !Stopped(data);
  } while (false);
  // Failed steps arrive here too, so the socket is closed whichever way the fetch went.
  block->receiving = 0;
  LinkHttp_CloseSocket(block);
  record->socket = -1;
  // Only content of a successful fetch is saved, and a failed write turns the result to 0.
  if (result && (data->flags & LINK_WRITE_DATA_FILES) && block->bytesReceived &&
      (record->pageFlags & LINK_PAGE_CONTENT))
    result = WriteDataFile(data, record, block);
  return result;
}

}  // namespace vxlink
