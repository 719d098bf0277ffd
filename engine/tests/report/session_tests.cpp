// Report sessions end to end: several logs read once in time order with
// progress, the status words of refused spans, a close in the middle of a
// run, a failed hand-on told from a normal end, and client addresses
// resolved in threads and through the hidden window with the results kept
// in the DNS cache files. Only 127.0.0.1 is ever looked up; time-outs are
// made on this machine, never by an outside name server.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dns_cache.h"
#include "dns_lookup.h"
#include "dns_queue.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "quillan_dns.h"
#include "quillan_ini.h"
#include "quillan_profile.h"
#include "quillan_register.h"
#include "report_session.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {

using enginetest::ClfLine;
using enginetest::LoopbackName;
using enginetest::Pump;

constexpr time_t kBase = 1704103200;  // 2024-01-01 10:00:00

std::string Log(const std::string& host, const std::string& tag, time_t from, int count, int step) {
  std::string text;
  for (int i = 0; i < count; ++i) text += ClfLine(host, from + static_cast<time_t>(i) * step, "/" + tag + std::to_string(i));
  return text;
}

struct Seen {
  std::string url, host;
  time_t time;
};
std::vector<Seen> g_seen;
int g_fail_at = -1;
int (*g_inner)(void*, RirRecord*) = nullptr;

int Capture(void* context, RirRecord* r) {
  if (static_cast<int>(g_seen.size()) == g_fail_at) return 0;
  g_seen.push_back({r->lpszURL ? r->lpszURL : "", r->szHostName, r->tHitTime});
  return g_inner(context, r);
}

// Lets time pass without delivering any answer.
BOOL WINAPI SilentPump() {
  Sleep(20);
  return FALSE;
}

class Session : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program_ = new enginetest::ProgramFolder;
    DWORD network = 0;
    ASSERT_EQ(program_->Register(Pump, enginetest::IgnoreError, &network), 0);
    ASSERT_EQ(network, 1u);
  }
  static void TearDownTestSuite() {
    delete program_;
  }
  void SetUp() override {
    g_seen.clear();
    g_fail_at = -1;
    Engine_Callbacks().currentPump = Pump;
    RIR_FlushDNSCache(0);
  }
  void TearDown() override {
    for (AnalysisProfile* p : profiles_) {
      RemoteADT_CloseReport(p);
      AnalysisProfile_Free(p);
    }
  }

  // A profile with one server per path, its sources listed.
  AnalysisProfile* Profile(const std::vector<std::string>& paths, BYTE dns = 0) {
    AnalysisProfile* p = AnalysisProfile_New();
    profiles_.push_back(p);
    p->DNSLookup = dns;
    for (const std::string& path : paths) ServerList_AddServer(&p->Servers, "", path.c_str(), "", "");
    FileInfo_AddServerList(nullptr, "prof", "", &p->Servers, &p->LogSources, TRUE, nullptr);
    return p;
  }
  ReportSession* Open(AnalysisProfile* p, WORD* status, DWORD kind = REPORT_KIND_READ_ONLY, time_t from = 0,
                      time_t to = 0x7FFFFFFF) {
    *status = 0x1234;
    ReportSession* s = RIR_Cre8Report(nullptr, p, "prof.wlp", "Test", "", 76, 0, static_cast<DWORD>(from),
                                      static_cast<DWORD>(to), kind, 0, nullptr, nullptr, "", 0, 0, 0, status);
    if (s) {
      g_inner = s->queue.dispatch;
      s->queue.dispatch = Capture;
    }
    return s;
  }
  // Runs to the end; the calls that raised the progress flag.
  WORD Run(ReportSession* s, std::vector<int>* progress = nullptr) {
    for (int call = 0; call < 100000; ++call) {
      DWORD flag = 0;
      WORD record = 7;
      WORD answer = RIR_PeekReport(s, &flag, &record);
      if (flag && progress) progress->push_back(call);
      if (answer != REPORT_PEEK_AGAIN) return answer;
      EXPECT_EQ(record, 1);
    }
    ADD_FAILURE() << "run did not end";
    return 0;
  }
  std::string Cache() {
    DNSCache_Close();  // the next session opens it again
    return program_->read("vxm_log\\datfiles\\NSLOOKUP.DTX");
  }

  vxtest::TempFolder logs_;
  std::vector<AnalysisProfile*> profiles_;
  static enginetest::ProgramFolder* program_;
};
enginetest::ProgramFolder* Session::program_ = nullptr;

