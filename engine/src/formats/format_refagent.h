// Referrer logs ("referrer -> page", or a bracketed date and a quoted
// referrer) and agent logs (one browser text per line). Their lines carry no
// time, client or status, so each hit is built from a fixed template.
#pragma once

#include "quillan_record.h"

// Format 7 or 9 (9 after the reader removed the bracketed date and the
// opening quote). Returns the bytes of the line used; 0 with *bad set when a
// format-7 line has no " ->".
DWORD ParseReferrerLine(RirRecord* rec, int format, int* bad);
// Format 8. Agent lines are never bad.
DWORD ParseAgentLine(RirRecord* rec, int* bad);
// Fills the template around the line's own texts (each may be null). The
// template's constant texts go behind the line, never over its texts.
void BuildSyntheticRecord(RirRecord* rec, char* page, char* referrer, char* browser);
