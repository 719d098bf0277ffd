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
  // The bytes the rules look at, a block of 16 at a time, in line order;
  // true for a weekday date.
  const auto scan = [&] {
    for (size_t base = 0; base < length; base += 16) {
      unsigned mask = 0;
      if (base + 16 <= length) {
        mask = textscan::StopMaskAt(text + base, ',', '"', '[', ']', '\r', '\n');
      } else {
        for (size_t k = base; k < length; ++k) {
          const char c = text[k];
          if (c == ',' || c == '"' || c == '[' || c == ']' || c == '\r' || c == '\n') mask |= 1u << (k - base);
        }
      }
      for (; mask; mask &= mask - 1) {
        const size_t i = base + static_cast<size_t>(__builtin_ctz(mask));
        const char c = text[i];
        if (c == '\r' || c == '\n') return false;
        if (c == ',') {
          // The 21st comma decides.
          if (commas == 20) {
            code = PROXFMT_COMMA;
            return false;
          }
          ++commas;
        } else {
          if (c == '"') quoted = true;
          // A weekday date wins over everything after it.
          if (WeekdayDateAt(text + i, length - i)) return true;
          code = PROXFMT_COMMON;
        }
      }
    }
    return false;
  };
  if (scan()) return PROXFMT_BRACKET;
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
