// The W3C extended log file format's directives, which both engines share:
// "#Version: ", "#Date: " and "#Fields: " lines describe the blank- or
// TAB-separated data lines that follow. Each log source keeps the field map
// of its last "#Fields: " directive, its names read against the engine's own
// table (engine_hooks.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "quillan_logfile.h"

// Field ids of the map; names outside the engine's table map to
// kW3CUnknownField. Ids 0 to 13 mean the same in both engines; 14 and 15 are
// the web engine's own.
enum W3CFieldId {
  kW3CDate = 0,
  kW3CTime = 1,
  kW3CClientIP = 2,
  kW3CUserName = 3,
  kW3CMethod = 5,
  kW3CUriStem = 6,
  kW3CStatus = 7,
  kW3CUriQuery = 8,
  kW3CBytesSent = 9,
  kW3CBytesReceived = 10,
  kW3CUserAgent = 11,
  kW3CCookie = 12,
  kW3CReferrer = 13,
  kW3CComputerName = 14,
  kW3CServerIP = 15,
};
constexpr int32_t kW3CNoColumn = -1;
constexpr int32_t kW3CUnknownField = -3;
constexpr int kW3CMaxColumns = 48;

// One per log source, held in the LogFile's W3C field slot.
// Where the last line of one directive before a position was found: the
// line at `at` (~0: none) is the last before `checkedTo`. Saves the backward
// search of a time search the blocks it has already read.
struct W3CDirectiveSeen {
  uint64_t at;
  uint64_t checkedTo;
  uint32_t valid;
};

struct W3CFieldState {
  int32_t aFieldMap[kW3CMaxColumns];  // field id of each column, kW3CNoColumn past the last
  uint32_t dwFieldCount;
  char szDate[12];                    // date of the last "#Date: " directive
  uint32_t dwValid;
  uint32_t dwHasDate;
  uint32_t dwHasTime;
  uint32_t dwErrorShown;              // the invalid-format message was shown for this source
  uint32_t dwDeclared;                // the list came from a "#Fields: " line, not the built-in default
  uint32_t dwNamesIgnored;            // the list named more columns than the engine keeps
  W3CDirectiveSeen fieldsSeen;        // of "#Fields: " and "#Date: " lines in the source
  W3CDirectiveSeen dateSeen;
};

// The directive at the start of text or right after a CR or LF, looking at
// its first occurrence only; null when there is none.
const char* FindDirectiveAtLineStart(const char* text, size_t length, const char* directive);
// 1 when the text holds "#Version: ", "#Date: " or "#Fields: " at a line start.
int IsW3CDirectiveLine(const char* text);

// Looks for a "#Fields: " header in the first 4096 bytes of the source.
// 1 when there is none, or when it is valid (the source's header format
// then becomes 11); 0 when its field list is invalid.
int LogFile_ScanW3CHeader(LogFile* lpFile);
void W3C_FreeState(LogFile* lpFile);
// Parses a field list (ended by CR or LF) into the source's state. 1 valid;
// 0 invalid (no columns or no time; the user is told once per source).
int W3C_ParseFields(LogFile* lpFile, const char* text, size_t length);
// Resets the state to the built-in list used before any "#Fields: ".
void W3C_UseDefaultFields(LogFile* lpFile);
// The source's state, or null; W3C_EnsureState makes an empty one.
W3CFieldState* W3C_State(LogFile* lpFile);
W3CFieldState* W3C_EnsureState(LogFile* lpFile);
// A line that starts with '#': "#Date: " keeps its date, "#Fields: " (not
// while probing) takes its list. 1 for such a line, 0 for a data line.
int W3C_ApplyDirectiveLine(LogFile* lpFile, W3CFieldState* st, const char* line, size_t length, int probe);
// Finds the directive block in force before target by bisection from start,
// and reads a record after its last "#Date: ". 1 when one was read; 0 when
// none, or when the cancel test answered nonzero (stored in *cancelled).
int W3C_FindDirectiveBefore(LogFile* lpFile, uint64_t start, uint64_t target, int* cancelled,
                            LogCancelTest cancel);
// Whether the line at pos starts with '#' after its leading control bytes
// (a directive, or a comment).
bool W3C_IsDirectiveAt(LogFile* lpFile, uint64_t pos);
// Reads the last "#Date: " and "#Fields: " lines before target, so that the
// field list in force there applies; 1 when a field list was found.
int W3C_ApplyDirectivesBefore(LogFile* lpFile, uint64_t target);
// 1 when a record can be read at position (always for a source without a
// W3C header), applying the directives in force there first if need be.
int W3C_CheckRecordAt(LogFile* lpFile, uint64_t position, int* cancelled, LogCancelTest cancel, void* unused1,
                      void* unused2);
