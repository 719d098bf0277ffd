// Helpers shared by the line-format tests.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "common_parsing_functions.h"
#include "log_dates.h"

namespace linetest {

// Local-clock conversions in these tests run in a fixed zone without
// daylight time, five hours west of UTC.
inline void UseFixedZone() {
  _putenv("TZ=EST5");
  _tzset();
}

// A record set up from one line, freed with the test, and the date state
// of a read of its own.
struct Line {
  explicit Line(const std::string& text) : rec(static_cast<RirRecord*>(calloc(1, sizeof(RirRecord)))) {
    RirRecord_InitFromLine(rec, text.data(), static_cast<DWORD>(text.size()));
  }
  ~Line() { RirRecord_Free(rec); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
  RirRecord* operator->() const { return rec; }
  RirRecord* rec;
  LogDates dates{};
};

// UTC reading of a local-clock time.
inline std::string Clock(time_t t) {
  char out[32];
  struct tm* tm = gmtime(&t);
  if (!tm) return "?";
  strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", tm);
  return out;
}

}  // namespace linetest
