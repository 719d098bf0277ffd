// Schedule date and time texts.
#include "schedule_dates.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vx_dates.h"

namespace vxrep {
namespace {

// Starts with one empty part, so empty text gives one part and two separators in a row give an
// empty part between them.
std::vector<std::string> Split(const char* text, char separator) {
  std::vector<std::string> parts(1);
  for (const char* p = text; *p; ++p) {
    if (*p == separator) parts.emplace_back();
    else parts.back() += *p;
  }
  return parts;
}

bool IsNumber(const std::string& s) {
  // Nine digits fit an int, so the later atoi cannot overflow.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The year since 1900, or -1 when the rule refuses it.
int YearOf(YearRule rule, int typed) {
  // Under this rule 5 gives 105 (2005), 36 to 79 are refused, 99 stays 99 and 2024 gives 124.
  if (rule == YearRule::kCutAt36) {
    if (typed <= 35) return typed + 100;
    if (typed < 80) return -1;
    return typed >= 1900 ? typed - 1900 : typed;
  }
  // Under the other rule 69 gives 169 (2069), 70 stays 70, 1969 is refused and 1970 gives 70.
  if (typed < 70) return typed + 100;
  if (typed >= 1900) return typed >= 1970 ? typed - 1900 : -1;
  return typed;
}

}  // namespace

// Both buffers must hold 16 characters. They are filled in the order and with the separators of
// the user's Windows settings, the same ones the parsers below read.
void FormatScheduleDateTime(YearRule rule, bool local, char* time_out, char* date_out, time_t t) {
  // Zero stands for no time set yet and becomes five minutes from now.
  if (t == 0) t = std::time(nullptr) + 300;
  std::tm parts{};
  bool ok = local ? localtime_s(&parts, &t) == 0 : gmtime_s(&parts, &t) == 0;
  if (!ok) {
    std::snprintf(date_out, 16, "N/A");
    time_out[0] = 0;
    return;
  }
  vxh::IntlSettings intl = vxh::ReadIntlSettings();
  int year = parts.tm_year + 1900;
  // Without the kCutAt36 rule, 2005 keeps its four digits and 1999 is cut to 99; YearOf reads both
  // back as the same year.
  if (rule == YearRule::kCutAt36 || year < 2000) year %= 100;
  int month = parts.tm_mon + 1;
  const char* d = intl.date_sep;
  switch (intl.date_order) {
    case 0: std::snprintf(date_out, 16, "%02d%s%02d%s%02d", month, d, parts.tm_mday, d, year); break;
    case 1: std::snprintf(date_out, 16, "%02d%s%02d%s%02d", parts.tm_mday, d, month, d, year); break;
    case 2: std::snprintf(date_out, 16, "%02d%s%02d%s%02d", year, d, month, d, parts.tm_mday); break;
    // Neither text is written for another order, so callers should pass initialized buffers.
    default: return;
  }
  std::snprintf(time_out, 16, "%02d%s%02d%s%02d", parts.tm_hour, intl.time_sep, parts.tm_min, intl.time_sep,
                parts.tm_sec);
}

// Returns 1 with a zero-based month and the year since 1900, as std::tm wants them. On 0 the
// outputs are untouched.
int ParseScheduleDate(YearRule rule, const char* text, int* day, int* month, int* year) {
  vxh::IntlSettings intl = vxh::ReadIntlSettings();
  std::vector<std::string> parts = Split(text, intl.date_sep[0]);
  // Parts after the third are ignored.
  if (parts.size() < 3) return 0;
  static const int kOrder[3][3] = {{1, 0, 2}, {0, 1, 2}, {2, 1, 0}};  // day, month, year positions
  if (intl.date_order < 0 || intl.date_order > 2) return 0;
  // With order 0, "03/15/2024" takes the day from part 1, the month from part 0 and the year from
  // part 2.
  const int* at = kOrder[intl.date_order];
  for (int i = 0; i < 3; ++i)
    if (!IsNumber(parts[at[i]])) return 0;
  int d = std::atoi(parts[at[0]].c_str());
  int m = std::atoi(parts[at[1]].c_str());
  int y = YearOf(rule, std::atoi(parts[at[2]].c_str()));
  if (y < 0 || m < 1 || m > 12) return 0;
  // The real length of the month: 31 April or 29 February of a common year
  // would otherwise roll over into the next month.
  if (d < 1 || d > vxh::DaysInMonth(m - 1, y)) return 0;
  *day = d;
  *month = m - 1;
  *year = y;
  return 1;
}

int CheckScheduleTime(const char* text) { return vxh::IsValidTimeText(text); }

void ParseScheduleTime(const char* text, int* hours, int* minutes, int* seconds) {
  vxh::IntlSettings intl = vxh::ReadIntlSettings();
  std::vector<std::string> parts = Split(text, intl.time_sep[0]);
  int* out[3] = {hours, minutes, seconds};
  // Missing parts count as zero: "8:30" gives 8, 30 and 0. Nothing is checked here, so
  // CheckScheduleTime should accept the text first.
  for (int i = 0; i < 3; ++i) *out[i] = i < static_cast<int>(parts.size()) ? std::atoi(parts[i].c_str()) : 0;
}

time_t MakeLocalStartTime(int day, int month, int year, int hours, int minutes, int seconds) {
  std::tm parts{};
  parts.tm_mday = day;
  parts.tm_mon = month;
  parts.tm_year = year;
  parts.tm_hour = hours;
  parts.tm_min = minutes;
  parts.tm_sec = seconds;
  // Lets mktime work out whether daylight saving time applies on that date.
  parts.tm_isdst = -1;
  // The result is -1 when the time cannot be represented; the schedule dialog tests for it.
  return std::mktime(&parts);
}

}  // namespace vxrep
