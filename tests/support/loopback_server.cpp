/*
 * Serves TCP connections on the loopback address from a thread of its own, for tests that need a
 * peer. The constructor binds and listens before it starts the thread, so a client may connect as
 * soon as it returns. The thread hands connections to the handler one at a time until the limit or
 * the stop flag ends it. The static receive and send_all serve both ends of a connection.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "vx_testkit.h"

namespace vxtest {
namespace {
struct WinsockInit {
  WinsockInit() {
    WSADATA d;
    WSAStartup(MAKEWORD(2, 2), &d);
  }
};
}  // namespace

LoopbackServer::LoopbackServer(Handler handler, int max_connections) : handler_(std::move(handler)) {
  static WinsockInit init;
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname then reads back.
  a.sin_port = 0;
  if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener_, 8) != 0)
    return;
  int len = sizeof a;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this, max_connections] { run(max_connections); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  // The thread uses the listener, so it must end before the socket is closed. A handler still
  // running is waited for.
  if (thread_.joinable()) thread_.join();
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
}

void LoopbackServer::run(int max_connections) {
  // Bounded: at most max_connections, and no wait longer than 100 ms before
  // the stop flag is looked at again.
  while (!stop_ && accepted_ < max_connections) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(listener_, &set);
    timeval tv{0, 100000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
    SOCKET c = accept(listener_, nullptr, nullptr);
    if (c == INVALID_SOCKET) continue;
    ++accepted_;
    // The handler runs on the server's thread and must leave the socket open, since it is closed
    // here.
    handler_(c);
    closesocket(c);
  }
}

std::string LoopbackServer::receive(SOCKET s, const std::string& terminator, size_t max, int timeout_ms) {
  std::string got;
  // The signed difference keeps the deadline right when the tick count wraps.
  DWORD end = GetTickCount() + static_cast<DWORD>(timeout_ms);
  while (got.size() < max && static_cast<LONG>(end - GetTickCount()) > 0) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{0, 50000};
    if (select(0, &set, nullptr, nullptr, &tv) <= 0) continue;
    char buf[4096];
    int n = recv(s, buf, static_cast<int>(std::min(sizeof buf, max - got.size())), 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
    // The search covers all bytes so far, so a terminator split between two reads is found.
    if (!terminator.empty() && got.find(terminator) != std::string::npos) break;
  }
  return got;
}

bool LoopbackServer::send_all(SOCKET s, const std::string& bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    int n = send(s, bytes.data() + off, static_cast<int>(bytes.size() - off), 0);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace vxtest
