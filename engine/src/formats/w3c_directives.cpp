// The W3C directives both engines share: the per-source field map read
// against the engine's name table, directive lines, the header at the start
// of a source, and finding the directive block in force at a position
// inside a file.
#include "w3c_directives.h"

#include <cstring>
#include <memory>
#include <new>

#include "engine_hooks.h"
#include "error_display.h"
#include "log_file.h"
#include "record_blocks.h"
#include "record_reader.h"
#include "common_parsing_functions.h"
#include "text_scan.h"

namespace {

constexpr UINT kInvalidFormatCaptionId = 5739;
constexpr UINT kInvalidFormatTextId = 5738;
constexpr DWORD kHeaderProbe = 4096;
constexpr DWORD kSearchWindow = 100000;

const char kDefaultFields[] = "time c-ip cs-method cs-uri-stem sc-status\n";

void CopyBounded(char* dst, size_t size, const char* src, size_t srcLen) {
  size_t len = srcLen < size - 1 ? srcLen : size - 1;
  memcpy(dst, src, len);
  dst[len] = '\0';
}

bool IsLineEnd(char c) { return c == '\0' || c == '\r' || c == '\n'; }

// Reads one record at pos into a temporary record; the status of the reader.
// Onward, a window used up does not end the search.
WORD ReadOne(LogFile* f, uint64_t pos, uint64_t* next, DWORD window, bool onward = false) {
  RirRecord* rec = RecordBlock_New();
  if (!rec) return LOGREAD_END;
  ULONGLONG after = pos;
  WORD status = onward ? ReadLogRecordOnward(f, pos, rec, &after, window, FALSE)
                       : ReadLogRecord(f, pos, rec, &after, window, FALSE);
  *next = after;
  RirRecord_Free(rec);
  return status;
}

}  // namespace

W3CFieldState* W3C_State(LogFile* f) { return static_cast<W3CFieldState*>(LogFile_GetW3CFields(f)); }

W3CFieldState* W3C_EnsureState(LogFile* f) {
  W3CFieldState* st = W3C_State(f);
  if (!st) {
    st = new (std::nothrow) W3CFieldState{};
    if (!st) return nullptr;
    LogFile_SetW3CFields(f, st);
  }
  return st;
}

const char* FindDirectiveAtLineStart(const char* text, size_t length, const char* directive) {
  const size_t dlen = strlen(directive);
  if (length < dlen) return nullptr;
  for (size_t i = 0; i + dlen <= length; ++i) {
    if (memcmp(text + i, directive, dlen) != 0) continue;
    // Only the first occurrence counts.
    return (i == 0 || text[i - 1] == '\r' || text[i - 1] == '\n') ? text + i : nullptr;
  }
  return nullptr;
}

int IsW3CDirectiveLine(const char* text) {
  if (!text || !strchr(text, '#')) return 0;
  const size_t len = strlen(text);
  for (const char* d : {"#Version: ", "#Date: ", "#Fields: "})
    if (FindDirectiveAtLineStart(text, len, d)) return 1;
  return 0;
}

