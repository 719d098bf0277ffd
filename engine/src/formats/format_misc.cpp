// Space, tab, keyword, pipe and numeric time-stamp log lines, and the
// buffer helpers the format parsers share. Fields are cut in place in the
// record's line buffer; constant texts go into the spare room behind the
// line, never over it.
#include "format_misc.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "engine_texts.h"
#include "common_parsing_functions.h"
#include "log_dates.h"
#include "safe_numbers.h"

// ---- shared helpers --------------------------------------------------------

size_t RecordLineLength(const RirRecord* rec) {
  // The last 128 bytes of the buffer are the spare room behind the line: a size of 328 means a
  // line of 200. A smaller buffer gives 0 instead of wrapping the unsigned subtraction.
  return rec->dwBufferSize >= 128 ? rec->dwBufferSize - 128 : 0;
}

int LineBytesUsed(const char* line, size_t length) {
  const void* lf = memchr(line, '\n', length);
  // The LF itself is counted, so "ab\r\n" gives 4. A CR without an LF does not end the count.
  return lf ? static_cast<int>(static_cast<const char*>(lf) - line) + 1 : static_cast<int>(length);
}

// Writing starts one byte past the line, because the byte at index lineLength may hold the
// terminator of a last field that runs to the line's end.
LineTail::LineTail(RirRecord* rec, size_t lineLength) : rec_(rec), at_(lineLength + 1) {}

char* LineTail::put(const char* text) { return put(text, strlen(text)); }

char* LineTail::put(const char* text, size_t length) {
  // dwBufferSize never exceeds the allocation; its last byte stays zero.
  if (at_ + length + 1 > rec_->dwBufferSize) return nullptr;
  // Texts are laid end to end: behind a line of 200 bytes "HTTP/1.0" takes 201 to 209 and the next
  // text starts at 210. A refused text leaves at_ alone, so a shorter one may still fit.
  char* dst = rec_->lpBuffer + at_;
  memcpy(dst, text, length);
  dst[length] = '\0';
  at_ += length + 1;
  return dst;
}

char* SkipToNextWord(char* text) {
  char* p = strchr(text, ' ');
  if (!p) return nullptr;
  while (*p == ' ') ++p;
  return *p ? p : nullptr;
}

char* SplitAtSpace(char* text) {
  char* p = strchr(text, ' ');
  // Without a blank the text is left as it is. If only blanks follow, the word is still ended
  // although the answer is null.
  if (!p) return nullptr;
  *p++ = '\0';
  while (*p == ' ') ++p;
  return *p ? p : nullptr;
}

void SplitURLScheme(char* url, char** scheme, char** host, char** path) {
  *scheme = nullptr;
  *host = nullptr;
  *path = url;
  char* sep = strstr(url, "://");
  if (!sep) return;
  *sep = '\0';
  *scheme = url;
  char* h = sep + 3;
  *host = h;
  char* slash = strchr(h, '/');
  if (slash) {
    *slash = '\0';
    *path = slash + 1;
  } else {
    *path = h + strlen(h);  // no path: the empty end of the host text
  }
}

