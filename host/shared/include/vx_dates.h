// Dates and times as the user sees them: formatting and parsing in the
// Windows regional settings ([intl] iDate, sDate, sTime of WIN.INI), checks
// of dialog input, and the Gregorian calendar arithmetic of the scheduler and
// the report ranges. Years are counted as the C run time does: since 1900.
#pragma once

#include <windows.h>

#include <ctime>

#include "vx_local_time.h"

namespace vxh {

// Room for any date or time text made here ("%02d%s%02d%s%02d").
constexpr int kDateTimeTextLen = 16;

// The regional settings, read afresh on every call of the functions below.
struct IntlSettings {
  int date_order = 0;     // 0 month/day/year, 1 day/month/year, 2 year/month/day
  char date_sep[2] = "/";
  char time_sep[2] = ":";
};
IntlSettings ReadIntlSettings();

// Texts of given fields: the date with a two-digit year in the settings'
// order, the time as hours, minutes, seconds. An order outside 0-2 gives "".
void FormatDateText(const IntlSettings& intl, const CivilTime& when, char* date_out);
void FormatTimeText(const IntlSettings& intl, const CivilTime& when, char* time_out);

// mode 0 UTC, 1 local (the system's zone). Both outputs get "N/A" when the
// time cannot be converted. Buffers of kDateTimeTextLen.
void FormatDateTime(int mode, char* time_out, char* date_out, time_t t);
void FormatDateTimeUTC(char* time_out, char* date_out, time_t t);
void FormatDateTimeLocal(char* time_out, char* date_out, time_t t);
void FormatTimeOfDay(int hours, int minutes, int seconds, char* out);

// Splits a time text at sTime and a date text at sDate (in the iDate order).
// Outputs not given keep 0:00:00 and today's local date; month is 0-11, year
// since 1900 (two-digit years 00-69 are 2000-2069; four-digit years count).
void ParseDateTimeText(const char* time_text, const char* date_text, int* hour, int* minute, int* second,
                       int* month, int* day, int* year);

// 1 when the text names a real calendar date (all three parts given), else 0.
int IsValidDateText(const char* date_text);
// 1 when hours < 24, minutes < 60 and seconds < 60 are all given, else 0.
int IsValidTimeText(const char* time_text);

int IsLeapYear(int year);                 // year since 1900
int CountLeapYearsSince1980(int year);    // leap years y with 80 <= y < year
int DaysInMonth(int month, int year);     // month 0-11
// Day 1 is 1 January 1980; 16 bits reach the year 2159.
unsigned DayNumber(int month, int day, int year);  // month 1-12
void DateFromDayNumber(unsigned number, int* month, int* day, int* year);  // month 1-12

// Keeps a report range within `longest_span` seconds (0 = no limit) by moving
// its start, and widens a range of more than a day to whole days.
void ClampDateTimeRange(int* start_hour, int* start_minute, int* start_second, int* start_month, int* start_day,
                        int* start_year, int* end_hour, int* end_minute, int* end_second, int* end_month,
                        int* end_day, int* end_year, long longest_span);

}  // namespace vxh
