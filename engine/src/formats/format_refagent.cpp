// Referrer and agent log lines, turned into complete hits from a template.
#include "format_refagent.h"

#include <cstring>
#include <ctime>

#include "engine_texts.h"
#include "format_misc.h"
#include "common_parsing_functions.h"
#include "log_dates.h"

namespace {

void CopyBounded(char* dst, size_t size, const char* src) {
  size_t len = strnlen(src, size - 1);
  memcpy(dst, src, len);
  dst[len] = '\0';
}

// Terminates the line's text at its first CR or LF; returns its length.
size_t EndLineText(char* b, size_t n) {
  size_t i = 0;
  while (i < n && b[i] && b[i] != '\r' && b[i] != '\n') ++i;
  b[i] = '\0';
  return i;
}

// A bracketed line keeps the closing quote of its quoted text; drop it.
void DropClosingQuote(char* text, size_t len) {
  if (len > 0 && text[len - 1] == '"' && !memchr(text, '"', len - 1)) text[len - 1] = '\0';
}

// These logs carry no time: every hit of one kind gets the clock time at
// which the first line of that kind was read in this process.
time_t FirstParseTime(time_t* slot) {
  if (*slot == 0) *slot = time(nullptr);
  return *slot;
}

time_t g_referrerTime = 0;
time_t g_agentTime = 0;

}  // namespace

void BuildSyntheticRecord(RirRecord* rec, char* page, char* referrer, char* browser) {
  LineTail tail(rec, RecordLineLength(rec));
  // 60 bytes in all: always inside the 128 spare bytes behind the line.
  char* host = tail.put("localhost");
  char* date = tail.put("01/Jan/1997:00:00:00 +0000");
  char* method = tail.put("GET");
  char* root = tail.put("/");
  char* proto = tail.put("HTTP/1.0");
  char* status = tail.put("200");
  char* zero = tail.put("0");
  char* dash = tail.put("-");

  rec->lpszClientHost = host;
  CopyBounded(rec->szHostName, sizeof rec->szHostName, "localhost");
  rec->lpszServer = RirEmpty();
  rec->szServerName[0] = '\0';
  rec->lpszUserName = RirEmpty();
  rec->lpszDateTime = date;
  rec->lpszMethod = method;
  rec->wMethod = RIR_METHOD_GET;
  rec->lpszURL = page && *page ? page : root;
  rec->lpszProtocol = proto;
  rec->lpszStatus = status;
  rec->dwStatus = 200;
  rec->bSuccess = 1;
  rec->lpszBytesSent = zero;
  rec->lpszBytesReceived = zero;
  rec->dwBytes = 0;
  rec->lpszReferrer = referrer && *referrer ? referrer : dash;
  rec->lpszUserAgent = browser ? browser : RirEmpty();
  rec->lpszComputerName = RirEmpty();
  rec->lpszCookie = RirEmpty();
  const EngineFixedTexts& texts = Engine_FixedTexts();
  CopyBounded(rec->szDomain, sizeof rec->szDomain, texts.numericIP.c_str());
  CopyBounded(rec->szDomainType, sizeof rec->szDomainType, texts.none.c_str());
  CopyBounded(rec->szCountry, sizeof rec->szCountry, texts.unknown.c_str());
}

DWORD ParseReferrerLine(RirRecord* rec, int format, int* bad) {
  *bad = FALSE;
  char* b = rec->lpBuffer;
  const size_t n = RecordLineLength(rec);
  const int used = LineBytesUsed(b, n);
  const size_t len = EndLineText(b, n);

  if (format == 9) {
    DropClosingQuote(b, len);
    BuildSyntheticRecord(rec, nullptr, b, nullptr);
  } else {
    char* arrow = strstr(b, " ->");
    if (!arrow) {
      *bad = TRUE;
      return 0;
    }
    char* page = arrow;
    while (*page == ' ' || *page == '-' || *page == '>') ++page;
    EndFieldAt(b, static_cast<int>(arrow - b));
    BuildSyntheticRecord(rec, page, b, nullptr);
  }
  rec->tHitTime = FirstParseTime(&g_referrerTime);
  return used;
}

DWORD ParseAgentLine(RirRecord* rec, int* bad) {
  *bad = FALSE;
  char* b = rec->lpBuffer;
  const size_t n = RecordLineLength(rec);
  const int used = LineBytesUsed(b, n);
  DropClosingQuote(b, EndLineText(b, n));
  BuildSyntheticRecord(rec, nullptr, nullptr, b);
  rec->tHitTime = FirstParseTime(&g_agentTime);
  return used;
}