namespace {

bool AtLineEnd(const char* b, size_t i, size_t n) {
  // The index is tested before the byte is read. A zero byte counts as a line end, so a scan that
  // reaches an already ended field stops there.
  return i >= n || b[i] == '\r' || b[i] == '\n' || b[i] == '\0';
}

// Index of the first `sep` from i, or npos when the line ends first.
size_t FindInLine(const char* b, size_t i, size_t n, char sep) {
  for (; !AtLineEnd(b, i, n); ++i)
    if (b[i] == sep) return i;
  return std::string_view::npos;
}

// Index where the line's text ends (first CR, LF or NUL).
size_t LineTextEnd(const char* b, size_t n) {
  size_t i = 0;
  while (!AtLineEnd(b, i, n)) ++i;
  return i;
}

int Bad(int* bad) {
  *bad = TRUE;
  return 0;
}

void CopyBounded(char* dst, size_t size, const char* src) {
  // Longer text is cut to size - 1 characters to leave room for the terminator. size must be at
  // least 1, or the subtraction wraps.
  size_t len = strnlen(src, size - 1);
  memcpy(dst, src, len);
  dst[len] = '\0';
}

// Cuts `count` separator-ended fields starting at `start`; field k begins at
// starts[k]. False when the line ends before the last separator.
bool CutFields(char* b, size_t n, size_t start, char sep, size_t* starts, int count) {
  size_t i = start;
  // count may be at most 16, and starts needs count + 1 entries, since the last one receives the
  // start of the text behind the final separator.
  size_t ends[16];
  for (int k = 0; k < count; ++k) {
    starts[k] = i;
    size_t e = FindInLine(b, i, n, sep);
    if (e == std::string_view::npos) return false;
    ends[k] = e;
    i = e + 1;
  }
  // Fields are ended only after every separator has been found, so a line with too few of them is
  // not cut halfway. The text at starts[count] is left for the caller to end.
  for (int k = 0; k < count; ++k) EndFieldAt(b, static_cast<int>(ends[k]));
  starts[count] = i;
  return true;
}

}  // namespace

// ---- format 4: weekday month day time year server client method URL proto --

DWORD ParseSpaceLine(RirRecord* rec, int* bad, LogDates& dates) {
  *bad = FALSE;
  char* b = rec->lpBuffer;
  const size_t n = RecordLineLength(rec);
  const int used = LineBytesUsed(b, n);
  if (b[0] == '/') return Bad(bad);

  auto wordEnd = [&](size_t i) {
    while (!AtLineEnd(b, i, n) && b[i] != ' ') ++i;
    return i;
  };
  auto nextWord = [&](size_t end) -> size_t {  // start of the word after a blank at `end`
    if (AtLineEnd(b, end, n)) return std::string_view::npos;
    size_t s = static_cast<size_t>(SkipBlankRun(b, static_cast<int>(end))) + 1;
    return AtLineEnd(b, s, n) ? std::string_view::npos : s;
  };

  // Weekday, then the four words of the date kept together.
  size_t i = nextWord(wordEnd(0));
  if (i == std::string_view::npos) return Bad(bad);
  const size_t date = i;
  size_t e = i;
  // In "Tue Jan 07 12:00:00 1997 srv" date is 4 and e finishes at 24, behind the year. The fourth
  // round looks for no next word, so e still marks the date's end for the loop below.
  for (int k = 0; k < 4; ++k) {
    e = wordEnd(i);
    if (k < 3) {
      i = nextWord(e);
      if (i == std::string_view::npos) return Bad(bad);
    }
  }
  size_t words[3];  // server, client, method
  for (size_t& w : words) {
    // The next word is looked up before the field in front of it is ended, because nextWord takes
    // a terminator at e for the line end and would answer npos. The first round ends the date.
    w = nextWord(e);
    if (w == std::string_view::npos) return Bad(bad);
    EndFieldAt(b, static_cast<int>(e));
    e = wordEnd(w);
  }
  size_t url = nextWord(e);
  if (url == std::string_view::npos) return Bad(bad);
  EndFieldAt(b, static_cast<int>(e));
  size_t ue = url;
  while (!AtLineEnd(b, ue, n) && b[ue] != ' ' && b[ue] != '<' && b[ue] != '>') ++ue;
  // When the line ends with the URL, both indexes stay at its end and the protocol becomes an
  // empty text.
  size_t proto = ue, pe = ue;
  if (!AtLineEnd(b, ue, n)) {
    proto = ue + 1;
    while (b[proto] == ' ') ++proto;
    pe = proto;
    while (!AtLineEnd(b, pe, n) && b[pe] != ' ' && b[pe] != '<' && b[pe] != '>') ++pe;
  }
  // Both terminators wait until the protocol has been measured. For "/a HTTP/1.0" ue is 2, proto
  // is 3 and pe is 11.
  b[pe] = '\0';
  b[ue] = '\0';

  rec->lpszDateTime = b + date;
  rec->lpszServer = b + words[0];
  rec->lpszClientHost = b + words[1];
  rec->lpszMethod = b + words[2];
  rec->lpszURL = b + url;
  rec->lpszProtocol = b + proto;
  LimitURLLength(rec->lpszURL);
  UnescapeURL(rec->lpszURL);

  // The log carries no status or size: every line is a served hit.
  LineTail tail(rec, n);
  char* status = tail.put("200");
  char* bytes = tail.put("0");
  if (!status || !bytes) return Bad(bad);
  rec->lpszStatus = status;
  rec->lpszBytesSent = bytes;
  if (!RirRecord_CommonEnd(rec, 4, dates)) return Bad(bad);
  return used;
}