int W3C_ParseFields(LogFile* f, const char* text, size_t length) {
  W3CFieldState* st = W3C_EnsureState(f);
  if (!st) return 0;
  const W3CFieldNames& names = EngineHook_W3CFieldNames();
  const uint32_t maxColumns =
      names.maxColumns < static_cast<uint32_t>(kW3CMaxColumns) ? names.maxColumns : static_cast<uint32_t>(kW3CMaxColumns);
  for (int32_t& id : st->aFieldMap) id = kW3CNoColumn;
  st->dwFieldCount = 0;
  st->dwHasDate = st->dwHasTime = 0;
  st->dwValid = 0;
  st->dwNamesIgnored = 0;

  size_t i = 0;
  bool ended = false;
  while (i < length) {
    while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= length || text[i] == '\0') break;
    if (text[i] == '\r' || text[i] == '\n') {
      ended = true;
      break;
    }
    const size_t start = i;
    while (i < length && text[i] != ' ' && text[i] != '\t' && !IsLineEnd(text[i])) ++i;
    const size_t len = i - start;
    int32_t id = kW3CUnknownField;
    for (size_t k = 0; k < names.count; ++k) {
      const W3CKnownField& known = names.fields[k];
      if (strlen(known.name) == len && !memcmp(known.name, text + start, len)) id = known.id;
    }
    if (id == kW3CDate) st->dwHasDate = 1;
    if (id == kW3CTime) st->dwHasTime = 1;
    // Names beyond the engine's columns are ignored.
    if (st->dwFieldCount < maxColumns) st->aFieldMap[st->dwFieldCount++] = id;
    else st->dwNamesIgnored = 1;
  }
  if (!ended) {
    // A list cut short is no list; data lines stay bad until a good one.
    st->aFieldMap[0] = kW3CNoColumn;
    return 0;
  }
  if (st->dwFieldCount > 0 && st->dwHasTime) {
    st->dwValid = 1;
    return 1;
  }
  if (!st->dwErrorShown) {
    Engine_ShowErrorIds(kInvalidFormatCaptionId, kInvalidFormatTextId);
    st->dwErrorShown = 1;
  }
  st->aFieldMap[0] = kW3CNoColumn;
  return 0;
}

void W3C_UseDefaultFields(LogFile* f) {
  W3CFieldState* st = W3C_EnsureState(f);
  if (!st) return;
  *st = W3CFieldState{};
  W3C_ParseFields(f, kDefaultFields, sizeof kDefaultFields - 1);
}

void W3C_FreeState(LogFile* f) {
  delete W3C_State(f);
  LogFile_SetW3CFields(f, nullptr);
}

int LogFile_ScanW3CHeader(LogFile* f) {
  if (!f) return 1;
  char head[kHeaderProbe + 1];
  DWORD got = 0;
  const ULONGLONG keep = LogFile_Seek(f, 0, FILE_CURRENT);
  const BOOL ok = LogFile_ReadAt(f, 0, head, kHeaderProbe, &got);
  LogFile_Seek(f, static_cast<LONGLONG>(keep), FILE_BEGIN);
  if (!ok || got == 0) return 1;
  head[got] = '\0';
  const char* fields = FindDirectiveAtLineStart(head, got, "#Fields: ");
  if (!fields) return 1;
  // A reopen during reading keeps the field list in force where reading
  // is, which a later "#Fields: " may have changed since the header.
  int valid = 1;
  if (!W3C_State(f)) {
    const char* list = fields + 9;
    valid = W3C_ParseFields(f, list, got - static_cast<size_t>(list - head));
    if (W3CFieldState* st = W3C_State(f)) st->dwDeclared = 1;
  }
  // An invalid list stays attached, marked unusable and already reported:
  // the reader meets the same "#Fields: " line again and must not tell the
  // user twice, and data lines stay bad until a valid list comes. The W3C
  // header format makes closing the source free it.
  LogFile_SetHeaderFormat(f, LOGFMT_W3C);
  return valid;
}

int W3C_ApplyDirectiveLine(LogFile* f, W3CFieldState* st, const char* b, size_t n, int probe) {
  if (n == 0 || b[0] != '#') return 0;
  if (!strncmp(b, "#Date: ", 7)) {
    const char* p = b + 7;
    while (*p == ' ') ++p;
    size_t len = 0;
    while (len < sizeof st->szDate - 1 && p[len] && p[len] != ' ' && p[len] != '\t' && !IsLineEnd(p[len])) ++len;
    CopyBounded(st->szDate, sizeof st->szDate, p, len);
  } else if (!strncmp(b, "#Fields: ", 9) && !probe) {
    W3C_ParseFields(f, b + 9, n - 9);
    st->dwDeclared = 1;
  }
  return 1;
}

