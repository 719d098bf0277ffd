// The real-time database of a proxy profile through RIR_UpdateRealtime and
// the report builder, in this process so the stored days and the report's
// tables can be read: a growing squid log updated pass by pass gives the
// figures of one plain analysis of the same log; the newest second waits
// for the next pass; passed days are marked complete.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "brokkan_profile.h"
#include "brokkan_realtime.h"
#include "brokkan_register.h"
#include "brokkan_session.h"
#include "proxy_database.h"
#include "proxy_date_order.h"
#include "proxy_hit_dispatch.h"
#include "proxy_kept_day.h"
#include "proxy_realtime.h"
#include "proxy_session.h"
#include "progress_hub.h"
#include "proxy_tables.h"
#include "realtime_log.h"
#include "report_intervals.h"
#include "vx_testkit.h"

namespace {

using realtime_log::kDay;
using realtime_log::kT0;
using realtime_log::Line;
using realtime_log::Totals;
using realtime_log::Join;
using realtime_log::MakeLog;
using realtime_log::Of;

constexpr int kPeekLimit = 1000000;
constexpr int kPassLimit = 60;

std::vector<std::string> g_shown;
void WINAPI Show(HWND, const char*, const char* text, UINT, UINT, BOOL) { g_shown.push_back(text ? text : ""); }

int g_progressCalls = 0;
INT_PTR g_progressAnswer = 0;
INT_PTR WINAPI Progress(DWORD_PTR, const char*, INT32, INT32, INT32) {
  ++g_progressCalls;
  return g_progressAnswer;
}

class Realtime : public ::testing::Test {
 protected:
  void SetUp() override {
    g_progressCalls = 0;
    g_progressAnswer = 0;
    g_shown.clear();
    const std::string anchor = program.file("anchor.dll");
    CopyFileA(vxtest::test_bin_file("fake_ftp\\FTP4W32.DLL").c_str(), anchor.c_str(), FALSE);
    anchor_ = LoadLibraryA(anchor.c_str());
    ASSERT_NE(anchor_, nullptr);
    DWORD network = 0;
    slot_ = RIR_Register(60, 17742, nullptr, &network, anchor_, GetModuleHandleA(nullptr), 0, nullptr, Show);
    ASSERT_GE(slot_, 0);
  }
  void TearDown() override {
    MasterDB_CloseCurrent();
    for (ProxyProfile* p : profiles_) {
      FileInfo_CloseAll(&p->logSources);
      ProxyProfile_Free(p);
    }
    if (slot_ >= 0) RIR_DeRegister(slot_);
    if (anchor_) FreeLibrary(anchor_);
  }

  ProxyProfile* Profile(const std::string& logName, WORD brisklane) {
    ProxyProfile* p = ProxyProfile_New();
    profiles_.push_back(p);
    snprintf(p->LogFilePath, sizeof p->LogFilePath, "%s", program.file("vxm_prox\\datfiles\\" + logName).c_str());
    p->DNSLookup = 0;
    p->RealtimeAnalysis = 1;
    p->Brisklane = brisklane;
    EXPECT_EQ(CreateProxyProfile(p), 0);
    return p;
  }
  void WriteLog(const std::string& name, const std::string& text) { program.write("vxm_prox\\datfiles\\" + name, text); }

  // Passes as the host's timer makes them, until the profile is up to date.
  int Update(ProxyProfile* p) {
    int passes = 0;
    DWORD answer = PROX_UPDATE_CALL_AGAIN;
    while (answer == PROX_UPDATE_CALL_AGAIN && passes < kPassLimit) {
      answer = RIR_UpdateRealtime(7, p, Progress);
      ++passes;
    }
    EXPECT_EQ(answer, DWORD(PROX_UPDATE_NOTHING_NEW));
    return passes;
  }

  std::vector<MasterRecord> Records(ProxyProfile* p) { return realtime_log::Records(p); }

  ProxAnalysisTables* DatabaseReport(ProxyProfile* p, uint32_t start, uint32_t end, int* result) {
    ProxRealtimeRequest request;
    request.logSource = p->LogFilePath;
    request.start = start;
    request.end = end;
    request.write = false;
    ProxAnalysisTables* tables = nullptr;
    request.tables = &tables;
    *result = ProxBuildRealtimeReport(p, request);
    return tables;
  }

