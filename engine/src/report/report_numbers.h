// The number texts of report cells, the same in both engines' reports.
#pragma once

#include <cstdint>
#include <string>

// "12.34%" of part in whole, cut (not rounded) to two decimals, trailing
// zeros dropped; "0%" for a whole of 0.
std::string FormatPercent(uint32_t part, uint32_t whole);
// The whole part with a ',' between each three digits.
std::string FormatThousands(double value);
// "%02ld:%02ld:%02ld" of a number of seconds.
std::string FormatDuration(uint32_t seconds);
