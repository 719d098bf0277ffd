/*
 * Turns the text form of a chart into a ChartSpec, and gives the keywords for its graph and value
 * codes. The parser starts from the defaults, then takes tokens from left to right through one
 * scan position, so its reads must stay in the grammar's order. Graph and value words become codes
 * by case-blind prefix comparison, and an unknown one ends the parse. Log formats 7 and 8 overrule
 * some of the parsed values, but their text must still be well formed.
 */
#include "chart_spec.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "safe_numbers.h"

static_assert(sizeof(ChartSpec) == 326, "ChartSpec is 326 bytes");

namespace {

// Splits a specification as the grammar reads it: each token runs from the
// scan position to the first of the given delimiters, which is stepped over;
// no token when the text ends first.
class Tokens {
 public:
  explicit Tokens(const char* text) : text_(text ? text : "") {}
  bool next(const char* delimiters, std::string& token) {
    size_t end = text_.find_first_of(delimiters, pos_);
    // A failed read leaves both the position and the caller's token unchanged.
    if (pos_ > text_.size() || end == std::string::npos) return false;
    token = trim(text_.substr(pos_, end - pos_));
    pos_ = end + 1;
    return true;
  }

 private:
  static std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
  }
  std::string text_;
  size_t pos_ = 0;
};

bool starts(const std::string& word, const char* keyword, size_t n) {
  return _strnicmp(word.c_str(), keyword, n) == 0;
}

void copy_title(char* field, const std::string& text) {
  size_t n = text.size() < 99 ? text.size() : 99;
  memcpy(field, text.data(), n);
  field[n] = '\0';
}

int graph_kind(const std::string& word) {
  // Only the first n letters count, so "PIE" and "PIES" both give 3. TAPE shares code 5 with LINES
  // and is therefore written back as LINE.
  struct Kind {
    const char* keyword;
    size_t n;
    int code;
  } kinds[] = {{"STACKEDBARS", 10, 0}, {"BARS", 3, 1}, {"ZBARS", 4, 2},    {"PIES", 3, 3},
               {"AREAS", 4, 4},        {"LINES", 4, 5}, {"TAPE", 4, 5},    {"SIDEBARS", 7, 6},
               {"SIDESTACKEDBARS", 14, 7}};
  for (const Kind& k : kinds)
    if (starts(word, k.keyword, k.n)) return k.code;
  return -1;
}

int value_kind(const std::string& word) {
  if (starts(word, "Percent", 3) || (!word.empty() && word[0] == '%')) return 1;
  if (starts(word, "Users", 4)) return 2;
  if (starts(word, "Hits", 3)) return 0;
  if (starts(word, "Bytes", 3)) return 3;
  return -1;
}

}  // namespace

void ChartSpec_SetDefaults(ChartSpec* spec) {
  memset(spec, 0, sizeof *spec);
  spec->graphKind = 2;
  spec->threeD = 1;
  spec->timeline = 1;
  spec->firstRow = 0xFFFF;
  spec->lastRow = 0xFFFF;
  spec->sizePercent = 100;
  spec->colour = 0xFF0F;
}

int ParseSectionChartSpec(const char* text, ChartSpec* spec, uint16_t logFormat) {
  ChartSpec_SetDefaults(spec);
  Tokens t(text);
  std::string tok;
  const bool fixed_format = logFormat == 7 || logFormat == 8;

  if (!t.next(",", tok)) return 0;
  size_t eq = tok.rfind('=');
  if (eq != std::string::npos) {
    int size = static_cast<uint16_t>(SafeAtoi(tok.c_str() + eq + 1));
    // "BARS=50" gives 50, while "BARS=5" gives 25; without a '=' the default of 100 stays.
    spec->sizePercent = size < 10 ? 25 : size;
    tok.resize(eq);
    while (!tok.empty() && (tok.back() == ' ' || tok.back() == '\t')) tok.pop_back();
  }
  int kind = graph_kind(tok);
  if (kind < 0) return 0;
  spec->graphKind = static_cast<uint8_t>(fixed_format ? 1 : kind);

  if (!t.next("{", tok) || !t.next("}", tok)) return 0;
  copy_title(spec->title, tok);

  // The first read only steps over the comma after the title's '}'; the second yields the
  // dimension word.
  if (!t.next(",", tok) || !t.next(",", tok)) return 0;
  if (_stricmp(tok.c_str(), "3D") == 0) spec->threeD = 1;
  else if (_stricmp(tok.c_str(), "2D") == 0) spec->threeD = 0;
  else return 0;

  if (!t.next("{", tok)) return 0;
  if (_stricmp(tok.c_str(), "Timeline") == 0) spec->timeline = 1;
  else if (_stricmp(tok.c_str(), "Items") == 0) spec->timeline = 0;
  else return 0;
  if (fixed_format) spec->timeline = 0;
  if (!t.next("}", tok)) return 0;
  copy_title(spec->categoryAxisTitle, tok);

  if (!t.next(",", tok) || !t.next("{", tok)) return 0;
  int value = value_kind(tok);
  if (value < 0) return 0;
  spec->valueKind = static_cast<uint8_t>(fixed_format ? 0 : value);
  if (!t.next("}", tok)) return 0;
  copy_title(spec->valueAxisTitle, tok);

  if (!t.next(",", tok) || !t.next("-", tok)) return 0;
  // Both ends take the first number, so lastRow is already set if the text stops before the range
  // is closed.
  spec->firstRow = spec->lastRow = static_cast<uint16_t>(SafeAtoi(tok.c_str()));
  if (fixed_format) spec->firstRow = 0;
  if (!t.next(",:]", tok)) return 0;
  spec->lastRow = static_cast<uint16_t>(fixed_format ? 9 : SafeAtoi(tok.c_str()));

  // The range read has already consumed its own delimiter. After "1-10]" nothing is left, so the
  // parse succeeds with the default colour and no total; after "1-10:Total]" this token is
  // "Total".
  if (!t.next(":]", tok)) return 1;
  if (!tok.empty()) {
    if (starts(tok, "Total", 5)) {
      spec->total = 1;
      return 1;
    }
    // Read as hexadecimal: "FF00" gives 65280. An empty field, as in "1-10,:Total]", skips this
    // and keeps the default colour.
    spec->colour = static_cast<uint32_t>(strtoul(tok.substr(0, 39).c_str(), nullptr, 16));
  }
  // Text that ends after the colour means no total, but any other word here is malformed.
  if (!t.next("]", tok) || tok.empty() || starts(tok, "No Total", 8)) {
    spec->total = 0;
  } else if (starts(tok, "Total", 5)) {
    spec->total = 1;
  } else {
    return 0;
  }
  return 1;
}

const char* ChartSpec_GraphKindName(unsigned kind) {
  static const char* const names[] = {"STACKEDBARS", "BARS", "ZBARS", "PIE", "AREA", "LINE", "SIDEBAR",
                                      "SIDESTACKEDBARS"};
  // Codes outside the table fall back to BARS.
  return kind < 8 ? names[kind] : names[1];
}

const char* ChartSpec_ValueKindName(unsigned kind) {
  static const char* const names[] = {"Hits", "Percent", "Users", "Bytes"};
  return kind < 4 ? names[kind] : names[0];
}
