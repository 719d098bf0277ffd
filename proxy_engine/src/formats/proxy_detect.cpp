// Telling a proxy log line's format from the line itself, the first rule
// that holds deciding.
#include <cstring>

#include "brokkan_reader.h"
#include "export_barrier.h"
#include "log_file.h"
#include "proxy_formats.h"
#include "text_scan.h"
#include "w3c_directives.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 9 or 10 digits, a point and exactly 3 digits among the first 15
// characters: the native log's leading time.
bool LeadingSecondsAndMillis(const char* text, size_t length) {
  const size_t n = length < 15 ? length : 15;
  size_t before = 0, after = 0, i = 0;
  while (i < n && IsDigit(text[i])) ++before, ++i;
  if (i >= n || text[i] != '.') return false;
  ++i;
  while (i < n && IsDigit(text[i])) ++after, ++i;
  return (before == 9 || before == 10) && after == 3;
}

bool WeekdayDateAt(const char* p, size_t left) {
  static const char* const kDays[] = {"[Mon,", "[Tue,", "[Wed,", "[Thu,", "[Fri,", "[Sat,", "[Sun,"};
  if (left < 5) return false;
  for (const char* d : kDays)
    if (memcmp(p, d, 5) == 0) return true;
  return false;
}

}  // namespace

WORD DetectProxyLine(const LogFile* f, const char* text, size_t length) {
  if (length >= 7 && memcmp(text, "format=", 7) == 0) return PROXFMT_NONE;
  if (f && LogFile_GetHeaderFormat(f) == PROXFMT_W3C) return PROXFMT_W3C;
  // Each directive starts with '#', which few data lines hold: one quick
  // look spares three scans of every line.
  if (textscan::FirstOf(text, length, '#') < length)
    for (const char* d : {"#Version: ", "#Date: ", "#Fields: "})
      if (FindDirectiveAtLineStart(text, length, d)) return PROXFMT_W3C;
  if (length > 15 && LeadingSecondsAndMillis(text, length)) return PROXFMT_NATIVE;

  WORD code = PROXFMT_NONE;
  int commas = 0;
  bool quoted = false;
  for (size_t i = 0; i < length; ++i) {
    // Straight to the next byte the rules look at.
    i += textscan::FirstOf(text + i, length - i, ',', '"', '[', ']', '\r', '\n');
    if (i >= length) break;
    const char c = text[i];
    if (c == '\r' || c == '\n') break;
    if (c == ',') {
      // The 21st comma decides.
      if (commas == 20) {
        code = PROXFMT_COMMA;
        break;
      }
      ++commas;
    } else if (c == '"' || c == '[' || c == ']') {
      if (c == '"') quoted = true;
      // A weekday date wins over everything after it.
      if (WeekdayDateAt(text + i, length - i)) return PROXFMT_BRACKET;
      code = PROXFMT_COMMON;
    }
  }
  if (!quoted && code == PROXFMT_COMMON) code = PROXFMT_BRACKET;
  // A source whose W3C directives were read has W3C data lines, whether or
  // not a "#Fields: " line came with them.
  if (code == PROXFMT_NONE && f && LogFile_GetW3CFields(f)) code = PROXFMT_W3C;
  return code;
}

extern "C" BROKKAN_API WORD WINAPI DetectProxyLogFormat(const LogFile* f, const char* text, DWORD start,
                                                        DWORD end) try {
  if (!text || end <= start) return PROXFMT_NONE;
  return DetectProxyLine(f, text + start, end - start);
} QUILLAN_BARRIER(PROXFMT_NONE)
