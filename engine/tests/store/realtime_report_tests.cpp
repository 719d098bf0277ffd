// Real-time report ranges from the current time or the data's span, the
// month tables of ranges reported by months, and the report intervals of a
// range.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "analysis_settings.h"
#include "analysis_tables.h"
#include "quillan_ini.h"
#include "brisklane_db.h"
#include "engine_register.h"
#include "folders.h"
#include "log_timespan.h"
#include "quillan_fileinfo.h"
#include "quillan_realtime.h"
#include "quillan_report.h"
#include "quillan_register.h"
#include "quillan_serverlist.h"
#include "realtime_report.h"
#include "realtime_slots.h"
#include "report_sections.h"
#include "report_session.h"
#include "vx_protocol.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {

using enginetest::ClfLine;

// Builds a local wall-clock time: months count from 1 here and from 0 in struct tm, and the hour,
// minute and second default to midnight. tm_isdst is -1 so that mktime works out itself whether
// daylight saving applies on that date; a fixed 0 would shift summer dates by an hour in zones
// that have it.
time_t Local(int year, int mon, int day, int h = 0, int m = 0, int s = 0) {
  struct tm t {};
  t.tm_year = year - 1900;
  t.tm_mon = mon - 1;
  t.tm_mday = day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return mktime(&t);
}

// One expectation: called at the moment now, the range kind must give start to end. Both are
// inclusive, so a range of whole days ends at 23:59:59.
struct RangeCase {
  uint16_t kind;
  time_t now;
  time_t start, end;
};

// The 30 days of kind 15 include today: from 9 February 2023 there are 20 days of February and 10
// of March, while the leap year 2024 starts a day later, on the 10th. Kind 11 covers the two full
// weeks before the current one: on Tuesday 12 March that is 25 February to 9 March. Kinds 17 and
// 19 step back into the previous year when now lies in its first quarter or half.
TEST(RealtimeRange, NamedRangesFromNow) {
  const RangeCase cases[] = {
      // Last month in January: all of December before.
      {14, Local(2024, 1, 15, 9), Local(2023, 12, 1), Local(2023, 12, 31, 23, 59, 59)},
      // This week on a Tuesday: Sunday to Saturday.
      {7, Local(2024, 3, 12, 14), Local(2024, 3, 10), Local(2024, 3, 16, 23, 59, 59)},
      // Last week across a month start.
      {8, Local(2024, 3, 5, 14), Local(2024, 2, 25), Local(2024, 3, 2, 23, 59, 59)},
      // Last 30 days: February's length decides.
      {15, Local(2023, 3, 10, 8), Local(2023, 2, 9), Local(2023, 3, 10, 23, 59, 59)},
      {15, Local(2024, 3, 10, 8), Local(2024, 2, 10), Local(2024, 3, 10, 23, 59, 59)},
      {5, Local(2024, 6, 3, 8), Local(2024, 6, 3), Local(2024, 6, 3, 23, 59, 59)},
      {6, Local(2024, 3, 1, 8), Local(2024, 2, 29), Local(2024, 2, 29, 23, 59, 59)},
      {13, Local(2024, 2, 20), Local(2024, 2, 1), Local(2024, 2, 29, 23, 59, 59)},
      {17, Local(2024, 2, 20), Local(2023, 10, 1), Local(2023, 12, 31, 23, 59, 59)},
      {16, Local(2024, 8, 20), Local(2024, 7, 1), Local(2024, 9, 30, 23, 59, 59)},
      {19, Local(2024, 4, 20), Local(2023, 7, 1), Local(2023, 12, 31, 23, 59, 59)},
      {18, Local(2024, 8, 20), Local(2024, 7, 1), Local(2024, 12, 31, 23, 59, 59)},
      {11, Local(2024, 3, 12, 14), Local(2024, 2, 25), Local(2024, 3, 9, 23, 59, 59)},
      {23, Local(2024, 5, 2), Local(2023, 1, 1), Local(2023, 12, 31, 23, 59, 59)},
      {24, Local(2024, 5, 2), Local(2023, 1, 1), Local(2024, 12, 31, 23, 59, 59)},
  };
  for (const RangeCase& c : cases) {
    // Start and end are reset for each case, so a kind that left them alone would fail instead of
    // passing on the values of the case before.
    uint32_t start = 0, end = 0;
    CalculateRealtimeRange(c.kind, &start, &end, c.now);
    EXPECT_EQ(start, static_cast<uint32_t>(c.start)) << "kind " << c.kind;
    EXPECT_EQ(end, static_cast<uint32_t>(c.end)) << "kind " << c.kind;
  }
}

