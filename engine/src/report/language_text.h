// The grammar of a report-language file's text: entries "<name>" ...
// "{value}", in file order; text between entries is ignored. The scanner
// reports where each entry lies, so an editor can replace one value and
// leave every other byte as it was.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct LanguageEntrySpan {
  size_t name_begin;   // the '<'
  size_t name_end;     // one past the '>'
  size_t value_begin;  // one past the '{'
  size_t value_end;    // the '}'
};

std::vector<LanguageEntrySpan> ScanReportLanguageText(const std::string& text);

using LanguageVariable = std::pair<std::string, std::string>;  // name, value

// The entries as name (without its brackets) and value, in file order.
std::vector<LanguageVariable> ParseReportLanguageText(const std::string& text);
