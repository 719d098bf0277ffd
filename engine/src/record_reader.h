// The record reader: reads lines of a log source from a position until one
// parses into a hit record, detecting and remembering the source's format.
#pragma once

#include <windows.h>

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