// Start and end go in as well as out: on entry start tells where the log begins. At 10:17:40 the
// expected start is 10:03:00 and not 10:02:40, because the range begins on a full minute, while
// its end keeps the seconds of now.
TEST(RealtimeRange, Last15MinutesDependsOnWhereTheLogBegins) {
  time_t now = Local(2024, 5, 7, 10, 17, 40);
  uint32_t start = static_cast<uint32_t>(now - 86400), end = static_cast<uint32_t>(now);
  CalculateRealtimeRange(kRangeLast15Minutes, &start, &end, now);
  EXPECT_EQ(start, static_cast<uint32_t>(Local(2024, 5, 7, 10, 3, 0)));
  EXPECT_EQ(end, static_cast<uint32_t>(now));

  // This log begins at 10:10, later than the 10:03 the range would need, so start becomes now and
  // the range shrinks to a single moment. End still holds now from the first call.
  start = static_cast<uint32_t>(Local(2024, 5, 7, 10, 10, 0));
  CalculateRealtimeRange(kRangeLast15Minutes, &start, &end, now);
  EXPECT_EQ(start, static_cast<uint32_t>(now));
  EXPECT_EQ(end, static_cast<uint32_t>(now));
}

// The real clock is passed on purpose: the outcome must not depend on it, as the caller's span has
// to come back unchanged.
TEST(RealtimeRange, LogBasedKindsKeepAllOfLogUntouched) {
  uint32_t start = 1000, end = 2000;
  CalculateRealtimeRange(kRangeAllOfLog, &start, &end, time(nullptr));
  EXPECT_EQ(start, 1000u);
  EXPECT_EQ(end, 2000u);
}

TEST(RealtimeRange, MonthTablesFollowTheRangeKind) {
  // A reference to state shared by all range calculations, so what it shows changes with each
  // later call in the test and each check has to follow its own call.
  RealtimeMonthTables& months = Realtime_MonthTables();
  uint32_t start = 0, end = 0;
  CalculateRealtimeRange(kRangeThisAndLastYearByMonths, &start, &end, Local(2024, 5, 2, 12));
  EXPECT_EQ(months.twoYears, 1u);
  EXPECT_EQ(months.byMonths, 0u);
  // The table starts at January 2023, so December 2024 is 12 + 11 = 23 and February 2023 is 1.
  // December 2022 lies before the table and also gives 0, so slot 0 does not by itself prove that
  // a time belongs to the first month.
  EXPECT_EQ(FindRealtimeSlot24(static_cast<uint32_t>(Local(2024, 12, 20))), 23);
  EXPECT_EQ(FindRealtimeSlot24(static_cast<uint32_t>(Local(2022, 12, 20))), 0);
  EXPECT_EQ(FindRealtimeSlot24(static_cast<uint32_t>(Local(2023, 2, 14))), 1);

  CalculateRealtimeRange(23, &start, &end, Local(2024, 5, 2, 12));
  EXPECT_EQ(months.byMonths, 1u);
  EXPECT_EQ(months.twoYears, 0u);
  EXPECT_EQ(months.twelve[0], static_cast<uint32_t>(Local(2023, 1, 1)));
  // Twelve months need thirteen entries: the last one is the start of the following year and
  // closes December.
  EXPECT_EQ(months.twelve[12], static_cast<uint32_t>(Local(2024, 1, 1)));

  // A kind that is not reported by months has to clear the flag the call before it set, or a later
  // report would still be split by the old table.
  CalculateRealtimeRange(kRangeLastMonth, &start, &end, Local(2024, 5, 2, 12));
  EXPECT_EQ(months.byMonths, 0u);
  EXPECT_EQ(months.twoYears, 0u);
}

