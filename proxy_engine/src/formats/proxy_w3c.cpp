// W3C extended proxy logs: the proxy engine's fourteen field names, its data
// line parser over the shared directive machinery (w3c_directives.h), and
// its date and time readers. Times are GMT and become the local-clock form
// through the read's date state.
#include <cstring>
#include <string>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "engine_hooks.h"
#include "format_misc.h"
#include "log_file.h"
#include "proxy_formats.h"
#include "record_blocks.h"
#include "w3c_directives.h"

namespace {

constexpr int32_t kServerAddress = 4;  // "s-ip": the record's second address
constexpr uint32_t kColumns = 42;
constexpr uint32_t kRequiredColumns = 14;
constexpr size_t kDateTimeMax = 12;
constexpr size_t kUriPartMax = 300;
// Room behind the line for the URL rebuilt there (at most 260 characters
// after the length limit), the method and the protocol.
constexpr DWORD kTailRoom = 300;

const W3CKnownField kProxyFields[] = {
    {"date", kW3CDate},           {"time", kW3CTime},          {"c-ip", kW3CClientIP},
    {"cs-username", kW3CUserName}, {"s-ip", kServerAddress},    {"cs-method", kW3CMethod},
    {"cs-uri-stem", kW3CUriStem}, {"sc-status", kW3CStatus},   {"cs-uri-query", kW3CUriQuery},
    {"sc-bytes", kW3CBytesSent},  {"cs-bytes", kW3CBytesReceived}, {"cs(User-Agent)", kW3CUserAgent},
    {"cs(Cookie)", kW3CCookie},   {"cs(Referer)", kW3CReferrer},
};

const char kFullFields[] =
    "date time c-ip cs-username s-sitename s-computername s-ip cs-method cs-uri-stem cs-uri-query sc-status "
    "sc-win32-status sc-bytes cs-bytes time-taken s-port cs-version cs(User-Agent) cs(Cookie) cs(Referer)\n";

void CopyBounded(char* dst, size_t size, const char* src, size_t srcLen) {
  const size_t len = srcLen < size - 1 ? srcLen : size - 1;
  memcpy(dst, src, len);
  dst[len] = '\0';
}

// Drops the surrounding double quotes of a field and turns doubled quotes
// inside into single ones, in place.
void Unquote(char* field) {
  if (field[0] != '"') return;
  size_t len = strlen(field) - 1;
  const char* src = field + 1;
  if (len > 0 && src[len - 1] == '"') --len;
  size_t j = 0;
  for (size_t k = 0; k < len; ++k) {
    field[j++] = src[k];
    if (src[k] == '"' && k + 1 < len && src[k + 1] == '"') ++k;
  }
  field[j] = '\0';
}

// The record's line in a recycled buffer with more room behind it.
bool GrowBuffer(RirRecord* rec, DWORD more) {
  const DWORD oldSize = rec->dwBufferSize, newSize = oldSize + more;
  char* grown = LineBuffer_Take(static_cast<size_t>(newSize) + 1);
  if (!grown) return false;
  memcpy(grown, rec->lpBuffer, oldSize);
  memset(grown + oldSize, 0, static_cast<size_t>(newSize) + 1 - oldSize);
  LineBuffer_GiveRoom(rec->lpBuffer, LineBuffer_Room(static_cast<size_t>(oldSize) + 1));
  rec->lpBuffer = grown;
  rec->dwBufferSize = newSize;
  return true;
}

// 1 FTP transfer ("SENT" becomes GET, "CREATED" PUT), 2 a GET, POST or HEAD,
// 0 anything else. The method is upper-cased in place.
int NormalizeFtpOperation(char* method) {
  for (char* p = method; *p; ++p) if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  if (strstr(method, "SENT")) {
    strcpy(method, "GET");
    return 1;
  }
  if (strstr(method, "CREATED")) {
    strcpy(method, "PUT");
    return 1;
  }
  for (const char* m : {"GET", "POST", "HEAD"})
    if (strncmp(method, m, strlen(m)) == 0) return 2;
  return 0;
}

enum class Pass { kGood, kBad, kWiden, kRestart };

Pass ParseData(LogFile* f, W3CFieldState* st, RirRecord* rec, size_t n, BOOL timeOnly, bool mayWiden) {
  char* b = rec->lpBuffer;
  char date[kDateTimeMax + 1];
  char time[kDateTimeMax + 1] = "";
  char stem[kUriPartMax + 1] = "";
  char query[kUriPartMax + 1] = "";
  CopyBounded(date, sizeof date, st->szDate, strnlen(st->szDate, sizeof st->szDate));
  bool dateSeen = false, timeSeen = false, timeNext = false;

  uint32_t col = 0;
  size_t i = 0, start = 0;
  bool quoted = false;
  for (;;) {
    const char c = i < n ? b[i] : '\0';
    const bool end = ProxIsLineEnd(c);
    if (!end) {
      if (quoted) {
        if (c == '"') {
          if (b[i + 1] == '"') {
            i += 2;
            continue;
          }
          quoted = false;
        }
        ++i;
        continue;
      }
      if (c == '"') {
        quoted = true;
        ++i;
        continue;
      }
      if (c != ' ' && c != '\t') {
        ++i;
        continue;
      }
    }
    // A column ends at i; blanks before the line end make no column.
    if (end && i == start && col > 0) break;
    if (col >= st->dwFieldCount && st->dwNamesIgnored) {
      // Columns of names beyond those the engine keeps are ignored.
      if (end) break;
      start = ++i;
      continue;
    }
    if (col >= st->dwFieldCount) {
      if (st->aFieldMap[0] == kW3CDate || !mayWiden) return Pass::kBad;
      // More columns than the start list: the line may carry the full list.
      W3C_ParseFields(f, kFullFields, sizeof kFullFields - 1);
      return Pass::kRestart;
    }
    const int32_t id = timeNext ? kW3CTime : st->aFieldMap[col];
    timeNext = false;
    b[i] = '\0';
    char* field = b + start;
    size_t flen = i - start;
    if (field[0] == '"') {
      Unquote(field);
      flen = strlen(field);
    }
    const bool dash = flen == 1 && field[0] == '-';
    char* value = dash ? RirEmpty() : field;
    const size_t vlen = dash ? 0 : flen;

    switch (id) {
      case kW3CDate: CopyBounded(date, sizeof date, value, vlen); dateSeen = true; break;
      case kW3CTime: CopyBounded(time, sizeof time, value, vlen); timeSeen = true; break;
      case kW3CClientIP: rec->lpszClientHost = value; break;
      case kW3CUserName: rec->lpszUserName = value; break;
      case kServerAddress: rec->lpszServer = value; break;
      case kW3CMethod: rec->lpszMethod = value; break;
      case kW3CUriStem: CopyBounded(stem, sizeof stem, value, vlen); break;
      case kW3CStatus: rec->lpszStatus = value; break;
      case kW3CUriQuery: CopyBounded(query, sizeof query, value, vlen); break;
      case kW3CBytesSent: rec->lpszBytesSent = value; break;
      case kW3CBytesReceived: rec->lpszBytesReceived = value; break;
      case kW3CUserAgent:
        for (char* p = value; *p; ++p)
          if (*p == '+') *p = ' ';
        rec->lpszUserAgent = value;
        break;
      case kW3CCookie: rec->lpszCookie = value; break;
      case kW3CReferrer: rec->lpszReferrer = value; break;
      default: break;  // columns the engine does not keep
    }
    ++col;

    // A time-only read stops once the time is known (and the date, when it
    // follows the time in the list).
    if (timeOnly && timeSeen && (dateSeen || !st->dwHasDate)) {
      time_t t;
      if (ProxW3C_DateTime(f->dates, date, time, &t)) {
        rec->tHitTime = t;
        return Pass::kGood;
      }
      // A date in the time column (a log without "#Fields: "): the next
      // column holds the time.
      if (flen == 10 && strchr(time, '-') && !end) {
        CopyBounded(date, sizeof date, time, strlen(time));
        dateSeen = true;
        timeSeen = false;
        timeNext = true;
      } else {
        return Pass::kBad;
      }
    }
    if (end) break;
    start = ++i;
  }
  if (timeOnly) return Pass::kBad;

  // Every declared column among the first fourteen must be on the line.
  const uint32_t needed = st->dwFieldCount < kRequiredColumns ? st->dwFieldCount : kRequiredColumns;
  if (col < needed) return Pass::kBad;

  LineTail tail(rec, n);
  if (strcmp(stem, "-") == 0) stem[0] = '\0';
  if (strcmp(query, "-") == 0) query[0] = '\0';
  if (stem[0]) {
    char url[2 * kUriPartMax + 2];
    const size_t len = strlen(stem);
    memcpy(url, stem, len + 1);
    if (query[0]) {
      url[len] = '?';
      memcpy(url + len + 1, query, strlen(query) + 1);
    }
    LimitURLLength(url);
    UnescapeURL(url);
    char* at = tail.put(url);
    if (!at) return Pass::kBad;
    rec->lpszURL = at;
  }
  // A log without a method column asks for its documents.
  if (!*rec->lpszMethod) {
    char* get = tail.put("GET");
    if (!get) return Pass::kBad;
    rec->lpszMethod = get;
  }

  time_t t;
  if (!ProxW3C_DateTime(f->dates, date, time, &t)) return Pass::kBad;
  rec->tHitTime = t;

  const char* protocol;
  switch (NormalizeFtpOperation(rec->lpszMethod)) {
    case 1: protocol = "FTP"; break;
    case 2: protocol = "HTTP/1.0"; break;
    default: return Pass::kWiden;
  }
  char* p = tail.put(protocol);
  if (!p) return Pass::kBad;
  rec->lpszProtocol = p;

  if (!ParseHttpMethod(rec, rec->lpszMethod)) return Pass::kBad;
  RirRecord_FillDefaults(rec);
  ProxFinishRecord(rec);
  return Pass::kGood;
}

}  // namespace

