#include "remote_reader.h"

#include <cstring>

#include "remote_text.h"

namespace vxh::remote {

namespace {

// The Content-Length of a header block: 0 when absent; false when it is not
// a plain decimal number or over the body limit, or given twice.
bool ContentLength(const std::string& head, size_t* length) {
  *length = 0;
  bool seen = false;
  size_t pos = head.find("\r\n");
  while (pos != std::string::npos && pos + 2 < head.size()) {
    size_t start = pos + 2;
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    std::string_view line(head.data() + start, end - start);
    if (StartsWithNoCase(line, "content-length:")) {
      if (seen) return false;
      seen = true;
      std::string_view value = line.substr(15);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      if (value.empty() || value.size() > 9) return false;
      size_t n = 0;
      for (char c : value) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + static_cast<size_t>(c - '0');
      }
      if (n > kMaxBody) return false;
      *length = n;
    }
    pos = end;
  }
  return true;
}

}  // namespace

RequestReader::State RequestReader::Feed(const char* data, size_t size) {
  if (state_ != State::kNeedMore) return state_;
  if (!head_done_) {
    // Take at most what the limits allow, so a flood never grows the buffer.
    size_t room = kMaxHeaderBlock + 4 - head_.size();
    size_t take = size < room ? size : room;
    head_.append(data, take);
    size_t end = head_.find("\r\n\r\n");
    size_t line_end = head_.find("\r\n");
    if ((line_end == std::string::npos ? head_.size() : line_end) > kMaxRequestLine) return state_ = State::kBad;
    if (end == std::string::npos) {
      if (head_.size() > kMaxHeaderBlock) return state_ = State::kBad;
      return state_;
    }
    if (end > kMaxHeaderBlock) return state_ = State::kBad;
    std::string rest = head_.substr(end + 4);
    head_.resize(end + 2);
    head_done_ = true;
    if (!ContentLength(head_, &body_length_)) return state_ = State::kBad;
    // What came beyond the header block in this chunk (and was cut by the
    // room above) belongs to the body.
    rest.append(data + take, size - take);
    body_.append(rest, 0, body_length_ < rest.size() ? body_length_ : rest.size());
    return Examine();
  }
  size_t want = body_length_ - body_.size();
  body_.append(data, size < want ? size : want);
  return Examine();
}

RequestReader::State RequestReader::Examine() {
  if (body_.size() >= body_length_) state_ = State::kComplete;
  return state_;
}

}  // namespace vxh::remote