TEST_F(Session, SeveralLogsGiveEveryRecordOnceInTimeOrder) {
  std::string a = logs_.write("a.log", Log("10.0.0.1", "a", kBase, 1200, 3));
  std::string b = logs_.write("b.log", Log("10.0.0.2", "b", kBase + 1, 800, 4));
  WORD status;
  ReportSession* s = Open(Profile({a, b}), &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ADT_GetReportDonePercent(s), 0u);
  std::vector<int> progress;
  EXPECT_EQ(Run(s, &progress), REPORT_PEEK_DONE);

  ASSERT_EQ(g_seen.size(), 2000u);
  EXPECT_EQ(ADT_GetReportRecCount(s), 2000u);
  EXPECT_EQ(ADT_GetReportDonePercent(s), 100u);
  EXPECT_TRUE(std::is_sorted(g_seen.begin(), g_seen.end(),
                             [](const Seen& x, const Seen& y) { return x.time < y.time; }));
  std::vector<std::string> urls;
  for (const Seen& h : g_seen) urls.push_back(h.url);
  std::sort(urls.begin(), urls.end());
  EXPECT_EQ(std::unique(urls.begin(), urls.end()), urls.end());
  EXPECT_EQ(g_seen[0].url, "/a0");
  EXPECT_EQ(g_seen[1].url, "/b0");
  // At the first record, after every 500th, and at the end.
  EXPECT_EQ(progress, (std::vector<int>{0, 499, 999, 1499, 1999, 2000}));
  EXPECT_EQ(RIR_CloseReport(s, nullptr), 0);
}

TEST_F(Session, RefusedSpansGiveNoSessionAndTheirStatus) {
  std::string one = logs_.write("one.log", Log("10.0.0.1", "x", kBase, 10, 60));
  // Overlapping by far more than the tolerance of 4500 seconds.
  logs_.write("two\\b.log", Log("10.0.0.1", "y", kBase + 120, 10, 1000));
  logs_.write("two\\a.log", Log("10.0.0.1", "z", kBase, 10, 1000));
  WORD status;
  EXPECT_EQ(Open(Profile({one}), &status, REPORT_KIND_READ_ONLY, kBase - 7200, kBase - 3600), nullptr);
  EXPECT_EQ(status, REPORT_STATUS_NO_DATA);

  std::string both = logs_.file("two\\*.log");
  ReportSession* s = Open(Profile({both}), &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(status, REPORT_STATUS_OVERLAP);
  EXPECT_EQ(Run(s), REPORT_PEEK_DONE);
  EXPECT_EQ(g_seen.size(), 20u);
  RIR_CloseReport(s, nullptr);

  AnalysisProfile* database = Profile({both});
  database->BrisklaneFlag = 1;
  EXPECT_EQ(Open(database, &status), nullptr);
  EXPECT_EQ(status, REPORT_STATUS_OVERLAP_DATABASE);
  RIR_CheckFileOverLap(database, 0, 0x7FFFFFFF, &status);
  EXPECT_EQ(status, REPORT_STATUS_OVERLAP_DATABASE);
  RIR_CheckFileOverLap(database, static_cast<DWORD>(kBase - 7200), static_cast<DWORD>(kBase - 3600), &status);
  EXPECT_EQ(status, REPORT_STATUS_NO_DATA);

  AnalysisProfile* none = AnalysisProfile_New();  // no source list prepared
  profiles_.push_back(none);
  EXPECT_EQ(Open(none, &status), nullptr);
  EXPECT_EQ(status, 0);
}

TEST_F(Session, AFailedHandOnEndsTheRunWithItsOwnWord) {
  std::string a = logs_.write("a.log", Log("10.0.0.1", "a", kBase, 20, 1));
  WORD status;
  ReportSession* s = Open(Profile({a}), &status);
  ASSERT_NE(s, nullptr);
  g_fail_at = 5;
  EXPECT_EQ(Run(s), REPORT_PEEK_FAILED);
  EXPECT_EQ(ADT_GetReportRecCount(s), 5u);
  EXPECT_EQ(ADT_GetReportDonePercent(s), 100u);
  WORD record = 0;
  EXPECT_EQ(RIR_PeekReport(s, nullptr, &record), REPORT_PEEK_FAILED);  // stays over
  RIR_CloseReport(s, nullptr);
}

TEST_F(Session, ACloseInTheMiddleLeavesNothingForTheNextRun) {
  std::string a = logs_.write("a.log", Log("127.0.0.1", "a", kBase, 50, 1));
  std::string b = logs_.write("b.log", Log("10.0.0.9", "b", kBase, 30, 1));
  WORD status;
  ReportSession* s = Open(Profile({a}, 1), &status);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(RIR_PeekReport(s, nullptr, nullptr), REPORT_PEEK_AGAIN);
  EXPECT_LE(g_seen.size(), 5u);
  RIR_CloseReport(s, nullptr);  // records of the run may still be queued

  size_t before = g_seen.size();
  ReportSession* next = Open(Profile({b}), &status);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(Run(next), REPORT_PEEK_DONE);
  ASSERT_EQ(g_seen.size(), before + 30);
  for (size_t i = before; i < g_seen.size(); ++i) EXPECT_EQ(g_seen[i].url.substr(0, 2), "/b");
  RIR_CloseReport(next, nullptr);
}

TEST_F(Session, KeptTextFilesStayAfterTheClose) {
  std::string a = logs_.write("a.log", Log("10.0.0.1", "a", kBase, 3, 1));
  char old_dir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, old_dir);
  SetCurrentDirectoryA(logs_.path().c_str());
  WORD status;
  ReportSession* s = Open(Profile({a}), &status, REPORT_KIND_KEEP_TEXT);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Run(s), REPORT_PEEK_DONE);
  EXPECT_EQ(ADT_ViewReportCount(s), 1u);
  RIR_CloseReport(s, nullptr);
  SetCurrentDirectoryA(old_dir);
  std::string text = logs_.read("~000_000.TMP");
  EXPECT_NE(text.find("/\x01\x0A" "a2"), std::string::npos);
}

