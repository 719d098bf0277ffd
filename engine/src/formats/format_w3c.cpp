// W3C extended log lines: the per-source field map, directive lines, data
// lines in any column order, and finding the directive block in force at a
// position inside a file.
#include "format_w3c.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "format_iis.h"
#include "log_file.h"
#include "format_misc.h"
#include "log_dates.h"
#include "common_parsing_functions.h"
#include "error_display.h"
#include "record_blocks.h"
#include "record_reader.h"
#include "y2k_time.h"
#include "safe_numbers.h"

namespace {

constexpr UINT kInvalidFormatCaptionId = 5739;
constexpr UINT kInvalidFormatTextId = 5738;
constexpr size_t kMaxLine = 16384;
constexpr size_t kDateTimeMax = 12;  // date and time texts kept
constexpr size_t kUriPartMax = 300;  // stem and query kept
// Room grown behind the line for the rebuilt URL (at most 260 characters
// after the length limit), the method and the protocol texts.
constexpr DWORD kTailRoom = 300;
constexpr DWORD kHeaderProbe = 4096;
constexpr DWORD kSearchWindow = 100000;

const char kDefaultFields[] = "time c-ip cs-method cs-uri-stem sc-status\n";
const char kFullFields[] =
    "date time c-ip cs-username s-sitename s-computername s-ip cs-method cs-uri-stem cs-uri-query sc-status "
    "sc-win32-status sc-bytes cs-bytes time-taken s-port cs-version cs(User-Agent) cs(Cookie) cs(Referer)\n";

struct KnownField {
  const char* name;
  int32_t id;
};
const KnownField kKnownFields[] = {
    {"date", kW3CDate},           {"time", kW3CTime},
    {"c-ip", kW3CClientIP},       {"cs-username", kW3CUserName},
    {"cs-method", kW3CMethod},    {"cs-uri-stem", kW3CUriStem},
    {"sc-status", kW3CStatus},    {"cs-uri-query", kW3CUriQuery},
    {"sc-bytes", kW3CBytesSent},  {"cs-bytes", kW3CBytesReceived},
    {"cs(User-Agent)", kW3CUserAgent}, {"cs(Cookie)", kW3CCookie},
    {"cs(Referer)", kW3CReferrer}, {"s-computername", kW3CComputerName},
    {"s-ip", kW3CServerIP},
};

W3CFieldState* State(LogFile* f) { return static_cast<W3CFieldState*>(LogFile_GetW3CFields(f)); }

W3CFieldState* EnsureState(LogFile* f) {
  W3CFieldState* st = State(f);
  if (!st) {
    st = new (std::nothrow) W3CFieldState{};
    if (!st) return nullptr;
    LogFile_SetW3CFields(f, st);
  }
  return st;
}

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

// Reads one record at pos into a temporary record; the status of the reader.
// Onward, a window used up does not end the search.
WORD ReadOne(LogFile* f, uint64_t pos, uint64_t* next, DWORD window, bool onward = false) {
  RirRecord* rec = RecordBlock_New();
  if (!rec) return LOGREAD_END;
  ULONGLONG after = pos;
  WORD status = onward ? ReadLogRecordOnward(f, pos, rec, &after, window, FALSE)
                       : ReadLogRecord(f, pos, rec, &after, window, FALSE);
  *next = after;
  RirRecord_Free(rec);
  return status;
}

}  // namespace

const char* FindDirectiveAtLineStart(const char* text, size_t length, const char* directive) {
  const size_t dlen = strlen(directive);
  if (length < dlen) return nullptr;
  for (size_t i = 0; i + dlen <= length; ++i) {
    if (memcmp(text + i, directive, dlen) != 0) continue;
    // Only the first occurrence counts.
    return (i == 0 || text[i - 1] == '\r' || text[i - 1] == '\n') ? text + i : nullptr;
  }
  return nullptr;
}

int IsW3CDirectiveLine(const char* text) {
  if (!text || !strchr(text, '#')) return 0;
  const size_t len = strlen(text);
  for (const char* d : {"#Version: ", "#Date: ", "#Fields: "})
    if (FindDirectiveAtLineStart(text, len, d)) return 1;
  return 0;
}

