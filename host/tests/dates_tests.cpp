// Regional date and time texts, dialog-input checks and calendar helpers.
#include <gtest/gtest.h>

#include <string>

#include "intl_override.h"
#include "vx_dates.h"

namespace {

// googletest builds a new fixture object for each test, so intl_ reads the user's three settings
// before the body runs and its destructor writes them back afterwards, even when an assertion has
// ended the test early.
class Intl : public ::testing::Test {
 protected:
  void set(const char* order, const char* date_sep, const char* time_sep) { intl_.set(order, date_sep, time_sep); }
  schedtest::IntlOverride intl_;
};

// The all-zero zone has no bias and no daylight time, so the fields go into the time_t unshifted
// and the expected texts hold on a machine in any zone.
time_t Utc(int y, int mo, int d, int h, int mi, int s) {
  const TIME_ZONE_INFORMATION utc = {};
  return vxh::LocalToUtc(vxh::CivilTime{y, mo, d, h, mi, s}, &utc);
}

}  // namespace

TEST_F(Intl, DatesAndTimesFollowTheRegionalSettings) {
  struct Case {
    const char *order, *date_sep, *time_sep;
    time_t when;
    const char *date, *time;
  } cases[] = {
      {"1", ".", ":", Utc(1999, 3, 5, 10, 7, 9), "05.03.99", "10:07:09"},
      {"0", "/", ":", Utc(1999, 3, 5, 10, 7, 9), "03/05/99", "10:07:09"},
      {"2", "-", ".", Utc(1999, 3, 5, 10, 7, 9), "99-03-05", "10.07.09"},
      {"0", "/", ":", Utc(2000, 1, 1, 0, 0, 0), "01/01/00", "00:00:00"},
      {"0", "/", ":", Utc(2100, 12, 31, 23, 59, 59), "12/31/00", "23:59:59"},
      {"3", "/", ":", Utc(1999, 3, 5, 10, 7, 9), "", ""},
  };
  for (const Case& c : cases) {
    set(c.order, c.date_sep, c.time_sep);
    // Both buffers start as "x", so the empty texts expected for iDate 3 must have been written by
    // the formatter. The time buffer is the first argument, the date buffer the second.
    char date[vxh::kDateTimeTextLen] = "x", time_text[vxh::kDateTimeTextLen] = "x";
    vxh::FormatDateTimeUTC(time_text, date, c.when);
    EXPECT_STREQ(date, c.date) << "iDate " << c.order;
    EXPECT_STREQ(time_text, c.time) << "iDate " << c.order;
  }

  set("1", ".", ":");
  char date[vxh::kDateTimeTextLen], time_text[vxh::kDateTimeTextLen];
  // Taken from local time to UTC and back, the fields must come out as they went in, whatever zone
  // the machine uses.
  vxh::FormatDateTimeLocal(time_text, date, vxh::LocalToUtc(vxh::CivilTime{1999, 3, 5, 10, 7, 9}));
  EXPECT_STREQ(date, "05.03.99");
  EXPECT_STREQ(time_text, "10:07:09");
  vxh::FormatTimeOfDay(7, 5, 3, time_text);
  EXPECT_STREQ(time_text, "07:05:03");
  // About 634 years before 1970: the formatter answers such a time with "N/A" in both texts.
  vxh::FormatDateTimeUTC(time_text, date, -20000000000LL);
  EXPECT_STREQ(date, "N/A");
  EXPECT_STREQ(time_text, "N/A");
}

TEST_F(Intl, MissingSettingsGiveMonthDayYearWithSlashAndColon) {
  set(nullptr, nullptr, nullptr);
  char date[vxh::kDateTimeTextLen], time_text[vxh::kDateTimeTextLen];
  vxh::FormatDateTimeUTC(time_text, date, Utc(1999, 3, 5, 10, 7, 9));
  EXPECT_STREQ(date, "03/05/99");
  EXPECT_STREQ(time_text, "10:07:09");
}

TEST_F(Intl, ParsingReadsTheSettingsOrderAndFillsWhatIsMissing) {
  set("0", "/", ":");
  int h, mi, s, mo, d, y;
  vxh::ParseDateTimeText("10:07:09", "01/01/00", &h, &mi, &s, &mo, &d, &y);
  // Parsed months count from 0 and years from 1900: "01/01/00" gives month 0, day 1, year 100, so
  // 00 means 2000.
  EXPECT_EQ((std::vector<int>{h, mi, s, mo, d, y}), (std::vector<int>{10, 7, 9, 0, 1, 100}));
  vxh::ParseDateTimeText("23:05:00", "12/31/1999", &h, &mi, &s, &mo, &d, &y);
  EXPECT_EQ((std::vector<int>{mo, d, y}), (std::vector<int>{11, 31, 99}));

  set("1", ".", ":");
  vxh::ParseDateTimeText("8", "", &h, &mi, &s, &mo, &d, &y);
  vxh::CivilTime today;
  // An hour alone leaves minutes and seconds at 0, and an empty date becomes today. LocalFields
  // counts months from 1 and gives the full year, hence the - 1 and - 1900 below.
  vxh::LocalFields(time(nullptr), &today);
  EXPECT_EQ((std::vector<int>{h, mi, s, mo, d, y}),
            (std::vector<int>{8, 0, 0, today.month - 1, today.day, today.year - 1900}));
}

