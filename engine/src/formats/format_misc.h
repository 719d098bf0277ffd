// Line parsers of the space-separated (4), tab-separated (5), keyword (6),
// pipe-separated (12) and numeric time-stamp (13) logs, and the small
// buffer helpers that the format parsers in format_*.cpp share.
#pragma once

#include <cstddef>

#include "log_dates.h"
#include "quillan_record.h"

// Format parsers: cut the record's line in place. Each returns the bytes of
// the line used (through its CR and LF), or 0 with *bad set.
DWORD ParseSpaceLine(RirRecord* rec, int* bad, LogDates& dates);  // 4
DWORD ParseTabLine(RirRecord* rec, int* bad, LogDates& dates);    // 5
DWORD ParseKeywordLine(RirRecord* rec, int* bad);    // 6
DWORD ParsePipeLine(RirRecord* rec, int* bad, LogDates& dates);   // 12
DWORD ParseTimeStampLine(RirRecord* rec, int* bad);  // 13

// The start of the word after the next run of blanks; null when the text
// has no further blank (or nothing follows it).
char* SkipToNextWord(char* text);
// Ends the current word at its blank and returns the start of the next
// word; null when the text ends first.
char* SplitAtSpace(char* text);
// Splits "scheme://host/path" in place. Without "://" the path is the whole
// URL and scheme and host are null.
void SplitURLScheme(char* url, char** scheme, char** host, char** path);

// A writer of short texts into the spare room behind the record's line.
// Every write is bounded by the buffer: a text that does not fit is not
// written and the writer answers null.
class LineTail {
 public:
  // lineLength: the length of the line held in the buffer.
  LineTail(RirRecord* rec, size_t lineLength);
  char* put(const char* text);
  char* put(const char* text, size_t length);

 private:
  RirRecord* rec_;
  size_t at_;
};

// The length of the line held in a freshly set-up record.
size_t RecordLineLength(const RirRecord* rec);
// Bytes of the line through its first LF (all of it when there is none).
int LineBytesUsed(const char* line, size_t length);