int W3C_ParseFields(LogFile* f, const char* text, size_t length) {
  W3CFieldState* st = EnsureState(f);
  if (!st) return 0;
  for (int32_t& id : st->aFieldMap) id = kW3CNoColumn;
  st->dwFieldCount = 0;
  st->dwHasDate = st->dwHasTime = 0;
  st->dwValid = 0;

  size_t i = 0;
  bool ended = false;
  while (i < length) {
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= length || text[i] == '\0') break;
    if (text[i] == '\r' || text[i] == '\n') {
      ended = true;
      break;
    }
    const size_t start = i;
    while (i < length && text[i] != ' ' && text[i] != '\t' && !IsLineEnd(text[i])) ++i;
    const size_t len = i - start;
    int32_t id = kW3CUnknownField;
    for (const KnownField& k : kKnownFields)
      if (strlen(k.name) == len && !memcmp(k.name, text + start, len)) id = k.id;
    if (id == kW3CDate) st->dwHasDate = 1;
    if (id == kW3CTime) st->dwHasTime = 1;
    if (st->dwFieldCount < kW3CMaxColumns) st->aFieldMap[st->dwFieldCount++] = id;
  }
  if (!ended) {
    // A list cut short is no list; data lines stay bad until a good one.
    st->aFieldMap[0] = kW3CNoColumn;
    return 0;
  }
  if (st->dwFieldCount > 0 && st->dwHasTime) {
    st->dwValid = 1;
    return 1;
  }
  if (!st->dwErrorShown) {
    Engine_ShowErrorIds(kInvalidFormatCaptionId, kInvalidFormatTextId);
    st->dwErrorShown = 1;
  }
  st->aFieldMap[0] = kW3CNoColumn;
  return 0;
}

void W3C_UseDefaultFields(LogFile* f) {
  W3CFieldState* st = EnsureState(f);
  if (!st) return;
  *st = W3CFieldState{};
  W3C_ParseFields(f, kDefaultFields, sizeof kDefaultFields - 1);
}

void W3C_FreeState(LogFile* f) {
  delete State(f);
  LogFile_SetW3CFields(f, nullptr);
}

