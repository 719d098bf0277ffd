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
  // Only an opening bracket followed by a weekday and its comma can start one.
  if (left < 5 || p[0] != '[' || p[4] != ',') return false;
  for (const char* d : kDays)
    if (memcmp(p, d, 5) == 0) return true;
  return false;
}

}  // namespace

WORD DetectProxyLine(const LogFile* f, const char* text, size_t length, ProxLineMarks* found) {
  if (found) {
    found->end = ProxLineMarks::kUnknown;
    found->commaCount = 0;
  }
  if (length >= 7 && memcmp(text, "format=", 7) == 0) return PROXFMT_NONE;
  if (f && LogFile_GetHeaderFormat(f) == PROXFMT_W3C) return PROXFMT_W3C;
  // Each directive starts with '#', which few data lines hold: one quick
  // look spares three scans of every line. The same look finds the end of
  // the line's text when no '#' comes before it; only the bytes after the
  // end are left to look at then.
  const size_t stop = textscan::FirstOf(text, length, '#', '\0', '\r', '\n');
  bool hash = stop < length && text[stop] == '#';
  if (!hash) {
    if (found) found->end = stop;
    hash = stop < length && textscan::FirstOf(text + stop, length - stop, '#') < length - stop;
  }
  if (hash)
    for (const char* d : {"#Version: ", "#Date: ", "#Fields: "})
      if (FindDirectiveAtLineStart(text, length, d)) return PROXFMT_W3C;
  if (length > 15 && LeadingSecondsAndMillis(text, length)) return PROXFMT_NATIVE;

  WORD code = PROXFMT_NONE;
  int commas = 0;
  bool quoted = false;
  bool zeroByte = false;  // a zero byte ends the parser's copy of the line
  size_t unkept[ProxLineMarks::kCommas];
  size_t* const at = found ? found->comma : unkept;
  // One comma: its offset is noted, and the 21st decides.
  const auto comma = [&](size_t i) {
    at[commas] = i;
    if (++commas < ProxLineMarks::kCommas) return false;
    code = PROXFMT_COMMA;
    if (found && !zeroByte) found->commaCount = ProxLineMarks::kCommas;
    return true;
  };
  // The bytes the rules look at, a block of 16 at a time, in line order;
  // true for a weekday date. A block with commas only (most blocks of a
  // comma line) takes them without looking at each byte again.
  const auto scan = [&] {
    for (size_t base = 0; base < length; base += 16) {
      unsigned commaMask = 0, mask = 0;
      if (base + 16 <= length) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base));
        commaMask = textscan::StopMask(v, ',');
        mask = textscan::StopMask(v, '"', '[', ']', '\r', '\n', '\0');
        if (!mask) {
          for (; commaMask; commaMask &= commaMask - 1)
            if (comma(base + static_cast<size_t>(__builtin_ctz(commaMask)))) return false;
          continue;
        }
        mask |= commaMask;
      } else {
        for (size_t k = base; k < length; ++k) {
          const char c = text[k];
          if (c == ',' || c == '"' || c == '[' || c == ']' || c == '\r' || c == '\n' || c == '\0')
            mask |= 1u << (k - base);
        }
      }
      for (; mask; mask &= mask - 1) {
        const size_t i = base + static_cast<size_t>(__builtin_ctz(mask));
        const char c = text[i];
        if (c == '\0') {
          zeroByte = true;
          continue;
        }
        if (c == '\r' || c == '\n') return false;
        if (c == ',') {
          if (comma(i)) return false;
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
