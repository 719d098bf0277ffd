// Regional date and time texts and the Gregorian calendar helpers.
#include "vx_dates.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vxh {
namespace {

// Converts times to regional text and back, and dates to day numbers that start with 1 on 1
// January 1980. The formatters and parsers read the regional settings afresh on each call, so a
// changed separator takes effect at once. Parsing splits the text at that separator and orders the
// parts by iDate. The calendar helpers count years from 1900, but months differ: DaysInMonth and
// the parsed result use 0 to 11, the day-number functions 1 to 12. ClampDateTimeRange builds on
// the day numbers to do its arithmetic in plain seconds.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Keeps just the first character, because Split compares single characters; an empty setting takes
// the fallback's.
void ReadSeparator(const char* key, const char* fallback, char out[2]) {
  char text[8] = {};
  GetProfileStringA("intl", key, fallback, text, sizeof text);
  out[0] = text[0] ? text[0] : fallback[0];
  out[1] = 0;
}

// Pads each number to two digits, so 7, 4 and 5 with "/" give "07/04/05". The buffer must hold
// kDateTimeTextLen bytes.
void Three(char* out, int a, const char* sep, int b, int c) {
  snprintf(out, kDateTimeTextLen, "%02d%s%02d%s%02d", a, sep, b, sep, c);
}

// The parts of a text split at one separator; empty parts stay.
std::vector<std::string> Split(const char* text, char sep) {
  std::vector<std::string> parts;
  // Null gives no parts at all, whereas an empty text gives one empty part.
  if (!text) return parts;
  std::string cur;
  for (const char* p = text; *p; ++p) {
    if (*p == sep) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  parts.push_back(cur);
  return parts;
}

// Two-digit years below 70 belong to the 2000s: 5 gives 105 and 2005 gives 105 too, while 99 and
// 1999 both give 99.
int YearSince1900(int given) {
  if (given >= 1900) return given - 1900;
  return given < 70 ? given + 100 : given;
}

// Month (1-12 as written), day and year as written, in the iDate order;
// false when fewer than three parts are given.
bool SplitDate(const IntlSettings& intl, const char* text, int* month, int* day, int* year) {
  std::vector<std::string> p = Split(text, intl.date_sep[0]);
  if (p.size() < 3) return false;
  int a = atoi(p[0].c_str()), b = atoi(p[1].c_str()), c = atoi(p[2].c_str());
  // "5/6/07" is 6 May in order 0, 5 June in order 1, and 7 June of year 5 in order 2. An unknown
  // order also answers false.
  switch (intl.date_order) {
    case 0: *month = a, *day = b, *year = c; return true;
    case 1: *day = a, *month = b, *year = c; return true;
    case 2: *year = a, *month = b, *day = c; return true;
    default: return false;
  }
}

}  // namespace

IntlSettings ReadIntlSettings() {
  IntlSettings s;
  s.date_order = static_cast<int>(GetProfileIntA("intl", "iDate", 0));
  ReadSeparator("sDate", "/", s.date_sep);
  ReadSeparator("sTime", ":", s.time_sep);
  return s;
}

void FormatDateText(const IntlSettings& intl, const CivilTime& when, char* date_out) {
  int yy = when.year % 100;
  switch (intl.date_order) {
    case 0: Three(date_out, when.month, intl.date_sep, when.day, yy); break;
    case 1: Three(date_out, when.day, intl.date_sep, when.month, yy); break;
    case 2: Three(date_out, yy, intl.date_sep, when.month, when.day); break;
    default: date_out[0] = 0;
  }
}

void FormatTimeText(const IntlSettings& intl, const CivilTime& when, char* time_out) {
  // An unknown date order empties the time as well, matching what FormatDateText does with the
  // date.
  if (intl.date_order < 0 || intl.date_order > 2) {
    time_out[0] = 0;
    return;
  }
  Three(time_out, when.hour, intl.time_sep, when.minute, when.second);
}

void FormatDateTime(int mode, char* time_out, char* date_out, time_t t) {
  CivilTime when;
  // Mode 0 means UTC, any other value local time. A time that cannot be converted sets both texts
  // to "N/A".
  bool ok = mode == 0 ? UtcFields(t, &when) : LocalFields(t, &when);
  if (!ok) {
    strcpy(time_out, "N/A");
    strcpy(date_out, "N/A");
    return;
  }
  IntlSettings intl = ReadIntlSettings();
  FormatTimeText(intl, when, time_out);
  FormatDateText(intl, when, date_out);
}

void FormatDateTimeUTC(char* time_out, char* date_out, time_t t) { FormatDateTime(0, time_out, date_out, t); }
void FormatDateTimeLocal(char* time_out, char* date_out, time_t t) { FormatDateTime(1, time_out, date_out, t); }

void FormatTimeOfDay(int hours, int minutes, int seconds, char* out) {
  CivilTime when;
  when.hour = hours, when.minute = minutes, when.second = seconds;
  FormatTimeText(ReadIntlSettings(), when, out);
}

void ParseDateTimeText(const char* time_text, const char* date_text, int* hour, int* minute, int* second,
                       int* month, int* day, int* year) {
  IntlSettings intl = ReadIntlSettings();
  CivilTime today;
  LocalFields(time(nullptr), &today);
  *hour = *minute = *second = 0;
  *month = today.month - 1, *day = today.day, *year = today.year - 1900;

  std::vector<std::string> t = Split(time_text, intl.time_sep[0]);
  int* time_out[3] = {hour, minute, second};
  // Parts that are absent keep the zero set above, so "14:30" gives 14, 30 and 0.
  for (size_t i = 0; i < t.size() && i < 3; ++i) *time_out[i] = atoi(t[i].c_str());

  int m = 0, d = 0, y = 0;
  // The date is taken whole or not at all: with fewer than three parts today's date stays. In
  // order 0, "12/25/99" gives month 11, day 25, year 99. Ranges are not checked here.
  if (SplitDate(intl, date_text, &m, &d, &y)) {
    *month = m - 1, *day = d, *year = YearSince1900(y);
  }
}

int IsValidDateText(const char* date_text) {
  int m = 0, d = 0, y = 0;
  if (!SplitDate(ReadIntlSettings(), date_text, &m, &d, &y)) return 0;
  // The month must be checked first, since DaysInMonth answers 31 for a month outside its range.
  if (m < 1 || m > 12 || d < 1) return 0;
  return d <= DaysInMonth(m - 1, YearSince1900(y)) ? 1 : 0;
}

int IsValidTimeText(const char* time_text) {
  IntlSettings intl = ReadIntlSettings();
  std::vector<std::string> t = Split(time_text, intl.time_sep[0]);
  // Stricter than ParseDateTimeText: the seconds must be present.
  if (t.size() < 3) return 0;
  int h = atoi(t[0].c_str()), m = atoi(t[1].c_str()), s = atoi(t[2].c_str());
  return h >= 0 && h < 24 && m >= 0 && m < 60 && s >= 0 && s < 60 ? 1 : 0;
}

// The year counts from 1900, which is itself divisible by 4, so the first test works on the
// offset. The century rule needs the full year: 100 (2000) is a leap year, 0 (1900) is not.
int IsLeapYear(int year) {
  if (year % 4 != 0) return 0;
  int full = year + 1900;
  return (full % 100 != 0 || full % 400 == 0) ? 1 : 0;
}

// The given year is left out, because DayNumber adds its leap day through the month lengths. For
// 85 the answer is 2, from 1980 and 1984.
int CountLeapYearsSince1980(int year) {
  int count = 0;
  for (int y = 80; y < year; ++y) count += IsLeapYear(y);
  return count;
}

int DaysInMonth(int month, int year) {
  if (month < 0 || month > 11) return 31;
  return month == 1 && IsLeapYear(year) ? 29 : kMonthDays[month];
}

unsigned DayNumber(int month, int day, int year) {
  // For 1 March 1980 this is 0 + 0 + 1, and the loop adds 31 and 29 to make 61.
  long n = CountLeapYearsSince1980(year) + 365L * (year - 80) + day;
  for (int m = 0; m < month - 1 && m < 12; ++m) n += DaysInMonth(m, year);
  // Only the low 16 bits are kept, so the count wraps to 0 after 65535.
  return static_cast<unsigned short>(n);
}

void DateFromDayNumber(unsigned number, int* month, int* day, int* year) {
  long n = static_cast<unsigned short>(number);
  // Numbers start at 1, so the loop takes a year off only when more than its full length remains:
  // 366 is still 31 December 1980, and 367 becomes 1 January 1981.
  int y = 80;
  while (n > 365 + IsLeapYear(y)) n -= 365 + IsLeapYear(y), ++y;
  int m = 0;
  while (m < 11 && n > DaysInMonth(m, y)) n -= DaysInMonth(m, y), ++m;
  *month = m + 1, *day = static_cast<int>(n), *year = y;
}

void ClampDateTimeRange(int* start_hour, int* start_minute, int* start_second, int* start_month, int* start_day,
                        int* start_year, int* end_hour, int* end_minute, int* end_second, int* end_month,
                        int* end_day, int* end_year, long longest_span) {
  long long s = DayNumber(*start_month, *start_day, *start_year) * 86400LL + *start_hour * 3600LL +
                *start_minute * 60LL + *start_second;
  long long e = DayNumber(*end_month, *end_day, *end_year) * 86400LL + *end_hour * 3600LL + *end_minute * 60LL +
                *end_second;
  // The end stays fixed and the start moves forward; a span of 0 sets no limit.
  if (longest_span != 0 && s < e - longest_span) s = e - longest_span;
  // A range longer than one day is widened to whole days, from 00:00:00 to 23:59:59. This follows
  // the limit, so the result may exceed it: two days ending on day 10 at noon run from the start
  // of day 8 to the end of day 10.
  if (e - s > 86400) {
    s -= s % 86400;
    e = e - e % 86400 + 86399;
  }
  // Splits seconds back into fields: a rest of 3725 is 1 hour, 2 minutes, 5 seconds. An hour of 24
  // on input comes back as hour 0 of the next day.
  auto put = [](long long v, int* h, int* mi, int* sec, int* mo, int* d, int* y) {
    DateFromDayNumber(static_cast<unsigned>(v / 86400), mo, d, y);
    long rest = static_cast<long>(v % 86400);
    *h = rest / 3600, *mi = rest / 60 % 60, *sec = rest % 60;
  };
  put(s, start_hour, start_minute, start_second, start_month, start_day, start_year);
  put(e, end_hour, end_minute, end_second, end_month, end_day, end_year);
}

}  // namespace vxh
