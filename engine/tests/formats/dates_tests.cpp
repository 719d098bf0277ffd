// Date layouts of the log formats, the local-clock form of hit times, the
// two-digit-year conversions and the [intl] date formatter.
//
// Zones: the tests set the zone the C run-time library sees with
// _putenv("TZ=...") and _tzset() inside this process. Under Wine the mingw
// msvcrt honours POSIX-style TZ values ("EST5EDT", "CET-1CEST", "CET-1");
// with TZ set the zone does not depend on the machine the tests run on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common_parsing_functions.h"
#include "engine_settings.h"
#include "log_dates.h"
#include "y2k_time.h"

namespace {

// Seconds since 1970 of a UTC calendar time, worked out by hand so the tests
// do not lean on the conversions they check.
time_t Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  y -= mo <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long days = era * 146097 + doe - 719468;
  return static_cast<time_t>(days) * 86400 + h * 3600 + mi * 60 + s;
}

class Zone {
 public:
  explicit Zone(const char* tz) {
    std::string v = std::string("TZ=") + tz;
    _putenv(v.c_str());
    _tzset();
  }
  ~Zone() {
    _putenv("TZ=UTC0");
    _tzset();
  }
};

// Parses a date text under a format into a fresh record, as the read whose
// date state is given; -1 for a bad date.
time_t Parse(LogDates& read, int format, const std::string& text) {
  RirRecord rec = {};
  RirRecord_InitFromLine(&rec, text.data(), static_cast<DWORD>(text.size()));
  rec.lpszDateTime = rec.lpBuffer;
  time_t t = ParseRecordDateTime(read, format, &rec) ? rec.tHitTime : -1;
  free(rec.lpBuffer);
  return t;
}
// The same as a read of its own without a forced order.
time_t Parse(int format, const std::string& text) {
  LogDates fresh{};
  return Parse(fresh, format, text);
}

// The date state of a read that forces an order.
LogDates Forced(int code) {
  LogDates read{};
  SetForcedDateOrder(read, code);
  return read;
}

TEST(Y2K, TwoDigitYearsAndUtcRecords) {
  Zone zone("EST5EDT");
  struct tm tm = {};
  tm.tm_year = 5;
  tm.tm_mday = 1;
  EXPECT_EQ(Utc(2005, 1, 1) + 5 * 3600, Y2K_mktime(&tm));
  EXPECT_EQ(105, tm.tm_year);

  struct tm seventy = {};
  seventy.tm_year = 70;
  seventy.tm_mday = 2;
  EXPECT_EQ(Utc(1970, 1, 2), Y2K_mkGMT(&seventy));
  EXPECT_EQ(70, seventy.tm_year);

  time_t out = 0;
  EXPECT_EQ(Utc(2001, 3, 5, 14, 7, 9), Y2K_mktimeEx(14, 7, 9, 2, 5, 101, &out));
  EXPECT_EQ(Utc(2001, 3, 5, 14, 7, 9), out);
  EXPECT_EQ(Utc(2005, 7, 15, 12), Y2K_mktimeEx(12, 0, 0, 6, 15, 5, nullptr));
  EXPECT_EQ(Utc(1999, 1, 1), Y2K_mktimeEx(0, 0, 0, 0, 1, 99, nullptr));
}

TEST(Y2K, UtcRecordsDoNotDependOnTheZone) {
  for (const char* tz : {"UTC0", "EST5EDT", "CET-1CEST", "JST-9"}) {
    Zone zone(tz);
    struct tm summer = {};
    summer.tm_year = 101; summer.tm_mon = 6; summer.tm_mday = 15; summer.tm_hour = 12;
    EXPECT_EQ(Utc(2001, 7, 15, 12), Y2K_mkGMT(&summer)) << tz;
    struct tm winter = {};
    winter.tm_year = 101; winter.tm_mon = 0; winter.tm_mday = 15; winter.tm_hour = 12;
    EXPECT_EQ(Utc(2001, 1, 15, 12), Y2K_mkGMT(&winter)) << tz;
  }
}

