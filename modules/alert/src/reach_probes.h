// The two reachability tests: one ICMP echo to a host, one TCP connection
// to a host and port. Both run in the calling thread, keep no state between
// calls and may run in several threads at once.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>

// The completion callback of the Ping and TryConnect exports: (context,
// result), result 1 when the host answered or the connection was accepted,
// else 0. It is called exactly once, in the calling thread, before the
// export returns; never when it is null.
typedef void(WINAPI* ReachCallback)(void* context, DWORD result);

extern "C" {
__declspec(dllexport) void WINAPI Ping(void* context, const char* host, DWORD timeout_ms, int reserved,
                                       ReachCallback callback);
// socket_kind must be 1 or 2; either way a TCP stream connection is tried.
// port: its low 16 bits. The attempt ends by timeout_ms (0 means 10000).
__declspec(dllexport) void WINAPI TryConnect(void* context, const char* host, int socket_kind, int port,
                                             DWORD timeout_ms, int reserved, ReachCallback callback);
}

namespace vxalrt {

// Closes its socket when the probe leaves, on every path.
class SocketOwner {
 public:
  explicit SocketOwner(SOCKET s) : s_(s) {}
  ~SocketOwner() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
  }
  SocketOwner(const SocketOwner&) = delete;
  SocketOwner& operator=(const SocketOwner&) = delete;
  SOCKET get() const { return s_; }

 private:
  SOCKET s_;
};

// Data the echo carries; a reply counts only when it brings them back.
constexpr char kEchoData[] = "abc";
constexpr DWORD kDefaultProbeTimeoutMs = 10000;

// Stores host's IPv4 address in *address: a dotted address as it is
// (255.255.255.255 is not taken as one and goes to the name look-up),
// otherwise the first IPv4 address the name resolves to. False when host or
// address is null or the name does not resolve.
bool ResolveHostAddress(const char* host, int unused, sockaddr_in* address);

// Sends one echo to address (timeout 0 means 10000 ms) through the ICMP
// binding. False when it cannot be attempted (null flag, no ICMP binding or
// handle); true otherwise, with *replied 1 when a reply came back carrying
// the echo's data exactly, else 0.
bool SendIcmpEcho(const sockaddr_in& address, DWORD timeout_ms, int* replied);

// One TCP connection to address within timeout_ms; true when accepted.
bool ConnectWithin(const sockaddr_in& address, DWORD timeout_ms);

}  // namespace vxalrt