  // A profile with a database of the log `name`, written with text first,
  // brought up to date.
  ProxyProfile* UpToDate(const std::string& name, const std::string& text) {
    WriteLog(name, text);
    ProxyProfile* p = Profile(name, BRISKLANE_FILES);
    EXPECT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
    Update(p);
    return p;
  }

  // The figures of a report of every stored day.
  Totals Whole(ProxyProfile* p) {
    int result = -1;
    ProxAnalysisTables* tables = DatabaseReport(p, 0, 0xFFFFFFFF, &result);
    EXPECT_EQ(result, kProxBuildDone);
    if (!tables) return {};
    Totals totals = Of(tables);
    ProxFreeAnalysisTables(tables, 1);
    return totals;
  }

  // A plain report's tables over the whole of a log.
  Totals PlainReport(ProxyProfile* p) {
    EXPECT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
    char report[MAX_PATH] = "report.htm";
    WORD status = 0;
    const std::string file = std::string(p->name) + "." + p->extension;
    ProxReportSession* s = RIR_Cre8Report(nullptr, p, file.c_str(), "", report, 76, 1, 0, 0xFFFFFFFF,
                                          PROX_REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, "Plain", nullptr, 0,
                                          &status);
    EXPECT_NE(s, nullptr);
    if (!s) return {};
    // Every section, as the stored days count them.
    for (ProxSectionEntry& e : s->run->tables->Settings.sections.entries) e.selected = 1;
    WORD answer = PROX_PEEK_AGAIN;
    for (int i = 0; i < kPeekLimit && answer == PROX_PEEK_AGAIN; ++i) answer = RIR_PeekReport(s, nullptr, nullptr);
    EXPECT_EQ(answer, PROX_PEEK_DONE);
    ProxFinishSessionAnalysis(*s->run);
    Totals totals = Of(s->run->tables.get());
    RIR_CloseReport(s, nullptr);
    return totals;
  }

