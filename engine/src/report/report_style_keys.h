// The keys of a report style in the style file, as both engines read them.
#pragma once

#include <cstddef>
#include <string>

constexpr int kStyleKeyColourCount = 13;
constexpr int kStyleKeyFontCount = 5;

struct StyleColourKey {
  const char* key;
  const char* def;
};
// In colour order: page, section, title, sub title, odd row and even row
// background and text, then the table frame.
extern const StyleColourKey kStyleColourKeys[kStyleKeyColourCount];
// Standard, section, title, sub title and table data fonts.
extern const char* const kStyleFontKeys[kStyleKeyFontCount];

class IniSections;

// At most `keep` characters of a style's value in the style file `ini`.
std::string ReadStyleIniText(IniSections& ini, const char* style, const char* key, const char* def, size_t keep);
