// Non-blocking sockets with bounded waits: every wait ends by its time-out,
// or early when the given cancel flag rises.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <string>

namespace ftp4w {

// Owns one socket; closed when it dies.
class Socket {
 public:
  Socket() = default;
  explicit Socket(SOCKET s) : s_(s) {}
  ~Socket() { close(); }
  Socket(Socket&& o) noexcept : s_(o.release()) {}
  Socket& operator=(Socket&& o) noexcept {
    if (this != &o) {
      close();
      s_ = o.release();
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  SOCKET get() const { return s_; }
  bool valid() const { return s_ != INVALID_SOCKET; }
  SOCKET release() {
    SOCKET s = s_;
    s_ = INVALID_SOCKET;
    return s;
  }
  void close() {
    if (s_ != INVALID_SOCKET) closesocket(s_);
    s_ = INVALID_SOCKET;
  }

 private:
  SOCKET s_ = INVALID_SOCKET;
};

enum class Wait { ready, timeout, cancelled, error };

// Waits until s can be read (or written), at most timeout_ms.
Wait wait_socket(SOCKET s, bool for_write, int timeout_ms, const std::atomic<bool>* cancel);

// A new non-blocking TCP socket, or an invalid one.
Socket make_socket();

// Connects within timeout_ms; 0 or a result code (refused, no answer, ...).
int connect_timed(Socket& s, const sockaddr_in& to, int timeout_ms, const std::atomic<bool>* cancel = nullptr);

// Sends all bytes; 0, FTP4W_TIMEOUT, FTP4W_ABORTED or FTP4W_SEND_ERROR.
int send_all(SOCKET s, const char* data, size_t size, int timeout_ms, const std::atomic<bool>* cancel);

// Receives up to size bytes into data once some arrive; got = 0 when the
// peer closed. 0 or a result code as send_all, FTP4W_CONNECT_ERROR on a
// receive error.
int recv_some(SOCKET s, char* data, size_t size, int timeout_ms, const std::atomic<bool>* cancel, int& got);

// IPv4 address of a dotted address or a host name; false when unknown.
bool resolve_host(const std::string& host, in_addr& out);

}  // namespace ftp4w