  vxtest::TempFolder program;
  HMODULE anchor_ = nullptr;
  short slot_ = -1;
  std::vector<ProxyProfile*> profiles_;
};

// Companies past the big-table cutoff take no more days and leave their
// section out of a report of stored days. The cutoff is read once per
// process, so this test runs in a process of its own.
TEST_F(Realtime, CompaniesPastTheBigTableCutoffAreLeftOut) {
  program.write("vxm_prox\\vxm_prox.ini", "[defaults]\r\nBigTableCutoff=2\r\n");
  ASSERT_EQ(GetBigTableCutoff(), 2u) << "the cutoff was read before this test";
  const std::vector<Line> lines = MakeLog();
  ProxyProfile* p = UpToDate("companies.log", Join(lines, 0, lines.size()));
  ASSERT_GT(Records(p).size(), 2u);
  int result = -1;
  ProxAnalysisTables* tables = DatabaseReport(p, 0, 0xFFFFFFFF, &result);
  ASSERT_NE(tables, nullptr);
  const SummaryTable& companies = tables->Sections[PROX_TopCompanies];
  EXPECT_GT(companies.vxCount, 2u);
  uint64_t companyHits = 0, hits = 0;
  for (uint32_t i = 0; i < companies.vxCount + companies.DeleteCount; ++i)
    if (!companies.ItemArray[i]->vxDeleted) companyHits += companies.ItemArray[i]->vxTotalByHits;
  for (uint32_t s = 0; s < INTERVAL_SLOTS; ++s) hits += tables->Template.Hits[s];
  // The first day alone went into the table.
  EXPECT_GT(companyHits, 0u);
  EXPECT_LT(companyHits, hits);
  const Totals db = Of(tables);
  ProxFreeAnalysisTables(tables, 1);
  EXPECT_EQ(db.shown[PROX_TopCompanies], 0u);
}

// The log grows a day and a half at a time, the last step ending inside a
// second; after every step the passes run until there is nothing new.
TEST_F(Realtime, GrowingLogGivesThePlainReportsFigures) {
  const std::vector<Line> lines = MakeLog();
  ProxyProfile* p = Profile("growing.log", BRISKLANE_FILES);
  std::vector<size_t> cuts;
  for (uint32_t step = kT0 + kDay + kDay / 2; step < lines.back().at; step += kDay + kDay / 2) {
    size_t n = 0;
    while (n < lines.size() && lines[n].at < step) ++n;
    cuts.push_back(n);
  }
  // The last step stops between two lines of one second.
  size_t mid = lines.size() - 5;
  while (lines[mid].at != lines[mid + 1].at) --mid;
  cuts.push_back(mid + 1);
  size_t written = 0;
  for (size_t cut : cuts) {
    WriteLog("growing.log", Join(lines, 0, cut));
    written = cut;
    if (p->firstLogTime == 0) {
      ASSERT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
    }
    Update(p);
  }
  // The newest second waits: the open day reaches to the second before it.
  const uint32_t newest = lines[written - 1].at;
  std::vector<MasterRecord> records = Records(p);
  ASSERT_EQ(records.size(), 5u);
  for (size_t i = 0; i + 1 < records.size(); ++i)
    EXPECT_EQ(records[i].CurrentTime, records[i].EndTime + 1) << "day " << i << " is complete";
  EXPECT_EQ(records.back().CurrentTime, newest - 1);

  // The rest of that second and one line more: the second is now taken,
  // the new newest waits again.
  std::vector<Line> all = lines;
  all.resize(written + 1);
  all.push_back({all.back().at + 100, lines[0].text});
  char last[300];
  snprintf(last, sizeof last, "%u.000 60 192.0.2.9 TCP_MISS/200 777 GET http://late.example.com/ - DIRECT/- text/html\r\n",
           all.back().at);
  all.back().text = last;
  WriteLog("growing.log", Join(all, 0, all.size()));
  Update(p);
  EXPECT_EQ(Records(p).back().CurrentTime, all.back().at - 1);

  const Totals db = Whole(p);

  // The plain report of the log without the line that still waits.
  WriteLog("plain.log", Join(all, 0, all.size() - 1));
  const Totals plain = PlainReport(Profile("plain.log", BRISKLANE_NONE));
  EXPECT_EQ(db.hits, all.size() - 1);
  EXPECT_EQ(db.hits, plain.hits);
  EXPECT_EQ(db.cached, plain.cached);
  EXPECT_DOUBLE_EQ(db.bytes, plain.bytes);
  EXPECT_EQ(db.serverErrors, plain.serverErrors);
  EXPECT_EQ(db.clientErrors, plain.clientErrors);
  EXPECT_EQ(db.users.size(), 5u);
  EXPECT_EQ(db.sites.size(), 6u);
  EXPECT_EQ(db.users, plain.users);
  EXPECT_EQ(db.sites, plain.sites);
  EXPECT_EQ(db.counts, plain.counts);
  EXPECT_EQ(db.shown, plain.shown);
  // Surf sessions and visits are counted per day in the database: a visit
  // across midnight is two there and one in the plain report, so they are
  // not compared.
}

// Documents past their cutoff leave the section out of a report of stored
// days as they leave it out of the analysis of the log.
TEST_F(Realtime, DocumentsPastTheirCutoffAreLeftOut) {
  program.write("vxm_prox\\vxm_prox.ini", "[defaults]\r\nTopDocsCutoff=20\r\n");
  const std::vector<Line> lines = MakeLog();
  const Totals db = Whole(UpToDate("docs.log", Join(lines, 0, lines.size())));
  const Totals plain = PlainReport(Profile("docs.log", BRISKLANE_NONE));
  EXPECT_EQ(plain.shown[PROX_TopDocuments], 0u);
  EXPECT_EQ(db.shown[PROX_TopDocuments], 0u);
  EXPECT_EQ(db.shown, plain.shown);
}

// A day of many lines asks the host once per hub interval, not per 500 lines.
TEST_F(Realtime, AQuickHostIsAskedOnTheHubsClock) {
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    char line[200];
    snprintf(line, sizeof line, "%u.%03d 50 192.0.2.%d TCP_MISS/200 900 GET http://www.example.com/p%d.html - "
             "DIRECT/- text/html\r\n", kT0 + i / 8, i % 1000, 1 + i % 9, i % 13);
    text += line;
  }
  WriteLog("many.log", text);
  ProxyProfile* p = Profile("many.log", BRISKLANE_FILES);
  ASSERT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
  const ULONGLONG begun = GetTickCount64();
  const int passes = Update(p);
  const ULONGLONG elapsed = GetTickCount64() - begun;
  // A few calls per pass at its edges, and one per interval that passed.
  EXPECT_LE(g_progressCalls, static_cast<int>(4 * passes + elapsed / kHubIdleEveryMs));
}

