// The preset choices that the module offers for a filter field, taken from
// the option-list texts of the client's language resources.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine_text_cache.h"
#include "quillan_filter.h"
#include "export_barrier.h"

namespace {

constexpr UINT kKindUserAddress = 12288;
constexpr UINT kKindReturnCode = 13312;

// The head of a report's analysis tables block (size and version words) and
// the number of report sections; the tables themselves belong to the
// analysis stage above this one.
constexpr uint32_t kTablesSize = 31889;
constexpr uint32_t kTablesVersion = 769;
constexpr WORD kReportSections = 45;

struct OptionTexts {
  UINT title;  // string
  UINT list;   // TEXT resource
};

OptionTexts TextsOfKind(UINT kind) {
  if (kind == kKindUserAddress) return {5505, 5502};
  if (kind == kKindReturnCode) return {5504, 5501};
  return {5503, 5500};  // files, and every other field
}

// The lines of an option list; CR LF ends a line (a lone LF too). Empty
// lines at the end are no choices.
std::vector<std::string> Lines(const char* text) {
  std::vector<std::string> lines;
  if (!text || strcmp(text, "String Not Found!") == 0) return lines;
  for (const char* p = text; *p;) {
    size_t n = strcspn(p, "\r\n");
    lines.emplace_back(p, n);
    p += n;
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A field of a report names the report's tables and one of its sections; a
// field outside a report passes no tables.
bool IsReportField(const void* tables, WORD section) {
  if (!tables) return true;
  uint32_t head[2];
  memcpy(head, tables, sizeof head);
  return head[0] == kTablesSize && head[1] == kTablesVersion && section < kReportSections;
}

// The answer to a list that could not be made.
short NoMemory(WORD* status) {
  if (status) *status = FILTER_OPTIONS_NO_MEMORY;
  return -1;
}

}  // namespace

short WINAPI ADT_GetFilterOptionList(const void* tables, WORD section, UINT item, HGLOBAL* buffer, WORD* count,
                                     WORD* status) try {
  if (!buffer || !IsReportField(tables, section)) return -1;
  const OptionTexts texts = TextsOfKind(item);
  // Alternating lines: label, then pattern; a label without its pattern is
  // no choice.
  std::vector<std::string> lines = Lines(LoadEngineTextResource(texts.list));
  const size_t pairs = lines.size() / 2;

  std::string out = EngineTextOr(texts.title, "");
  out += '\0';
  for (size_t i = 0; i < pairs; ++i) {
    out += lines[2 * i];
    out += '\0';
    out += lines[2 * i + 1];
    out += '\0';
    out += '\0';
  }

  HGLOBAL block = *buffer ? GlobalReAlloc(*buffer, out.size(), GMEM_MOVEABLE)
                          : GlobalAlloc(GMEM_MOVEABLE, out.size());
  if (!block) return NoMemory(status);
  *buffer = block;
  char* bytes = static_cast<char*>(GlobalLock(block));
  if (!bytes) return NoMemory(status);
  memcpy(bytes, out.data(), out.size());
  GlobalUnlock(block);
  if (count) *count = static_cast<WORD>(pairs < 0xFFFF ? pairs : 0xFFFF);
  return 0;
} QUILLAN_BARRIER(NoMemory(status))