TEST(Y2K, SharedBrokenDownRecords) {
  Zone zone("EST5EDT");
  time_t t = Utc(2001, 3, 5, 14, 7, 9);
  struct tm* gm = GetGmTm(&t);
  EXPECT_EQ(14, gm->tm_hour);
  EXPECT_EQ(1, gm->tm_wday);
  struct tm* local = GetLocalTm(&t);
  EXPECT_EQ(9, local->tm_hour);
  EXPECT_EQ(gm, GetGmTm(&t));  // one shared record per function
  struct tm* none = GetGmTm(nullptr);
  EXPECT_EQ(70, none->tm_year);
  EXPECT_EQ(1, none->tm_mday);
}

TEST(FormatIntlDateTime, CodesOrdersAndSeparators) {
  EngineSettings saved = Engine_Settings();
  struct tm tm = {};
  tm.tm_year = 101; tm.tm_mon = 2; tm.tm_mday = 5; tm.tm_hour = 14; tm.tm_min = 7; tm.tm_sec = 9;
  tm.tm_wday = 1; tm.tm_yday = 63;
  char out[100];
  struct Case { int order; char dateSep; char timeSep; const char* format; const char* expected; } cases[] = {
      {0, '/', ':', "%A %B %d, %Y - %T", "Monday March 05, 2001 - 14:07:09"},
      {1, '.', ':', "%D", "05.03.01"},
      {2, '/', ':', "%D", "01/03/05"},
      {0, '/', ':', "%D", "03/05/01"},
      {0, '/', '.', "%a %b %H%M%S %y %m %j %%", "Mon Mar 140709 01 03 064 %"},
      {0, '/', ':', "x%qy", "xy"},
      {0, '/', ':', "end%", "end"},
      {5, '/', ':', "[%D][%T]", "[][]"},
  };
  for (const Case& c : cases) {
    Engine_Settings().systemDateOrder = static_cast<uint16_t>(c.order);
    Engine_Settings().systemDateSeparator[0] = c.dateSep;
    Engine_Settings().systemTimeSeparator[0] = c.timeSep;
    int n = FormatIntlDateTime(out, sizeof out, c.format, &tm, nullptr);
    EXPECT_STREQ(c.expected, out) << c.format;
    EXPECT_EQ(static_cast<int>(strlen(c.expected)), n);
  }
  Engine_Settings() = saved;

  struct tm noon = tm;
  noon.tm_hour = 11; noon.tm_min = 59;
  FormatIntlDateTime(out, sizeof out, "%p", &noon, nullptr);
  EXPECT_STREQ("am", out);
  noon.tm_hour = 12; noon.tm_min = 0;
  FormatIntlDateTime(out, sizeof out, "%p", &noon, nullptr);
  EXPECT_STREQ("pm", out);

  // Never past the buffer, names included.
  char small[8];
  memset(small, 'Z', sizeof small);
  EXPECT_EQ(7, FormatIntlDateTime(small, sizeof small, "%A %B", &tm, nullptr));
  EXPECT_STREQ("Monday ", small);
}

