// The line parsers of the log formats, as the record reader calls them. Each
// cuts the fields of the record's line buffer (set up by
// RirRecord_InitFromLine) in place and returns the bytes of the buffer it
// used (0: the whole line); a bad line sets its bad flag and returns 0.
#pragma once

#include <windows.h>

#include "quillan_logfile.h"
#include "quillan_record.h"

// Format 2: common and combined log lines.
DWORD ParseCommonLine(RirRecord* record, int* badLine);

int ParseIISLine(RirRecord* rec, BOOL* bad, BOOL* widen, BOOL probe);      // 3
int ParseSpaceLine(RirRecord* rec, BOOL* bad);                            // 4
int ParseTabLine(RirRecord* rec, BOOL* bad);                              // 5
int ParseKeywordLine(RirRecord* rec, BOOL* bad);                          // 6
int ParseReferrerLine(RirRecord* rec, int format, BOOL* bad);             // 7, 9
int ParseAgentLine(RirRecord* rec, BOOL* bad);                            // 8
int ParseW3CLine(LogFile* lpFile, RirRecord* rec, BOOL* bad, BOOL* widen, BOOL probe);  // 11
int ParsePipeLine(RirRecord* rec, BOOL* bad);                             // 12
int ParseTimeStampLine(RirRecord* rec, BOOL* bad);                        // 13
