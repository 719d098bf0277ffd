// Common and combined log lines (format 2) and their server-specific tails.
#pragma once

#include "format_parsers.h"

// The request written as method, URL ',' browser '|' referrer ',' [query]
// protocol, then status and bytes. comma is the index of the ',' that ended
// the URL, urlStart where the URL starts. 1 good, 0 bad line.
int ParseCommaRequestTail(RirRecord* record, int comma, int urlStart, LogDates& dates);