int LogFile_ScanW3CHeader(LogFile* f) {
  if (!f) return 1;
  char head[kHeaderProbe + 1];
  DWORD got = 0;
  const ULONGLONG keep = LogFile_Seek(f, 0, FILE_CURRENT);
  const BOOL ok = LogFile_ReadAt(f, 0, head, kHeaderProbe, &got);
  LogFile_Seek(f, static_cast<LONGLONG>(keep), FILE_BEGIN);
  if (!ok || got == 0) return 1;
  head[got] = '\0';
  const char* fields = FindDirectiveAtLineStart(head, got, "#Fields: ");
  if (!fields) return 1;
  // A reopen during reading keeps the field list in force where reading
  // is, which a later "#Fields: " may have changed since the header.
  int valid = 1;
  if (!State(f)) {
    const char* list = fields + 9;
    valid = W3C_ParseFields(f, list, got - static_cast<size_t>(list - head));
    if (W3CFieldState* st = State(f)) st->dwDeclared = 1;
  }
  // An invalid list stays attached, marked unusable and already reported:
  // the reader meets the same "#Fields: " line again and must not tell the
  // user twice, and data lines stay bad until a valid list comes. The W3C
  // header format makes closing the source free it.
  LogFile_SetHeaderFormat(f, LOGFMT_W3C);
  return valid;
}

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
  W3CFieldState* st = State(f);
  if (!st) {
    st = EnsureState(f);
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

  if (b[0] == '#') {
    if (!strncmp(b, "#Date: ", 7)) {
      const char* p = b + 7;
      while (*p == ' ') ++p;
      size_t len = 0;
      while (len < sizeof st->szDate - 1 && p[len] && p[len] != ' ' && p[len] != '\t' && !IsLineEnd(p[len])) ++len;
      CopyBounded(st->szDate, sizeof st->szDate, p, len);
    } else if (!strncmp(b, "#Fields: ", 9) && !probe) {
      W3C_ParseFields(f, b + 9, n - 9);
      st->dwDeclared = 1;
    }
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

int W3C_FindDirectiveBefore(LogFile* f, uint64_t start, uint64_t target, int* cancelled, LogCancelTest cancel) {
  uint64_t lo = start;
  uint64_t previous = ~0ull;
  while (target > lo && target - lo > kHeaderProbe) {
    if (cancel) {
      int stop = cancel();
      if (stop) {
        if (cancelled) *cancelled = stop;
        return 0;
      }
    }
    const uint64_t lineStart = LogFile_LineStartBefore(f, lo + (target - lo) / 2);
    if (lineStart == 0) return 0;
    if (lineStart == previous) break;
    previous = lineStart;
    uint64_t next = lineStart;
    if (ReadOne(f, lineStart, &next, 0) == LOGREAD_LINE) lo = next;
  }

  char block[kHeaderProbe + 1];
  DWORD got = 0;
  if (!LogFile_ReadAt(f, lo, block, kHeaderProbe, &got) || got == 0) return 0;
  block[got] = '\0';
  const char* directive = FindDirectiveAtLineStart(block, got, "#Date: ");
  if (!directive) return 0;
  uint64_t pos = lo + static_cast<uint64_t>(directive - block);
  for (int k = 0; k < 16; ++k) {
    uint64_t next = pos;
    if (ReadOne(f, pos, &next, 0) == LOGREAD_LINE) return 1;
    if (next <= pos) break;
    pos = next;
  }
  return 0;
}

namespace {

// Whether the bytes from the line start up to pos are only those the reader
// skips (control bytes, as a crash leaves zero bytes in front of a line):
// the directive at pos then counts as at a line start. `block` holds the
// bytes from `begin` up to pos.
bool OnlySkippedBytesBefore(LogFile* f, const char* block, uint64_t begin, uint64_t pos) {
  auto skipped = [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 32; };
  for (uint64_t i = pos - begin; i > 0; --i) {
    if (!skipped(block[i - 1])) return block[i - 1] == '\n';
  }
  // A run reaching past the block: read further back.
  char more[kHeaderProbe];
  for (uint64_t end = begin; end > 0;) {
    const uint64_t from = end > kHeaderProbe ? end - kHeaderProbe : 0;
    DWORD got = 0;
    if (!LogFile_ReadAt(f, from, more, static_cast<DWORD>(end - from), &got) || got != end - from) return false;
    for (DWORD i = got; i > 0; --i) {
      if (!skipped(more[i - 1])) return more[i - 1] == '\n';
    }
    end = from;
  }
  return true;
}

// The search reads this much at a time: from the end of a large log it may
// have to go back to the header at the start.
constexpr DWORD kDirectiveBlock = 65536;

// Position of the last line before target that starts with the directive,
// scanning backwards block by block down to floor; ~0 when there is none
// there, or on cancel (*stopped set).
uint64_t LastDirectiveBefore(LogFile* f, uint64_t target, const char* directive, int* cancelled,
                             LogCancelTest cancel, uint64_t floor = 0, bool* stopped = nullptr) {
  const size_t dlen = strlen(directive);
  std::unique_ptr<char[]> held(new (std::nothrow) char[kDirectiveBlock]);
  if (!held) return ~0ull;
  char* block = held.get();
  // One byte below floor, to see whether a line starts at floor.
  const uint64_t low = floor > 0 ? floor - 1 : 0;
  uint64_t end = target;
  while (end > low) {
    if (cancel) {
      if (int stop = cancel()) {
        if (cancelled) *cancelled = stop;
        if (stopped) *stopped = true;
        return ~0ull;
      }
    }
    // Blocks overlap by the directive's length, so none is missed at a seam.
    const uint64_t begin = end - low > kDirectiveBlock ? end - kDirectiveBlock : low;
    DWORD got = 0;
    if (!LogFile_ReadAt(f, begin, block, static_cast<DWORD>(end - begin), &got) || got == 0) return ~0ull;
    // Only where the directive's first byte stands can it start.
    for (size_t below = got; below > 0;) {
      const size_t i = textscan::LastOf(block, below, directive[0]);
      if (i == below) break;
      below = i;
      if (i + dlen > got || memcmp(block + i, directive, dlen) != 0 || begin + i < floor) continue;
      if (OnlySkippedBytesBefore(f, block, begin, begin + i)) return begin + i;
    }
    if (begin == low) break;
    end = begin + dlen;
  }
  return ~0ull;
}

// LastDirectiveBefore that reads only what an earlier search of the same
// source has not read.
uint64_t DirectiveBefore(LogFile* f, W3CDirectiveSeen* seen, uint64_t target, const char* directive, int* cancelled,
                         LogCancelTest cancel) {
  if (seen->valid && target <= seen->checkedTo && (seen->at == ~0ull || seen->at < target)) return seen->at;
  bool stopped = false;
  uint64_t at;
  if (seen->valid && target > seen->checkedTo) {
    at = LastDirectiveBefore(f, target, directive, cancelled, cancel, seen->checkedTo, &stopped);
    if (at == ~0ull) at = seen->at;
  } else {
    at = LastDirectiveBefore(f, target, directive, cancelled, cancel, 0, &stopped);
  }
  if (!stopped) *seen = W3CDirectiveSeen{at, target, 1};
  return at;
}

// Applies the last "#Date: " and "#Fields: " lines before target by reading
// them; 1 when a field list was found.
int ApplyDirectivesBefore(LogFile* f, uint64_t target, int* cancelled, LogCancelTest cancel) {
  if (!State(f)) W3C_UseDefaultFields(f);
  W3CFieldState* st = State(f);
  if (!st) return 0;
  const uint64_t fields = DirectiveBefore(f, &st->fieldsSeen, target, "#Fields: ", cancelled, cancel);
  if (fields == ~0ull) return 0;
  const uint64_t date = DirectiveBefore(f, &st->dateSeen, target, "#Date: ", cancelled, cancel);
  uint64_t next;
  if (date != ~0ull) ReadOne(f, date, &next, 0);
  ReadOne(f, fields, &next, 0);
  return 1;
}

}  // namespace

namespace {

// The position after the directive lines at pos (a header, or the block a
// server writes when it starts again), each read so that it takes effect;
// pos itself when no directive is there.
uint64_t PastDirectiveBlock(LogFile* f, uint64_t pos) {
  uint64_t at = pos;
  while (at - pos < kSearchWindow && W3C_IsDirectiveAt(f, at)) {
    uint64_t next = at;
    ReadOne(f, at, &next, 0);
    if (next <= at) break;
    at = next;
  }
  return at;
}

}  // namespace

bool W3C_IsDirectiveAt(LogFile* f, uint64_t pos) {
  char* line = nullptr;
  DWORD len = 0;
  if (LogFile_ReadLine(f, pos, &line, &len) != LOGREAD_LINE) return false;
  DWORD i = 0;
  while (i < len && static_cast<unsigned char>(line[i]) < 32) ++i;  // as the reader skips them
  return i < len && line[i] == '#';
}

int W3C_ApplyDirectivesBefore(LogFile* f, uint64_t target) { return ApplyDirectivesBefore(f, target, nullptr, nullptr); }

int W3C_CheckRecordAt(LogFile* f, uint64_t position, int* cancelled, LogCancelTest cancel, void*, void*) {
  if (LogFile_GetHeaderFormat(f) != LOGFMT_W3C) return 1;
  // A header need not hold a "#Date: " line ("#Version: " and "#Fields: "
  // alone are common): read through it as the reader will.
  uint64_t next = PastDirectiveBlock(f, position);
  if (ReadOne(f, next, &next, 0) == LOGREAD_LINE) return 1;
  if (ReadOne(f, next, &next, 0) == LOGREAD_LINE) return 1;
  // At the start of the source nothing lies before: the reader meets every
  // directive in order, whatever the first lines hold.
  if (position == 0) return 1;
  // The field list in force at the position, when the log declares one;
  // damage behind the position is read past as the merge will.
  if (ApplyDirectivesBefore(f, position, cancelled, cancel))
    return ReadOne(f, position, &next, kSearchWindow, true) == LOGREAD_LINE ? 1 : 0;
  if (cancelled && *cancelled) return 0;
  // Without a "#Fields: " line, the "#Date: " line in force is found by
  // bisection.
  return W3C_FindDirectiveBefore(f, 0, position, cancelled, cancel) &&
                 ReadOne(f, position, &next, kSearchWindow, true) == LOGREAD_LINE
             ? 1
             : 0;
}