int ProxW3C_ParseDate(const char* text, struct tm* tm) {
  const char* sep = strchr(text, '-') ? "-" : ":";
  const char* m = strchr(text, sep[0]);
  const char* d = m ? strchr(m + 1, sep[0]) : nullptr;
  if (!d) return 0;
  tm->tm_year = SafeAtoi(text) - 1900;
  tm->tm_mon = SafeAtoi(m + 1) - 1;
  tm->tm_mday = SafeAtoi(d + 1);
  return 1;
}

int ProxW3C_ParseTime(const char* text, struct tm* tm) {
  const char* m = strchr(text, ':');
  if (!m) return 0;
  const char* s = strchr(m + 1, ':');
  tm->tm_hour = SafeAtoi(text);
  tm->tm_min = SafeAtoi(m + 1);
  tm->tm_sec = s ? SafeAtoi(s + 1) : 0;
  return 1;
}

int ProxW3C_DateTime(LogDates& dates, const char* date, const char* time, time_t* out) {
  struct tm tm {};
  if (!ProxW3C_ParseDate(date, &tm) || !ProxW3C_ParseTime(time, &tm) || !IsValidLogTime(&tm)) return 0;
  const time_t t = LocalHitTimeFromUTC(dates, tm);
  if (t == static_cast<time_t>(-1)) return 0;
  *out = t;
  return 1;
}