// ---- format 5: tab-separated -----------------------------------------------

DWORD ParseTabLine(RirRecord* rec, int* bad, LogDates& dates) {
  *bad = FALSE;
  char* b = rec->lpBuffer;
  const size_t n = RecordLineLength(rec);
  const int used = LineBytesUsed(b, n);
  // Twelve fields and the start of the rest, which is not kept.
  size_t f[13];
  if (!CutFields(b, n, 0, '\t', f, 12)) return Bad(bad);

  rec->lpszDateTime = b + f[0];
  rec->lpszClientHost = b + f[1];
  rec->lpszServer = b + f[2];
  DashToEmpty(rec->lpszServer, &rec->lpszServer);
  rec->lpszUserName = b + f[4];
  DashToEmpty(rec->lpszUserName, &rec->lpszUserName);
  rec->lpszMethod = b + f[5];
  rec->lpszURL = b + f[6];
  LimitURLLength(rec->lpszURL);
  UnescapeURL(rec->lpszURL);
  rec->lpszReferrer = b + f[7];
  rec->lpszUserAgent = b + f[9];
  rec->lpszStatus = b + f[10];
  rec->lpszBytesSent = b + f[11];

  char* proto = LineTail(rec, n).put("HTTP/1.0");
  if (!proto) return Bad(bad);
  rec->lpszProtocol = proto;
  if (!RirRecord_CommonEnd(rec, 5, dates)) return Bad(bad);
  return used;
}

// ---- format 12: pipe-separated ---------------------------------------------

DWORD ParsePipeLine(RirRecord* rec, int* bad, LogDates& dates) {
  *bad = FALSE;
  // The length is taken before the buffer grows, as it is derived from dwBufferSize: 328 means
  // 200, but 348 would mean 220 and take spare room for line text.
  const size_t n = RecordLineLength(rec);
  // Room behind the line for the protocol text.
  if (!RirRecord_SetBuffer(rec, rec->lpBuffer, rec->dwBufferSize + 20, TRUE)) return Bad(bad);
  // Read only after RirRecord_SetBuffer, which may have put another buffer in place.
  char* b = rec->lpBuffer;
  const int used = LineBytesUsed(b, n);
  size_t f[10];
  if (!CutFields(b, n, 0, '|', f, 9)) return Bad(bad);
  // The tenth field has no pipe behind it, so it is ended here at the line break. LineTextEnd
  // counts from f[9], which is therefore added back.
  b[LineTextEnd(b + f[9], n - f[9]) + f[9]] = '\0';

  rec->lpszDateTime = b + f[0];
  rec->lpszClientHost = b + f[1];
  char* request = b + f[2];
  rec->lpszMethod = request;
  // Only the first blank cuts: "GET /a b" gives the method "GET" and the URL "/a b". Without a
  // blank the whole text is the method and no URL is set here.
  char* blank = strchr(request, ' ');
  if (blank) {
    *blank = '\0';
    rec->lpszURL = blank + 1;
    LimitURLLength(rec->lpszURL);
    UnescapeURL(rec->lpszURL);
  }
  rec->lpszStatus = b + f[4];
  rec->lpszUserName = b + f[5];
  DashToEmpty(rec->lpszUserName, &rec->lpszUserName);
  rec->lpszBytesSent = b + f[6];
  rec->lpszCookie = b + f[7];
  rec->lpszReferrer = b + f[8];
  rec->lpszUserAgent = b + f[9];

  char* proto = LineTail(rec, n).put("HTTP/1.0");
  if (!proto) return Bad(bad);
  rec->lpszProtocol = proto;
  if (!RirRecord_CommonEnd(rec, 12, dates)) return Bad(bad);
  return used;
}

