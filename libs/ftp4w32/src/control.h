// The FTP control connection: one command line out, one reply in, each wait
// bounded by the session's time-out.
#pragma once

#include <atomic>
#include <string>

#include "socket_io.h"

namespace ftp4w {

struct Reply {
  int code = 0;
  std::string text;  // the first line, cut to a bounded length
};

class Control {
 public:
  // 0, or the result code of the failed connect or greeting.
  int open(const sockaddr_in& server, int timeout_ms);
  void close() { sock_.close(), pending_.clear(); }
  bool is_open() const { return sock_.valid(); }

  // Sends "line\r\n". Lines holding CR or LF are refused before they go out,
  // so no argument can add a command of its own.
  int send_command(const std::string& line, int timeout_ms, const std::atomic<bool>* cancel = nullptr);
  // Reads one complete (possibly multi-line) reply within timeout_ms.
  int read_reply(Reply& reply, int timeout_ms, const std::atomic<bool>* cancel = nullptr);
  // Reads replies until one is not preliminary (1xx); a few 1xx at most.
  int read_final_reply(Reply& reply, int timeout_ms);
  // Sends and reads the first reply that is not preliminary.
  int exchange(const std::string& line, Reply& reply, int timeout_ms);

  SOCKET socket() const { return sock_.get(); }
  // The flag that ends a wait when the caller gives none: a blocking
  // command can then be stopped from another thread.
  void set_default_cancel(const std::atomic<bool>* cancel) { default_cancel_ = cancel; }

 private:
  int read_line(std::string& line, ULONGLONG deadline, const std::atomic<bool>* cancel);

  Socket sock_;
  std::string pending_;  // bytes received after the last complete line
  const std::atomic<bool>* default_cancel_ = nullptr;
};

}  // namespace ftp4w