int W3C_FindDirectiveBefore(LogFile* f, uint64_t start, uint64_t target, int* cancelled, LogCancelTest cancel) {
  uint64_t lo = start;
  uint64_t previous = ~0ull;
  while (target > lo && target - lo > kHeaderProbe) {
    if (cancel) {
      int stop = cancel();
      if (stop) {
        if (cancelled) *cancelled = stop;
        return 0;
      }
    }
    const uint64_t lineStart = LogFile_LineStartBefore(f, lo + (target - lo) / 2);
    if (lineStart == 0) return 0;
    if (lineStart == previous) break;
    previous = lineStart;
    uint64_t next = lineStart;
    if (ReadOne(f, lineStart, &next, 0) == LOGREAD_LINE) lo = next;
  }

  char block[kHeaderProbe + 1];
  DWORD got = 0;
  if (!LogFile_ReadAt(f, lo, block, kHeaderProbe, &got) || got == 0) return 0;
  block[got] = '\0';
  const char* directive = FindDirectiveAtLineStart(block, got, "#Date: ");
  if (!directive) return 0;
  uint64_t pos = lo + static_cast<uint64_t>(directive - block);
  for (int k = 0; k < 16; ++k) {
    uint64_t next = pos;
    if (ReadOne(f, pos, &next, 0) == LOGREAD_LINE) return 1;
    if (next <= pos) break;
    pos = next;
  }
  return 0;
}

namespace {

// Whether the bytes from the line start up to pos are only those the reader
// skips (control bytes, as a crash leaves zero bytes in front of a line):
// the directive at pos then counts as at a line start. `block` holds the
// bytes from `begin` up to pos.
bool OnlySkippedBytesBefore(LogFile* f, const char* block, uint64_t begin, uint64_t pos) {
  auto skipped = [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 32; };
  for (uint64_t i = pos - begin; i > 0; --i) {
    if (!skipped(block[i - 1])) return block[i - 1] == '\n';
  }
  // A run reaching past the block: read further back.
  char more[kHeaderProbe];
  for (uint64_t end = begin; end > 0;) {
    const uint64_t from = end > kHeaderProbe ? end - kHeaderProbe : 0;
    DWORD got = 0;
    if (!LogFile_ReadAt(f, from, more, static_cast<DWORD>(end - from), &got) || got != end - from) return false;
    for (DWORD i = got; i > 0; --i) {
      if (!skipped(more[i - 1])) return more[i - 1] == '\n';
    }
    end = from;
  }
  return true;
}

// The search reads this much at a time: from the end of a large log it may
// have to go back to the header at the start.
constexpr DWORD kDirectiveBlock = 65536;

// Position of the last line before target that starts with the directive,
// scanning backwards block by block down to floor; ~0 when there is none
// there, or on cancel (*stopped set).
uint64_t LastDirectiveBefore(LogFile* f, uint64_t target, const char* directive, int* cancelled,
                             LogCancelTest cancel, uint64_t floor = 0, bool* stopped = nullptr) {
  const size_t dlen = strlen(directive);
  std::unique_ptr<char[]> held(new (std::nothrow) char[kDirectiveBlock]);
  if (!held) return ~0ull;
  char* block = held.get();
  // One byte below floor, to see whether a line starts at floor.
  const uint64_t low = floor > 0 ? floor - 1 : 0;
  uint64_t end = target;
  while (end > low) {
    if (cancel) {
      if (int stop = cancel()) {
        if (cancelled) *cancelled = stop;
        if (stopped) *stopped = true;
        return ~0ull;
      }
    }
    // Blocks overlap by the directive's length, so none is missed at a seam.
    const uint64_t begin = end - low > kDirectiveBlock ? end - kDirectiveBlock : low;
    DWORD got = 0;
    if (!LogFile_ReadAt(f, begin, block, static_cast<DWORD>(end - begin), &got) || got == 0) return ~0ull;
    // Only where the directive's first byte stands can it start.
    for (size_t below = got; below > 0;) {
      const size_t i = textscan::LastOf(block, below, directive[0]);
      if (i == below) break;
      below = i;
      if (i + dlen > got || memcmp(block + i, directive, dlen) != 0 || begin + i < floor) continue;
      if (OnlySkippedBytesBefore(f, block, begin, begin + i)) return begin + i;
    }
    if (begin == low) break;
    end = begin + dlen;
  }
  return ~0ull;
}

// LastDirectiveBefore that reads only what an earlier search of the same
// source has not read.
uint64_t DirectiveBefore(LogFile* f, W3CDirectiveSeen* seen, uint64_t target, const char* directive, int* cancelled,
                         LogCancelTest cancel) {
  if (seen->valid && target <= seen->checkedTo && (seen->at == ~0ull || seen->at < target)) return seen->at;
  bool stopped = false;
  uint64_t at;
  if (seen->valid && target > seen->checkedTo) {
    at = LastDirectiveBefore(f, target, directive, cancelled, cancel, seen->checkedTo, &stopped);
    if (at == ~0ull) at = seen->at;
  } else {
    at = LastDirectiveBefore(f, target, directive, cancelled, cancel, 0, &stopped);
  }
  if (!stopped) *seen = W3CDirectiveSeen{at, target, 1};
  return at;
}

// Applies the last "#Date: " and "#Fields: " lines before target by reading
// them; 1 when a field list was found.
int ApplyDirectivesBefore(LogFile* f, uint64_t target, int* cancelled, LogCancelTest cancel) {
  if (!W3C_State(f)) W3C_UseDefaultFields(f);
  W3CFieldState* st = W3C_State(f);
  if (!st) return 0;
  const uint64_t fields = DirectiveBefore(f, &st->fieldsSeen, target, "#Fields: ", cancelled, cancel);
  if (fields == ~0ull) return 0;
  const uint64_t date = DirectiveBefore(f, &st->dateSeen, target, "#Date: ", cancelled, cancel);
  uint64_t next;
  if (date != ~0ull) ReadOne(f, date, &next, 0);
  ReadOne(f, fields, &next, 0);
  return 1;
}

}  // namespace