// ---- format 13: seconds.millis elapsed client result/status bytes method URL

DWORD ParseTimeStampLine(RirRecord* rec, int* bad) {
  *bad = FALSE;
  char* b = rec->lpBuffer;
  const size_t n = RecordLineLength(rec);
  const size_t textLen = strnlen(b, n);
  // SplitLineAtBreak is given no length, so a break must first be found inside the line and before
  // any zero byte.
  if (!memchr(b, '\r', textLen) && !memchr(b, '\n', textLen)) return Bad(bad);
  const int used = SplitLineAtBreak(b, TRUE);

  if (!strchr(b, '.')) return Bad(bad);
  const long seconds = SafeAtol(b);
  if (seconds <= 0) return Bad(bad);

  char* w[7];
  w[0] = b;
  // All seven words must be present: time, elapsed, client, result/status, bytes, method and URL.
  // Each split ends the word before it.
  for (int k = 1; k < 7; ++k) {
    w[k] = SplitAtSpace(w[k - 1]);
    if (!w[k]) return Bad(bad);
  }
  SplitAtSpace(w[6]);  // the URL ends at its blank; the rest is not kept

  rec->tHitTime = static_cast<time_t>(seconds);
  rec->lpszClientHost = w[2];
  // "TCP_MISS/200" gives the status "200"; a word without a slash is taken whole.
  char* slash = strchr(w[3], '/');
  rec->lpszStatus = slash ? slash + 1 : w[3];
  rec->lpszBytesSent = w[4];
  rec->lpszMethod = w[5];
  UnescapeURL(w[6]);
  char *scheme, *host, *path;
  SplitURLScheme(w[6], &scheme, &host, &path);
  if (scheme) rec->lpszProtocol = scheme;
  rec->lpszURL = path;

  if (!ParseHttpMethod(rec, rec->lpszMethod)) return Bad(bad);
  RirRecord_FillDefaults(rec);
  // Set after RirRecord_FillDefaults, so these two values hold whatever the defaults wrote.
  rec->lpszCookie = nullptr;
  rec->lpszReferrer = RirEmpty();
  RirRecord_Finish(rec);
  return used;
}

// ---- format 6: keyword log: ... log {key value}{key value} ... --------------