TEST_F(Realtime, RangeWithoutStoredDaysAnswersNoData) {
  const std::vector<Line> lines = MakeLog();
  ProxyProfile* p = UpToDate("short.log", Join(lines, 0, 40));
  int result = -1;
  EXPECT_EQ(DatabaseReport(p, kT0 - 20 * kDay, kT0 - 10 * kDay, &result), nullptr);
  EXPECT_EQ(result, kProxBuildNoData);
  char report[MAX_PATH] = "rt.htm";
  EXPECT_EQ(RIR_DoRealtime(p, report, "", nullptr, nullptr, 0, kT0 - 20 * kDay, kT0 - 10 * kDay, nullptr, nullptr,
                           nullptr, 0, "", 0, 0),
            PROX_REALTIME_NO_DATA);
}

TEST_F(Realtime, ProfilesWithoutDatabaseOrCancelledPasses) {
  const std::vector<Line> lines = MakeLog();
  WriteLog("a.log", Join(lines, 0, 40));
  ProxyProfile* none = Profile("a.log", BRISKLANE_NONE);
  EXPECT_EQ(RIR_UpdateRealtime(1, none, Progress), DWORD(PROX_UPDATE_NOTHING_NEW));
  EXPECT_EQ(none->realtimeNothingNew, 1u);
  EXPECT_EQ(g_progressCalls, 0) << "a profile without a database never calls back";

  ProxyProfile* p = Profile("a.log", BRISKLANE_FILES);
  ASSERT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
  g_progressAnswer = 7;
  EXPECT_EQ(RIR_UpdateRealtime(2, p, Progress), DWORD(PROX_UPDATE_CANCELLED));
  EXPECT_GT(g_progressCalls, 0);
  for (const MasterRecord& r : Records(p)) EXPECT_EQ(r.CurrentTime, 0u) << "a cancelled pass stores nothing";
  g_progressAnswer = 0;
  Update(p);
  EXPECT_NE(Records(p).front().CurrentTime, 0u);
}

// The batch form passes over the list until every profile is up to date.
TEST_F(Realtime, BatchFormBringsEveryProfileUpToDate) {
  const std::vector<Line> lines = MakeLog();
  size_t n = 0;
  while (lines[n].at < kT0 + 2 * kDay + kDay / 2) ++n;
  WriteLog("b.log", Join(lines, 0, n));
  ProxyProfile* none = Profile("b.log", BRISKLANE_NONE);
  ProxyProfile* p = Profile("b.log", BRISKLANE_FILES);
  ASSERT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
  ProxyProfile* list[] = {none, p};
  EXPECT_EQ(OLD_UpdateRealtime(2, list, Progress), 0);
  EXPECT_EQ(none->realtimeNothingNew, 1u);
  EXPECT_EQ(p->realtimeNothingNew, 1u);
  const std::vector<MasterRecord> records = Records(p);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].CurrentTime, records[0].EndTime + 1);
  EXPECT_EQ(records[1].CurrentTime, records[1].EndTime + 1);
  EXPECT_EQ(records[2].CurrentTime, lines[n - 1].at - 1);
}

// A master file that cannot be made for the log's days fails the pass and
// says so; nothing is stored.
TEST_F(Realtime, MasterThatCannotBeMadeIsReported) {
  const std::vector<Line> lines = MakeLog();
  WriteLog("m.log", Join(lines, 0, 40));
  ProxyProfile* p = Profile("m.log", BRISKLANE_FILES);
  ASSERT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
  // A file where the database's day folder belongs.
  program.write("vxm_prox\\datfiles\\" + ProxProfileFileName(p) + ".dat\\daily", "in the way");
  DWORD nothingNew = 0;
  uint64_t bytes = 0;
  EXPECT_EQ(ProxRealtimeUpdate(p->LogFilePath, p, nullptr, &bytes, &nothingNew), 0);
  EXPECT_EQ(nothingNew, 1u);
  ASSERT_FALSE(g_shown.empty());
  EXPECT_NE(g_shown.back().find("could not be opened or extended"), std::string::npos) << g_shown.back();
}

