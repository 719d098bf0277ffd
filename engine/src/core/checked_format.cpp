// Conversions of a format text checked against the English text's.
#include "checked_format.h"

#include <string>

namespace {

// The conversion letters of a format, or "?" when it ends in a lone '%'.
// Flags and widths count as letters, so they must match too.
std::string Conversions(const char* format) {
  std::string found;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    if (!p[1]) return "?";
    if (p[1] != '%') found += p[1];
    ++p;
  }
  return found;
}

}  // namespace

const char* CheckedFormat(const char* format, const char* english) {
  if (!format) return english;
  return Conversions(format) == Conversions(english) ? format : english;
}
