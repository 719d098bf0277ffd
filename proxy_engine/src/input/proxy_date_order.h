// The date order in which a proxy profile's logs are read, and their time
// span: the check that fills the profile's log-source list and finds the
// order, and the reading of the first and last record times.
#pragma once

#include <windows.h>

#include "brokkan_profile.h"

// The engine's date-order code for a profile's LogFileFormat: 4
// month/day/year, 5 day/month/year, 6 year/month/day; 0 for any other value
// (no order forced). Every open of a profile's logs takes its order here.
DWORD ProxDateOrderCode(UINT32 logFileFormat);

// Lists the log path's sources into the profile's log-source list (zip and
// gzip unpacked, an ODBC source opened; progress may be null) and finds
// their span and size under the profile's date order, or, when the profile
// has none and its order does not read the sources in time order, under
// another one, which is then stored in LogFileFormat and the profile saved.
// 1 when the profile's times were set; 0 when the path gave no source (the
// profile unchanged). keepOpen leaves the listed sources' files open for the
// read that follows; the caller closes them (FileInfo_CloseAll).
int ProxCheckLogDateOrder(HWND progress, ProxyProfile* profile, const char* logPath, bool keepOpen = false);

// The size of the log path's sources into the profile, and the times of the
// first record of the earliest source and the last of the latest (within its
// last 16 KB) under the profile's date order. 1 when both were found, or
// when either source is compressed (the times left as they were); 0 when
// there is no source or a time was not found. kind, when given, becomes
// FILEINFO_KIND_ZIP or FILEINFO_KIND_GZIP when either source is packed.
int ProxReadLogTimeRange(ProxyProfile* profile, const char* logPath, WORD* kind = nullptr);