// Sets the zone the run-time library sees for one test, then puts back
// what was there.
class Zone {
 public:
  // The old value is copied into a string before _putenv runs, since the pointer from getenv may
  // not survive a change of the environment. _tzset makes the library read the new TZ; without it
  // mktime could go on with the old zone.
  explicit Zone(const char* tz) {
    const char* old = getenv("TZ");
    saved_ = std::string("TZ=") + (old ? old : "");
    _putenv((std::string("TZ=") + tz).c_str());
    _tzset();
  }
  // Runs at the end of the enclosing scope, also when a failed ASSERT leaves the test early. If TZ
  // was not set before, the saved text is just "TZ=", which removes the variable again.
  ~Zone() {
    _putenv(saved_.c_str());
    _tzset();
  }

 private:
  // Kept in the full NAME=value form, ready to be handed to _putenv.
  std::string saved_;
};

// The month tables start at January of the range's own year on either side
// of UTC, on the last and the first day of a year.
TEST(RealtimeRange, MonthTablesTakeTheLocalYear) {
  struct Case {
    const char* tz;
    int nowYear, nowMonth, nowDay, nowHour;
  };
  // The sign in TZ is reversed: JST-9 is nine hours ahead of UTC, EST5 five behind. 2025-01-01
  // 00:30 in JST is still 2024-12-31 15:30 UTC, and 2024-12-31 23:30 in EST is already 2025-01-01
  // 04:30 UTC, so a year taken from UTC would pick the wrong January in these rows. At 10:30 JST
  // both years agree.
  const Case cases[] = {
      {"JST-9", 2024, 12, 31, 23}, {"JST-9", 2025, 1, 1, 0}, {"JST-9", 2025, 1, 1, 10},
      {"EST5", 2024, 12, 31, 23},  {"EST5", 2025, 1, 1, 0},  {"UTC0", 2025, 1, 1, 0},
  };
  constexpr uint16_t kThisYearByMonths = 21;
  RealtimeMonthTables& months = Realtime_MonthTables();
  for (const Case& c : cases) {
    // Has to stand before the calls of Local and of the range code, as they convert in the zone
    // set at that moment.
    Zone zone(c.tz);
    const int year = c.nowYear;
    const std::string where = std::string(c.tz) + " " + std::to_string(year) + "-" + std::to_string(c.nowMonth) +
                              "-" + std::to_string(c.nowDay);
    uint32_t start = 0, end = 0;
    const time_t now = Local(year, c.nowMonth, c.nowDay, c.nowHour, 30);
    CalculateRealtimeRange(kThisYearByMonths, &start, &end, now);
    // Fatal, because the entries read below mean nothing if the table was not filled for this
    // kind.
    ASSERT_EQ(months.byMonths, 1u) << where;
    EXPECT_EQ(start, static_cast<uint32_t>(Local(year, 1, 1))) << where;
    EXPECT_EQ(months.twelve[0], static_cast<uint32_t>(Local(year, 1, 1))) << where;
    EXPECT_EQ(months.twelve[11], static_cast<uint32_t>(Local(year, 12, 1))) << where;
    EXPECT_EQ(months.twelve[12], static_cast<uint32_t>(Local(year + 1, 1, 1))) << where;
    EXPECT_EQ(FindRealtimeSlot12(static_cast<uint32_t>(now)), c.nowMonth - 1) << where;
    EXPECT_EQ(FindRealtimeSlot12(static_cast<uint32_t>(Local(year, 1, 1, 0, 5))), 0) << where;
    EXPECT_EQ(FindRealtimeSlot12(static_cast<uint32_t>(Local(year, 2, 10))), 1) << where;

    CalculateRealtimeRange(kRangeThisAndLastYearByMonths, &start, &end, now);
    ASSERT_EQ(months.twoYears, 1u) << where;
    EXPECT_EQ(months.twentyFour[0], static_cast<uint32_t>(Local(year - 1, 1, 1))) << where;
    EXPECT_EQ(months.twentyFour[24], static_cast<uint32_t>(Local(year + 1, 1, 1))) << where;
    // This year is the second half of the table, hence the 12: January 2025 gives 12 and December
    // 2024 gives 23.
    EXPECT_EQ(FindRealtimeSlot24(static_cast<uint32_t>(now)), 12 + c.nowMonth - 1) << where;
  }
}

