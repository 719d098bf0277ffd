// Timed socket primitives for the control and data connections.
#include "socket_io.h"

#include <ws2tcpip.h>

#include <algorithm>

#include "ftp4w32.h"

namespace ftp4w {

namespace {
// Waits are cut into slices so a raised cancel flag is seen promptly.
constexpr int kSliceMs = 100;
}  // namespace

// Works in slices: each select waits for the time left, at most kSliceMs, and the flag is read
// before each one. With 250 ms the slices are about 100, 100 and 50. A zero or negative time-out
// gives a single poll. A flag that is already up wins over a socket that is ready.
Wait wait_socket(SOCKET s, bool for_write, int timeout_ms, const std::atomic<bool>* cancel) {
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max(timeout_ms, 0));
  for (;;) {
    if (cancel && cancel->load()) return Wait::cancelled;
    ULONGLONG now = GetTickCount64();
    int slice = now >= deadline ? 0 : static_cast<int>(std::min<ULONGLONG>(deadline - now, kSliceMs));
    fd_set set, errors;
    FD_ZERO(&set);
    FD_ZERO(&errors);
    FD_SET(s, &set);
    FD_SET(s, &errors);
    timeval tv{slice / 1000, (slice % 1000) * 1000};
    int n = select(0, for_write ? nullptr : &set, for_write ? &set : nullptr, &errors, &tv);
    if (n == SOCKET_ERROR) return Wait::error;
    // Winsock reports a failed non-blocking connect in the except set, so a wake-up without s in
    // the wanted set is an error.
    if (n > 0) return FD_ISSET(s, &set) ? Wait::ready : Wait::error;
    if (GetTickCount64() >= deadline) return Wait::timeout;
  }
}

Socket make_socket() {
  Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s.valid()) return s;
  u_long on = 1;
  // The functions below try the call first and wait only on WSAEWOULDBLOCK; on a blocking socket
  // that first call could outlast the time-out and ignore the cancel flag.
  ioctlsocket(s.get(), FIONBIO, &on);
  // Larger buffers keep a loopback transfer from stalling on window updates.
  int size = 256 * 1024;
  setsockopt(s.get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size);
  setsockopt(s.get(), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size);
  return s;
}

int connect_timed(Socket& s, const sockaddr_in& to, int timeout_ms, const std::atomic<bool>* cancel) {
  if (connect(s.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return FTP4W_OK;
  int err = WSAGetLastError();
  if (err != WSAEWOULDBLOCK && err != WSAEINPROGRESS)
    return err == WSAECONNREFUSED ? FTP4W_NO_FTP_SERVER : FTP4W_CONNECT_ERROR;
  // The connect goes on in the background, and the socket turns writable once it succeeds.
  Wait w = wait_socket(s.get(), true, timeout_ms, cancel);
  if (w == Wait::timeout) return FTP4W_NO_ANSWER;
  if (w == Wait::cancelled) return FTP4W_ABORTED;
  int so_error = 0;
  int len = sizeof so_error;
  getsockopt(s.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &len);
  if (w == Wait::ready && so_error == 0) return FTP4W_OK;
  // A wait error counts as "no server" whatever SO_ERROR holds.
  return so_error == WSAECONNREFUSED || w == Wait::error ? FTP4W_NO_FTP_SERVER : FTP4W_CONNECT_ERROR;
}

static int wait_result(Wait w) {
  switch (w) {
    case Wait::timeout:
      return FTP4W_TIMEOUT;
    case Wait::cancelled:
      return FTP4W_ABORTED;
    default:
      return FTP4W_CONNECT_ERROR;
  }
}

// timeout_ms bounds each stall, not the whole send: it starts anew whenever the socket is full
// again. The flag is looked at only during such a wait, so a caller with much data checks it
// between calls too, as pump_upload does.
int send_all(SOCKET s, const char* data, size_t size, int timeout_ms, const std::atomic<bool>* cancel) {
  while (size > 0) {
    int chunk = static_cast<int>(std::min<size_t>(size, 1 << 20));
    int n = send(s, data, chunk, 0);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return FTP4W_SEND_ERROR;
    Wait w = wait_socket(s, true, timeout_ms, cancel);
    if (w != Wait::ready) return w == Wait::error ? FTP4W_SEND_ERROR : wait_result(w);
  }
  return FTP4W_OK;
}

int recv_some(SOCKET s, char* data, size_t size, int timeout_ms, const std::atomic<bool>* cancel, int& got) {
  got = 0;
  for (;;) {
    int n = recv(s, data, static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
    // With a non-zero size, 0 bytes means that the peer has closed its end.
    if (n >= 0) {
      got = n;
      return FTP4W_OK;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) return FTP4W_CONNECT_ERROR;
    Wait w = wait_socket(s, false, timeout_ms, cancel);
    if (w != Wait::ready) return wait_result(w);
  }
}

bool resolve_host(const std::string& host, in_addr& out) {
  if (inet_pton(AF_INET, host.c_str(), &out) == 1) return true;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  // The address is copied out before the list is freed; the AF_INET hint makes the cast to
  // sockaddr_in valid.
  out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
  return true;
}

}  // namespace ftp4w
