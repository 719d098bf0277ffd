// The web engine's W3C extended data lines, in any column order, over the
// shared directive machinery (w3c_directives.cpp), and its W3C name table.
#include "format_w3c.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine_hooks.h"
#include "format_iis.h"
#include "log_file.h"
#include "format_misc.h"
#include "log_dates.h"
#include "common_parsing_functions.h"
#include "record_blocks.h"
#include "y2k_time.h"
#include "safe_numbers.h"

namespace {

const W3CKnownField kKnownFields[] = {
    {"date", kW3CDate},           {"time", kW3CTime},
    {"c-ip", kW3CClientIP},       {"cs-username", kW3CUserName},
    {"cs-method", kW3CMethod},    {"cs-uri-stem", kW3CUriStem},
    {"sc-status", kW3CStatus},    {"cs-uri-query", kW3CUriQuery},
    {"sc-bytes", kW3CBytesSent},  {"cs-bytes", kW3CBytesReceived},
    {"cs(User-Agent)", kW3CUserAgent}, {"cs(Cookie)", kW3CCookie},
    {"cs(Referer)", kW3CReferrer}, {"s-computername", kW3CComputerName},
    {"s-ip", kW3CServerIP},
};

constexpr size_t kMaxLine = 16384;
constexpr size_t kDateTimeMax = 12;  // date and time texts kept
constexpr size_t kUriPartMax = 300;  // stem and query kept
// Room grown behind the line for the rebuilt URL (at most 260 characters
// after the length limit), the method and the protocol texts.
constexpr DWORD kTailRoom = 300;
const char kFullFields[] =
    "date time c-ip cs-username s-sitename s-computername s-ip cs-method cs-uri-stem cs-uri-query sc-status "
    "sc-win32-status sc-bytes cs-bytes time-taken s-port cs-version cs(User-Agent) cs(Cookie) cs(Referer)\n";

void CopyBounded(char* dst, size_t size, const char* src, size_t srcLen) {
  size_t len = srcLen < size - 1 ? srcLen : size - 1;
  memcpy(dst, src, len);
  dst[len] = '\0';
}

bool IsLineEnd(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// Drops the surrounding double quotes of a field and turns doubled quotes
// inside into single ones, in place.
void Unquote(char* field) {
  if (field[0] != '"') return;
  size_t len = strlen(field);
  char* src = field + 1;
  len -= 1;
  if (len > 0 && src[len - 1] == '"') --len;
  size_t j = 0;
  for (size_t k = 0; k < len; ++k) {
    field[j++] = src[k];
    if (src[k] == '"' && k + 1 < len && src[k + 1] == '"') ++k;
  }
  field[j] = '\0';
}

// RirRecord_SetBuffer(rec, rec->lpBuffer, size + more, TRUE) without a
// heap call on every line: the same bytes, zeros behind them, in a recycled
// line buffer, the old one given back with the room every line buffer has
// (record_blocks.h).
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

// First index at or after i, below n, of a byte that ends or quotes an
// unquoted column (blank, tab, quote, CR, LF, zero); n when none. 16 bytes a
// step while they lie below n.
size_t PlainRunEnd(const char* b, size_t i, size_t n) {
  return i < n ? i + textscan::FirstOf(b + i, n - i, ' ', '\t', '"', '\r', '\n', '\0') : i;
}

struct ParseResult {
  enum Kind { kGood, kBad, kWiden, kRestart } kind;
};

}  // namespace

int W3C_ParseDateTime(LogDates& dates, const char* date, const char* time, time_t* out) {
  if (!date || !time) return 0;
  const char* d1 = strchr(date, '-');
  const char* d2 = d1 ? strchr(d1 + 1, '-') : nullptr;
  const char* t1 = strchr(time, ':');
  if (!d2 || !t1) return 0;
  const char* t2 = strchr(t1 + 1, ':');

  struct tm tm {};
  tm.tm_year = YearFromText(date);
  if (tm.tm_year < 0) return 0;
  tm.tm_mon = FieldInt(d1 + 1) - 1;
  tm.tm_mday = FieldInt(d2 + 1);
  tm.tm_hour = FieldInt(time);
  tm.tm_min = FieldInt(t1 + 1);
  tm.tm_sec = t2 ? FieldInt(t2 + 1) : 0;
  if (!IsValidLogTime(&tm)) return 0;
  // Lines of one hour share its conversion: mktime and the zone look-up
  // per line cost more than the rest of the line.
  const time_t t = LocalHitTimeFromUTC(dates, tm);
  if (t == static_cast<time_t>(-1)) return 0;
  *out = t;
  return 1;
}

namespace {

// One pass over a data line. kRestart asks for a second pass after the
// field list was replaced by the full built-in one.
ParseResult::Kind ParseDataLine(LogFile* f, W3CFieldState* st, RirRecord* rec, size_t n, int probe,
                                bool mayWiden) {
  char* b = rec->lpBuffer;
  char date[kDateTimeMax + 1];
  char time[kDateTimeMax + 1] = "";
  char stem[kUriPartMax + 1] = "";
  char query[kUriPartMax + 1] = "";
  CopyBounded(date, sizeof date, st->szDate, strnlen(st->szDate, sizeof st->szDate));
  bool dateSeen = false, timeSeen = false, timeNext = false;

  rec->lpszClientHost = rec->lpszUserName = rec->lpszMethod = rec->lpszStatus = RirEmpty();
  rec->lpszBytesSent = rec->lpszBytesReceived = rec->lpszUserAgent = rec->lpszCookie = RirEmpty();
  rec->lpszReferrer = rec->lpszComputerName = rec->lpszURL = rec->lpszProtocol = RirEmpty();

  uint32_t col = 0;
  size_t i = 0, start = 0;
  bool quoted = false;
  for (;;) {
    if (!quoted) i = PlainRunEnd(b, i, n);
    const char c = i < n ? b[i] : '\0';
    const bool end = IsLineEnd(c);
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
    // A column ends at i. Blanks before the line end make no column.
    if (end && i == start && col > 0) break;
    if (col >= st->dwFieldCount) {
      if (st->aFieldMap[0] == kW3CDate || !mayWiden) return ParseResult::kBad;
      // More columns than declared: the line may carry the full list.
      W3C_ParseFields(f, kFullFields, sizeof kFullFields - 1);
      return ParseResult::kRestart;
    }
    const int32_t id = timeNext ? kW3CTime : st->aFieldMap[col];
    timeNext = false;
    b[i] = '\0';
    char* field = b + start;
    // No terminator lies inside a column: its length is known unless the
    // quotes go.
    size_t flen = i - start;
    if (field[0] == '"') {
      Unquote(field);
      flen = strlen(field);
    }
    const bool dash = flen == 1 && field[0] == '-';
    char* value = dash ? RirEmpty() : field;
    const size_t vlen = dash ? 0 : flen;

    switch (id) {
      case kW3CDate:
        CopyBounded(date, sizeof date, value, vlen);
        dateSeen = true;
        break;
      case kW3CTime:
        CopyBounded(time, sizeof time, value, vlen);
        timeSeen = true;
        break;
      case kW3CClientIP: rec->lpszClientHost = value; break;
      case kW3CUserName: rec->lpszUserName = value; break;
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
      case kW3CComputerName: rec->lpszComputerName = value; break;
      case kW3CServerIP:
        if (!*rec->lpszComputerName) rec->lpszComputerName = value;
        break;
      default: break;  // columns the engine does not keep
    }
    ++col;

    // A probe stops once the time is known. The date may only follow the
    // time in the column list; then it waits for it.
    if (probe && timeSeen && (dateSeen || !st->dwHasDate)) {
      time_t t;
      if (W3C_ParseDateTime(f->dates, date, time, &t)) {
        rec->tHitTime = t;
        return ParseResult::kGood;
      }
      // A date in the time column (a file without "#Fields: "): the next
      // column holds the time.
      if (flen == 10 && strchr(time, '-') && !end) {
        CopyBounded(date, sizeof date, time, strlen(time));
        dateSeen = true;
        timeSeen = false;
        timeNext = true;
      } else {
        return ParseResult::kBad;
      }
    }
    if (end) break;
    start = ++i;
  }
  if (probe) return ParseResult::kBad;

  // Every declared column among the first 16 must be present.
  const uint32_t needed = st->dwFieldCount < 16 ? st->dwFieldCount : 16;
  if (col < needed) return ParseResult::kBad;

  LineTail tail(rec, n);
  if (strcmp(stem, "-") == 0) stem[0] = '\0';
  if (strcmp(query, "-") == 0) query[0] = '\0';
  if (stem[0]) {
    char url[2 * kUriPartMax + 2];
    size_t len = strlen(stem);
    memcpy(url, stem, len + 1);
    if (query[0]) {
      url[len] = '?';
      memcpy(url + len + 1, query, strlen(query) + 1);
    }
    LimitURLLength(url);
    UnescapeURL(url);
    char* at = tail.put(url);
    if (!at) return ParseResult::kBad;
    rec->lpszURL = at;
  }
  if (!*rec->lpszMethod) {
    char* get = tail.put("GET");
    if (!get) return ParseResult::kBad;
    rec->lpszMethod = get;
  }

  time_t t;
  if (!W3C_ParseDateTime(f->dates, date, time, &t)) return ParseResult::kBad;
  rec->tHitTime = t;

  const char* proto;
  switch (NormalizeFtpOperation(rec)) {
    case 1: proto = "FTP"; break;
    case 2: proto = "HTTP/1.0"; break;
    default: return ParseResult::kWiden;
  }
  char* p = tail.put(proto);
  if (!p) return ParseResult::kBad;
  rec->lpszProtocol = p;

  if (!ParseHttpMethod(rec, rec->lpszMethod)) return ParseResult::kBad;
  RirRecord_FillDefaults(rec);
  RirRecord_Finish(rec);
  return ParseResult::kGood;
}

}  // namespace

DWORD ParseW3CLine(LogFile* f, RirRecord* rec, int* bad, int* widen, int probe) {
  *bad = FALSE;
  *widen = FALSE;
  W3CFieldState* st = W3C_State(f);
  if (!st) {
    st = W3C_EnsureState(f);
    if (!st) {
      *bad = TRUE;
      return 0;
    }
    W3C_UseDefaultFields(f);
  }
  const size_t n = RecordLineLength(rec);
  char* b = rec->lpBuffer;
  const char* lf = FindByte(b, '\n', n);
  const int used = lf ? static_cast<int>(lf - b) + 1 : static_cast<int>(n);  // LineBytesUsed

  if (W3C_ApplyDirectiveLine(f, st, b, n, probe)) {
    *bad = TRUE;
    return 0;
  }
  if (st->aFieldMap[0] == kW3CNoColumn || static_cast<size_t>(used) > kMaxLine) {
    *bad = TRUE;
    return 0;
  }

  // Room behind the line for the texts rebuilt at its end.
  if (!GrowBuffer(rec, kTailRoom)) {
    *bad = TRUE;
    return 0;
  }
  b = rec->lpBuffer;
  // The built-in default list may be replaced by the full list halfway
  // through the line; the line is then parsed again. A list the log
  // declared stays: a line with more columns than it is a bad line, and must
  // not turn every later line of the block bad.
  std::string copy;
  const bool mayWiden = st->aFieldMap[0] != kW3CDate && !st->dwDeclared;
  if (mayWiden) copy.assign(b, n);

  ParseResult::Kind r = ParseDataLine(f, st, rec, n, probe, mayWiden);
  if (r == ParseResult::kRestart) {
    memcpy(b, copy.data(), n);
    r = ParseDataLine(f, st, rec, n, probe, false);
  }
  if (r == ParseResult::kGood) return used;
  if (r == ParseResult::kWiden) *widen = TRUE;
  *bad = TRUE;
  return 0;
}

const W3CFieldNames& EngineHook_W3CFieldNames() {
  static const W3CFieldNames names{kKnownFields, sizeof kKnownFields / sizeof kKnownFields[0], kW3CMaxColumns};
  return names;
}
