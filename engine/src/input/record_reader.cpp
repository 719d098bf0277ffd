// The record reader: line by line from a position, detection while a source
// has no sticky format, dispatch to the format's parser, and the byte window
// that bounds the search for a good line.
#include "record_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common_parsing_functions.h"
#include "log_file.h"
#include "format_detect.h"
#include "format_parsers.h"
#include "record_blocks.h"
#include "short_copy.h"
#include "export_barrier.h"

namespace {

int Common(const RecordParseArgs& a) { return static_cast<int>(ParseCommonLine(a.record, a.bad, a.file->dates)); }
int IIS(const RecordParseArgs& a) { return ParseIISLine(a.record, a.bad, a.widen, a.probe, a.file->dates); }
int Space(const RecordParseArgs& a) { return ParseSpaceLine(a.record, a.bad, a.file->dates); }
int Tab(const RecordParseArgs& a) { return ParseTabLine(a.record, a.bad, a.file->dates); }
int Keyword(const RecordParseArgs& a) { return ParseKeywordLine(a.record, a.bad); }
int Referrer(const RecordParseArgs& a) { return ParseReferrerLine(a.record, a.format, a.bad); }
int Agent(const RecordParseArgs& a) { return ParseAgentLine(a.record, a.bad); }
int W3C(const RecordParseArgs& a) { return ParseW3CLine(a.file, a.record, a.bad, a.widen, a.probe); }
int Pipe(const RecordParseArgs& a) { return ParsePipeLine(a.record, a.bad, a.file->dates); }
int TimeStamp(const RecordParseArgs& a) { return ParseTimeStampLine(a.record, a.bad); }

constexpr WORD kFormats = 14;
// By LogFormatCode. 0, 1 and 10 have no parser (10 becomes 8 first).
// Constant table (tests may put a parser in a slot).
RecordParser g_parsers[kFormats] = {nullptr, nullptr, Common,  IIS,      Space, Tab,  Keyword,
                                    Referrer, Agent,  Referrer, nullptr, W3C,   Pipe, TimeStamp};

// Formats that are detected afresh on every line.
bool DetectsEachLine(DWORD format) { return format <= 1 || format == 7 || format == 8 || format == 9; }

// Leading bytes outside 32..127; true when a line feed follows them. A line
// from a file ends in its line feed (a control byte, so the skip never passes
// it): there a line feed follows exactly when something is left.
bool UsableLine(const char* bytes, DWORD length, bool endsInLineFeed, DWORD* skip) {
  DWORD i = 0;
  while (i < length && (static_cast<unsigned char>(bytes[i]) < 32 || static_cast<unsigned char>(bytes[i]) > 127)) ++i;
  *skip = i;
  if (endsInLineFeed) return i < length;
  return memchr(bytes + i, '\n', length - i) != nullptr;
}

// RirRecord_InitFromLine, into the source's spare line buffer when the
// line fits it.
int InitRecord(LogFile* f, RirRecord* rec, const char* text, DWORD textLen) {
  char* spare = f->spareLine;
  if (!spare || f->spareRoom < static_cast<size_t>(textLen) + RIR_LINE_SLACK)
    return RirRecord_InitFromLine(rec, text, textLen);
  f->spareLine = nullptr;
  f->spareRoom = 0;
  return RirRecord_InitFromLineIn(rec, text, textLen, spare);
}

void DropBuffer(RirRecord* rec) {
  LineBuffer_Give(rec->lpBuffer);
  rec->lpBuffer = nullptr;
  rec->dwBufferSize = 0;
}

}  // namespace

RecordParser RecordReader_SetParser(WORD format, RecordParser parser) {
  if (format >= kFormats) return nullptr;
  RecordParser old = g_parsers[format];
  g_parsers[format] = parser;
  return old;
}

bool RecordReader_SharedFinish() { return true; }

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
  auto windowFrom = [&](uint64_t from) { return odbc ? ~0ull : std::min(from + window, size); };
  uint64_t windowEnd = windowFrom(position);

  uint64_t p = position;
  for (;;) {
    char* line = nullptr;
    DWORD len = 0;
    WORD st = LogFile_ReadLine(f, p, &line, &len);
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
    WORD format = static_cast<WORD>(f->recordFormat);
    char* text = nullptr;
    DWORD textLen = 0;
    int used = 0;
    bool good = false;
    for (int attempt = 0; attempt < 2 && !good; ++attempt) {
      text = line + skip;
      textLen = len - skip;
      bool detected = false;
      if (DetectsEachLine(format)) {
        format = DetectLogFormat(f, text, 0, textLen);
        detected = true;
      }
      if (format == LOGFMT_REFERRER_DATED || format == LOGFMT_AGENT_DATED) StripBracketPrefix(&text, &textLen, &format);
      if (!InitRecord(f, rec, text, textLen)) {
        rec->lpBuffer = nullptr;
        rec->dwBufferSize = 0;
        return LOGREAD_END;
      }
      rec->dwFromReader = 1;
      rec->wLogFormat = format == LOGFMT_REFERRER_DATED ? WORD{LOGFMT_REFERRER} : format;

      BOOL bad = FALSE, widen = FALSE;
      RecordParser parser = format < kFormats ? g_parsers[format] : nullptr;
      if (parser) used = parser({f, rec, format, probe, &bad, &widen});
      else bad = TRUE;
      if (widen) windowEnd = windowFrom(lineStart);

      if (!bad) {
        if (format != LOGFMT_NONE) f->recordFormat = format;
        good = true;
      } else {
        DropBuffer(rec);
        if (detected) break;
        format = LOGFMT_NONE;  // a sticky format failed: detect this line afresh
      }
    }

    if (odbc) *next = p + 100;  // every ODBC row counts 100
    else if (good) *next = lineStart + (text - (line + skip)) + (used > 0 ? static_cast<DWORD>(used) : textLen);
    else *next = p + len;

    if (good) {
      const char* server = rec->lpszServer;
      if (server && !(server[0] == '-' && server[1] == '\0')) {
        // strncpy's result, zero fill included, without Wine's byte-wise
        // strncpy or a call for the fill (built aside: the text may lie in
        // the field itself). Most lines name no server: only the fill.
        const size_t n = TextLength(server, sizeof rec->szServerName - 1);
        if (n == 0) {
          ShortZero<sizeof rec->szServerName>(rec->szServerName);
        } else {
          char name[sizeof rec->szServerName];
          ShortZero<sizeof name>(name);
          ShortCopy(name, server, n);
          memcpy(rec->szServerName, name, sizeof name);
        }
      } else {
        rec->szServerName[0] = '\0';
      }
      rec->dwReserved = 0;
      return LOGREAD_LINE;
    }
    ++skips->lines;
    skips->bytes += *next - p;
    p = *next;
    if (p >= windowEnd) return LOGREAD_END;
  }
}

extern "C" WORD WINAPI ReadLogRecord(LogFile* f, ULONGLONG position, RirRecord* rec, ULONGLONG* next, DWORD window,
                                     BOOL probe) try {
  return ReadLogRecordCounting(f, position, rec, next, window, probe, nullptr);
} QUILLAN_BARRIER(LOGREAD_END)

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

extern "C" WORD WINAPI ReadLogRecordAt(void*, LogFile* f, ULONGLONG position, RirRecord* rec, ULONGLONG* next,
                                       DWORD window, BOOL probe) try {
  return ReadLogRecord(f, position, rec, next, window, probe);
} QUILLAN_BARRIER(LOGREAD_END)
