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

// The fields of a terminated line, each ended at its blank: Next(p) ends
// the field at p and answers the start of the next one (after the blanks
// that pad it); null when the line ends with this field.
class Fields {
 public:
  explicit Fields(char* text) : blanks_(text, ' ') {}
  char* Next(char* p) {
    char* blank = const_cast<char*>(blanks_.Next(p));
    if (!blank) return nullptr;
    *blank = '\0';
    return ProxSkipBlanks(blank + 1);
  }

 private:
  textscan::Stops blanks_;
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

// The same for a text known to start with `digits` digits (at most 18).
long DigitsBefore(const char* text, size_t digits) {
  long long value = 0;
  size_t i = 0;
  if (digits >= 8) {
    uint64_t word;
    memcpy(&word, text, sizeof word);
    value = static_cast<long long>(ProxDigitsWord(word));
    i = 8;
  }
  for (; i < digits; ++i) value = value * 10 + (text[i] - '0');
  return value > LONG_MAX ? LONG_MAX : static_cast<long>(value);
}

}  // namespace

DWORD ProxParseTimestampLine(const ProxParseArgs& a) {
  RirRecord* rec = a.record;
  char* b = rec->lpBuffer;
  const size_t used = ProxEndLine(b, RecordLineLength(rec), a.marks);
  *a.passOver = TRUE;

  // The seconds are taken as the log writes them, without a zone.
  const size_t point = a.marks ? a.marks->point : ProxLineMarks::kUnknown;
  const long seconds = point != ProxLineMarks::kUnknown ? DigitsBefore(b, point) : LeadingSeconds(b);
  if (seconds == 0) return 0;
  rec->tHitTime = static_cast<time_t>(seconds);

  // The point nearly always ends the leading digits.
  char* fraction = b;
  if (point != ProxLineMarks::kUnknown) {
    fraction += point;
  } else {
    while (*fraction >= '0' && *fraction <= '9') ++fraction;
    if (*fraction != '.') fraction = strchr(b, '.');
    if (!fraction) return 0;
  }
  // The seven fields after the fraction; the blanks that end them are
  // looked for only as far as the last one, 16 bytes a step.
  Fields blanks(fraction + 1);
  char* elapsed = blanks.Next(fraction + 1);
  char* client = elapsed ? blanks.Next(elapsed) : nullptr;
  char* result = client ? blanks.Next(client) : nullptr;
  char* bytes = result ? blanks.Next(result) : nullptr;
  char* method = bytes ? blanks.Next(bytes) : nullptr;
  char* url = method ? blanks.Next(method) : nullptr;
  char* after = url ? blanks.Next(url) : nullptr;
  if (!after || ProxIsLineEnd(*after)) return 0;

  // One block compare: the word's length varies too much from line to line
  // for a byte loop's exit to be predicted.
  char* slash = result + textscan::FirstOfTerminated(result, SIZE_MAX, '/');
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
  ProxFinishRecord(rec, static_cast<size_t>(slash - result));
  *a.passOver = FALSE;
  return static_cast<DWORD>(used);
}
