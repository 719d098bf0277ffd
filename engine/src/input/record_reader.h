// The record reader: reads lines of a log source from a position until one
// parses into a hit record, detecting and remembering the source's format.
#pragma once

#include <windows.h>

#include <cstdint>

#include "quillan_logfile.h"

struct RecordParseArgs {
  LogFile* file;
  RirRecord* record;
  WORD format;
  BOOL probe;   // only the time is wanted
  BOOL* bad;
  BOOL* widen;  // the parser asks for a wider search window
};
// Bytes of the line used (0: all of it); *bad set for a line without a record.
typedef int (*RecordParser)(const RecordParseArgs& args);

// Installs the parser of a format code (the proxy engine and tests change
// the table); returns the one it replaces. Null: lines of that format are bad.
RecordParser RecordReader_SetParser(WORD format, RecordParser parser);

// Whether this engine's parsers finish their records with RirRecord_Finish,
// so that a record whose dwRecordSize is set has had it. The proxy engine
// finishes its own way, and the queue's finishing pass changes its records.
bool RecordReader_SharedFinish();

// Lines read that gave no record: bad lines, headers and directives, and
// over-long lines alike.
struct RecordSkips {
  uint64_t lines = 0;
  uint64_t bytes = 0;
};

// ReadLogRecord that also counts the lines it passes over into *skips.
WORD ReadLogRecordCounting(LogFile* f, ULONGLONG position, RirRecord* rec, ULONGLONG* next, DWORD window, BOOL probe,
                           RecordSkips* skips);

// Reads on from the position until a record or the end of the source: the
// window bounds one search, and a stretch without a readable line longer than
// it ends that search only, never the reading of the source. *next is the
// position after the last line read.
WORD ReadLogRecordOnward(LogFile* f, ULONGLONG position, RirRecord* rec, ULONGLONG* next, DWORD window, BOOL probe,
                         RecordSkips* skips = nullptr);
