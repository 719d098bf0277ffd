// The hit record's operations and the text helpers every log-line parser
// shares: field cutting in the record's line buffer, "-" handling, URL
// limits and unescaping, month, year and time checks, and the common end of a
// parser. Parsers include this one header.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>

#include "quillan_parsing.h"
#include "quillan_record.h"
#include "safe_numbers.h"
#include "text_scan.h"

struct LogDates;

// The shared empty text every unset field points at. It lives in read-only
// memory: nothing may write through a pointer equal to it.
extern const char g_RirEmptyText[1];
inline char* RirEmpty() { return const_cast<char*>(g_RirEmptyText); }

// Longest URL or referrer text kept; a longer one with a query ends in "...".
constexpr int kMaxURLLength = 260;

// ---- Record life cycle. Results: 1 or a pointer, 0 or null on failure.

// Copies the line into a new buffer followed by RIR_LINE_SLACK zero bytes and
// resets every field (a fixed text field to the empty text: the bytes behind
// its terminator are left as they were). A buffer the record held before is
// not freed.
int RirRecord_InitFromLine(RirRecord* record, const char* line, DWORD length);
// The same into a line buffer of LineBuffer_Take's kind that the caller
// hands over, of at least length + RIR_LINE_SLACK bytes.
int RirRecord_InitFromLineIn(RirRecord* record, const char* line, DWORD length, char* buffer);
// Copies all fields into dest with a buffer of its own; text pointers move to
// the same place in dest. Frees the source's buffer and then the source
// record when asked. 0 for a null source or when memory runs out.
int RirRecord_Copy(RirRecord* source, RirRecord* dest, int freeSourceRecord, int freeSourceBuffer);
RirRecord* RirRecord_Clone(RirRecord* source, int freeSourceRecord, int freeSourceBuffer);
// Moves the record into dest without copying its line: dest takes the line
// buffer (its fields still point into it) and the source keeps `spare` (may
// be null) in its place, to be freed with the source.
void RirRecord_Move(RirRecord* source, RirRecord* dest, char* spare, DWORD spareSize);
// Replaces the buffer by a zero-filled one of newSize bytes holding the old
// buffer's bytes (as many as fit). Text pointers are not moved: call it before
// any points into the buffer.
char* RirRecord_SetBuffer(RirRecord* record, char* oldBuffer, DWORD newSize, int freeOld);
void RirRecord_Free(RirRecord* record);

// wMethod from the method text: 1, or 0 for a method the engine does not know
// (the line is then bad). An empty text is "other" and fine.
int ParseHttpMethod(RirRecord* record, const char* method);
// Display host name and the default domain, type and country texts.
// clientLength is the client text's length where the parser knows it.
inline constexpr size_t kClientUnmeasured = ~size_t{0};
void RirRecord_FillDefaults(RirRecord* record, size_t clientLength = kClientUnmeasured);
// Numbers from the texts: status, success, bytes; cookie validation. Running
// it again leaves the record unchanged but for the cookie, which is validated
// again.
void RirRecord_Finish(RirRecord* record);
// What a second RirRecord_Finish does to a record that one has finished and
// nothing has changed since: the same result without reading the numbers
// again.
void RirRecord_Refinish(RirRecord* record);
// The common end of the parsers of formats 2 to 5 and 12: URL rewrite, date
// (by the read's date state), method, defaults, finishing. 1 good, 0 bad line.
// clientLength as for RirRecord_FillDefaults; urlWithoutQuery where the parser
// knows the URL holds no '?', so that no rewrite can apply.
int RirRecord_CommonEnd(RirRecord* record, int formatCode, LogDates& dates, size_t clientLength = kClientUnmeasured,
                        bool urlWithoutQuery = false);
// Rewrites a dynamic-page URL (".../dbml.exe?template=/x.dbm&a=1" -> "/x.dbm?a=1")
// unless DisableColdFusion is set.
void RewriteDynamicPageURL(RirRecord* record);

// ---- Field helpers over the line buffer (indexes count from buffer start).
// The parsers call the first three several times a line: inline.

// Terminates the field at index and blanks before it back to its last
// non-blank character.
inline void EndFieldAt(char* buffer, int index) {
  buffer[index] = '\0';
  while (index > 0 && buffer[index - 1] == ' ') buffer[--index] = '\0';
}
// Index of the last blank of the run after index (index itself when the next
// character is no blank); the next field starts one further.
inline int SkipBlankRun(const char* buffer, int index) {
  while (buffer[index + 1] == ' ') ++index;
  return index;
}
// 0 and *field = the empty text when text is exactly "-"; else nonzero.
inline int DashToEmpty(const char* text, char** field) {
  if (text && text[0] == '-' && text[1] == '\0') {
    *field = RirEmpty();
    return 0;
  }
  return 1;
}
// Cuts a text longer than kMaxURLLength; one with a '?' ends in "..." instead.
void LimitURLLength(char* text);
// Decodes %XX escapes in place; a decoded '%' is not decoded again.
void UnescapeURL(char* text);
// The same, answering the text's length afterwards.
size_t UnescapeURLLength(char* text);
// Index where the next line starts after the first CR (else LF); the text's
// length when it has no break. Terminates the line when asked.
int SplitLineAtBreak(char* text, int terminate);
// 1 when a LF follows; *skip = leading bytes outside 32..127.
int FindLineStart(const char* bytes, DWORD length, DWORD* skip);
// 0..11 for "Jan".."Dec" (case ignored), else -1.
int MonthFromName(const char* text);
// Years since 1900: <70 -> +100, 70..99 kept, >=1900 -> -1900, else -1.
int YearFromText(const char* text);
// SafeAtol of a field. A sign and up to 9 digits, the usual case, are read
// here; anything else goes to SafeAtol, whose CRT call consults the locale
// and costs several times the whole read.
inline long FieldNumber(const char* text) {
  if (!text) return 0;
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return SafeAtol(text);
  long value = 0;
  for (int n = 0; *p >= '0' && *p <= '9'; ++p, ++n) {
    if (n == 9) return SafeAtol(text);
    value = value * 10 + (*p - '0');
  }
  return negative ? -value : value;
}
inline int FieldInt(const char* text) { return static_cast<int>(FieldNumber(text)); }
// strnlen: the one linked in goes byte by byte.
inline size_t TextLength(const char* text, size_t max) { return textscan::FirstOfTerminated(text, max); }
// memchr, 16 bytes a step (the CRT's under Wine goes slower).
inline const char* FindByte(const char* p, char c, size_t n) {
  const size_t at = textscan::FirstOf(p, n, c);
  return at < n ? p + at : nullptr;
}
// 1 for a plausible hit time (1993..2035, fields in range).
int IsValidLogTime(const struct tm* tm);
