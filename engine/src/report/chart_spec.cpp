// Parsing of the chart descriptions that templates write after "Graph[".
#include "chart_spec.h"

#include <cstring>
#include <string>

#include "safe_numbers.h"

// The section list is read in place as an array of these records, so a changed size would misplace
// every entry after the first.
static_assert(sizeof(ChartSpec) == 326, "ChartSpec is 326 bytes");
static_assert(sizeof(TemplateSectionEntry) == 274, "TemplateSectionEntry is 274 bytes");

namespace {

// Points into the caller's text, which must stay alive as long as calls with a null text follow.
char* g_scan = nullptr;  // NextToken's position

struct TemplateSections {
  HGLOBAL entries = nullptr;
  uint16_t count = 0;
} g_sections;

// Only the first n letters count, in either case, so "bar" and "Barchart" both match BARS with n =
// 3.
bool starts(const char* word, const char* keyword, size_t n) { return _strnicmp(word, keyword, n) == 0; }

// The field must hold 100 bytes; a longer text is cut to 99 characters and the terminator.
void copy_title(char* field, const char* text) {
  size_t n = strlen(text);
  if (n > 99) n = 99;
  memcpy(field, text, n);
  field[n] = '\0';
}

// Next token, trimmed; null when the text ran out.
char* next(char* text, const char* delimiters) {
  char* t = NextToken(text, delimiters);
  return t ? TrimBlanks(t) : nullptr;
}

// The lengths also accept the singular names that ChartSpec_GraphKindName writes, such as PIE.
// TAPE shares code 5 with LINES and is therefore written back as LINE.
int graph_kind(const char* word) {
  static const struct {
    const char* keyword;
    size_t n;
    int code;
  } kinds[] = {{"STACKEDBARS", 10, 0}, {"BARS", 3, 1},  {"ZBARS", 4, 2},    {"PIES", 3, 3},
               {"AREAS", 4, 4},        {"LINES", 4, 5}, {"TAPE", 4, 5},     {"SIDEBARS", 7, 6},
               {"SIDESTACKEDBARS", 14, 7}};
  for (const auto& k : kinds)
    if (starts(word, k.keyword, k.n)) return k.code;
  return -1;
}

int value_kind(const char* word) {
  if (starts(word, "Percent", 3) || word[0] == '%') return 1;
  if (starts(word, "Users", 4)) return 2;
  if (starts(word, "Hits", 3)) return 0;
  if (starts(word, "Bytes", 3)) return 3;
  return -1;
}

// Stops at the first character that is not a hex digit: "1A" gives 1 * 16 + 10 = 26, and a text
// without digits gives 0. Beyond eight digits only the low 32 bits remain.
uint32_t read_hex(const char* word) {
  uint32_t value = 0;
  for (int i = 0; i < 39 && word[i]; ++i) {
    char c = word[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// The current template's entry for the section sets kind, 3-D and last row.
void apply_template_entry(const char* section, ChartSpec* spec) {
  if (!g_sections.entries || !section) return;
  const auto* entries = static_cast<const TemplateSectionEntry*>(GlobalLock(g_sections.entries));
  if (!entries) return;
  std::string marker = std::string(section) + "BeginSection";
  for (uint16_t i = 0; i < g_sections.count; ++i) {
    const TemplateSectionEntry& e = entries[i];
    // The compare is bounded by the field, so a marker name that fills it needs no terminator. The
    // first match wins.
    if (_strnicmp(e.markerName, marker.c_str(), sizeof e.markerName) == 0) {
      spec->graphKind = static_cast<uint8_t>(e.graphKind & 0xFF);
      spec->threeD = e.threeD;
      spec->lastRow = e.topCount;
      break;
    }
  }
  GlobalUnlock(g_sections.entries);
}

// Reads strictly left to right, one delimiter at a time. In "BARS=50, {T}, 3D, Items{X}, Hits{Y},
// 0-9, FF0F:Total]" the tokens are "BARS=50", "T", "3D", "Items", "X", "Hits", "Y", "0", "9",
// "FF0F" and "Total".
int parse(const char* section, char* text, ChartSpec* spec, uint16_t logFormat, bool useTemplate) {
  ChartSpec_SetDefaults(spec);
  const bool fixed_format = logFormat == 7 || logFormat == 8;

  char* tok = next(text, ",");
  if (!tok) return 0;
  if (char* eq = strrchr(tok, '=')) {
    int size = static_cast<uint16_t>(SafeAtoi(eq + 1));
    // "=5" gives 25 and "=150" stays 150; without "=" the default of 100 holds.
    spec->sizePercent = size < 10 ? 25 : size;
    *eq = '\0';
    // Trimmed again because "BARS =50" leaves a blank before the cut.
    tok = TrimBlanks(tok);
  }
  int kind = graph_kind(tok);
  if (kind < 0) return 0;
  spec->graphKind = static_cast<uint8_t>(fixed_format ? 1 : kind);

  // The first call only steps over the brace. The title may hold commas, since it ends at "}", and
  // it may be empty, since only a null token is a fault.
  if (!next(nullptr, "{") || !(tok = next(nullptr, "}"))) return 0;
  copy_title(spec->title, tok);

  if (!next(nullptr, ",") || !(tok = next(nullptr, ","))) return 0;
  if (_stricmp(tok, "3D") == 0) spec->threeD = 1;
  else if (_stricmp(tok, "2D") == 0) spec->threeD = 0;
  else return 0;

  if (!(tok = next(nullptr, "{"))) return 0;
  if (_stricmp(tok, "Timeline") == 0) spec->timeline = 1;
  else if (_stricmp(tok, "Items") == 0) spec->timeline = 0;
  else return 0;
  if (fixed_format) spec->timeline = 0;
  if (!(tok = next(nullptr, "}"))) return 0;
  copy_title(spec->categoryAxisTitle, tok);

  if (!next(nullptr, ",") || !(tok = next(nullptr, "{"))) return 0;
  int value = value_kind(tok);
  if (value < 0) return 0;
  spec->valueKind = static_cast<uint8_t>(fixed_format ? 0 : value);
  if (!(tok = next(nullptr, "}"))) return 0;
  copy_title(spec->valueAxisTitle, tok);

  if (!next(nullptr, ",") || !(tok = next(nullptr, "-"))) return 0;
  spec->firstRow = spec->lastRow = static_cast<uint16_t>(SafeAtoi(tok));
  if (fixed_format) spec->firstRow = 0;
  // The delimiter found here is lost, so the tail is told apart by what follows: after "9]" no
  // token is left, after "9:" comes the total and after "9," the colour.
  if (!(tok = next(nullptr, ",:]"))) return 0;
  spec->lastRow = static_cast<uint16_t>(fixed_format ? 9 : SafeAtoi(tok));

  // Must follow the row numbers, whose last row it replaces, and precede the early returns below,
  // which would otherwise skip it.
  if (useTemplate) apply_template_entry(section, spec);

  if (!(tok = next(nullptr, ":]"))) return 1;
  // An empty token, as in "0-9,:Total]", keeps the default colour.
  if (*tok) {
    if (starts(tok, "Total", 5)) {
      spec->total = 1;
      return 1;
    }
    spec->colour = read_hex(tok);
  }
  tok = next(nullptr, "]");
  if (!tok || !*tok || starts(tok, "No Total", 8)) spec->total = 0;
  else if (starts(tok, "Total", 5)) spec->total = 1;
  else return 0;
  return 1;
}

}  // namespace

char* NextToken(char* text, const char* delimiters) {
  if (text) g_scan = text;
  if (!g_scan || !delimiters) return nullptr;
  char* start = g_scan;
  // Unlike strtok, leading delimiters are not skipped: "a,,b" split at commas gives "a", then an
  // empty token, then null, as no comma follows "b".
  char* end = strpbrk(start, delimiters);
  if (!end) {
    g_scan = start + strlen(start);  // later calls find nothing either
    return nullptr;
  }
  *end = '\0';
  g_scan = end + 1;
  return start;
}

char* TrimBlanks(char* text) {
  if (!text) return text;
  while (*text == ' ' || *text == '\t') ++text;
  size_t n = strlen(text);
  while (n && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';
  return text;
}

void SetCurrentTemplateSections(HGLOBAL entries, uint16_t count) {
  // Only the handle is kept, so the block must stay valid until another list or null is set.
  g_sections.entries = entries;
  g_sections.count = entries ? count : 0;
}

void ChartSpec_SetDefaults(ChartSpec* spec) {
  // Clearing first leaves the titles empty, the value kind at hits and the total off.
  memset(spec, 0, sizeof *spec);
  spec->graphKind = 2;
  spec->threeD = 1;
  spec->timeline = 1;
  spec->firstRow = 0xFFFF;
  spec->lastRow = 0xFFFF;
  spec->sizePercent = 100;
  spec->colour = 0xFF0F;
}

int ParseChartSpec(const char* section, char* text, ChartSpec* spec, uint16_t logFormat) {
  // Unlike ParseSectionChartSpec, a null text leaves spec untouched here; there it is read as
  // empty, which answers 0 with the defaults filled in.
  if (!text || !spec) return 0;
  return parse(section, text, spec, logFormat, true);
}

int ParseSectionChartSpec(const char* text, ChartSpec* spec, uint16_t logFormat) {
  if (!spec) return 0;
  // The tokenizer writes zero bytes into its text, so it works on a copy.
  std::string copy = text ? text : "";
  return parse(nullptr, copy.data(), spec, logFormat, false);
}

const char* ChartSpec_GraphKindName(unsigned kind) {
  static const char* const names[] = {"STACKEDBARS", "BARS", "ZBARS", "PIE", "AREA", "LINE", "SIDEBAR",
                                      "SIDESTACKEDBARS"};
  // An unknown kind is written as BARS, so the result can always be parsed again.
  return kind < 8 ? names[kind] : names[1];
}

const char* ChartSpec_ValueKindName(unsigned kind) {
  static const char* const names[] = {"Hits", "Percent", "Users", "Bytes"};
  return kind < 4 ? names[kind] : names[0];
}