DWORD ParseKeywordLine(RirRecord* rec, int* bad) {
  *bad = FALSE;
  char* b = rec->lpBuffer;
  const size_t n = RecordLineLength(rec);
  const int used = LineBytesUsed(b, n);
  const size_t end = LineTextEnd(b, n);

  size_t p = std::string_view::npos;
  // The first "log" in either case counts, even inside a longer word; braces in front of it are
  // ignored.
  for (size_t i = 0; i + 3 <= end; ++i) {
    if (tolower(static_cast<unsigned char>(b[i])) == 'l' && tolower(static_cast<unsigned char>(b[i + 1])) == 'o' &&
        tolower(static_cast<unsigned char>(b[i + 2])) == 'g') {
      p = i + 3;
      break;
    }
  }
  if (p == std::string_view::npos) return Bad(bad);

  const EngineFixedTexts& texts = Engine_FixedTexts();
  CopyBounded(rec->szDomain, sizeof rec->szDomain, texts.numericIP.c_str());
  CopyBounded(rec->szDomainType, sizeof rec->szDomainType, texts.none.c_str());
  CopyBounded(rec->szCountry, sizeof rec->szCountry, texts.unknown.c_str());

  // kNeeded is the sum of the six bits, 1 + 2 + 4 + 8 + 16 + 32. The keys addr, agent and referrer
  // have no bit because a line may lack them.
  enum { kStart = 1, kHost = 2, kMethod = 4, kUrl = 8, kStatus = 16, kBytes = 32, kNeeded = 63 };
  int seen = 0;
  auto blankOrTab = [](char c) { return c == ' ' || c == '\t'; };
  while (p < end) {
    while (p < end && b[p] != '{') ++p;
    if (p >= end) break;
    ++p;
    while (p < end && blankOrTab(b[p])) ++p;
    const size_t key = p;
    while (p < end && !blankOrTab(b[p]) && b[p] != '}') ++p;
    if (p >= end) break;
    const size_t keyEnd = p;
    // A key without a value, as in "{url}", keeps both indexes at the closing brace, so its value
    // is an empty text.
    size_t value = p, valueEnd = p;
    if (b[p] != '}') {
      while (p < end && (blankOrTab(b[p]) || b[p] == '{')) ++p;
      value = p;
      while (p < end && b[p] != '}') ++p;
      if (p >= end) break;
      valueEnd = p;
    }
    // The terminators replace the blank behind the key and the closing brace, so they are written
    // only after both have been found.
    b[keyEnd] = '\0';
    b[valueEnd] = '\0';
    ++p;
    const char* k = b + key;
    char* v = b + value;

    if (!_stricmp(k, "start")) {
      rec->lpszDateTime = v;
      rec->tHitTime = static_cast<time_t>(SafeAtol(v));
      seen |= kStart;
    } else if (!_stricmp(k, "host")) {
      rec->lpszClientHost = v;
      CopyBounded(rec->szHostName, sizeof rec->szHostName, v);
      seen |= kHost;
    } else if (!_stricmp(k, "addr")) {
      rec->lpszServer = v;
      CopyBounded(rec->szServerName, sizeof rec->szServerName, v);
    } else if (!_stricmp(k, "method")) {
      rec->lpszMethod = v;
      // A method that is not recognised rejects the line at once, whatever keys follow.
      if (!ParseHttpMethod(rec, v)) return Bad(bad);
      seen |= kMethod;
    } else if (!_stricmp(k, "url")) {
      rec->lpszURL = v;
      seen |= kUrl;
    } else if (!_stricmp(k, "status")) {
      rec->lpszStatus = v;
      rec->dwStatus = static_cast<DWORD>(SafeAtol(v));
      // Integer division leaves the hundreds: 304 gives 3 and counts as a success, 404 gives 4 and
      // does not.
      const DWORD klass = rec->dwStatus / 100;
      rec->bSuccess = (klass == 2 || klass == 3) ? 1 : 0;
      seen |= kStatus;
    } else if (!_stricmp(k, "bytes")) {
      rec->lpszBytesSent = v;
      rec->lpszBytesReceived = v;
      rec->dwBytes = static_cast<DWORD>(SafeAtol(v));
      seen |= kBytes;
    } else if (!_stricmp(k, "agent")) {
      rec->lpszUserAgent = v;
    } else if (!_stricmp(k, "referrer")) {
      rec->lpszReferrer = v;
    }
  }
  // A brace left open ends the loop early, and this test then judges the keys read so far. A
  // repeated key overwrites its value, and a key with an empty value still counts as seen.
  if ((seen & kNeeded) != kNeeded) return Bad(bad);
  // Runs last because it works on the record's time, which is known only once the start key has
  // been read.
  UTCToLocalClock(rec);
  return used;
}
