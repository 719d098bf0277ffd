// The proxy engine's line parsers and the steps they share. Each parser
// works on the record's own copy of one line (the reader hands over exactly
// one), cuts fields in place and points the record's texts at them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <ctime>

#include "log_dates.h"
#include "quillan_logfile.h"
#include "quillan_record.h"

// What a parser gets and answers: *passOver set for a line that gives no
// hit; *restartWindow set when the reader is to measure its window again
// from this line. The result is the bytes of the line used, 0 for all of it.
// What detection learnt of a line on its way, so that the parser need not
// look again: the end of its text (the first zero byte, CR or LF, or the
// length when none; kUnknown when not looked for), and the commas of a
// comma-format line (offsets into the line): commaCount is 0 when they are
// not known, else at least the 21 that decided; with allCommas every comma
// of the text up to kMostCommas is there. point is the offset of the native
// layout's leading time's '.', all digits before it (kUnknown for other
// lines).
struct ProxLineMarks {
  static constexpr size_t kUnknown = ~size_t{0};
  static constexpr int kCommas = 21;
  static constexpr int kMostCommas = 23;
  size_t end;
  size_t point;
  // Room past kMostCommas: detection notes 64 bytes' commas at a time.
  size_t comma[kMostCommas + 64 + 8];
  int commaCount;
  bool allCommas;
};

struct ProxParseArgs {
  LogFile* file;
  RirRecord* record;
  BOOL timeOnly;
  BOOL* passOver;
  BOOL* restartWindow;
  const ProxLineMarks* marks;  // of the line the record copied, or null
};

DWORD ProxParseCommonLine(const ProxParseArgs& a);     // 2
DWORD ProxParseCommaLine(const ProxParseArgs& a);      // 3
DWORD ProxParseTimestampLine(const ProxParseArgs& a);  // 7
DWORD ProxW3C_ParseLine(const ProxParseArgs& a);       // 11
DWORD ProxParseBracketLine(const ProxParseArgs& a);    // 12

// The format of one line (length bytes, not terminated); with marks given,
// what it met on the way is left there. firstStop is the offset of the
// line's first '#', zero byte, CR or LF when the caller knows it already.
WORD DetectProxyLine(const LogFile* file, const char* text, size_t length, ProxLineMarks* marks = nullptr,
                     size_t firstStop = ProxLineMarks::kUnknown);

// The date of a comma-format line ("12/31/98, 10:20:30") by the read's
// forced order when it has one, else by the engine's default order.
int ProxParseNumericDate(const char* text, const LogDates& dates, struct tm* tm);
// Ends a parser of format 2, 3 or 12 (12 passes 2): the date text becomes
// the record time, the method is checked, defaults are filled and the
// record is finished. 1 for a hit, 0 for a line to pass over.
int ProxCompleteRecord(LogDates& dates, WORD format, RirRecord* record);
// Cookie, status, success, cache classes, bytes and the record header.
// cacheWordLength is the cache word's length where the parser found its end
// already, else kUnknown.
void ProxFinishRecord(RirRecord* record, size_t cacheWordLength = ProxLineMarks::kUnknown);
// The site text from the URL's host part, into the site field and, cleared
// behind it, the destination host field the DNS queue looks up.
void ProxSetRecordSite(RirRecord* record);

// W3C dates ("1999-02-01", or with colons) and times ("10:20[:30]") into
// tm, 1 when their separators are there; and both, read as GMT, into the
// local-clock form: 1, or 0 for a time that is no valid log time.
int ProxW3C_ParseDate(const char* text, struct tm* tm);
int ProxW3C_ParseTime(const char* text, struct tm* tm);
int ProxW3C_DateTime(LogDates& dates, const char* date, const char* time, time_t* out);

// Small field helpers over a terminated line.
inline bool ProxIsLineEnd(char c) { return c == '\0' || c == '\r' || c == '\n'; }
// Ends the line at its first CR or LF; the bytes of the line through the
// run of CR and LF after it. Marks of the same line spare the search.
// textEnd, when given, gets the offset of the text's terminating zero.
size_t ProxEndLine(char* line, size_t length, const ProxLineMarks* marks = nullptr, size_t* textEnd = nullptr);
// Terminates a field at p and trims the blanks just before it.
inline void ProxEndField(char* start, char* p) {
  *p = '\0';
  while (p > start && p[-1] == ' ') *--p = '\0';
}
// The value of eight decimal digits as loaded from text into a word (first
// digit in the lowest byte; zero bytes count as leading zeros): pairs, then
// fours, then the eight are joined by three multiplies instead of a chain.
inline uint64_t ProxDigitsWord(uint64_t v) {
  v = (v & 0x0F0F0F0F0F0F0F0Full) * 2561 >> 8;
  v = (v & 0x00FF00FF00FF00FFull) * 6553601 >> 16;
  return (v & 0x0000FFFF0000FFFFull) * 42949672960001ull >> 32;
}
// n bytes of a and b equal, compared by a few overlapping word loads.
inline bool ProxSameBytes(const char* a, const char* b, size_t n) {
  auto same = [&](size_t at, auto word) {
    decltype(word) x, y;
    memcpy(&x, a + at, sizeof x);
    memcpy(&y, b + at, sizeof y);
    return x == y;
  };
  if (n >= 8) {
    for (size_t at = 0; at + 8 < n; at += 8)
      if (!same(at, uint64_t{})) return false;
    return same(n - 8, uint64_t{});
  }
  if (n >= 4) return same(0, uint32_t{}) && same(n - 4, uint32_t{});
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
inline char* ProxSkipBlanks(char* p) {
  while (*p == ' ') ++p;
  return p;
}
