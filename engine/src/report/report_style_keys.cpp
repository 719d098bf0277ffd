/*
 * Holds the colour keys of a report style, each paired with a six-digit colour text, and its font
 * keys, and reads single style values from an ini file with a limit on their length.
 */
#include "report_style_keys.h"

#include <algorithm>

#include "ini_sections.h"

const StyleColourKey kStyleColourKeys[kStyleKeyColourCount] = {
    {"Page Background Color", "80FFFF"},      {"Page Text Color", "000000"},
    {"Section Background Color", "800080"},   {"Section Text Color", "FFFFFF"},
    {"Title Background Color", "0000FF"},     {"Title Text Color", "00FF00"},
    {"Sub Title Background Color", "408080"}, {"Sub Title Text Color", "FFFF00"},
    {"Odd Row Background Color", "C0C0C0"},   {"Odd Row Text Color", "000000"},
    {"Even Row Background Color", "FFFFFF"},  {"Even Row Text Color", "000000"},
    {"Table Frame Color", "000000"},
};
const char* const kStyleFontKeys[kStyleKeyFontCount] = {"Standard Font", "Section Font", "Title Font",
                                                        "Sub Title Font", "Table Data Font"};

std::string ReadStyleIniText(IniSections& ini, const char* style, const char* key, const char* def, size_t keep) {
  // What a 300-byte buffer holds, cut at `keep`.
  constexpr size_t kBuffer = 300;
  std::string value = ini.Get(style, key, def, kBuffer);
  // The limit is the smaller of `keep` and 299, as a 300-byte buffer needs one byte for its
  // terminator: a `keep` of 500 still cuts at 299. Shorter values stay whole.
  value.resize(std::min(value.size(), std::min(keep, kBuffer - 1)));
  return value;
}
