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
  const size_t used = ProxEndLine(b, RecordLineLength(rec));
  *a.passOver = TRUE;

  // The seconds are taken as the log writes them, without a zone.
  const long seconds = LeadingSeconds(b);
  if (seconds == 0) return 0;
  rec->tHitTime = static_cast<time_t>(seconds);

  char* fraction = strchr(b, '.');
  if (!fraction) return 0;
  char* elapsed = NextField(fraction + 1);
  char* client = elapsed ? NextField(elapsed) : nullptr;
  char* result = client ? NextField(client) : nullptr;
  char* bytes = result ? NextField(result) : nullptr;
  char* method = bytes ? NextField(bytes) : nullptr;
  char* url = method ? NextField(method) : nullptr;
  char* after = url ? NextField(url) : nullptr;
  if (!after || ProxIsLineEnd(*after)) return 0;

  char* slash = strchr(result, '/');
  if (!slash) return 0;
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
