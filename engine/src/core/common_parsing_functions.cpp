// The hit record's operations and the text helpers the log-line parsers
// share. Parsers cut fields in place inside the record's one line buffer; the
// helpers here never allocate.
#include "common_parsing_functions.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ascii_case.h"
#include "engine_settings.h"
#include "engine_texts.h"
#include "log_dates.h"
#include "record_blocks.h"
#include "safe_numbers.h"
#include "short_copy.h"
#include "export_barrier.h"

const char g_RirEmptyText[1] = {'\0'};

namespace {

// The record's text pointers, in declared order; copies move them all.
char* RirRecord::*const kTextFields[] = {
    &RirRecord::lpszProtocol,    &RirRecord::lpszURL,           &RirRecord::lpszServer,
    &RirRecord::lpszUserName,    &RirRecord::lpszReferrer,      &RirRecord::lpszUserAgent,
    &RirRecord::lpszCookie,      &RirRecord::lpszStatus,        &RirRecord::lpszBytesReceived,
    &RirRecord::lpszBytesSent,   &RirRecord::lpszMethod,        &RirRecord::lpszClientHost,
    &RirRecord::lpszDateTime,    &RirRecord::lpszComputerName,  &RirRecord::lpszSpare1,
    &RirRecord::lpszSpare2,
};

const char* Txt(const char* p) { return p ? p : ""; }

constexpr DWORD kShortLine = 512;

// Copy cut to the field and always terminated.
void CopyBounded(char* dst, size_t cap, const char* src) {
  size_t n = TextLength(Txt(src), cap - 1);
  memmove(dst, Txt(src), n);
  dst[n] = '\0';
}

// The same for a text whose length is known (no scan for its end).
void CopyBounded(char* dst, size_t cap, const std::string& src) {
  const size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
  ShortCopy(dst, src.data(), n);
  dst[n] = '\0';
}

void ReportAssert(const char* expression) {
  char text[160];
  wsprintfA(text, "Assertion failed: %s, file CommonParsingFunctions\r\n", expression);
  OutputDebugStringA(text);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first '%' or terminator of a text.
const char* FirstZeroOrPercent(const char* text) { return text + textscan::FirstOfTerminated(text, SIZE_MAX, '%'); }

// Where p lies inside [base, base + size), moved to the same offset of
// newBase; nullptr when it lies outside.
char* Rebase(char* p, const char* base, size_t size, char* newBase) {
  if (p >= base && p < base + size) return newBase + (p - base);
  return nullptr;
}

// digits '.' digits '.' digits '.' digits '-' digits '.' digit
bool IsVisitorId(const char* s) {
  static const char kSeparators[] = "...-.";
  for (const char* sep = kSeparators; *sep; ++sep) {
    if (!IsDigit(*s)) return false;
    while (IsDigit(*s)) ++s;
    if (*s++ != *sep) return false;
  }
  return IsDigit(*s);
}

// The cookie after validation: a pointer inside it, the empty text, or null.
char* ValidateCookie(char* cookie) {
  char* eq = strchr(cookie, '=');
  if (!eq) return IsVisitorId(cookie) ? cookie : RirEmpty();
  if (!strchr(eq, ';')) return IsVisitorId(eq + 1) ? eq + 1 : nullptr;
  // "a=b; id=..." : the first part whose value is a visitor id.
  char* part = cookie;
  while (part) {
    char* semi = strchr(part, ';');
    if (semi) *semi = '\0';
    char* value = strchr(part, '=');
    if (value && IsVisitorId(value + 1)) return value + 1;
    part = semi ? semi + 1 : nullptr;
  }
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- records

int RirRecord_InitFromLine(RirRecord* record, const char* line, DWORD length) {
  if (!record) return 0;
  char* buffer = LineBuffer_Take(static_cast<size_t>(length) + RIR_LINE_SLACK);
  if (!buffer) return 0;
  return RirRecord_InitFromLineIn(record, line, length, buffer);
}

int RirRecord_InitFromLineIn(RirRecord* record, const char* line, DWORD length, char* buffer) {
  // Most lines are a few hundred bytes: copied inline, not through a call.
  if (length <= kShortLine) ShortCopy(buffer, line, length);
  else memcpy(buffer, line, length);
  ShortZero<RIR_LINE_SLACK>(buffer + length);

  record->dwRecordSize = 0;
  record->wRecordKind = 0;
  record->tTimeCopy = 0;
  record->dwReserved = 0;
  record->tHitTime = 0;
  record->wMethod = RIR_METHOD_OTHER;
  record->dwBytes = 0;
  record->bSuccess = 0;
  record->dwStatus = 0;
  record->szHostName[0] = record->szDomain[0] = record->szDomainType[0] = '\0';
  record->szCountry[0] = record->szServerName[0] = '\0';
  record->wLogFormat = 1;
  record->wServerIndex = 0;
  // Stored field by field, not through the table, so that the compiler
  // can write the neighbouring pointers together.
  char* const empty = RirEmpty();
  record->lpszProtocol = record->lpszURL = record->lpszServer = record->lpszUserName = empty;
  record->lpszReferrer = record->lpszUserAgent = record->lpszCookie = record->lpszStatus = empty;
  record->lpszBytesReceived = record->lpszBytesSent = record->lpszMethod = record->lpszClientHost = empty;
  record->lpszDateTime = record->lpszComputerName = record->lpszSpare1 = empty;
  record->lpszSpare2 = nullptr;
  record->dwFromReader = 0;
  record->dwBufferSize = length + RIR_LINE_SLACK - 1;
  record->lpBuffer = buffer;
  record->szSpare[0] = '\0';
  record->dwRealtimeFlag = 0;
  for (DWORD& spare : record->dwSpare) spare = 0;
  return 1;
}

int RirRecord_Copy(RirRecord* source, RirRecord* dest, int freeSourceRecord, int freeSourceBuffer) {
  if (!source) {
    ReportAssert("lpOldRirRecord != NULL");
    return 0;
  }
  if (!dest || dest == source) return 0;
  char* newBuffer = nullptr;
  if (source->lpBuffer) {
    // One byte more than counted keeps a final terminator after the slack.
    newBuffer = LineBuffer_Take(static_cast<size_t>(source->dwBufferSize) + 1);
    if (!newBuffer) return 0;
    memcpy(newBuffer, source->lpBuffer, source->dwBufferSize);
    newBuffer[source->dwBufferSize] = '\0';
  }
  *dest = *source;
  dest->lpBuffer = newBuffer;
  for (auto field : kTextFields) {
    char* p = source->*field;
    if (!p || p == g_RirEmptyText) continue;
    char* moved = Rebase(p, source->szHostName, sizeof source->szHostName, dest->szHostName);
    if (!moved) moved = Rebase(p, source->szServerName, sizeof source->szServerName, dest->szServerName);
    if (!moved && source->lpBuffer) moved = Rebase(p, source->lpBuffer, source->dwBufferSize, newBuffer);
    // A pointer into nothing the record owns would dangle once the source is
    // freed; the empty text is the safe stand-in.
    dest->*field = moved ? moved : RirEmpty();
  }
  if (freeSourceBuffer) {
    LineBuffer_Give(source->lpBuffer);
    source->lpBuffer = nullptr;
  }
  if (freeSourceRecord) RecordBlock_Give(source);
  return 1;
}

void RirRecord_Move(RirRecord* source, RirRecord* dest, char* spare, DWORD spareSize) {
  *dest = *source;
  for (auto field : kTextFields) {
    char* p = source->*field;
    if (!p || p == g_RirEmptyText) continue;
    char* moved = Rebase(p, source->szHostName, sizeof source->szHostName, dest->szHostName);
    if (!moved) moved = Rebase(p, source->szServerName, sizeof source->szServerName, dest->szServerName);
    if (moved) dest->*field = moved;
  }
  source->lpBuffer = spare;
  source->dwBufferSize = spare ? spareSize : 0;
}

RirRecord* RirRecord_Clone(RirRecord* source, int freeSourceRecord, int freeSourceBuffer) {
  RirRecord* clone = RecordBlock_New();
  if (!clone) return nullptr;
  if (!RirRecord_Copy(source, clone, freeSourceRecord, freeSourceBuffer)) {
    RecordBlock_Give(clone);
    return nullptr;
  }
  return clone;
}

char* RirRecord_SetBuffer(RirRecord* record, char* oldBuffer, DWORD newSize, int freeOld) {
  if (!record) return nullptr;
  char* buffer = LineBuffer_Take(static_cast<size_t>(newSize) + 1);
  if (!buffer) return nullptr;
  memset(buffer, 0, static_cast<size_t>(newSize) + 1);
  if (oldBuffer) memcpy(buffer, oldBuffer, record->dwBufferSize < newSize ? record->dwBufferSize : newSize);
  record->lpBuffer = buffer;
  record->dwBufferSize = newSize;
  if (freeOld) LineBuffer_Give(oldBuffer);
  return buffer;
}

void RirRecord_Free(RirRecord* record) {
  if (!record) return;
  char* buffer = record->lpBuffer;
  RecordBlock_GiveWithRoom(record, buffer, buffer ? LineBuffer_Room(record->dwBufferSize + size_t{1}) : 0);
}

int ParseHttpMethod(RirRecord* record, const char* method) {
  method = Txt(method);
  struct Known {
    const char* name;
    size_t len;
    WORD code;
  };
  static const Known kMethods[] = {
      {"GET", 3, RIR_METHOD_GET}, {"PUT", 3, RIR_METHOD_PUT}, {"POST", 4, RIR_METHOD_POST}, {"HEAD", 4, RIR_METHOD_HEAD}};
  // Nearly every line says GET in capitals: equal bytes compare equal in any
  // locale, so the CRT compare (a locale lookup each) is only needed else.
  if (method[0] == 'G' && method[1] == 'E' && method[2] == 'T') {
    record->wMethod = RIR_METHOD_GET;
    return 1;
  }
  // The other names in capitals likewise: no name before theirs in the
  // list can match them.
  if (method[0] == 'P' && method[1] == 'O' && method[2] == 'S' && method[3] == 'T') {
    record->wMethod = RIR_METHOD_POST;
    return 1;
  }
  if (method[0] == 'H' && method[1] == 'E' && method[2] == 'A' && method[3] == 'D') {
    record->wMethod = RIR_METHOD_HEAD;
    return 1;
  }
  if (method[0] == 'P' && method[1] == 'U' && method[2] == 'T') {
    record->wMethod = RIR_METHOD_PUT;
    return 1;
  }
  // Layouts without a method leave it empty: no compare can match.
  if (method[0] == '\0') {
    record->wMethod = RIR_METHOD_OTHER;
    return 1;
  }
  for (const Known& k : kMethods) {
    if (_strnicmp(method, k.name, k.len) == 0) {
      record->wMethod = k.code;
      return 1;
    }
  }
  record->wMethod = RIR_METHOD_OTHER;
  return method[0] == '\0' ? 1 : 0;
}

void RirRecord_FillDefaults(RirRecord* record, size_t clientLength) {
  const char* host = Txt(record->lpszClientHost);
  const size_t len = clientLength != kClientUnmeasured ? clientLength : TextLength(host, SIZE_MAX);
  if (len < 60) {
    // The client text may already be the host name field. Its terminator
    // is stored, not copied: a parser may have written it just before.
    const bool inField = host >= record->szHostName && host < record->szHostName + sizeof record->szHostName;
    if (inField) memmove(record->szHostName, host, len);
    else ShortCopy(record->szHostName, host, len);
    record->szHostName[len] = '\0';
  } else {
    // Keep the last dotted labels: the tail from the last '.' whose tail
    // still fits in 55 characters.
    const char* kept = nullptr;
    for (const char* p = host + len; p-- > host;) {
      if (*p != '.') continue;
      if (host + len - p > 55) break;
      kept = p;
    }
    char tmp[60];
    CopyBounded(tmp, sizeof tmp, kept ? kept : host);
    strcpy(record->szHostName, tmp);
  }
  const EngineFixedTexts& texts = Engine_FixedTexts();
  if (!record->szHostName[0]) CopyBounded(record->szHostName, sizeof record->szHostName, texts.unknown);
  CopyBounded(record->szDomain, sizeof record->szDomain, texts.numericIP);
  CopyBounded(record->szDomainType, sizeof record->szDomainType, texts.none);
  CopyBounded(record->szCountry, sizeof record->szCountry, texts.unknown);
}

namespace {

void FinishReferrerAndCookie(RirRecord* record) {
  DashToEmpty(Txt(record->lpszReferrer), &record->lpszReferrer);

  // The empty text stays as it is whatever the settings say.
  if (record->lpszCookie && record->lpszCookie != g_RirEmptyText &&
      DashToEmpty(record->lpszCookie, &record->lpszCookie)) {
    const EngineSettings& s = Engine_Settings();
    if (!s.cookieEnable) {
      record->lpszCookie = RirEmpty();
    } else if (s.cookieValidate && record->lpszCookie != g_RirEmptyText) {
      record->lpszCookie = ValidateCookie(record->lpszCookie);
    }
  }
}

}  // namespace

void RirRecord_Finish(RirRecord* record) {
  FinishReferrerAndCookie(record);

  record->dwStatus = static_cast<DWORD>(FieldInt(Txt(record->lpszStatus)));
  switch (record->dwStatus / 100) {
    case 0: record->bSuccess = _strnicmp(Txt(record->lpszProtocol), "FTP", 3) == 0 ? 1 : 0; break;
    case 2:
    case 3: record->bSuccess = 1; break;
    default: record->bSuccess = 0; break;
  }

  const char* bytes = Txt(record->wMethod == RIR_METHOD_PUT ? record->lpszBytesReceived : record->lpszBytesSent);
  long n = bytes[0] == '-' ? 0 : FieldNumber(bytes);
  record->dwBytes = n < 0 ? 0 : static_cast<DWORD>(n);

  record->dwRecordSize = sizeof(RirRecord);
  record->wRecordKind = 0;
  record->tTimeCopy = record->tHitTime;
}

void RirRecord_Refinish(RirRecord* record) {
  // The numbers come from texts the first pass left as they were; only the
  // cookie can change again (a validated value may hold a '=' of its own).
  FinishReferrerAndCookie(record);
  record->dwRecordSize = sizeof(RirRecord);
  record->wRecordKind = 0;
  record->tTimeCopy = record->tHitTime;
}

void RewriteDynamicPageURL(RirRecord* record) {
  if (Engine_Settings().disableColdFusion == 1) return;
  char* url = record->lpszURL;
  if (!url || url == g_RirEmptyText) return;
  static const char kKey[] = "dbml.exe?template=";
  const size_t keyLen = sizeof kKey - 1;
  // Most URLs have no '?' where the key's could stand: one scan tells.
  const size_t firstQuestion = textscan::FirstOfTerminated(url, kMaxURLLength, '?');
  if (firstQuestion >= static_cast<size_t>(kMaxURLLength) || url[firstQuestion] != '?') return;
  const size_t len = TextLength(url, kMaxURLLength);
  // The key's '?' (no letter, so its case never matters) picks the only
  // places where the caseless compare can succeed.
  const size_t question = 8;
  if (len < keyLen) return;
  const char* const last = url + (len - keyLen) + question;  // the last place the '?' may stand
  for (const char* q = url + question; q <= last; ++q) {
    q = FindByte(q, '?', static_cast<size_t>(last - q) + 1);
    if (!q) return;
    const size_t i = static_cast<size_t>(q - url) - question;
    // Only 'd' and 'D' fold to the key's first letter: most queries end
    // here without a call into the CRT.
    if ((url[i] | 0x20) != 'd' || _strnicmp(url + i, kKey, keyLen) != 0) continue;
    char* target = url + i + keyLen;
    bool hasDbm = false;
    for (size_t j = i + keyLen; j + 4 <= len; ++j) {
      if (_strnicmp(url + j, ".dbm", 4) == 0) {
        hasDbm = true;
        break;
      }
    }
    if (!hasDbm) return;
    if (char* amp = strchr(target, '&')) *amp = '?';
    record->lpszURL = target;
    return;
  }
}

int RirRecord_CommonEnd(RirRecord* record, int formatCode, LogDates& dates, size_t clientLength,
                        bool urlWithoutQuery) {
  if (!urlWithoutQuery) RewriteDynamicPageURL(record);
  if (!ParseRecordDateTime(dates, formatCode, record)) return 0;
  if (!ParseHttpMethod(record, record->lpszMethod)) return 0;
  RirRecord_FillDefaults(record, clientLength);
  RirRecord_Finish(record);
  return 1;
}

// ---------------------------------------------------------------- helpers

void LimitURLLength(char* text) {
  if (!text || TextLength(text, kMaxURLLength + 1) <= kMaxURLLength) return;
  text[kMaxURLLength] = '\0';
  if (strchr(text, '?')) strcpy(text + kMaxURLLength - 4, "...");
}

void UnescapeURL(char* text) { UnescapeURLLength(text); }

size_t UnescapeURLLength(char* text) {
  if (!text) return 0;
  // Most URLs hold no escape: nothing to move.
  const char* first = FirstZeroOrPercent(text);
  if (!*first) return static_cast<size_t>(first - text);
  char* out = text + (first - text);
  for (const char* in = first; *in;) {
    int hi, lo;
    if (in[0] == '%' && (hi = HexValue(in[1])) >= 0 && (lo = HexValue(in[2])) >= 0) {
      *out++ = static_cast<char>(hi * 16 + lo);
      in += 3;
    } else {
      *out++ = *in++;
    }
  }
  *out = '\0';
  return static_cast<size_t>(out - text);
}

int SplitLineAtBreak(char* text, int terminate) {
  char* brk = strchr(text, '\r');
  if (!brk) brk = strchr(text, '\n');
  if (!brk) return static_cast<int>(strlen(text));
  int next = static_cast<int>(brk - text);
  if (terminate) text[next] = '\0';
  ++next;
  while (text[next] == '\r' || text[next] == '\n') ++next;
  return next;
}

int FindLineStart(const char* bytes, DWORD length, DWORD* skip) {
  DWORD i = 0;
  while (i < length) {
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 32 && c <= 127) break;
    ++i;
  }
  if (skip) *skip = i;
  return memchr(bytes + i, '\n', length - i) ? 1 : 0;
}

int MonthFromName(const char* text) {
  static const char kNames[] = "janfebmaraprmayjunjulaugsepoctnovdec";
  if (!text) return -1;
  char n[3];
  for (int i = 0; i < 3; ++i) {
    if (!text[i]) return -1;
    n[i] = static_cast<char>(AsciiLower(static_cast<unsigned char>(text[i])));
  }
  for (int m = 0; m < 12; ++m)
    if (memcmp(kNames + 3 * m, n, 3) == 0) return m;
  return -1;
}

int YearFromText(const char* text) {
  if (!text) return -1;
  while (*text == ' ') ++text;
  if (!IsDigit(*text)) return -1;  // not a number at all
  int year = FieldInt(text);
  if (year < 70) return year + 100;
  if (year < 100) return year;
  if (year >= 1900) return year - 1900;
  return -1;
}

int IsValidLogTime(const struct tm* tm) {
  return tm && tm->tm_mday >= 1 && tm->tm_mday <= 31 && tm->tm_mon >= 0 && tm->tm_mon <= 11 &&
         tm->tm_year >= 93 && tm->tm_year <= 135 && tm->tm_hour >= 0 && tm->tm_hour <= 23 && tm->tm_min >= 0 &&
         tm->tm_min <= 59 && tm->tm_sec >= 0 && tm->tm_sec <= 59;
}

// ---------------------------------------------------------------- exports

extern "C" int WINAPI IsItAnIPAddr(const char* text) try {
  if (!text) return 0;
  // Every hit asks this of its client, and names and addresses come mixed:
  // a text of under 16 bytes is judged from its classes' bit masks, with no
  // branch per byte for the dots to upset.
  const size_t length = TextLength(text, 16);
  if (length < 16) {
    unsigned digits, dots;
    textscan::ShortSpanClasses(text, length, '.', &digits, &dots);
    return (digits | dots) == (1u << length) - 1 && __builtin_popcount(dots) == 3 ? 1 : 0;
  }
  int dots = 0;
  for (; *text; ++text) {
    if (*text == '.') ++dots;
    else if (!IsDigit(*text)) return 0;
  }
  return dots == 3 ? 1 : 0;
} QUILLAN_BARRIER(0)

extern "C" void WINAPI SplitURLPath(const char* url, char* directory, int directorySize, char* baseName,
                                    int baseNameSize, char* extension, int extensionSize) try {
  if (!url || !*url) return;
  const char* slash = strrchr(url, '/');
  const char* name = slash ? slash + 1 : url;
  const char* dot = strrchr(name, '.');
  size_t dirLen = dot ? static_cast<size_t>(name - url) : strlen(url);
  if (dirLen > 1 && url[dirLen - 1] == '/') --dirLen;
  size_t baseLen = dot ? static_cast<size_t>(dot - name) : 0;
  const char* ext = dot ? dot + 1 : "";
  size_t extLen = strlen(ext);

  auto put = [](char* out, int size, const char* src, size_t len, bool allowEmpty) {
    if (!out || size <= 0) return;
    if (len < static_cast<size_t>(size) && (allowEmpty || len > 0)) {
      memcpy(out, src, len);
      out[len] = '\0';
    } else {
      out[0] = '\0';
    }
  };
  put(directory, directorySize, url, dirLen, false);
  put(baseName, baseNameSize, name, baseLen, true);
  put(extension, extensionSize, ext, extLen, true);
} QUILLAN_BARRIER()