TEST(RealtimeRange, RangeIntervalsByLength) {
  struct Case {
    uint32_t start, end;
    uint16_t kind, count;
    uint32_t length;
  };
  const uint32_t day = 1704067200;  // 2024-01-01 00:00:00 UTC
  // A range counts the hours or days it touches, not its length. From 01:30 to 02:30 is one hour
  // long but touches the hours of 01:00 and 02:00, so it has 2 intervals. The third row starts at
  // 01:00 on the first day and ends ten seconds before the third is over, which makes 3 days.
  const Case cases[] = {
      {day, day + 86399, 8, 24, 3600},
      {day + 5400, day + 9000, 8, 2, 3600},
      {day + 3600, day + 3 * 86400 - 10, 9, 3, 86400},
      {day, day + 10 * 86400 - 1, 10, 10, 86400},
  };
  for (const Case& c : cases) {
    auto session = std::make_unique<ReportSession>();
    AnalysisTables tables{};
    session->tables = &tables;
    session->startTime = c.start;
    session->endTime = c.end;
    SetRangeIntervals(session.get());
    EXPECT_EQ(tables.IntervalKind, c.kind) << c.start << "-" << c.end;
    EXPECT_EQ(tables.IntervalCount, c.count) << c.start << "-" << c.end;
    EXPECT_EQ(tables.IntervalLength, c.length);
    // The range is widened to whole intervals: it starts on a multiple of the length, and its
    // inclusive end is one second short of the next multiple.
    EXPECT_EQ(tables.IntervalBase, tables.StartTime);
    EXPECT_EQ(tables.StartTime % c.length, 0u);
    EXPECT_EQ((tables.EndTime + 1) % c.length, 0u);
  }
}

int WINAPI KeepProfile(AnalysisProfile*) { return 0; }

constexpr uint32_t kDay = 1704067200;  // 2024-01-01 00:00:00 UTC

// A profile whose database the real-time update filled from a log of three
// days.
class RealtimeReport : public ::testing::Test {
 protected:
  enginetest::ProgramFolder program;
  AnalysisProfile* profile = nullptr;
  PROFILE host{};

