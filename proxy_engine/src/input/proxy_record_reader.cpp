// The proxy engine's record reader behind the shared record_reader.h: line
// by line from a position, the format told again for every line, dispatch to
// the format's parser, and the byte window that bounds one search.
#include "record_reader.h"

#include <algorithm>
#include <cstring>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "export_barrier.h"
#include "log_file.h"
#include "proxy_formats.h"
#include "record_blocks.h"

namespace {

// Leading bytes outside 32..127; true when a line feed follows them. A line
// from a file ends in its line feed, so one follows exactly when something
// is left after the skip.
bool UsableLine(const char* bytes, DWORD length, bool endsInLineFeed, DWORD* skip) {
  DWORD i = 0;
  while (i < length && (static_cast<unsigned char>(bytes[i]) < 32 || static_cast<unsigned char>(bytes[i]) > 127)) ++i;
  *skip = i;
  if (endsInLineFeed) return i < length;
  return memchr(bytes + i, '\n', length - i) != nullptr;
}

void DropBuffer(RirRecord* rec) {
  LineBuffer_Give(rec->lpBuffer);
  rec->lpBuffer = nullptr;
  rec->dwBufferSize = 0;
}

DWORD Parse(WORD format, const ProxParseArgs& a) {
  switch (format) {
    case PROXFMT_COMMON: return ProxParseCommonLine(a);
    case PROXFMT_COMMA: return ProxParseCommaLine(a);
    case PROXFMT_NATIVE: return ProxParseTimestampLine(a);
    case PROXFMT_W3C: return ProxW3C_ParseLine(a);
    case PROXFMT_BRACKET: return ProxParseBracketLine(a);
    default: *a.passOver = TRUE; return 0;
  }
}

}  // namespace

bool RecordReader_SharedFinish() { return false; }

WORD ReadLogRecordCounting(LogFile* f, ULONGLONG position, RirRecord* rec, ULONGLONG* next, DWORD window, BOOL probe,
                           RecordSkips* skips) {
  RecordSkips ignored;
  if (!skips) skips = &ignored;
  ULONGLONG dummy;
  if (!next) next = &dummy;
  if (!LogFile_IsOpen(f) || !rec) return LOGREAD_END;
  rec->lpBuffer = nullptr;
  rec->dwBufferSize = 0;

  const bool odbc = LogFile_GetKind(f) == LOGHANDLE_ODBC;
  const uint64_t size = f->size;
  auto windowFrom = [&](uint64_t from) { return odbc ? ~0ull : std::min<uint64_t>(from + window, size); };
  uint64_t windowEnd = windowFrom(position);

  uint64_t p = position;
  for (;;) {
    char* line = nullptr;
    DWORD len = 0;
    DWORD mark = kNoLineMark;
    const WORD st = LogFile_ReadLineMarked(f, p, &line, &len, &mark);
    if (st == LOGREAD_END) return LOGREAD_END;

    DWORD skip = 0;
    if (st == LOGREAD_SKIPPED || !UsableLine(line, len, !odbc, &skip)) {
      ++skips->lines;
      skips->bytes += len;
      p += len;
      *next = p;
      if (p >= windowEnd) return LOGREAD_END;
      continue;
    }

    const uint64_t lineStart = p + skip;
    const char* text = line + skip;
    const DWORD textLen = len - skip;
    ProxLineMarks marks;
    // Where the first '#', zero byte, CR or LF of the text stands, when the
    // read's own pass found it (a line of a file ends in its line feed).
    size_t firstStop = ProxLineMarks::kUnknown;
    if (!odbc && (mark == kNoLineMark || mark >= skip)) firstStop = mark == kNoLineMark ? textLen - 1 : mark - skip;
    const WORD format = DetectProxyLine(f, text, textLen, &marks, firstStop);
    if (!RirRecord_InitFromLine(rec, text, textLen)) {
      rec->lpBuffer = nullptr;
      rec->dwBufferSize = 0;
      // Not the end of the log: the read failed, and says so.
      if (!f->failedCall) {
        f->failedCall = "RirRecord_InitFromLine";
        f->failedError = ERROR_NOT_ENOUGH_MEMORY;
      }
      return LOGREAD_END;
    }
    rec->dwFromReader = 1;
    rec->wLogFormat = format;

    BOOL passOver = FALSE, restart = FALSE;
    const DWORD used = Parse(format, {f, rec, probe, &passOver, &restart, &marks});
    if (restart) windowEnd = windowFrom(lineStart);

    if (odbc) *next = p + 100;  // every ODBC row counts 100
    else *next = lineStart + (used > 0 && used <= textLen ? used : textLen);

    if (!passOver) {
      ProxSetRecordSite(rec);
      rec->dwReserved = 0;
      return LOGREAD_LINE;
    }
    DropBuffer(rec);
    ++skips->lines;
    skips->bytes += *next - p;
    p = *next;
    if (p >= windowEnd) return LOGREAD_END;
  }
}

WORD ReadLogRecordOnward(LogFile* f, ULONGLONG position, RirRecord* rec, ULONGLONG* next, DWORD window, BOOL probe,
                         RecordSkips* skips) {
  ULONGLONG dummy;
  if (!next) next = &dummy;
  *next = position;
  for (ULONGLONG at = position;;) {
    ULONGLONG after = at;
    const WORD status = ReadLogRecordCounting(f, at, rec, &after, window, probe, skips);
    *next = after;
    // No progress is the end of the source (or a failed read or no memory).
    if (status == LOGREAD_LINE || after <= at) return status;
    at = after;
  }
}

extern "C" WORD WINAPI ReadLogRecord(LogFile* f, ULONGLONG position, RirRecord* rec, ULONGLONG* next, DWORD window,
                                     BOOL probe) try {
  return ReadLogRecordCounting(f, position, rec, next, window, probe, nullptr);
} QUILLAN_BARRIER(LOGREAD_END)

extern "C" WORD WINAPI ReadLogRecordAt(void*, LogFile* f, ULONGLONG position, RirRecord* rec, ULONGLONG* next,
                                       DWORD window, BOOL probe) try {
  return ReadLogRecord(f, position, rec, next, window, probe);
} QUILLAN_BARRIER(LOGREAD_END)

extern "C" BROKKAN_API WORD WINAPI ProxReadNextRecord(LogFile* f, ULONGLONG position, RirRecord* rec,
                                                      ULONGLONG* next, DWORD window, BOOL time_only) try {
  return ReadLogRecordCounting(f, position, rec, next, window, time_only, nullptr);
} QUILLAN_BARRIER(LOGREAD_END)