DWORD ProxW3C_ParseLine(const ProxParseArgs& a) {
  LogFile* f = a.file;
  RirRecord* rec = a.record;
  *a.passOver = TRUE;
  *a.restartWindow = FALSE;
  W3CFieldState* st = W3C_State(f);
  if (!st) {
    W3C_UseDefaultFields(f);
    st = W3C_State(f);
    if (!st) return 0;
  }
  const size_t n = RecordLineLength(rec);
  char* b = rec->lpBuffer;
  const char* lf = FindByte(b, '\n', n);
  const DWORD used = lf ? static_cast<DWORD>(lf - b) + 1 : static_cast<DWORD>(n);

  if (W3C_ApplyDirectiveLine(f, st, b, n, a.timeOnly)) return 0;
  if (st->aFieldMap[0] == kW3CNoColumn) return 0;
  if (!GrowBuffer(rec, kTailRoom)) return 0;
  b = rec->lpBuffer;

  // The start list may give way to the full list halfway through the line,
  // which is then parsed again from a copy as long as the line. A list the
  // log declared stays.
  const bool mayWiden = st->aFieldMap[0] != kW3CDate && !st->dwDeclared;
  std::string copy;
  if (mayWiden) copy.assign(b, n);
  Pass r = ParseData(f, st, rec, n, a.timeOnly, mayWiden);
  if (r == Pass::kRestart) {
    memcpy(b, copy.data(), n);
    r = ParseData(f, st, rec, n, a.timeOnly, false);
  }
  if (r == Pass::kWiden) *a.restartWindow = TRUE;
  if (r != Pass::kGood) return 0;
  *a.passOver = FALSE;
  return used;
}

const W3CFieldNames& EngineHook_W3CFieldNames() {
  static const W3CFieldNames names{kProxyFields, sizeof kProxyFields / sizeof kProxyFields[0], kColumns};
  return names;
}
