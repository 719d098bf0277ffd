// Scanning a report-language file's text (see language_text.h).
#include "language_text.h"

std::vector<LanguageEntrySpan> ScanReportLanguageText(const std::string& text) {
  std::vector<LanguageEntrySpan> out;
  size_t pos = 0;
  for (;;) {
    size_t open = text.find('<', pos);
    if (open == std::string::npos) break;
    size_t close = text.find('>', open + 1);
    if (close == std::string::npos) break;  // a name without its end: nothing more to read
    size_t brace = text.find('{', close + 1);
    size_t next_name = text.find('<', close + 1);
    // A name whose "{" belongs to a later entry (or that has none) defines nothing.
    if (brace == std::string::npos || (next_name != std::string::npos && next_name < brace)) {
      pos = close + 1;
      continue;
    }
    size_t end = text.find('}', brace + 1);
    if (end == std::string::npos) break;  // unterminated value: the rest of the file is unreadable
    out.push_back({open, close + 1, brace + 1, end});
    pos = end + 1;
  }
  return out;
}

std::vector<LanguageVariable> ParseReportLanguageText(const std::string& text) {
  std::vector<LanguageVariable> out;
  for (const LanguageEntrySpan& e : ScanReportLanguageText(text))
    out.emplace_back(text.substr(e.name_begin + 1, e.name_end - e.name_begin - 2),
                     text.substr(e.value_begin, e.value_end - e.value_begin));
  return out;
}
