// The number texts of report cells (see report_numbers.h).
#include "report_numbers.h"

#include <cstdio>

// The share is scaled to hundredths of a percent and cut to an integer, whose trailing zeros pick
// the format: 1 of 3 gives 3333 and "33.33%", 1 of 8 gives 1250 and "12.5%", 1 of 4 gives 2500 and
// "25%".
std::string FormatPercent(uint32_t part, uint32_t whole) {
  if (whole == 0) return "0%";
  uint32_t v = static_cast<uint32_t>(static_cast<double>(part) * 10000.0 / whole);
  char out[32];
  if (v % 100 == 0)
    snprintf(out, sizeof out, "%lu%%", static_cast<unsigned long>(v / 100));
  else if (v % 10 == 0)
    snprintf(out, sizeof out, "%lu.%1lu%%", static_cast<unsigned long>(v / 100),
             static_cast<unsigned long>((v % 100) / 10));
  else
    snprintf(out, sizeof out, "%lu.%02lu%%", static_cast<unsigned long>(v / 100), static_cast<unsigned long>(v % 100));
  return out;
}

std::string FormatThousands(double value) {
  char digits[32];
  snprintf(digits, sizeof digits, "%ld", static_cast<long>(static_cast<int32_t>(static_cast<int64_t>(value))));
  std::string text = digits;
  // Skipping the sign keeps "-123" from becoming "-,123".
  size_t first = text[0] == '-' ? 1 : 0;
  // Working from the right keeps earlier positions valid: "1234567" becomes "1234,567", then
  // "1,234,567".
  for (size_t at = text.size(); at > first + 3;) {
    at -= 3;
    text.insert(at, ",");
  }
  return text;
}

std::string FormatDuration(uint32_t s) {
  char out[40];
  // Hours are not folded into days: 90061 seconds give "25:01:01".
  snprintf(out, sizeof out, "%02lu:%02lu:%02lu", static_cast<unsigned long>(s / 3600),
           static_cast<unsigned long>((s % 3600) / 60), static_cast<unsigned long>(s % 60));
  return out;
}
