// Format 12: a bracketed date without a quoted request, or a weekday date:
//   client - user [date] method URL word bytes
//   client - - [Mon, 01 Feb 1999 10:20:30 +0100] "method URL protocol" status bytes
#include <cstring>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "format_misc.h"
#include "log_file.h"
#include "proxy_formats.h"

namespace {

char* WordEnd(char* p, bool atQuote) {
  while (!ProxIsLineEnd(*p) && *p != ' ' && !(atQuote && *p == '"')) ++p;
  return p;
}

}  // namespace

DWORD ProxParseBracketLine(const ProxParseArgs& a) {
  RirRecord* rec = a.record;
  char* b = rec->lpBuffer;
  const size_t length = RecordLineLength(rec);
  ProxEndLine(b, length, a.marks);
  *a.passOver = TRUE;

  // 1: client.
  char* p = WordEnd(b, false);
  if (*p != ' ') return 0;
  rec->lpszClientHost = b;
  *p++ = '\0';

  // The first '-' decides the user: "- -" (or "--") is none, a lone "-" is
  // followed by the user, up to the blank before the date.
  char* dash = strchr(p, '-');
  if (!dash) return 0;
  char* date = strchr(dash, '[');
  if (!date) return 0;
  const bool noUser = dash[1] == '-' || (dash[1] && dash[2] == '-');
  if (!noUser) {
    char* user = ProxSkipBlanks(dash + 1);
    char* end = date;
    while (end > user && end[-1] == ' ') --end;
    if (end > user) {
      if (end == date) return 0;  // no blank before the date
      *end = '\0';
      rec->lpszUserName = user;
    }
  }

  // The date, without its brackets.
  char* close = strchr(date, ']');
  if (!close) return 0;
  *close = '\0';
  rec->lpszDateTime = date + 1;
  p = ProxSkipBlanks(close + 1);

  // Method and URL.
  const bool quoted = *p == '"';
  if (quoted) ++p;
  char* method = p;
  p = WordEnd(p, false);
  if (*p != ' ') return 0;
  *p = '\0';
  rec->lpszMethod = method;
  char* url = p = ProxSkipBlanks(p + 1);
  p = WordEnd(p, true);
  if (ProxIsLineEnd(*p)) return 0;
  const bool urlEndedAtQuote = *p == '"';
  *p++ = '\0';
  if (_strnicmp(url, "CACHE_MISS:/", 12) == 0) url += 12;
  LimitURLLength(url);
  UnescapeURL(url);
  rec->lpszURL = url;

  // A quoted request goes on with its protocol and then the status; an
  // unquoted one with its cache word, the status then being 200.
  if (quoted && !urlEndedAtQuote) {
    char* protocol = ProxSkipBlanks(p);
    p = protocol;
    while (!ProxIsLineEnd(*p) && *p != '"') ++p;
    if (*p != '"') return 0;
    ProxEndField(protocol, p);
    rec->lpszProtocol = protocol;
    ++p;
  }
  char* word = p = ProxSkipBlanks(p);
  p = WordEnd(p, false);
  if (*p != ' ') return 0;
  *p = '\0';
  if (quoted) {
    rec->lpszStatus = word;
  } else {
    rec->lpszCacheWord = word;
    char* ok = LineTail(rec, length).put("200");
    if (!ok) return 0;
    rec->lpszStatus = ok;
  }

  // The bytes sent; what follows them on the line is read as a line of its
  // own.
  char* bytes = p = ProxSkipBlanks(p + 1);
  if (ProxIsLineEnd(*p)) return 0;
  p = WordEnd(p, false);
  // 0: the whole line, when nothing follows the bytes.
  const DWORD used = *p == ' ' ? static_cast<DWORD>(p - b) : 0;
  *p = '\0';
  rec->lpszBytesSent = bytes;

  if (!ProxCompleteRecord(a.file->dates, PROXFMT_COMMON, rec)) return 0;
  *a.passOver = FALSE;
  return used;
}