TEST(FormatIntlDateTime, ReportLanguageNamesAndOrder) {
  ReportLanguageDateView lang = {};
  const char* days[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  const char* months[12] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  for (int i = 0; i < 7; ++i) lang.shortWeekdays[i] = lang.longWeekdays[i] = days[i];
  for (int i = 0; i < 12; ++i) lang.shortMonths[i] = lang.longMonths[i] = months[i];
  lang.intlTexts[0] = ".";
  lang.intlTexts[1] = ":";
  lang.dateOrder = 1;
  struct tm tm = {};
  tm.tm_year = 101; tm.tm_mon = 2; tm.tm_mday = 5; tm.tm_hour = 14; tm.tm_min = 7; tm.tm_sec = 9; tm.tm_wday = 1;
  char out[64];
  FormatIntlDateTime(out, sizeof out, "%a %b %D %T", &tm, reinterpret_cast<const ReportLanguage*>(&lang));
  EXPECT_STREQ("Mo Mrz 05.03.01 14:07:09", out);
}

TEST(LogDates, CommonLogZones) {
  // One read throughout: what it keeps of a zone must not outlive the zone.
  LogDates read{};
  // A written zone other than +0000 keeps the wall clock as written.
  {
    Zone zone("EST5EDT");
    EXPECT_EQ(Utc(1998, 10, 10, 13, 55, 36), Parse(read, 2, "10/Oct/1998:13:55:36 -0700"));
    EXPECT_EQ(Utc(1998, 10, 10, 13, 55, 36), Parse(read, 2, "10/Oct/1998:13:55:36 +0200"));
  }
  // +0000 (or no zone) is UTC, turned into this machine's wall clock.
  {
    Zone east("CET-1");
    EXPECT_EQ(Utc(1998, 10, 10, 14, 55, 36), Parse(read, 2, "10/Oct/1998:13:55:36 +0000"));
    EXPECT_EQ(Utc(1998, 10, 10, 14, 55, 36), Parse(read, 2, "10/Oct/1998:13:55:36"));
  }
  {
    Zone west("EST5EDT");
    EXPECT_EQ(Utc(1998, 10, 10, 9, 55, 36), Parse(read, 2, "10/Oct/1998:13:55:36 +0000"));
    EXPECT_EQ(Utc(2001, 1, 15, 7), Parse(read, 2, "15/Jan/2001:12:00:00 +0000"));
    EXPECT_EQ(Utc(2001, 7, 15, 8), Parse(read, 2, "15/Jul/2001:12:00:00 +0000"));
  }
  // Across the autumn change of a zone east of UTC, one hour apart.
  {
    Zone east("CET-1CEST");
    EXPECT_EQ(Utc(2001, 10, 27, 14), Parse(read, 2, "27/Oct/2001:12:00:00 +0000"));
    EXPECT_EQ(Utc(2001, 10, 29, 13), Parse(read, 2, "29/Oct/2001:12:00:00 +0000"));
    // Lines of the same hour reuse the hour's conversion; minutes still count.
    EXPECT_EQ(Utc(2001, 10, 29, 13, 59, 58), Parse(read, 2, "29/Oct/2001:12:59:58 +0000"));
  }
  // The weekday form: the weekday is skipped.
  EXPECT_EQ(Utc(1998, 3, 10, 10), Parse(2, "Tue, 10 Mar 1998 10:00:00 +0100"));
  // A zone written with a leading letter before its sign.
  EXPECT_EQ(Utc(1998, 3, 10, 10), Parse(2, "10/Mar/1998:10:00:00 Z+0100"));
}

// What a read keeps from one line to the next never changes an answer: each
// date reads in a read that has seen the dates before it as in a fresh one.
TEST(LogDates, ReadsThatRememberAnswerAsFreshOnes) {
  Zone east("CET-1CEST");
  LogDates read{};
  for (const char* text : {"10/Oct/1998:13:55:36 +0000", "10/Oct/1998:13:55:59 +0000", "10/Oct/1998:13:55:07 -0700",
                           "10/Oct/1998:13:55:08 +0000", "10/Oct/1998:13:56:08 +0000", "11/Oct/1998:13:56:08 +0000",
                           "11/Oct/1998:13:56", "11/Oct/1998:13:56:3x +0000", "11/Oct/1998:13:56:09 +00001",
                           "11/Oct/1998:13:56:99 +0000", "11/Oct/1998:13:56:10 +0000", "11/Nov/1998:13:56:10 +0000",
                           "11/Nov/1998:13:56:11 +0000 ", "25/Oct/1998:01:59:59 +0000", "25/Oct/1998:02:00:00 +0000",
                           "25/Oct/1998:02:00:01 +0000", "31/Foo/1998:02:00:01 +0000", "31/Oct/1998:24:00:01 +0000"}) {
    EXPECT_EQ(Parse(2, text), Parse(read, 2, text)) << text;
  }
}

TEST(LogDates, BadDatesFail) {
  Zone zone("UTC0");
  for (const char* text : {"32/Oct/1998:13:55:36 -0700", "0/Oct/1998:13:55:36 -0700", "10/Foo/1998:13:55:36 -0700",
                           "10/Oct/1992:13:55:36 -0700", "10/Oct/69:13:55:36 -0700", "10/Oct/2036:00:00:00 -0700",
                           "10/Oct/1998:24:00:00 -0700", "10/Oct/1998:13:60:00 -0700", "10/Oct/150:13:55:36",
                           "10/Oct", "", "garbage", "10/10/1998:13:55:36"}) {
    EXPECT_EQ(-1, Parse(2, text)) << text;
  }
  EXPECT_EQ(-1, Parse(7, "10/Oct/1998:13:55:36 -0700"));
  EXPECT_NE(-1, Parse(2, "10/Oct/98:13:55:36 -0700"));
}

TEST(LogDates, NumericDatesFollowTheDateOrder) {
  Zone zone("CET-1");
  EngineSettings saved = Engine_Settings();
  Engine_Settings().engineDateOrder = 0;
  LogDates none = Forced(0);
  EXPECT_EQ(Utc(1998, 3, 16, 10, 30), Parse(none, 3, "3/16/98, 10:30:00"));
  EXPECT_EQ(-1, Parse(none, 3, "16.3.98, 10:30:00"));  // '.' is no separator here
  EXPECT_EQ(-1, Parse(none, 3, "1998-03-16 10:30:00"));
  LogDates dmy = Forced(9);
  EXPECT_EQ(Utc(1998, 3, 16, 10, 30), Parse(dmy, 3, "16.3.98, 10:30:00"));
  LogDates ymd = Forced(10);
  EXPECT_EQ(Utc(1998, 3, 16, 10, 30), Parse(ymd, 3, "1998-03-16 10:30:00"));
  // Reads forcing different orders, taken in turn, keep to their own.
  EXPECT_EQ(Utc(1998, 3, 16, 10, 30), Parse(none, 3, "3/16/98, 10:30:00"));
  EXPECT_EQ(Utc(1998, 3, 17, 10, 30), Parse(dmy, 3, "17/3/98, 10:30:00"));
  EXPECT_EQ(-1, Parse(none, 3, "17.3.98, 10:30:00"));
  Engine_Settings().engineDateOrder = 1;
  EXPECT_EQ(Utc(1998, 3, 16, 10, 30), Parse(none, 3, "16/3/98, 10:30:00"));
  Engine_Settings() = saved;

  struct tm tm;
  EXPECT_EQ(1, ParseLogDate("3/16/98, 10:30:00", 2, 8, &tm));
  EXPECT_EQ(2, tm.tm_mon);
  EXPECT_EQ(16, tm.tm_mday);
  EXPECT_EQ(98, tm.tm_year);
}

TEST(LogDates, NumericDatesReadAlikeInTheUsualAndOtherShapes) {
  struct Case {
    const char* text;
    int defaultOrder, forcedOrder;
    int ok, mon, mday, year, hour, min, sec;
  } cases[] = {
      {"3/16/98, 10:30:00", 0, 0, 1, 2, 16, 98, 10, 30, 0},
      {"16/3/98, 10:30:00", 1, 0, 1, 2, 16, 98, 10, 30, 0},
      {"98/3/16, 10:30:00", 2, 0, 1, 2, 16, 98, 10, 30, 0},
      {"16/3/98, 10:30:00", 0, 9, 1, 2, 16, 98, 10, 30, 0},
      {"03/16/2024, 07:05:09", 0, 0, 1, 2, 16, 124, 7, 5, 9},
      {"3/16/24, 23:59:59", 0, 0, 1, 2, 16, 124, 23, 59, 59},
      // Shapes the quick read leaves to the token walk.
      {"3/16/98,  10:30:00", 0, 0, 1, 2, 16, 98, 10, 30, 0},
      {"3/16/98, 10:30:00 PM", 0, 0, 1, 2, 16, 98, 10, 30, 0},
      {"3/16/98, 10:30", 0, 0, 1, 2, 16, 98, 10, 30, 0},
      {"3/16/00098, 10:30:00", 0, 0, 1, 2, 16, 98, 10, 30, 0},
      {"3/16/12345, 10:30:00", 0, 0, 0, 2, 16, 10445, 10, 30, 0},
      {"13/1/98, 10:30:00", 0, 0, 0, 12, 1, 98, 10, 30, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    struct tm tm;
    EXPECT_EQ(c.ok, ParseLogDate(c.text, c.defaultOrder, c.forcedOrder, &tm));
    EXPECT_EQ(c.mon, tm.tm_mon);
    EXPECT_EQ(c.mday, tm.tm_mday);
    EXPECT_EQ(c.year, tm.tm_year);
    EXPECT_EQ(c.hour, tm.tm_hour);
    EXPECT_EQ(c.min, tm.tm_min);
    EXPECT_EQ(c.sec, tm.tm_sec);
  }
}

TEST(LogDates, TabSeparatedDatesAreUtcAndMarkTheOrder) {
  Zone zone("CET-1");
  LogDates mdy = Forced(8);
  LogDates other = Forced(8);
  EXPECT_EQ(Utc(1998, 3, 16, 11, 30), Parse(mdy, 5, "3/16/98 10:30:00"));
  EXPECT_EQ(34, GetForcedDateOrder(mdy));
  EXPECT_EQ(Utc(1998, 3, 17, 11, 30), Parse(mdy, 5, "3/17/98 10:30:00"));
  EXPECT_EQ(34, GetForcedDateOrder(mdy));
  // Only the read that met the line is marked.
  EXPECT_EQ(8, GetForcedDateOrder(other));
}

TEST(LogDates, RequestLogAndFixedPlaceLayouts) {
  Zone zone("CET-1");
  EXPECT_EQ(Utc(1998, 3, 16, 10, 30), Parse(4, "Mar 16 10:30:00 1998"));
  EXPECT_EQ(-1, Parse(4, "Mar 16 10:30:00"));  // no year
  EXPECT_EQ(-1, Parse(4, "Xyz 16 10:30:00 1998"));
  EXPECT_EQ(Utc(1998, 3, 16, 11, 30, 5), Parse(12, "980316-103005"));
  EXPECT_EQ(-1, Parse(12, "9803"));
  EXPECT_EQ(-1, Parse(12, "981316-103005"));
}

TEST(LogDates, UtcToLocalClock) {
  RirRecord rec = {};
  {
    Zone west("EST5EDT");
    rec.tHitTime = Utc(2001, 7, 15, 12);
    UTCToLocalClock(&rec);
    EXPECT_EQ(Utc(2001, 7, 15, 8), rec.tHitTime);
  }
  {
    Zone east("JST-9");
    rec.tHitTime = Utc(2001, 1, 15, 20);
    UTCToLocalClock(&rec);
    EXPECT_EQ(Utc(2001, 1, 16, 5), rec.tHitTime);
  }
}

TEST(LogDates, ForcedOrderCodes) {
  LogDates read{};
  EXPECT_EQ(1, SetForcedDateOrder(read, 36));
  EXPECT_EQ(36, GetForcedDateOrder(read));
  EXPECT_EQ(0, SetForcedDateOrder(read, 7));
  EXPECT_EQ(0, GetForcedDateOrder(read));
}

}  // namespace
