// Interval slot labels and the report period text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "analysis_tables.h"
#include "interval_texts.h"
#include "report_language.h"

namespace {

// Uses malloc because ~Fixture releases these strings with free.
char* dup(const char* s) { return strcpy(static_cast<char*>(malloc(strlen(s) + 1)), s); }

// Must not be copied: lang->intervals points into this object's own scales array, and the
// destructor frees what the members hold. block is declared before t because t is initialised by
// locking it.
struct Fixture {
  HGLOBAL block = AllocAnalysisTables();
  AnalysisTables* t = static_cast<AnalysisTables*>(GlobalLock(block));
  ReportLanguage* lang = static_cast<ReportLanguage*>(calloc(1, sizeof(ReportLanguage)));
  IntervalScale scales[2];

  Fixture() {
    scales[0].pointFormat = dup("%H:%M");
    scales[0].rangeFormat = dup("%d.%m.%Y");
    scales[0].name = dup("Hourly");
    scales[1].pointFormat = dup("%m/%d");
    scales[1].rangeFormat = dup("%m/%d/%Y");
    scales[1].name = dup("Daily");
    lang->intervals = scales;
    lang->intervalCount = 2;
    // Each test attaches lang itself, which lets the case without a language run first.
    t->Language = nullptr;
  }
  ~Fixture() {
    for (auto& s : scales) {
      free(s.pointFormat);
      free(s.rangeFormat);
      free(s.name);
    }
    free(lang);
    // t points into the locked block, so it is unusable from here on.
    GlobalUnlock(block);
    FreeAnalysisTables(block);
  }
};

constexpr uint32_t k2001_03_05 = 983750400;  // 2001-03-05 00:00:00 UTC

}  // namespace

TEST(IntervalTexts, HourlySlotsShowStartAndEnd) {
  Fixture f;
  f.t->IntervalCount = 24;
  f.t->IntervalKind = 0;
  f.t->IntervalLength = 3600;
  f.t->StartTime = k2001_03_05 + 1800;  // the session starts mid-slot
  f.t->IntervalBase = k2001_03_05;
  f.t->EndTime = k2001_03_05 + 86399;
  char out[kIntervalTextSize];
  // Slots count from IntervalBase: 14 * 3600 s gives 14:00:00, and the end is the slot's last
  // second, 3599 s later.
  ASSERT_EQ(FormatIntervalLabel(f.t, 14, out), 1);
  EXPECT_STREQ(out, "14:00:00 - 14:59:59");
  ASSERT_EQ(FormatIntervalStart(f.t, 0, out), 1);
  EXPECT_STREQ(out, "");  // no language: no start format
  f.t->Language = f.lang;
  // Slot 0 is cut to StartTime, 00:30, while slot 2 stays on the base grid at 02:00, not 02:30.
  ASSERT_EQ(FormatIntervalStart(f.t, 0, out), 1);
  EXPECT_STREQ(out, "00:30");
  ASSERT_EQ(FormatIntervalStart(f.t, 2, out), 1);
  EXPECT_STREQ(out, "02:00");
  char period[kReportPeriodSize];
  ASSERT_EQ(FormatReportPeriod(f.t, period), 1);
  EXPECT_STREQ(period, "05.03.2001 - 05.03.2001 (Hourly)");
}

TEST(IntervalTexts, DailySlotsAreOneDateAndOutOfRangeSlotsEmpty) {
  Fixture f;
  f.t->Language = f.lang;
  f.t->IntervalCount = 7;
  f.t->IntervalKind = 1;
  f.t->IntervalLength = 86400;
  f.t->StartTime = f.t->IntervalBase = k2001_03_05;
  char out[kIntervalTextSize];
  ASSERT_EQ(FormatIntervalLabel(f.t, 1, out), 1);
  EXPECT_STREQ(out, "03/06");
  // Stale text shows that a rejected slot also clears the buffer.
  strcpy(out, "junk");
  // With seven slots the valid indexes are 0 to 6, so 7 is the first one past the end.
  EXPECT_EQ(FormatIntervalLabel(f.t, 7, out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(FormatIntervalStart(f.t, -1, out), 0);
  EXPECT_STREQ(out, "");
}
