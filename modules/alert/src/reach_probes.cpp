// ICMP echo and TCP connect probes, and their two exports.
#include "reach_probes.h"

#include <ws2tcpip.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "system_bindings.h"

namespace vxalrt {
namespace {

// Windows Sockets for the length of one export call: the count is shared
// with whoever else started it in the process, so this costs little and
// works whether or not the module's start has run.
class WinsockScope {
 public:
  WinsockScope() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinsockScope() {
    // Only a successful WSAStartup is paired with a cleanup; an extra one would take away a count
    // that belongs to other code in the process.
    if (started_) WSACleanup();
  }
  WinsockScope(const WinsockScope&) = delete;
  WinsockScope& operator=(const WinsockScope&) = delete;

 private:
  bool started_ = false;
};

struct PingRequest {
  void* context = nullptr;
  std::string host;
  DWORD timeout = 0;
  int reserved = 0;
  ReachCallback callback = nullptr;
};

struct ConnectRequest {
  void* context = nullptr;
  std::string host;
  int socket_kind = 0;
  int port = 0;
  DWORD timeout = 0;
  int reserved = 0;
  ReachCallback callback = nullptr;
};

PingRequest* NewPingRequest(void* context, const char* host, DWORD timeout, int reserved, ReachCallback callback) {
  auto* r = new (std::nothrow) PingRequest;
  if (r == nullptr) return nullptr;
  // Copying the host name can run out of memory. The exception is turned into a null result here
  // because it must not leave the C exports that call this.
  try {
    r->host = host;
  } catch (...) {
    delete r;
    return nullptr;
  }
  r->context = context;
  r->timeout = timeout;
  r->reserved = reserved;
  r->callback = callback;
  return r;
}

void RunPingRequest(const PingRequest& r) {
  sockaddr_in address{};
  int replied = 0;
  // Started before the lookup, which needs Windows Sockets, and kept until after the callback has
  // returned.
  WinsockScope winsock;
  // If the lookup fails no echo is sent and replied stays 0, so the callback gets 0.
  const bool attempted = ResolveHostAddress(r.host.c_str(), 0, &address) && SendIcmpEcho(address, r.timeout, &replied);
  r.callback(r.context, attempted && replied == 1 ? 1 : 0);
}

void FreePingRequest(PingRequest* r) { delete r; }

ConnectRequest* NewConnectRequest(void* context, const char* host, int socket_kind, int port, DWORD timeout,
                                  int reserved, ReachCallback callback) {
  auto* r = new (std::nothrow) ConnectRequest;
  if (r == nullptr) return nullptr;
  try {
    r->host = host;
  } catch (...) {
    delete r;
    return nullptr;
  }
  r->context = context;
  r->socket_kind = socket_kind;
  r->port = port;
  r->timeout = timeout;
  r->reserved = reserved;
  r->callback = callback;
  return r;
}

void RunConnectRequest(const ConnectRequest& r) {
  WinsockScope winsock;
  sockaddr_in address{};
  bool accepted = false;
  if (ResolveHostAddress(r.host.c_str(), 0, &address)) {
    address.sin_port = htons(static_cast<u_short>(r.port & 0xFFFF));
    // The zero time-out is replaced here because ConnectWithin takes it literally and would only
    // poll once; SendIcmpEcho replaces it by itself.
    accepted = ConnectWithin(address, r.timeout == 0 ? kDefaultProbeTimeoutMs : r.timeout);
  }
  r.callback(r.context, accepted ? 1 : 0);
}

void FreeConnectRequest(ConnectRequest* r) { delete r; }

}  // namespace

// Fills in only the IPv4 family and address. The port is left as it was, so callers set sin_port
// afterwards. On failure nothing is written.
bool ResolveHostAddress(const char* host, int, sockaddr_in* address) {
  if (host == nullptr || address == nullptr) return false;
  const unsigned long dotted = inet_addr(host);
  if (dotted != INADDR_NONE) {
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = dotted;
    return true;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
  bool stored = false;
  for (const addrinfo* a = found; a != nullptr && !stored; a = a->ai_next) {
    if (a->ai_family != AF_INET || a->ai_addr == nullptr || a->ai_addrlen < sizeof(sockaddr_in)) continue;
    address->sin_family = AF_INET;
    address->sin_addr = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
    stored = true;
  }
  freeaddrinfo(found);
  return stored;
}

// The return value says whether an echo could be attempted, and *replied whether the right answer
// came back. A time-out thus returns true with *replied 0, and callers must look at both.
bool SendIcmpEcho(const sockaddr_in& address, DWORD timeout_ms, int* replied) {
  if (timeout_ms == 0) timeout_ms = kDefaultProbeTimeoutMs;
  if (replied == nullptr) return false;
  *replied = 0;
  const IcmpBinding& icmp = Icmp();
  // The functions are bound at run time, so each is checked before use.
  if (icmp.IcmpCreateFile == nullptr || icmp.IcmpSendEcho == nullptr || icmp.IcmpCloseHandle == nullptr) return false;
  HANDLE handle = icmp.IcmpCreateFile();
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;

  constexpr WORD kDataSize = sizeof kEchoData - 1;
  // Room for one reply record, the echoed data and an ICMP error's own
  // eight bytes, as the call requires (a smaller buffer fails every echo).
  alignas(ICMP_ECHO_REPLY) unsigned char reply[sizeof(ICMP_ECHO_REPLY) + kDataSize + 8 + 64];
  std::memset(reply, 0, sizeof reply);
  IP_OPTION_INFORMATION options{};
  // Lets the packet pass at most 30 routers.
  options.Ttl = 30;
  char data[kDataSize];
  std::memcpy(data, kEchoData, kDataSize);
  const DWORD count = icmp.IcmpSendEcho(handle, address.sin_addr.s_addr, data, kDataSize, &options, reply,
                                        sizeof reply, timeout_ms);
  if (count >= 1) {
    const auto* first = reinterpret_cast<const ICMP_ECHO_REPLY*>(reply);
    const auto* echoed = static_cast<const unsigned char*>(first->Data);
    // The data pointer must lie inside our buffer before it is read.
    const bool inside = echoed >= reply && echoed <= reply + sizeof reply &&
                        static_cast<size_t>(reply + sizeof reply - echoed) >= kDataSize;
    // A reply counts only if it carries the same bytes that were sent, at the same length; an
    // error record without them leaves *replied at 0.
    if (first->DataSize == kDataSize && inside && std::memcmp(echoed, kEchoData, kDataSize) == 0) *replied = 1;
  }
  std::memset(reply, 0, sizeof reply);
  icmp.IcmpCloseHandle(handle);
  return true;
}

bool ConnectWithin(const sockaddr_in& address, DWORD timeout_ms) {
  SocketOwner s(socket(AF_INET, SOCK_STREAM, 0));
  if (s.get() == INVALID_SOCKET) return false;
  // Non-blocking, so a peer that never answers costs the time-out and no
  // more, and a stopping monitor is never held by the system's own wait.
  u_long non_blocking = 1;
  if (ioctlsocket(s.get(), FIONBIO, &non_blocking) != 0) return false;
  // Success at once is possible even on a non-blocking socket, and then there is nothing to wait
  // for.
  if (connect(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(s.get(), &writable);
  FD_SET(s.get(), &failed);
  // Split into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 microseconds.
  timeval wait{static_cast<long>(timeout_ms / 1000), static_cast<long>((timeout_ms % 1000) * 1000)};
  // Windows reports a finished connect in the write set and a refused one in the exception set, so
  // both are watched. A result of 0 is the time-out.
  if (select(0, nullptr, &writable, &failed, &wait) != 1 || !FD_ISSET(s.get(), &writable)) return false;
  int error = 0;
  int length = sizeof error;
  // A last look at the socket's own error: the connection counts only if none is pending.
  return getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 && error == 0;
}

}  // namespace vxalrt

// With a callback given, it is called once, on the calling thread and before the export returns,
// with 1 for a reply and 0 for anything else, bad arguments and lack of memory included. Nothing
// keeps the request afterwards.
extern "C" void WINAPI Ping(void* context, const char* host, DWORD timeout_ms, int reserved, ReachCallback callback) {
  using namespace vxalrt;
  if (callback == nullptr) return;
  if (host == nullptr) return callback(context, 0);
  PingRequest* r = NewPingRequest(context, host, timeout_ms, reserved, callback);
  if (r == nullptr) return callback(context, 0);
  RunPingRequest(*r);
  FreePingRequest(r);
}

extern "C" void WINAPI TryConnect(void* context, const char* host, int socket_kind, int port, DWORD timeout_ms,
                                  int reserved, ReachCallback callback) {
  using namespace vxalrt;
  if (callback == nullptr) return;
  // Arguments are checked before a request is built, so the std::string copy never sees a null
  // host.
  if (host == nullptr || (socket_kind != 1 && socket_kind != 2)) return callback(context, 0);
  ConnectRequest* r = NewConnectRequest(context, host, socket_kind, port, timeout_ms, reserved, callback);
  if (r == nullptr) return callback(context, 0);
  RunConnectRequest(*r);
  FreeConnectRequest(r);
}
