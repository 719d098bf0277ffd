// Format 3: 23 comma-separated fields, the blanks after each comma skipped.
// The date and time stand in fields 5 and 6 and are read as one text.
#include <cstdint>
#include <cstring>

#include "ascii_case.h"
#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "engine_texts.h"
#include "format_misc.h"
#include "log_file.h"
#include "proxy_formats.h"
#include "text_scan.h"

namespace {

constexpr int kFields = 23;

bool IsDash(const char* f) { return f[0] == '-' && f[1] == '\0'; }
// A case-blind ASCII prefix, without the CRT's locale look-up per call.
bool StartsWith(const char* f, const char* prefix) {
  for (; *prefix; ++f, ++prefix)
    if (AsciiLower(static_cast<unsigned char>(*f)) != static_cast<unsigned char>(*prefix)) return false;
  return true;
}
bool IsUrl(const char* f) { return StartsWith(f, "http://") || StartsWith(f, "ftp://"); }

}  // namespace

DWORD ProxParseCommaLine(const ProxParseArgs& a) {
  RirRecord* rec = a.record;
  const size_t length = RecordLineLength(rec);
  char* b = rec->lpBuffer;
  ProxEndLine(b, length, a.marks);
  *a.passOver = TRUE;
  *a.restartWindow = FALSE;

  // Field starts; the comma after a field becomes its terminator, except
  // the one between the date and the time. The commas are found in one
  // pass (those detection met are taken from it, all of them when it went
  // to the line's end); terminating a field never moves one.
  static_assert(ProxLineMarks::kMostCommas == kFields, "detection notes every comma the parser reads");
  size_t found[kFields];
  const size_t* comma = found;
  int commas = 0;
  if (a.marks && a.marks->allCommas) {
    comma = a.marks->comma;
    commas = a.marks->commaCount;
  } else if (a.marks && a.marks->commaCount == ProxLineMarks::kCommas) {
    constexpr int kKnown = ProxLineMarks::kCommas;
    static_assert(kKnown < kFields, "the parser looks for the rest");
    memcpy(found, a.marks->comma, kKnown * sizeof found[0]);
    const size_t from = found[kKnown - 1] + 1;
    commas = kKnown + textscan::Positions(b + from, ',', found + kKnown, kFields - kKnown);
    for (int n = kKnown; n < commas; ++n) found[n] += from;
  } else {
    commas = textscan::Positions(b, ',', found, kFields);
  }
  if (commas < kFields - 1) return 0;  // a line needs 22 commas
  char* field[kFields];  // each set below
  field[0] = b;
  for (int n = 1; n < kFields; ++n) {
    char* at = b + comma[n - 1];
    if (n != 5) ProxEndField(field[n - 1], at);
    field[n] = ProxSkipBlanks(at + 1);
  }
  // The status ends at a comma or the line end.
  if (commas == kFields) b[comma[kFields - 1]] = '\0';

  if (IsDash(field[0])) {
    char* unknown = LineTail(rec, length).put(Engine_FixedTexts().unknown.c_str());
    rec->lpszClientHost = unknown ? unknown : RirEmpty();
  } else {
    rec->lpszClientHost = field[0];
  }
  rec->lpszUserName = IsDash(field[1]) ? RirEmpty() : field[1];
  if (field[2][0] != '-') rec->lpszUserAgent = field[2];
  rec->lpszDateTime = field[4];
  rec->lpszComputerName = field[7];
  char* dest = field[9];
  if (!*dest || IsDash(dest)) dest = field[10];
  rec->lpszDestHost = IsDash(dest) ? RirEmpty() : dest;
  rec->lpszURL = rec->lpszDestHost;
  rec->lpszBytesReceived = field[13];
  rec->lpszBytesSent = field[14];
  rec->lpszProtocol = field[15];
  for (int i : {18, 19}) {
    if (IsUrl(field[i])) {
      rec->lpszURL = rec->lpszDestHost = field[i];
      break;
    }
  }
  rec->lpszCacheWord = IsDash(field[21]) ? RirEmpty() : field[21];
  rec->lpszStatus = field[22];

  if (!ProxCompleteRecord(a.file->dates, PROXFMT_COMMA, rec)) return 0;
  // The layout has no method: every line counts as a GET.
  rec->wMethod = RIR_METHOD_GET;
  *a.passOver = FALSE;
  return 0;
}
