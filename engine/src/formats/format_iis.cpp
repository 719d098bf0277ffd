// Comma-separated IIS log lines (web and FTP services in one file).
#include "format_iis.h"

#include <cctype>
#include <cstring>

#include "format_misc.h"
#include "common_parsing_functions.h"
#include "log_dates.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kCopyMax = 1024;

bool AtLineEnd(const char* b, size_t i, size_t n) {
  return i >= n || b[i] == '\r' || b[i] == '\n' || b[i] == '\0';
}

size_t FindComma(const char* b, size_t i, size_t n) {
  for (; !AtLineEnd(b, i, n); ++i)
    if (b[i] == ',') return i;
  return kNone;
}

// End of a field that runs to the next ',' or the line end.
size_t FieldEnd(const char* b, size_t i, size_t n) {
  while (!AtLineEnd(b, i, n) && b[i] != ',') ++i;
  return i;
}

size_t NextFieldStart(char* b, size_t comma) { return static_cast<size_t>(SkipBlankRun(b, static_cast<int>(comma))) + 1; }

int Bad(int* bad) {
  *bad = TRUE;
  return 0;
}

// Copies at most kCopyMax characters of text into out (kCopyMax + 1 bytes).
void CopyOut(char* out, const char* text) {
  size_t len = strnlen(text, kCopyMax);
  memcpy(out, text, len);
  out[len] = '\0';
}

}  // namespace

int NormalizeFtpOperation(RirRecord* rec) {
  char* m = rec->lpszMethod;
  if (!m || !*m) return 0;
  // Nearly every line says GET, POST or HEAD in capitals: nothing to raise
  // and no FTP word to find, without the CRT's toupper per character and two
  // strstr calls.
  if ((m[0] == 'G' && m[1] == 'E' && m[2] == 'T' && m[3] == '\0') ||
      (m[0] == 'P' && m[1] == 'O' && m[2] == 'S' && m[3] == 'T' && m[4] == '\0') ||
      (m[0] == 'H' && m[1] == 'E' && m[2] == 'A' && m[3] == 'D' && m[4] == '\0'))
    return 2;
  for (char* p = m; *p; ++p) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  if (strstr(m, "SENT")) {
    strcpy(m, "GET");  // the text held "SENT": room enough
    return 1;
  }
  if (strstr(m, "CREATED")) {
    strcpy(m, "PUT");
    return 1;
  }
  if (!strncmp(m, "GET", 3) || !strncmp(m, "POST", 4) || !strncmp(m, "HEAD", 4)) return 2;
  return 0;
}

