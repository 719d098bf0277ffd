// Stand-ins for the hit record's set-up and the line parsers until their
// own code is in this tree: every line parses as bad. Delete this file (or
// the parts that exist) when they arrive; the linker names any overlap.
#include <cstdlib>
#include <cstring>
#include "format_parsers.h"
static char g_empty[1] = "";
int RirRecord_InitFromLine(RirRecord* r, const char* line, DWORD length) {
  char* b = static_cast<char*>(malloc(length + RIR_LINE_SLACK));
  if (!b) return 0;
  memcpy(b, line, length);
  memset(b + length, 0, RIR_LINE_SLACK);
  memset(r, 0, sizeof *r);
  r->lpBuffer = b; r->dwBufferSize = length + 128; r->wLogFormat = 1; r->wMethod = 4;
  r->lpszServer = g_empty;
  return 1;
}
void RirRecord_Free(RirRecord* r) { if (!r) return; free(r->lpBuffer); free(r); }
#define BAD(...) { *bad = TRUE; return 0; }
int ParseCommonLine(RirRecord*, BOOL* bad) BAD()
int ParseIISLine(RirRecord*, BOOL* bad, BOOL*, BOOL) BAD()
int ParseSpaceLine(RirRecord*, BOOL* bad) BAD()
int ParseTabLine(RirRecord*, BOOL* bad) BAD()
int ParseKeywordLine(RirRecord*, BOOL* bad) BAD()
int ParseReferrerLine(RirRecord*, int, BOOL* bad) BAD()
int ParseAgentLine(RirRecord*, BOOL* bad) BAD()
int ParseW3CLine(LogFile*, RirRecord*, BOOL* bad, BOOL*, BOOL) BAD()
int ParsePipeLine(RirRecord*, BOOL* bad) BAD()
int ParseTimeStampLine(RirRecord*, BOOL* bad) BAD()
