// Collects one HTTP request from the bytes a connection delivers, within
// fixed limits: the request line, the header block and a body of the size
// its Content-Length gives. The caller bounds the whole request in time.
#pragma once

#include <cstddef>
#include <string>

namespace vxh::remote {

inline constexpr size_t kMaxRequestLine = 2048;
inline constexpr size_t kMaxHeaderBlock = 8192;
inline constexpr size_t kMaxBody = 16384;
// From the first byte awaited to the last: a client that trickles is cut off.
inline constexpr unsigned kRequestDeadlineMs = 10000;

class RequestReader {
 public:
  enum class State { kNeedMore, kComplete, kBad };

  // Adds received bytes; bytes after a complete request are ignored.
  State Feed(const char* data, size_t size);
  State state() const { return state_; }
  // Request line and header lines, each ended by CR LF, without the blank line.
  const std::string& head() const { return head_; }
  const std::string& body() const { return body_; }

 private:
  State Examine();

  State state_ = State::kNeedMore;
  std::string head_;
  std::string body_;
  bool head_done_ = false;
  size_t body_length_ = 0;
};

}  // namespace vxh::remote