TEST_F(Intl, OnlyRealDatesAndTimesAreValid) {
  set("1", "/", ":");
  struct Case {
    const char* text;
    int valid;
  } dates[] = {
      {"30/04/99", 1}, {"31/04/99", 0}, {"29/02/99", 0}, {"29/02/00", 1}, {"29/02/2000", 1},
      {"29/02/2100", 0}, {"30/02/00", 0}, {"31/12/99", 1}, {"01/13/99", 0}, {"00/01/99", 0},
      {"28/02", 0}, {"", 0},
  };
  // The year 00 is checked as 2000, a leap year by the 400-year rule, so 29/02/00 passes while
  // 29/02/2100 fails.
  for (const Case& c : dates) EXPECT_EQ(vxh::IsValidDateText(c.text), c.valid) << c.text;
  // The check is stricter than ParseDateTimeText, which fills in what is left out: "10:00" without
  // seconds is refused here.
  Case times[] = {{"23:59:59", 1}, {"00:00:00", 1}, {"24:00:00", 0}, {"10:60:00", 0}, {"10:00:60", 0},
                  {"10:00", 0}, {"", 0}};
  for (const Case& c : times) EXPECT_EQ(vxh::IsValidTimeText(c.text), c.valid) << c.text;
}

TEST(Calendar, DayNumbersCountFrom1980AndRoundTrip) {
  EXPECT_EQ(vxh::DayNumber(1, 1, 80), 1u);
  int m, d, y;
  // 1980 has 366 days, so day 366 is still its 31 December, and 365 more end 1981.
  vxh::DateFromDayNumber(366, &m, &d, &y);
  EXPECT_EQ((std::vector<int>{m, d, y}), (std::vector<int>{12, 31, 80}));
  vxh::DateFromDayNumber(366 + 365, &m, &d, &y);
  EXPECT_EQ((std::vector<int>{m, d, y}), (std::vector<int>{12, 31, 81}));
  EXPECT_EQ(vxh::DayNumber(3, 1, 100), vxh::DayNumber(2, 29, 100) + 1);  // 2000 is a leap year
  EXPECT_EQ(vxh::DayNumber(3, 1, 200), vxh::DayNumber(2, 28, 200) + 1);  // 2100 is not

  // Day 65534 lies in 2159, so the loop also crosses 2100. Months count from 1 here but from 0 in
  // DaysInMonth, hence m - 1.
  for (unsigned n = 1; n < 65535; ++n) {
    vxh::DateFromDayNumber(n, &m, &d, &y);
    ASSERT_EQ(vxh::DayNumber(m, d, y), n);
    ASSERT_LE(d, vxh::DaysInMonth(m - 1, y));
  }
  // The year passed in is not counted itself: 80 gives 0 although 1980 is a leap year.
  EXPECT_EQ(vxh::CountLeapYearsSince1980(80), 0);
  EXPECT_EQ(vxh::CountLeapYearsSince1980(101), 6);  // 1980 .. 2000
}

TEST(Calendar, ReportRangesAreCutToTheLongestSpanAndWidenedToWholeDays) {
  struct Range {
    int h, mi, s, mo, d, y;
  };
  struct Case {
    Range start, end;
    long span;
    Range want_start, want_end;
  } cases[] = {
      {{10, 0, 0, 3, 1, 99}, {9, 30, 0, 3, 4, 99}, 0, {0, 0, 0, 3, 1, 99}, {23, 59, 59, 3, 4, 99}},
      {{10, 0, 0, 3, 1, 99}, {9, 30, 0, 3, 11, 99}, 2 * 86400, {0, 0, 0, 3, 9, 99}, {23, 59, 59, 3, 11, 99}},
      {{8, 0, 0, 12, 31, 99}, {7, 0, 0, 1, 1, 100}, 0, {8, 0, 0, 12, 31, 99}, {7, 0, 0, 1, 1, 100}},
  };
  // The clamp writes through its pointers, so it works on a copy of the case. In the second case
  // two days back from 11 March move the start to 9 March, then both ends widen to whole days. The
  // third spans 23 hours, less than a day, and keeps its times.
  for (Case c : cases) {
    Range& s = c.start;
    Range& e = c.end;
    vxh::ClampDateTimeRange(&s.h, &s.mi, &s.s, &s.mo, &s.d, &s.y, &e.h, &e.mi, &e.s, &e.mo, &e.d, &e.y, c.span);
    EXPECT_EQ((std::vector<int>{s.h, s.mi, s.s, s.mo, s.d, s.y}),
              (std::vector<int>{c.want_start.h, c.want_start.mi, c.want_start.s, c.want_start.mo, c.want_start.d,
                                c.want_start.y}));
    EXPECT_EQ((std::vector<int>{e.h, e.mi, e.s, e.mo, e.d, e.y}),
              (std::vector<int>{c.want_end.h, c.want_end.mi, c.want_end.s, c.want_end.mo, c.want_end.d,
                                c.want_end.y}));
  }
}