  void SetUp() override {
    enginetest::CopyReportLanguage(program);
    ASSERT_EQ(program.Register(enginetest::Pump, enginetest::IgnoreError), 0);
    // Static because the hooks are registered by address and have to outlive SetUp; TearDown takes
    // them out again.
    static const TimeSpanHooks hooks{KeepProfile, GetDatabaseTimeSpan};
    TimeSpan_SetHooks(&hooks);

    std::string log = program.file("access.log");
    profile = AnalysisProfile_New();
    strcpy(profile->szFileName, "prof");
    profile->BrisklaneFlag = BRISKLANE_FILES;
    profile->RealtimeAnalysis = 1;
    strcpy(profile->BrisklaneRepository, program.file("db").c_str());
    ServerList_AddServer(&profile->Servers, "", log.c_str(), "", "");
    host.Realtime = 1;

    // Two hits on the first day, one on the second, two on the third; the
    // last line is held back as its second may still grow.
    std::string text = ClfLine("192.0.2.1", kDay + 60, "/index.html") + ClfLine("192.0.2.2", kDay + 7200, "/a.html") +
                       ClfLine("192.0.2.1", kDay + 86400 + 60, "/index.html") +
                       ClfLine("192.0.2.3", kDay + 2 * 86400 + 60, "/a.html") +
                       ClfLine("192.0.2.3", kDay + 2 * 86400 + 120, "/a.html");
    // Share mode 0 shuts out every other open of the log, so the handle must be closed before the
    // update passes below can read it.
    HANDLE f = CreateFileA(log.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(f);
    profile->tLogStart = kDay;
    profile->tLogEnd = kDay + 1;
    // One call may do only part of the work, so it is repeated while it asks for more, ten times
    // at most so that a stuck update cannot hang the test. The last answer is not checked here; a
    // failed update shows up as wrong counts in the tests.
    for (int i = 0; i < 10 && RIR_UpdateRealtime(&host, profile, nullptr) == REALTIME_CALL_AGAIN; ++i) {
    }
  }

  void TearDown() override {
    // The log sources are part of the profile, so their files are closed before the profile is
    // freed.
    FileInfo_CloseAll(&profile->LogSources);
    AnalysisProfile_Free(profile);
    TimeSpan_SetHooks(nullptr);
  }

  // The session borrows the fixture's profile and does not own it. Tables that a build attaches to
  // it are freed by the test, with FreeTemplateTables for their contents and then
  // ReleaseSessionTables.
  std::unique_ptr<ReportSession> NewSession() {
    auto session = std::make_unique<ReportSession>();
    session->profile = profile;
    SessionFolders folders = Engine_SessionFolders(Engine_DataFolder());
    snprintf(session->upperFolder, sizeof session->upperFolder, "%s", folders.parent.c_str());
    snprintf(session->topFolder, sizeof session->topFolder, "%s", folders.grandparent.c_str());
    snprintf(session->reportPath, sizeof session->reportPath, "%s", folders.data.c_str());
    return session;
  }

  // Adds up all slots rather than the used ones, so the sum holds whatever interval length the
  // report chose.
  static uint32_t Hits(const AnalysisTables* t) {
    uint32_t hits = 0;
    for (int i = 0; i < INTERVAL_SLOTS; ++i) hits += t->Template.IntervalHits[i];
    return hits;
  }
  // Answers 0 for a document that is not in the table. Empty entries and entries without a name
  // are skipped before the comparison.
  static uint32_t DocumentHits(const AnalysisTables* t, const char* name) {
    const SummaryTable& docs = t->Template.TopTablesPtr[SECTION_TopDocuments];
    for (uint32_t i = 0; i < docs.vxCount; ++i)
      if (docs.ItemArray[i] && docs.ItemArray[i]->vxString && strcmp(docs.ItemArray[i]->vxString, name) == 0)
        return docs.ItemArray[i]->vxTotalByHits;
    return 0;
  }
};

TEST_F(RealtimeReport, StoredDaysOfTheRangeMergeIntoOneReport) {
  auto session = NewSession();
  uint16_t built = BuildRealtimeReport(profile, "prof", kDay, kDay + 2 * 86400, "report.htm", "Style",
                                       session.get(), &profile->Servers, nullptr, 0);
  ASSERT_EQ(built, kBuildDone);
  auto* tables = static_cast<AnalysisTables*>(session->tables);
  ASSERT_NE(tables, nullptr);
  // The range end at midnight stops at the second day's last second.
  EXPECT_EQ(session->endTime, kDay + 2 * 86400 - 1);
  // Two hits of the first day and one of the second. The third day must stay out: its hits are all
  // on /a.html and would raise that count above 1.
  EXPECT_EQ(Hits(tables), 3u);
  EXPECT_EQ(DocumentHits(tables, "/index.html"), 2u);
  EXPECT_EQ(DocumentHits(tables, "/a.html"), 1u);
  EXPECT_STREQ(tables->ReportPath, "report.htm");
  EXPECT_STREQ(session->styleName, "Style");
  // Nothing in the test selects a section, so the build itself must have done it.
  EXPECT_EQ(session->run->sections[SECTION_TopDocuments].Selected, 1u);
  FreeTemplateTables(&tables->Template);
  ReleaseSessionTables(session.get());
}

// The span comes from the log's own lines, up to the last one, which the update held back from the
// database. An empty server list answers 0.
TEST_F(RealtimeReport, LogSpanOfTheServerList) {
  DWORD start = 0, end = 0;
  ASSERT_EQ(GetLogFileStartAndEndTimes(profile, &profile->Servers, &start, &end), 1u);
  EXPECT_EQ(start, kDay + 60);
  EXPECT_EQ(end, kDay + 2 * 86400 + 120);
  ServerList none{};
  EXPECT_EQ(GetLogFileStartAndEndTimes(profile, &none, &start, &end), 0u);
}

// Peek callbacks for the two outcomes: a nonzero answer lets the build go on, 0 cancels it.
int WINAPI GoOn(int) { return 1; }
int WINAPI StopNow(int) { return 0; }
int WINAPI NoStatus(int, const char*, int) { return 1; }
// Global because the callback takes no argument through which it could report to the test; it is
// cleared before each case.
bool g_beforeWriteCalled = false;
void WINAPI BeforeWrite() { g_beforeWriteCalled = true; }

// Ways out that give no report: stored days that hold nothing, no
// database; and through RIR_DoRealtime the profile's real-time flag off,
// the check-only pass (with and without stored data) and a cancel from the
// progress callback while the tables are built.
TEST_F(RealtimeReport, RangesWithoutDataAndCallsThatWriteNoReport) {
  struct Case {
    const char* what;
    uint16_t realtimeFlag;
    RIR_PEEK_CALLBACK peek;
    uint32_t start;
    DWORD checkOnly;
    WORD result;
  };
  const Case cases[] = {
      {"real-time flag off", 0, GoOn, kDay, 0, REALTIME_REPORT_DONE},
      {"check only, stored data", 1, GoOn, kDay, 1, kBuildDone},
      {"check only, no stored day", 1, GoOn, kDay + 5 * 86400, 1, kBuildDatabaseError},
      {"cancelled", 1, StopNow, kDay, 0, REALTIME_REPORT_CANCELLED},
  };
  const std::string report = program.file("report.htm");
  for (const Case& c : cases) {
    // Set on the shared profile for each case. The last row leaves it at 1 for the direct builds
    // further down.
    profile->RealtimeAnalysis = c.realtimeFlag;
    g_beforeWriteCalled = false;
    EXPECT_EQ(RIR_DoRealtime(profile, report.c_str(), "", c.peek, NoStatus, 0, c.start, c.start + 2 * 86400,
                             BeforeWrite, "english", nullptr, 0, "Title", c.checkOnly, 0),
              c.result)
        << c.what;
    EXPECT_FALSE(program.exists("report.htm")) << c.what;
    EXPECT_FALSE(g_beforeWriteCalled) << c.what;
  }

  auto session = NewSession();
  // Days listed in the master file but not yet filled hold nothing.
  EXPECT_EQ(BuildRealtimeReport(profile, "prof", kDay + 5 * 86400, kDay + 6 * 86400, "r.htm", "", session.get(),
                                &profile->Servers, nullptr, 0),
            kBuildDatabaseError);
  // A build that fails may still have attached tables, so they are freed if present before the
  // session is used again.
  if (auto* t = static_cast<AnalysisTables*>(session->tables)) FreeTemplateTables(&t->Template);
  ReleaseSessionTables(session.get());

  // The same session and days that do hold data, so the answer can come only from the database
  // being switched off.
  profile->BrisklaneFlag = BRISKLANE_NONE;
  EXPECT_EQ(BuildRealtimeReport(profile, "prof", kDay, kDay + 86400, "r.htm", "", session.get(), &profile->Servers,
                                nullptr, 0),
            kBuildNoDatabase);
}

}  // namespace
