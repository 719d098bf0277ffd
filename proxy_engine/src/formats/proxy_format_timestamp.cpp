// Format 7, the native log of caching proxies: a leading time of seconds
// and milliseconds, then blank-separated fields:
//   time elapsed client word/status bytes method URL ident hierarchy type
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "format_misc.h"
#include "proxy_formats.h"
#include "text_scan.h"

namespace {

// Ends the field at p and answers the start of the next one; null when the
// line ends with this field.
char* NextField(char* p) {
  p += textscan::FirstOfTerminated(p, SIZE_MAX, '\r', '\n', ' ');
  if (*p != ' ') return nullptr;
  *p = '\0';
  return ProxSkipBlanks(p + 1);
}

// NextField over the blank positions of a terminated line, listed at once.
class Blanks {
 public:
  explicit Blanks(char* text) : text_(text), count_(textscan::Positions(text, ' ', at_, kListed)) {}
  char* Next(char* p) {
    const size_t from = static_cast<size_t>(p - text_);
    while (next_ < count_ && at_[next_] < from) ++next_;
    if (next_ == count_) return count_ == kListed ? NextField(p) : nullptr;
    char* blank = text_ + at_[next_];
    *blank = '\0';
    return ProxSkipBlanks(blank + 1);
  }

 private:
  // Enough for the seven fields with the blanks that pad the elapsed time:
  // the scan stops there, not at the line's end.
  static constexpr int kListed = 12;
  char* text_;
  size_t at_[kListed];
  int count_;
  int next_ = 0;
};

// strtol's answer for the line's start, without its locale look-ups on the
// digits every line of this layout starts with.
long LeadingSeconds(const char* text) {
  if (*text < '0' || *text > '9') return strtol(text, nullptr, 10);
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    if (value > LONG_MAX) return LONG_MAX;
  }
  return static_cast<long>(value);
}

}  // namespace

DWORD ProxParseTimestampLine(const ProxParseArgs& a) {
  RirRecord* rec = a.record;
  char* b = rec->lpBuffer;
  const size_t used = ProxEndLine(b, RecordLineLength(rec), a.marks);
  *a.passOver = TRUE;

  // The seconds are taken as the log writes them, without a zone.
  const long seconds = LeadingSeconds(b);
  if (seconds == 0) return 0;
  rec->tHitTime = static_cast<time_t>(seconds);

  // The point nearly always ends the leading digits.
  char* fraction = b;
  while (*fraction >= '0' && *fraction <= '9') ++fraction;
  if (*fraction != '.') fraction = strchr(b, '.');
  if (!fraction) return 0;
  // The seven fields after the fraction: the blanks that end them are
  // found in one pass, and a line with more blanks than that pass holds
  // goes on field by field.
  Blanks blanks(fraction + 1);
  char* elapsed = blanks.Next(fraction + 1);
  char* client = elapsed ? blanks.Next(elapsed) : nullptr;
  char* result = client ? blanks.Next(client) : nullptr;
  char* bytes = result ? blanks.Next(result) : nullptr;
  char* method = bytes ? blanks.Next(bytes) : nullptr;
  char* url = method ? blanks.Next(method) : nullptr;
  char* after = url ? blanks.Next(url) : nullptr;
  if (!after || ProxIsLineEnd(*after)) return 0;

  char* slash = result;
  while (*slash && *slash != '/') ++slash;
  if (!*slash) return 0;
  *slash = '\0';
  rec->lpszClientHost = client;
  rec->lpszCacheWord = result;
  rec->lpszStatus = slash + 1;
  rec->lpszBytesSent = bytes;
  rec->lpszMethod = method;
  UnescapeURL(url);
  rec->lpszURL = url;

  if (!ParseHttpMethod(rec, rec->lpszMethod)) return 0;
  RirRecord_FillDefaults(rec);
  rec->lpszReferrer = nullptr;
  rec->lpszCookie = nullptr;
  ProxFinishRecord(rec);
  *a.passOver = FALSE;
  return static_cast<DWORD>(used);
}
