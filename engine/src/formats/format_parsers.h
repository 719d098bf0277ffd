// The line parsers of the log formats, one per LogFormatCode (7 and 9 share
// one), as the record reader calls them. Each cuts the fields of the
// record's line buffer (set up by RirRecord_InitFromLine) in place and
// returns the bytes of the line it used (0: the whole line); a bad line sets
// *badLine and returns 0. Dates are read by the date state of the read.
#pragma once

#include <windows.h>

#include "quillan_logfile.h"
#include "log_dates.h"
#include "quillan_record.h"

// Format 2: common and combined log lines.
DWORD ParseCommonLine(RirRecord* record, int* badLine, LogDates& dates);

// Format 3: IIS comma-separated lines. *widen asks the reader to look
// further; probe asks only for the time.
DWORD ParseIISLine(RirRecord* record, int* badLine, int* widen, int probe, LogDates& dates);
// Formats 4, 5, 6, 12 and 13: space, tab, keyword, pipe and time-stamp lines.
DWORD ParseSpaceLine(RirRecord* record, int* badLine, LogDates& dates);
DWORD ParseTabLine(RirRecord* record, int* badLine, LogDates& dates);
DWORD ParseKeywordLine(RirRecord* record, int* badLine);
DWORD ParsePipeLine(RirRecord* record, int* badLine, LogDates& dates);
DWORD ParseTimeStampLine(RirRecord* record, int* badLine);
// Formats 7 (and 9, given as 7 or 9) and 8: referrer and agent lines.
DWORD ParseReferrerLine(RirRecord* record, int format, int* badLine);
DWORD ParseAgentLine(RirRecord* record, int* badLine);
// Format 11: W3C extended lines of one source (its field map lives in the
// LogFile).
DWORD ParseW3CLine(LogFile* file, RirRecord* record, int* badLine, int* widen, int probe);

// The record operations the reader uses (the record's own code).
int RirRecord_InitFromLine(RirRecord* record, const char* line, DWORD length);
void RirRecord_Free(RirRecord* record);
