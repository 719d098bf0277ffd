// The line parsers of the log formats, as the record reader calls them. Each
// cuts the fields of the record's line buffer (set up by
// RirRecord_InitFromLine) in place and returns the bytes of the buffer it
// used (0: the whole line); a bad line sets *badLine and returns 0.
#pragma once

#include <windows.h>

#include "quillan_record.h"

// Format 2: common and combined log lines.
DWORD ParseCommonLine(RirRecord* record, int* badLine);
