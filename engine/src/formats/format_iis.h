// The comma-separated standard log of the web and FTP services of
// Microsoft IIS, and its extended variant whose parameters field carries
// browser, referrer, cookie and query.
#pragma once

#include "log_dates.h"
#include "quillan_record.h"

// Returns the bytes of the line used (through its CR and LF), or 0 with
// *bad set. *widen is set for an operation that is neither an FTP transfer
// nor GET, POST or HEAD, so the reader looks further for a good line. With
// probe set, only the time is read.
DWORD ParseIISLine(RirRecord* rec, int* bad, int* widen, int probe, LogDates& dates);

// Upper-cases lpszMethod in place and maps FTP transfers onto methods:
// 1 an FTP transfer ("SENT" becomes GET, "CREATED" becomes PUT), 2 a GET,
// POST or HEAD request, 0 anything else.
int NormalizeFtpOperation(RirRecord* rec);
