// Log-format detection. One pass over the line with small counters; the
// record reader runs it only while a source has no settled format.
#include "format_detect.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "log_file.h"
#include "export_barrier.h"

namespace {

bool StartsWith(const char* text, size_t length, const char* prefix) {
  size_t n = strlen(prefix);
  return length >= n && memcmp(text, prefix, n) == 0;
}

const char* Find(const char* text, size_t length, const char* needle) {
  size_t n = strlen(needle);
  // Comparing i + n with length, not i with length - n, keeps the unsigned bound from wrapping
  // when the needle is longer than the text.
  for (size_t i = 0; i + n <= length; ++i)
    if (text[i] == needle[0] && memcmp(text + i, needle, n) == 0) return text + i;
  return nullptr;
}

// A W3C directive counts at the start of the text or right after a line
// break; only its first occurrence is looked at.
bool HasDirective(const char* text, size_t length) {
  if (!memchr(text, '#', length)) return false;
  for (const char* directive : {"#Version: ", "#Date: ", "#Fields: "}) {
    const char* at = Find(text, length, directive);
    // The at == text test comes first, so at[-1] is not read before the start of the text.
    if (at && (at == text || at[-1] == '\r' || at[-1] == '\n')) return true;
  }
  return false;
}

// 9 or 10 digits, '.', exactly 3 digits among the first 15 characters.
bool IsTimeStampStart(const char* text, size_t length) {
  if (length <= 15) return false;
  int before = 0, after = 0;
  bool dot = false;
  for (size_t i = 0; i < 15; ++i) {
    char c = text[i];
    if (isdigit(static_cast<unsigned char>(c))) {
      (dot ? after : before)++;
    } else if (c == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  // "1066036250.129 " counts 10 digits before the dot and 3 after it, then stops at the blank. A
  // fourth digit after the dot makes after 4 and fails.
  return (before == 9 || before == 10) && after == 3;
}

WORD BracketedQuote(const char* text, size_t length) {
  const char* quote = static_cast<const char*>(memchr(text, '"', length));
  // The caller has already found a '"', so quote is not null here. rest is 0 when that quote is
  // the last character; then quote[1] is not read.
  size_t rest = length - (quote + 1 - text);
  if (rest > 0 && quote[1] == '"') return LOGFMT_NONE;
  for (const char* scheme : {"http:", "ftp:", "file:", "mailto:"})
    if (StartsWith(quote + 1, rest, scheme)) return LOGFMT_REFERRER_DATED;
  return LOGFMT_AGENT_DATED;
}

bool EndsInLog(const char* text, size_t brace) {
  if (brace < 3) return false;
  size_t j = brace;
  while (j > 0 && (text[j - 1] == ' ' || text[j - 1] == '\t')) --j;
  // For "log {" the brace is at 4, j steps back to 3 and the letters at 0 to 2 are compared. Only
  // these three count, so "catalog {" passes too.
  return j >= 3 && strncasecmp(text + j - 3, "log", 3) == 0;
}

}  // namespace

extern "C" WORD WINAPI DetectLogFormat(const LogFile* lpFile, const char* line, DWORD start, DWORD length) try {
  if (!line) return LOGFMT_NONE;
  const char* text = line + start;
  const size_t n = length;

  if (StartsWith(text, n, "format=")) return LOGFMT_NONE;
  // A W3C header seen earlier in the source outranks the line's own text, except for a line
  // starting with "format=".
  if (lpFile && lpFile->headerFormat == LOGFMT_W3C) return LOGFMT_W3C;
  if (HasDirective(text, n)) return LOGFMT_W3C;
  if (IsTimeStampStart(text, n)) return LOGFMT_TIMESTAMP;
  if (n > 0 && text[0] == '[' && memchr(text, '"', n)) return BracketedQuote(text, n);

  uint16_t tabs = 0, commas = 0, blanks = 0, colons = 0, pipes = 0;
  bool bracket = false;
  WORD result = LOGFMT_NONE;
  int agent = 0;  // name/version (...; ...) seen so far: 1 '/', 2 '(', 3 ';', 4 ')'
  for (size_t i = 0; i < n; ++i) {
    const char c = text[i];
    const bool open = result == LOGFMT_NONE || result == LOGFMT_COMMON;
    switch (c) {
      case '\t':
        // The twelfth tab decides, matching the 12 tab-ended fields that ParseTabLine cuts.
        if (tabs == 11) return LOGFMT_TAB;
        ++tabs;
        break;
      case '\n':
      case '\r':
        // Pipe and space lines are settled only at a line break, because their counts must be
        // exact: 9 pipes part ten fields, 9 blanks part ten words. Either result replaces one set
        // by an earlier quote or bracket.
        if (pipes == 9) result = LOGFMT_PIPE;
        else if (blanks == 9 && colons == 2) result = LOGFMT_SPACE;
        // The break below leaves only the switch; moving i to n ends the loop.
        i = n;
        break;
      case ' ':
        ++blanks;
        break;
      case '"':
        result = LOGFMT_COMMON;
        break;
      case '[':
      case ']':
        result = LOGFMT_COMMON;
        bracket = true;
        break;
      case ',':
        if (commas == 14) return LOGFMT_IIS;
        ++commas;
        break;
      case '-':
        if (i + 1 < n && text[i + 1] == '>') result = LOGFMT_REFERRER;
        break;
      case ':':
        ++colons;
        break;
      case '|':
        ++pipes;
        break;
      case '/':
        if (open) agent = 1;
        break;
      case '(':
        if (open && agent == 1) agent = 2;
        break;
      case ';':
        if (open && agent == 2) agent = 3;
        break;
      case ')':
        if (open && agent == 3) agent = 4;
        break;
      case '{':
        if (EndsInLog(text, i)) return LOGFMT_KEYWORD;
        break;
      default:
        break;
    }
  }
  // "Mozilla/4.0 (compatible; MSIE 5.0)" takes agent from 1 to 4. A bracket anywhere before the
  // line end keeps a combined line, with its bracketed date and quoted browser, at LOGFMT_COMMON.
  if (agent == 4 && (result == LOGFMT_NONE || (!bracket && result == LOGFMT_COMMON))) return LOGFMT_AGENT;
  return result;
} QUILLAN_BARRIER(0)

void StripBracketPrefix(char** line, DWORD* length, WORD* format) {
  char* text = *line;
  const DWORD n = *length;
  DWORD end = 0;
  while (end < n && text[end] != '\r' && text[end] != '\n') ++end;
  const char* close = static_cast<const char*>(memchr(text, ']', end));
  if (!close) return;
  const char* quote = static_cast<const char*>(memchr(close, '"', end - (close - text)));
  if (!quote) return;
  // For [x] "abc" the quote is at 4, so skip is 5 and the line starts at abc. The closing quote
  // stays in the text.
  DWORD skip = static_cast<DWORD>(quote + 1 - text);
  *line = text + skip;
  *length = n - skip;
  if (*format == LOGFMT_AGENT_DATED) *format = LOGFMT_AGENT;
}
