// The line parsers of the log formats, one per LogFormatCode (7 and 9 share
// one). Each cuts the fields of the record's line buffer in place and returns
// the bytes of the line it used (0: the whole line), or 0 with *bad set.
#pragma once

#include <windows.h>

#include "quillan_logfile.h"
#include "quillan_record.h"

int ParseCommonLine(RirRecord* rec, BOOL* bad);                           // 2
int ParseIISLine(RirRecord* rec, BOOL* bad, BOOL* widen, BOOL probe);      // 3
int ParseSpaceLine(RirRecord* rec, BOOL* bad);                            // 4
int ParseTabLine(RirRecord* rec, BOOL* bad);                              // 5
int ParseKeywordLine(RirRecord* rec, BOOL* bad);                          // 6
int ParseReferrerLine(RirRecord* rec, int format, BOOL* bad);             // 7, 9
int ParseAgentLine(RirRecord* rec, BOOL* bad);                            // 8
int ParseW3CLine(LogFile* lpFile, RirRecord* rec, BOOL* bad, BOOL* widen, BOOL probe);  // 11
int ParsePipeLine(RirRecord* rec, BOOL* bad);                             // 12
int ParseTimeStampLine(RirRecord* rec, BOOL* bad);                        // 13

// The record operations the reader uses (the record's own code).
int RirRecord_InitFromLine(RirRecord* record, const char* line, DWORD length);
void RirRecord_Free(RirRecord* record);
