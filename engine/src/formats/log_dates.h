// Dates and times of log lines: the layouts of the formats, the date order
// the parsers obey, and the turn from UTC into the engine's local-clock form
// (a time_t whose UTC reading is the wall-clock time of this machine's zone).
#pragma once

#include <ctime>

#include "quillan_record.h"

// The date state of one read of logs: the date order its parsers obey and
// the conversion they keep. Each LogFile owns one, so reads never disturb
// each other. All zero is a fresh state without a forced order.
struct LogDates {
  int forcedOrder;  // a date-order code below, or 0
  // The last hour converted: its start and the local-clock shift hold for
  // every time of that hour in the same zone.
  struct Hour {
    bool valid;
    int year, mon, mday, hour;
    long zone;
    int daylight;
    time_t start;
    long shift;
  } hour;
  // The last common-log date in the usual layout: the lines of one minute
  // differ in the seconds only, so its fields are taken again for them.
  struct Minute {
    bool valid;
    char text[27];  // "10/Oct/1998:13:55:36 -0700"
    struct tm fields;
    bool fromUTC;
  } minute;
  // The last date texts a proxy line parser turned whole, in layouts whose
  // bytes but the two digits of seconds decide every other field: a text
  // equal to one but in those digits is that minute's time plus its
  // seconds. Kept with all else that decides the time: the layout, the
  // date orders and the zone.
  struct Recent {
    bool valid;
    int layout, defaultOrder, forcedOrder;
    long zone;
    int daylight;
    size_t length, secondsAt;
    char text[40];
    time_t minute;
  } recent[2];
  int recentLast;  // the entry used last
};

// Date-order codes: 8 month/day/year, 9 day/month/year, 10 year/month/day;
// 34..36 the same once a tab-separated line was read; anything else none.
// A valid code becomes the forced order of the read (result 1); anything
// else clears it (result 0).
int SetForcedDateOrder(LogDates& dates, int code);
int GetForcedDateOrder(const LogDates& dates);

// tHitTime from lpszDateTime by the layout of the format (2, 3, 4, 5, 12).
// 1, or 0 for a bad date. The text is read, not changed.
int ParseRecordDateTime(LogDates& dates, int formatCode, RirRecord* record);
// A numeric date and time ("3/16/98, 10:30:00") by the forced order (a
// date-order code), or by defaultOrder (0 m/d/y, 1 d/m/y, 2 y/m/d) when none
// is forced. Fills tm (cleared first); the result is IsValidLogTime of it.
int ParseLogDate(const char* text, int defaultOrder, int forcedOrder, struct tm* tm);
// The local-clock hit time of valid UTC fields (Y2K_mkGMT plus
// LocalClockShift), from the hour the read converted last when it is the
// same; -1 when the conversion fails.
time_t LocalHitTimeFromUTC(LogDates& dates, const struct tm& fields);
// The hit time of valid fields that show the local wall-clock time already
// (the fields read as UTC); -1 when the conversion fails.
time_t LocalHitTime(LogDates& dates, const struct tm& fields);
// Turns a tHitTime that holds UTC into the local-clock form.
void UTCToLocalClock(RirRecord* record);
