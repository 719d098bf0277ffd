// Control-connection dialogue.
#include "control.h"

#include <cctype>

#include "ftp4w32.h"

namespace ftp4w {

namespace {
// Carries the FTP dialogue of commands and replies over one socket. A command goes out through
// send_command, and its answer comes back through read_final_reply, read_reply and read_line, each
// built on the next. Bytes received past a line end wait in pending_ for the next read, so replies
// must be read in the order of their commands. Failures travel up as result codes, while a reply's
// number is left to the caller, except for the greeting, which open judges.
constexpr size_t kMaxLine = 2048;      // longer reply lines are cut
constexpr size_t kMaxReplyLines = 4096;  // a reply that goes on longer is refused
constexpr int kMaxPreliminary = 16;      // 1xx answers tolerated before the real one
}  // namespace

int Control::open(const sockaddr_in& server, int timeout_ms) {
  close();
  Socket s = make_socket();
  if (!s.valid()) return FTP4W_NO_SOCKET;
  int rc = connect_timed(s, server, timeout_ms, default_cancel_);
  if (rc != FTP4W_OK) return rc;
  // The socket is taken over only once connected, so a failed connect leaves the connection
  // closed.
  sock_ = std::move(s);
  Reply greeting;
  rc = read_final_reply(greeting, timeout_ms);
  if (rc == FTP4W_OK && greeting.code != 220) rc = FTP4W_NO_FTP_SERVER;
  if (rc != FTP4W_OK) close();
  return rc;
}

int Control::send_command(const std::string& line, int timeout_ms, const std::atomic<bool>* cancel) {
  if (!is_open()) return FTP4W_NOT_CONNECTED;
  if (line.find_first_of("\r\n") != std::string::npos) return FTP4W_BAD_PARAMETERS;
  std::string out = line + "\r\n";
  return send_all(sock_.get(), out.data(), out.size(), timeout_ms, cancel ? cancel : default_cancel_);
}

int Control::read_line(std::string& line, ULONGLONG deadline, const std::atomic<bool>* cancel) {
  line.clear();
  for (;;) {
    size_t eol = pending_.find('\n');
    if (eol != std::string::npos) {
      // Only the room left is filled: with 2000 characters held and the line end at 100, 48 more
      // are taken to reach 2048.
      line.append(pending_, 0, std::min(eol, kMaxLine - std::min(line.size(), kMaxLine)));
      pending_.erase(0, eol + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return FTP4W_OK;
    }
    // Keep at most one line's worth; the rest of an overlong line is dropped.
    if (line.size() < kMaxLine) line.append(pending_, 0, kMaxLine - line.size());
    pending_.clear();
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return FTP4W_TIMEOUT;
    char buf[4096];
    int got = 0;
    int rc = recv_some(sock_.get(), buf, sizeof buf, static_cast<int>(deadline - now), cancel, got);
    if (rc != FTP4W_OK) return rc;
    // Success with no bytes means that the server has closed the connection.
    if (got == 0) return FTP4W_CONNECT_ERROR;
    pending_.append(buf, static_cast<size_t>(got));
  }
}

static int reply_code(const std::string& line) {
  if (line.size() < 3 || !isdigit((unsigned char)line[0]) || !isdigit((unsigned char)line[1]) ||
      !isdigit((unsigned char)line[2]))
    return -1;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

int Control::read_reply(Reply& reply, int timeout_ms, const std::atomic<bool>* cancel) {
  if (!is_open()) return FTP4W_NOT_CONNECTED;
  if (!cancel) cancel = default_cancel_;
  // One deadline covers all lines of the reply, so a server sending it in small pieces cannot
  // stretch the wait.
  ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  std::string line;
  int rc = read_line(line, deadline, cancel);
  if (rc != FTP4W_OK) return rc;
  reply.code = reply_code(line);
  reply.text = line;
  if (reply.code < 0) return FTP4W_UNEXPECTED_ANSWER;
  if (line.size() > 3 && line[3] == '-') {
    // Multi-line: runs to a line that starts with the same code and a space.
    std::string end = line.substr(0, 3) + " ";
    for (size_t n = 0;; ++n) {
      if (n >= kMaxReplyLines) return FTP4W_UNEXPECTED_ANSWER;
      rc = read_line(line, deadline, cancel);
      if (rc != FTP4W_OK) return rc;
      // A bare "226" is shorter than "226 " and fails the first comparison, so it needs the
      // second.
      if (line.compare(0, 4, end) == 0 || line == end.substr(0, 3)) break;
    }
  }
  return FTP4W_OK;
}

int Control::read_final_reply(Reply& reply, int timeout_ms) {
  for (int n = 0; n < kMaxPreliminary; ++n) {
    // Each reply gets the full time-out afresh. A 150 gives 1 when divided by 100 and reads on; a
    // 226 gives 2 and returns.
    int rc = read_reply(reply, timeout_ms);
    if (rc != FTP4W_OK || reply.code / 100 != 1) return rc;
  }
  return FTP4W_UNEXPECTED_ANSWER;
}

int Control::exchange(const std::string& line, Reply& reply, int timeout_ms) {
  int rc = send_command(line, timeout_ms);
  return rc != FTP4W_OK ? rc : read_final_reply(reply, timeout_ms);
}

}  // namespace ftp4w
