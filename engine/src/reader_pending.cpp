// Stand-ins for the line parsers whose own code is not in this tree yet:
// every line of those formats parses as bad. Delete this file (or
// the parts that exist) when they arrive; the linker names any overlap.
#include "format_parsers.h"
#define BAD(...) { *bad = TRUE; return 0; }
int ParseIISLine(RirRecord*, BOOL* bad, BOOL*, BOOL) BAD()
int ParseSpaceLine(RirRecord*, BOOL* bad) BAD()
int ParseTabLine(RirRecord*, BOOL* bad) BAD()
int ParseKeywordLine(RirRecord*, BOOL* bad) BAD()
int ParseReferrerLine(RirRecord*, int, BOOL* bad) BAD()
int ParseAgentLine(RirRecord*, BOOL* bad) BAD()
int ParseW3CLine(LogFile*, RirRecord*, BOOL* bad, BOOL*, BOOL) BAD()
int ParsePipeLine(RirRecord*, BOOL* bad) BAD()
int ParseTimeStampLine(RirRecord*, BOOL* bad) BAD()