// Both look-up modes resolve, store the result once, and a second session
// answers from the cache files without looking up again.
TEST_F(Session, LookupsResolveInBothModesAndAreKeptInTheCacheFiles) {
  std::string name = LoopbackName();
  ASSERT_FALSE(name.empty());
  std::string a = logs_.write("a.log", Log("127.0.0.1", "a", kBase, 20, 1));
  for (int slow : {0, 1}) {
    Engine_Settings().forceSlowDNS = slow;
    InitDNSLookupMode();
    ASSERT_EQ(DnsLookup_Threaded(), slow == 0);
    RIR_FlushDNSCache(0);
    for (int run = 0; run < 2; ++run) {
      g_seen.clear();
      WORD status;
      ReportSession* s = Open(Profile({a}, 1), &status);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(Run(s), REPORT_PEEK_DONE);
      ASSERT_EQ(g_seen.size(), 20u);
      for (const Seen& h : g_seen) EXPECT_EQ(h.host, name) << slow;
      RIR_CloseReport(s, nullptr);
      std::string cache = Cache();
      EXPECT_EQ(cache.find(name + " 127.0.0.1 "), 0u) << slow << run;
      EXPECT_EQ(cache.find('\n'), cache.size() - 1) << "one line only; " << slow << run;
    }
  }
  Engine_Settings().forceSlowDNS = 0;
  InitDNSLookupMode();
}

// A look-up that runs out of time is stored under the address itself, as a
// failed one is, and is not tried again by the next session. (A failure
// answer cannot be made here without an outside name server; the window's
// handling of one is a test of the record queue.)
TEST_F(Session, TimedOutLookupsAreCachedAsTheAddress) {
  std::string a = logs_.write("a.log", Log("127.0.0.1", "a", kBase, 5, 1));
  Engine_Settings().forceSlowDNS = 1;
  InitDNSLookupMode();
  RIR_FlushDNSCache(0);
  Engine_Callbacks().currentPump = SilentPump;
  {
    for (int run = 0; run < 2; ++run) {
      g_seen.clear();
      WORD status;
      ReportSession* s = Open(Profile({a}, 1), &status);
      ASSERT_NE(s, nullptr);
      s->queue.dnsTimeoutMs = 0;
      EXPECT_EQ(Run(s), REPORT_PEEK_DONE);
      ASSERT_EQ(g_seen.size(), 5u);
      for (const Seen& h : g_seen) EXPECT_EQ(h.host, "127.0.0.1");
      RIR_CloseReport(s, nullptr);
      std::string cache = Cache();
      EXPECT_EQ(cache.find("127.0.0.1 127.0.0.1 "), 0u) << run;
      EXPECT_EQ(cache.find('\n'), cache.size() - 1) << run;
    }
  }
  Engine_Callbacks().currentPump = Pump;
  Engine_Settings().forceSlowDNS = 0;
  InitDNSLookupMode();
}

}  // namespace