namespace {

// The position after the directive lines at pos (a header, or the block a
// server writes when it starts again), each read so that it takes effect;
// pos itself when no directive is there.
uint64_t PastDirectiveBlock(LogFile* f, uint64_t pos) {
  uint64_t at = pos;
  while (at - pos < kSearchWindow && W3C_IsDirectiveAt(f, at)) {
    uint64_t next = at;
    ReadOne(f, at, &next, 0);
    if (next <= at) break;
    at = next;
  }
  return at;
}

}  // namespace

bool W3C_IsDirectiveAt(LogFile* f, uint64_t pos) {
  char* line = nullptr;
  DWORD len = 0;
  if (LogFile_ReadLine(f, pos, &line, &len) != LOGREAD_LINE) return false;
  DWORD i = 0;
  while (i < len && static_cast<unsigned char>(line[i]) < 32) ++i;  // as the reader skips them
  return i < len && line[i] == '#';
}

int W3C_ApplyDirectivesBefore(LogFile* f, uint64_t target) { return ApplyDirectivesBefore(f, target, nullptr, nullptr); }

int W3C_CheckRecordAt(LogFile* f, uint64_t position, int* cancelled, LogCancelTest cancel, void*, void*) {
  if (LogFile_GetHeaderFormat(f) != LOGFMT_W3C) return 1;
  // A header need not hold a "#Date: " line ("#Version: " and "#Fields: "
  // alone are common): read through it as the reader will.
  uint64_t next = PastDirectiveBlock(f, position);
  if (ReadOne(f, next, &next, 0) == LOGREAD_LINE) return 1;
  if (ReadOne(f, next, &next, 0) == LOGREAD_LINE) return 1;
  // At the start of the source nothing lies before: the reader meets every
  // directive in order, whatever the first lines hold.
  if (position == 0) return 1;
  // The field list in force at the position, when the log declares one;
  // damage behind the position is read past as the merge will.
  if (ApplyDirectivesBefore(f, position, cancelled, cancel))
    return ReadOne(f, position, &next, kSearchWindow, true) == LOGREAD_LINE ? 1 : 0;
  if (cancelled && *cancelled) return 0;
  // Without a "#Fields: " line, the "#Date: " line in force is found by
  // bisection.
  return W3C_FindDirectiveBefore(f, 0, position, cancelled, cancel) &&
                 ReadOne(f, position, &next, kSearchWindow, true) == LOGREAD_LINE
             ? 1
             : 0;
}