// A probe for the time reads the whole line too: a damaged line whose time
// still reads must not count as a record for the time search while the
// reader passes over it, or a window inside the log loses records.
DWORD ParseIISLine(RirRecord* rec, int* bad, int* widen, int /*probe*/, LogDates& dates) {
  *bad = FALSE;
  *widen = FALSE;
  char* b = rec->lpBuffer;
  const size_t n = RecordLineLength(rec);
  const int used = LineBytesUsed(b, n);

  // Fields 1 to 14, each ended by ','; field 15 (parameters) follows.
  size_t start[15];
  size_t comma[14];
  size_t i = 0;
  for (int k = 0; k < 14; ++k) {
    start[k] = i;
    comma[k] = FindComma(b, i, n);
    if (comma[k] == kNone) return Bad(bad);
    i = NextFieldStart(b, comma[k]);
  }
  start[14] = i;
  if (AtLineEnd(b, start[14], n)) return Bad(bad);

  // ", " from the target's comma on tells the extended layout from the
  // standard one; count them before cutting.
  int separators = 0;
  size_t lastSep = kNone, prevSep = kNone;
  for (size_t j = comma[13]; !AtLineEnd(b, j, n); ++j) {
    if (b[j] == ',' && b[j + 1] == ' ') {
      ++separators;
      prevSep = lastSep;
      lastSep = j;
    }
  }

  // The date field's comma stays: date, comma, blank and time are one text.
  for (int k = 0; k < 14; ++k)
    if (k != 2) EndFieldAt(b, static_cast<int>(comma[k]));

  char* service = b + start[4];
  if (_strnicmp(service, "W3SVC", 5) && _strnicmp(service, "MSFTPSVC", 8)) return Bad(bad);

  rec->lpszClientHost = b + start[0];
  rec->lpszUserName = b + start[1];
  DashToEmpty(rec->lpszUserName, &rec->lpszUserName);
  rec->lpszDateTime = b + start[2];
  rec->lpszComputerName = b + start[5];
  rec->lpszServer = b + start[6];
  if (!strcmp(rec->lpszServer, "-")) rec->lpszServer = rec->lpszComputerName;
  rec->lpszBytesReceived = b + start[8];
  rec->lpszBytesSent = b + start[9];
  rec->lpszStatus = b + start[10];
  rec->lpszMethod = b + start[12];
  char* url = b + start[13];
  rec->lpszURL = url;

  char* query;
  if (separators <= 2) {
    size_t e = FieldEnd(b, start[14], n);
    EndFieldAt(b, static_cast<int>(e));
    query = b + start[14];
  } else {
    size_t browserEnd = FieldEnd(b, start[14], n);
    char* browser = b + start[14];
    char* referrer = RirEmpty();
    if (!AtLineEnd(b, browserEnd, n)) {
      size_t r = NextFieldStart(b, browserEnd);
      referrer = b + r;
      EndFieldAt(b, static_cast<int>(FieldEnd(b, r, n)));
    }
    EndFieldAt(b, static_cast<int>(browserEnd));

    size_t q = NextFieldStart(b, lastSep);
    size_t qEnd = FieldEnd(b, q, n);
    char* cookie = RirEmpty();
    if (separators >= 4) {
      cookie = b + NextFieldStart(b, prevSep);
      b[lastSep] = '\0';
      size_t clen = strlen(cookie);
      if (clen && cookie[clen - 1] == '"') cookie[--clen] = '\0';
      if (*cookie == '"') ++cookie;
    }
    b[qEnd] = '\0';
    query = b + q;
    UnescapeURL(browser);
    UnescapeURL(referrer);
    rec->lpszUserAgent = browser;
    rec->lpszReferrer = referrer;
    rec->lpszCookie = cookie;

    if (*query && strcmp(query, "-") != 0) {
      // URL?query is written over the texts that follow the URL, so those
      // move behind it through copies.
      char copies[3][kCopyMax + 1];
      CopyOut(copies[0], browser);
      CopyOut(copies[1], referrer);
      CopyOut(copies[2], cookie);
      size_t w = start[13] + strlen(url);
      size_t qlen = strlen(query);
      if (w + qlen + 2 > rec->dwBufferSize) return Bad(bad);
      memmove(b + w + 1, query, qlen);
      b[w] = '?';
      b[w + 1 + qlen] = '\0';
      w += qlen + 2;
      char** targets[3] = {&rec->lpszUserAgent, &rec->lpszReferrer, &rec->lpszCookie};
      for (int k = 0; k < 3; ++k) {
        size_t len = strlen(copies[k]);
        if (w + len + 1 > rec->dwBufferSize) return Bad(bad);
        memcpy(b + w, copies[k], len + 1);
        *targets[k] = b + w;
        w += len + 1;
      }
    }
    query = nullptr;  // used, or nothing to append
  }
  if (query && *query && strcmp(query, "-") != 0) {
    // Standard line: the parameters follow the URL's own terminator.
    size_t w = start[13] + strlen(url);
    size_t qlen = strlen(query);
    memmove(b + w + 1, query, qlen + 1);
    b[w] = '?';
  }
  LimitURLLength(url);
  UnescapeURL(url);

  char* proto = nullptr;
  LineTail tail(rec, n);
  switch (NormalizeFtpOperation(rec)) {
    case 1:
      proto = tail.put("FTP");
      break;
    case 2:
      proto = tail.put("HTTP/1.0");
      break;
    default:
      *widen = TRUE;
      return Bad(bad);
  }
  if (!proto) return Bad(bad);
  rec->lpszProtocol = proto;
  if (!RirRecord_CommonEnd(rec, 3, dates)) return Bad(bad);
  return used;
}
