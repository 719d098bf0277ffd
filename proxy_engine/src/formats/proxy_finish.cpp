// The finishing step every proxy parser ends with, the cache-result classes
// and the site of a record.
#include <cstdint>
#include <cstring>
#include <string>

#include "ascii_case.h"
#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "engine_settings.h"
#include "export_barrier.h"
#include "proxy_formats.h"
#include "short_copy.h"
#include "text_scan.h"

namespace {

const char* Txt(const char* p) { return p ? p : ""; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// digits '.' digits '.' digits '.' digits '-' digits '.' digits at the start.
bool StartsWithVisitorId(const char* s) {
  static const char kSeparators[] = "...-.";
  for (const char* sep = kSeparators; *sep; ++sep) {
    if (!IsDigit(*s)) return false;
    while (IsDigit(*s)) ++s;
    if (*s++ != *sep) return false;
  }
  return IsDigit(*s);
}

// The value of a text of one to seven digits ended by a non-digit, read as
// one word: counts vary in length from line to line, so a byte loop's exit
// is mispredicted. -1 for any other text, or one too near the end of its
// page to load eight bytes from without touching the next page.
long ShortDigits(const char* text) {
  constexpr uintptr_t kPage = 4096;
  if ((reinterpret_cast<uintptr_t>(text) & (kPage - 1)) > kPage - 8) return -1;
  uint64_t v;
  memcpy(&v, text, sizeof v);
  // A byte is a digit when its high half is 3 and adding 6 keeps it so; a
  // carry out of a non-digit only reaches bytes after it.
  const uint64_t other = ((v & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull) |
                         (((v + 0x0606060606060606ull) & 0xF0F0F0F0F0F0F0F0ull) ^ 0x3030303030303030ull);
  if (!other) return -1;
  const int digits = __builtin_ctzll(other) / 8;
  if (digits == 0) return -1;
  return static_cast<long>(ProxDigitsWord(v << (64 - 8 * digits)));
}

// 0 for an empty text or one that starts with '-'.
long Count(const char* text) {
  text = Txt(text);
  if (!*text || *text == '-') return 0;
  if (const long n = ShortDigits(text); n >= 0) return n;
  const long n = FieldNumber(text);
  return n < 0 ? 0 : n;
}

struct CacheClass {
  constexpr CacheClass(const char* w, DWORD cat, DWORD src, bool conn)
      : word(w), length(std::char_traits<char>::length(w)), category(cat), source(src), connection(conn) {}
  const char* word;
  size_t length;
  DWORD category;
  DWORD source;
  bool connection;  // a proxy connection result: the hit counts as served
};
// The first row that holds the word decides.
constexpr CacheClass kCacheClasses[] = {
    {"WRITTEN", 1, 1, false},          {"CREATED", 1, 1, false},
    {"Inet", 1, 1, false},             {"TCP_MISS", 1, 1, false},
    {"UDP_MISS", 1, 1, false},         {"TCP_CLIENT_REFRESH", 1, 1, false},
    {"REFRESHED", 2, 1, false},        {"VFInet", 2, 1, false},
    {"TCP_REFRESH_MISS", 2, 1, false}, {"TCP_IMS_MISS", 2, 1, false},
    {"UP-TO-DATE", 3, 2, false},       {"Vcache", 3, 2, false},
    {"TCP_REFRESH_HIT", 3, 2, false},  {"TCP_IMS_HIT", 3, 2, false},
    {"NO-CHECK", 4, 2, false},         {"HOST-NOT-AVAILABLE", 4, 2, false},
    {"NVCache", 4, 2, false},          {"TCP_REFRESH_FAIL_HIT", 4, 2, false},
    {"-", 5, 1, false},                {"NotModified", 5, 1, false},
    {"CL-MISMATCH", 6, 3, false},      {"ERROR", 6, 3, false},
    {"Cache", 9, 2, false},            {"TCP_HIT", 9, 2, false},
    {"UDP_HIT", 9, 2, false},          {"UDP_HIT_OBJ", 9, 2, false},
    {"Member", 7, 2, false},           {"Upstream", 8, 2, false},
    {"CACHE_MISS", 14, 1, false},      {"CACHE_HIT", 9, 2, false},
    {"0", 10, 0, true},                {"13301", 11, 0, true},
    {"20000", 12, 0, true},            {"20001", 13, 0, true},
};

constexpr size_t kLongestCacheWord = [] {
  size_t longest = 0;
  for (const CacheClass& c : kCacheClasses) longest = c.length > longest ? c.length : longest;
  return longest;
}();

constexpr size_t kCacheRows = sizeof kCacheClasses / sizeof kCacheClasses[0];

// The rows by word length, each length's rows in table order: a word is
// compared only with the rows of its own length.
struct RowsByLength {
  unsigned char row[kCacheRows];
  unsigned char from[kLongestCacheWord + 2];  // a length's rows: row[from[n]] .. row[from[n + 1] - 1]
};
constexpr RowsByLength kRowsByLength = [] {
  RowsByLength x{};
  size_t n = 0;
  for (size_t length = 0; length <= kLongestCacheWord; ++length) {
    x.from[length] = static_cast<unsigned char>(n);
    for (size_t i = 0; i < kCacheRows; ++i)
      if (kCacheClasses[i].length == length) x.row[n++] = static_cast<unsigned char>(i);
  }
  x.from[kLongestCacheWord + 1] = static_cast<unsigned char>(n);
  return x;
}();


}  // namespace

size_t ProxEndLine(char* line, size_t length, const ProxLineMarks* marks, size_t* textEnd) {
  const size_t end = marks && marks->end <= length ? marks->end : textscan::FirstOf(line, length, '\0', '\r', '\n');
  size_t used = end;
  while (used < length && (line[used] == '\r' || line[used] == '\n')) ++used;
  if (end < length) line[end] = '\0';
  if (textEnd) *textEnd = end;
  return used;
}

namespace {

// The cache classes of a record whose cache word, if any, is `length` bytes
// long (kUnknown: not yet measured).
void ClassifyCache(RirRecord* rec, size_t length) {
  rec->dwCacheCategory = PROXCACHE_NO_DETAILS;
  rec->dwCacheSource = PROXSOURCE_UNKNOWN;
  if (!rec->lpszCacheWord) {
    const DWORD status = rec->dwStatus;
    if (status == 304 || status == 205) {
      rec->dwCacheSource = PROXSOURCE_CACHE;
      rec->dwCacheCategory = PROXCACHE_CACHE_NO_DETAILS;
    } else if (status >= 200 && status <= 399) {
      rec->dwCacheSource = PROXSOURCE_INET;
      rec->dwCacheCategory = PROXCACHE_INET_NO_DETAILS;
    }
    return;
  }
  // Rows whose first letter differs are passed without a full compare.
  const char* word = rec->lpszCacheWord;
  if (length == ProxLineMarks::kUnknown) length = textscan::FirstOfTerminated(word, kLongestCacheWord + 1);
  if (length > kLongestCacheWord) return;
  const unsigned char first = AsciiLower(static_cast<unsigned char>(word[0]));
  for (size_t k = kRowsByLength.from[length]; k < kRowsByLength.from[length + 1]; ++k) {
    const CacheClass& c = kCacheClasses[kRowsByLength.row[k]];
    // A case-exact word, the common one, skips the byte-by-byte case-blind
    // compare.
    if (!ProxSameBytes(word, c.word, length) &&
        (AsciiLower(static_cast<unsigned char>(c.word[0])) != first || !AsciiIEquals(word, c.word)))
      continue;
    rec->dwCacheCategory = c.category;
    rec->dwCacheSource = c.source;
    if (c.connection) rec->bSuccess = 1;
    return;
  }
  // Any other word (a denied request among them) keeps the success its
  // status gives: it is no sign that anything was served.
}

}  // namespace

extern "C" BROKKAN_API void WINAPI ClassifyCacheStatus(RirRecord* rec) try {
  if (rec) ClassifyCache(rec, ProxLineMarks::kUnknown);
} QUILLAN_BARRIER()

void ProxFinishRecord(RirRecord* rec, size_t cacheWordLength) {
  if (rec->lpszCookie) {
    const EngineSettings& s = Engine_Settings();
    const char* cookie = rec->lpszCookie;
    if ((cookie[0] == '-' && cookie[1] == '\0') || !s.cookieEnable || (s.cookieValidate && !StartsWithVisitorId(cookie)))
      rec->lpszCookie = RirEmpty();
  }
  rec->dwStatus = static_cast<DWORD>(FieldInt(Txt(rec->lpszStatus)));
  switch (rec->dwStatus / 100) {
    case 0: rec->bSuccess = _strnicmp(Txt(rec->lpszProtocol), "FTP", 3) == 0 ? 1 : 0; break;
    case 2:
    case 3: rec->bSuccess = 1; break;
    default: rec->bSuccess = 0; break;
  }
  ClassifyCache(rec, cacheWordLength);
  rec->dwBytes = static_cast<DWORD>(Count(rec->lpszBytesReceived) + Count(rec->lpszBytesSent));
  rec->dwRecordSize = sizeof(RirRecord);
  rec->wRecordKind = 0;
  rec->tTimeCopy = rec->tHitTime;
}

void ProxSetRecordSite(RirRecord* rec) {
  // Read in place: the host lies within the URL's first characters, so it
  // is never cut by the 1023 characters of a URL the engine keeps.
  const char* url = Txt(rec->lpszURL);
  // The host of any "scheme://" address (http, https, ftp alike); else the
  // text after a leading slash; else the text from its start.
  const char* host = url;
  bool scheme = false;
  for (size_t i = 0; i <= 8 && url[i]; ++i) {
    if (url[i] == ':' && url[i + 1] == '/' && url[i + 2] == '/') {
      host = url + i + 3;
      scheme = true;
      break;
    }
  }
  if (!scheme && (*host == '/' || *host == '\\')) ++host;
  const size_t kept = textscan::FirstOfTerminated(host, sizeof rec->szSite - 1, '\\', '/', ':');
  ShortCopy(rec->szSite, host, kept);
  rec->szSite[kept] = '\0';
  // The same text is the destination host, where the DNS queue looks for
  // its second name; the field is cleared whole (a few stores). Copied from
  // the URL, not from the site just written: loads of bytes still in flight
  // in the store buffer wait for them.
  ShortZero<sizeof rec->szServerName>(rec->szServerName);
  ShortCopy(rec->szServerName, host, kept);
}