// A stored day that no longer reads is left out of the report, said on the
// error display, and built again from the log by the next pass.
TEST_F(Realtime, DamagedDayIsLeftOutAndRebuilt) {
  const std::vector<Line> lines = MakeLog();
  size_t n = 0;
  while (lines[n].at < kT0 + 2 * kDay + kDay / 2) ++n;
  ProxyProfile* p = UpToDate("damaged.log", Join(lines, 0, n));
  const Totals before = Whole(p);

  const MasterRecord first = Records(p).front();
  const std::string rel = "vxm_prox\\datfiles\\" + ProxProfileFileName(p) + ".dat\\daily\\" +
                          IntervalFileName(first.StartTime);
  const std::string day = program.file(rel);
  const std::string text = program.read(rel);
  ASSERT_GT(text.size(), 1000u);
  HANDLE h = CreateFileA(day.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFilePointer(h, static_cast<LONG>(text.size() / 2), nullptr, FILE_BEGIN);
  SetEndOfFile(h);
  CloseHandle(h);

  EXPECT_LT(Whole(p).hits, before.hits) << "the damaged day is left out";
  EXPECT_EQ(Records(p).front().CurrentTime, 0u) << "and marked to be read again";

  Update(p);
  const Totals after = Whole(p);
  EXPECT_EQ(after.hits, before.hits);
  EXPECT_EQ(after.users, before.users);
  EXPECT_EQ(after.sites, before.sites);
}

std::vector<std::string> g_status;
int WINAPI Status(int, const char* text, int) {
  g_status.push_back(text ? text : "");
  return 0;
}

// The status texts of a report build are the client's language texts (this
// program's string table), the days and line counts put in.
TEST_F(Realtime, StatusTextsComeFromTheClientsLanguage) {
  const std::vector<Line> lines = MakeLog();
  ProxyProfile* p = Profile("status.log", BRISKLANE_FILES);
  WriteLog("status.log", Join(lines, 0, lines.size()));
  ASSERT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
  g_status.clear();
  ProxRealtimeRequest request;
  request.logSource = p->LogFilePath;
  request.end = 0xFFFFFFFF;
  request.status = Status;
  request.write = false;
  ProxAnalysisTables* tables = nullptr;
  request.tables = &tables;
  ASSERT_EQ(ProxBuildRealtimeReport(p, request), kProxBuildDone);
  ProxFreeAnalysisTables(tables, 1);
  auto said = [](const std::string& text) {
    return std::find(g_status.begin(), g_status.end(), text) != g_status.end();
  };
  EXPECT_TRUE(said("Gathering Jun/10/2024: 0 lines."));
  EXPECT_TRUE(std::any_of(g_status.begin(), g_status.end(), [](const std::string& text) {
    return text.rfind("Gathering Jun/1", 0) == 0 && text.find(": 300 lines.") != std::string::npos;
  })) << "every 300 lines";
  EXPECT_TRUE(said("Drawing the report of Jun/12/2024"));
  for (const std::string& text : g_status) EXPECT_EQ(text.find("Collecting"), std::string::npos) << text;
}

// A pass says how much of the log it took: from the position of the first
// line it read to that of the last, plus one; the newest second waits.
TEST_F(Realtime, PassSaysHowManyBytesItTook) {
  const std::vector<Line> lines = MakeLog();
  ProxyProfile* p = Profile("bytes.log", BRISKLANE_FILES);
  auto newestSecond = [&](size_t end) {
    size_t k = end - 1;
    while (k > 0 && lines[k - 1].at == lines[end - 1].at) --k;
    return k;
  };
  size_t taken = 0;
  for (size_t end : {size_t{40}, size_t{70}}) {
    WriteLog("bytes.log", Join(lines, 0, end));
    ASSERT_EQ(ProxCheckLogDateOrder(nullptr, p, p->LogFilePath), 1);
    const size_t waits = newestSecond(end);
    uint64_t bytes = 0;
    DWORD nothingNew = 0;
    ASSERT_EQ(ProxRealtimeUpdate(p->LogFilePath, p, nullptr, &bytes, &nothingNew), 1);
    EXPECT_EQ(bytes, Join(lines, taken, waits - 1).size() + 1) << "lines " << taken << " to " << waits - 1;
    taken = waits;
  }
  uint64_t bytes = 7;
  DWORD nothingNew = 0;
  ASSERT_EQ(ProxRealtimeUpdate(p->LogFilePath, p, nullptr, &bytes, &nothingNew), 1);
  EXPECT_EQ(bytes, 0u) << "nothing new";
}

// A pass that finds nothing to add leaves the day's file as it was: no new
// copy is renamed into its place.
TEST_F(Realtime, PassThatAddsNothingLeavesTheDayFileAlone) {
  const std::vector<Line> lines = MakeLog();
  // Lines 90 and 91 share a second, the newest one of the first 91 lines.
  const size_t n = 91;
  ASSERT_EQ(lines[n].at, lines[n - 1].at);
  ASSERT_NE(lines[n - 1].at, lines[n - 2].at);
  const struct {
    const char* name;
    size_t end;
  } cases[] = {{"log unchanged", n}, {"a line more in the newest second", n + 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string log = std::string(c.name[0] == 'l' ? "same" : "more") + ".log";
    ProxyProfile* p = UpToDate(log, Join(lines, 0, n));
    const std::vector<MasterRecord> before = Records(p);
    ASSERT_FALSE(before.empty());
    ASSERT_NE(before.front().CurrentTime, 0u);
    const std::string rel = "vxm_prox\\datfiles\\" + ProxProfileFileName(p) + ".dat\\daily\\" +
                            IntervalFileName(before.front().StartTime);
    const std::string day = program.file(rel);
    auto identity = [&] {
      BY_HANDLE_FILE_INFORMATION info{};
      HANDLE h = CreateFileA(day.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
      EXPECT_NE(h, INVALID_HANDLE_VALUE);
      EXPECT_TRUE(GetFileInformationByHandle(h, &info));
      CloseHandle(h);
      return (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    };
    const uint64_t id = identity();
    const std::string bytes = program.read(rel);
    ASSERT_FALSE(bytes.empty());

    WriteLog(log, Join(lines, 0, c.end));
    EXPECT_EQ(RIR_UpdateRealtime(7, p, Progress), DWORD(PROX_UPDATE_NOTHING_NEW));
    EXPECT_EQ(identity(), id);
    EXPECT_EQ(program.read(rel), bytes);
    const std::vector<MasterRecord> after = Records(p);
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.front().CurrentTime, before.front().CurrentTime);
  }
}

// A pass keeps the day it saved for the next pass over that day, but only
// while the day's file is the one it saved: a file another writer put in its
// place is read back.
TEST_F(Realtime, DayFileReplacedBetweenPassesIsReadBack) {
  const std::vector<Line> lines = MakeLog();
  size_t n = 0;
  while (lines[n].at < kT0 + kDay / 2) ++n;
  char foreign[2][300];
  for (int i = 0; i < 2; ++i)
    snprintf(foreign[i], sizeof foreign[i],
             "%u.000 60 192.0.2.8 TCP_MISS/200 900 GET http://foreign.example.com/ - DIRECT/- text/html\r\n",
             kT0 + i * 10);
  ProxyProfile* other = UpToDate("other.log", std::string(foreign[0]) + foreign[1]);
  const std::string dayName = IntervalFileName(Records(other).front().StartTime);
  const std::string otherDay = program.read("vxm_prox\\datfiles\\" + ProxProfileFileName(other) + ".dat\\daily\\" + dayName);
  ASSERT_FALSE(otherDay.empty());

  ProxyProfile* p = UpToDate("kept.log", Join(lines, 0, n));
  ASSERT_EQ(IntervalFileName(Records(p).front().StartTime), dayName);
  program.write("vxm_prox\\datfiles\\" + ProxProfileFileName(p) + ".dat\\daily\\" + dayName, otherDay);
  WriteLog("kept.log", Join(lines, 0, n + 6));
  Update(p);

  const Totals db = Whole(p);
  EXPECT_EQ(db.sites.count("foreign.example.com"), 1u) << "the day was read from its file";
  EXPECT_EQ(db.users.count("192.0.2.8"), 1u);
}

// Two profiles whose passes take turns over the same day each keep their
// own day between passes, and neither is handed the other's.
TEST_F(Realtime, ProfilesTakingTurnsKeepTheirOwnDays) {
  const std::vector<Line> lines = MakeLog();
  std::vector<Line> others = lines;
  for (Line& line : others) {
    const size_t at = line.text.find(" 192.0.2.");
    line.text.replace(at, 9, " 198.51.100.");
  }
  auto clients = [](const std::string& prefix) {
    std::set<std::string> c;
    for (int i = 1; i <= 5; ++i) c.insert(prefix + std::to_string(i));
    return c;
  };
  auto users = [](const std::map<std::string, std::pair<uint32_t, double>>& u) {
    std::set<std::string> names;
    for (const auto& e : u) names.insert(e.first);
    return names;
  };
  // The users of the day a profile keeps now, given back to it after.
  auto kept = [&](ProxyProfile* p, bool* found) {
    *found = false;
    std::set<std::string> names;
    MasterDB* db = ProxMasterDB_Open(p, 0, 0, 0);
    if (!db) return names;
    MasterRecord r{}, open{};
    MasterDB_SeekRecord(db, 0);
    while (MasterDB_ReadRecord(db, &r))
      if (r.CurrentTime && r.CurrentTime <= r.EndTime) open = r;
    if (ProxAnalysisTables* t = ProxTakeKeptDay(db, open)) {
      *found = true;
      names = users(Of(t).users);
      ProxKeepDay(db, open, t);
    }
    MasterDB_Close(db);
    return names;
  };
  struct Turn {
    const char* log;
    const std::vector<Line>* lines;
    std::set<std::string> clients;
    ProxyProfile* profile;
  } turns[] = {{"turn_a.log", &lines, clients("192.0.2."), nullptr},
               {"turn_b.log", &others, clients("198.51.100."), nullptr}};
  size_t end = 0;
  for (uint32_t step = kT0 + 3 * 3600; step < kT0 + 15 * 3600; step += 3 * 3600) {
    while (lines[end].at < step) ++end;
    for (Turn& turn : turns) {
      WriteLog(turn.log, Join(*turn.lines, 0, end));
      if (!turn.profile) {
        turn.profile = Profile(turn.log, BRISKLANE_FILES);
        ASSERT_EQ(ProxCheckLogDateOrder(nullptr, turn.profile, turn.profile->LogFilePath), 1);
      }
      Update(turn.profile);
    }
    for (Turn& turn : turns) {
      bool found = false;
      EXPECT_EQ(kept(turn.profile, &found), turn.clients) << turn.log << " at " << step - kT0;
      EXPECT_TRUE(found) << turn.log << " at " << step - kT0;
    }
  }
  // The newest second waits for the next pass.
  size_t taken = end - 1;
  while (lines[taken - 1].at == lines[end - 1].at) --taken;
  for (Turn& turn : turns) {
    const Totals db = Whole(turn.profile);
    EXPECT_EQ(users(db.users), turn.clients) << turn.log;
    EXPECT_EQ(db.hits, taken) << turn.log;
  }
  // Deleting one database lets go of its day only.
  ProxDeleteRealtimeDatabase(turns[0].profile);
  bool found = false;
  EXPECT_EQ(kept(turns[1].profile, &found), turns[1].clients);
  EXPECT_TRUE(found);
}

TEST(RealtimeIntervals, RangesAreCutIntoHoursOrDays) {
  const uint32_t day = 1717977600;
  struct Case {
    const char* name;
    uint32_t start, end;
    uint32_t wantStart, wantEnd;
    uint16_t kind, count;
    bool chosen;
  } cases[] = {
      {"10:20 to 17:05", day + 10 * 3600 + 1200, day + 17 * 3600 + 300, day + 10 * 3600, day + 18 * 3600 - 1, 8, 8,
       true},
      {"24 hours from an hour", day + 3600, day + kDay + 3599, day + 3600, day + kDay + 3599, 8, 24, true},
      {"3 days", day + 100, day + 3 * kDay - 200, day, day + 3 * kDay - 1, 9, 3, true},
      {"10 days", day, day + 10 * kDay - 1, day, day + 10 * kDay - 1, 10, 10, true},
      {"20 days", day, day + 20 * kDay - 1, day, day + 20 * kDay - 1, 0, 0, false},
  };
  for (const Case& c : cases) {
    const ProxRealtimeIntervals r = ProxChooseRealtimeIntervals(c.start, c.end);
    EXPECT_EQ(r.chosen, c.chosen) << c.name;
    EXPECT_EQ(r.start, c.wantStart) << c.name;
    EXPECT_EQ(r.end, c.wantEnd) << c.name << ": ends at the last second, not in the next day";
    if (!c.chosen) continue;
    EXPECT_EQ(r.kind, c.kind) << c.name;
    EXPECT_EQ(r.count, c.count) << c.name;
  }
}

}  // namespace
