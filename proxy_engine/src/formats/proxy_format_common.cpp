// Format 2: a bracketed date and a quoted request, with the cache word as
// the 22nd field when the line has extended fields:
//   client second user [date] "method URL protocol" status bytes ...
#include <cstring>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "format_misc.h"
#include "log_file.h"
#include "proxy_formats.h"

namespace {

// "-" and "" give the empty text.
char* OrEmpty(char* field) { return (!*field || (field[0] == '-' && field[1] == '\0')) ? RirEmpty() : field; }

// The end of the word at p (a blank or the line end).
char* WordEnd(char* p) {
  while (!ProxIsLineEnd(*p) && *p != ' ') ++p;
  return p;
}

}  // namespace

DWORD ProxParseCommonLine(const ProxParseArgs& a) {
  RirRecord* rec = a.record;
  char* b = rec->lpBuffer;
  const size_t used = ProxEndLine(b, RecordLineLength(rec), a.marks);
  *a.passOver = TRUE;

  // 1: client.
  char* p = WordEnd(b);
  if (*p != ' ') return 0;
  rec->lpszClientHost = b;
  ProxEndField(b, p);
  p = ProxSkipBlanks(p + 1);

  // 2 and 3: two words directly before the date, or a second word and a
  // user (which may hold blanks) that runs up to the date's '['.
  char* second = p;
  char* secondEnd = WordEnd(second);
  if (*secondEnd != ' ') return 0;
  char* user = ProxSkipBlanks(secondEnd);
  char* userEnd = WordEnd(user);
  char* date = ProxSkipBlanks(userEnd);
  if (*date != '[' || userEnd == user) {
    date = strchr(secondEnd, '[');
    if (!date) return 0;
    // The user ends at the blank before the date.
    userEnd = date;
    while (userEnd > user && userEnd[-1] == ' ') --userEnd;
    if (userEnd == date && userEnd != user) return 0;
  }
  *secondEnd = '\0';
  rec->lpszServer = OrEmpty(second);
  if (userEnd > user) {
    *userEnd = '\0';
    rec->lpszUserName = OrEmpty(user);
  }

  // 4: the date, without its brackets.
  if (*date != '[') return 0;
  char* close = strchr(date, ']');
  if (!close) return 0;
  *close = '\0';
  rec->lpszDateTime = date + 1;
  p = ProxSkipBlanks(close + 1);

  // 5 to 7: "method URL protocol".
  if (*p != '"') return 0;
  char* method = ++p;
  while (!ProxIsLineEnd(*p) && *p != ' ') ++p;
  if (*p != ' ') return 0;
  ProxEndField(method, p);
  rec->lpszMethod = method;
  char* url = p = ProxSkipBlanks(p + 1);
  while (!ProxIsLineEnd(*p) && *p != ' ' && *p != '"') ++p;
  const bool urlEndedAtQuote = *p == '"';
  if (ProxIsLineEnd(*p)) return 0;
  *p++ = '\0';
  LimitURLLength(url);
  size_t urlLen = UnescapeURLLength(url);
  if (urlLen > 0 && url[urlLen - 1] == '?') url[urlLen - 1] = '\0';
  rec->lpszURL = url;
  if (!urlEndedAtQuote) {
    char* protocol = ProxSkipBlanks(p);
    p = protocol;
    while (!ProxIsLineEnd(*p) && *p != '"') ++p;
    if (*p != '"') return 0;
    ProxEndField(protocol, p);
    rec->lpszProtocol = protocol;
    ++p;
  }

  // 8: status; then anything but digits and '-' up to the bytes.
  char* status = p = ProxSkipBlanks(p);
  p = WordEnd(p);
  if (*p != ' ') return 0;
  ProxEndField(status, p);
  rec->lpszStatus = status;
  ++p;
  while (*p && *p != '-' && *p != '\r' && *p != '\n' && (*p < '0' || *p > '9')) ++p;
  if (ProxIsLineEnd(*p)) return 0;

  // 9: bytes sent; 13: bytes received; 22: the cache word. The rest of the
  // line is not read.
  for (int field = 9; field <= 22 && !ProxIsLineEnd(*p); ++field) {
    char* start = p;
    p = WordEnd(p);
    const bool more = *p == ' ';
    ProxEndField(start, p);
    if (field == 9) rec->lpszBytesSent = start;
    else if (field == 13) rec->lpszBytesReceived = start;
    else if (field == 22) rec->lpszCacheWord = start;
    if (!more) break;
    p = ProxSkipBlanks(p + 1);
  }

  if (!ProxCompleteRecord(a.file->dates, PROXFMT_COMMON, rec)) return 0;
  *a.passOver = FALSE;
  return static_cast<DWORD>(used);
}
