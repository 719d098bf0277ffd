// Proxy report sessions through Brokkan.dll as the proxy module drives
// them: the log fetched (RIR_OpenURL, RIR_CloseURL), RIR_Cre8Report with a
// report title, RIR_PeekReport one record a call until it answers nonzero
// or the user stops, RIR_DoSummary, RIR_CloseReport.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <string>
#include <vector>

#include "brokkan_dll.h"
#include "brokkan_profile.h"
#include "brokkan_session.h"
#include "brokkan_url.h"
#include "quillan_report_files.h"

namespace {

constexpr DWORD kAllTime = 0xFFFFFFFF;
// Squid native lines a minute apart from this time on.
constexpr long kFirstTime = 1700000000;
// The module stops its loop after this many calls at most.
constexpr int kPeekLimit = 100000;

std::string NativeLines(int count, const char* client = "192.0.2.5") {
  std::string log;
  for (int i = 0; i < count; ++i) {
    char line[200];
    snprintf(line, sizeof line, "%ld.000    120 %s TCP_MISS/200 %d GET http://www.example.com/p%d.html - "
             "DIRECT/198.51.100.4 text/html\r\n", kFirstTime + 60L * i, client, 1000 + i, i);
    log += line;
  }
  return log;
}

struct Exports {
  explicit Exports(HMODULE dll) {
    ok = (NewProfile = BROKKAN_EXPORT(dll, ProxyProfile_New)) &&
         (FreeProfile = BROKKAN_EXPORT(dll, ProxyProfile_Free)) &&
         (CreateProfile = BROKKAN_EXPORT(dll, CreateProxyProfile)) && (OpenURL = BROKKAN_EXPORT(dll, RIR_OpenURL)) &&
         (CloseURL = BROKKAN_EXPORT(dll, RIR_CloseURL)) && (FreeURL = BROKKAN_EXPORT(dll, RIR_FreeURL)) &&
         (Cre8Report = BROKKAN_EXPORT(dll, RIR_Cre8Report)) && (PeekReport = BROKKAN_EXPORT(dll, RIR_PeekReport)) &&
         (DoSummary = BROKKAN_EXPORT(dll, RIR_DoSummary)) && (CloseReport = BROKKAN_EXPORT(dll, RIR_CloseReport)) &&
         (DoRealtime = BROKKAN_EXPORT(dll, RIR_DoRealtime)) &&
         (SummaryError = BROKKAN_EXPORT(dll, RIR_GetSummaryErrMsg)) &&
         (DonePercent = BROKKAN_EXPORT(dll, ADT_GetReportDonePercent)) &&
         (RecCount = BROKKAN_EXPORT(dll, ADT_GetReportRecCount)) &&
         (ReadSections = BROKKAN_EXPORT(dll, RIR_ReadTemplateSectionList)) &&
         BROKKAN_EXPORT(dll, RemoteADT_Cre8Report) && BROKKAN_EXPORT(dll, RemoteADT_CloseReport);
  }
  bool ok = false;
  decltype(&::ProxyProfile_New) NewProfile = nullptr;
  decltype(&::ProxyProfile_Free) FreeProfile = nullptr;
  decltype(&::CreateProxyProfile) CreateProfile = nullptr;
  decltype(&::RIR_OpenURL) OpenURL = nullptr;
  decltype(&::RIR_CloseURL) CloseURL = nullptr;
  decltype(&::RIR_FreeURL) FreeURL = nullptr;
  decltype(&::RIR_Cre8Report) Cre8Report = nullptr;
  decltype(&::RIR_PeekReport) PeekReport = nullptr;
  decltype(&::RIR_DoSummary) DoSummary = nullptr;
  decltype(&::RIR_CloseReport) CloseReport = nullptr;
  decltype(&::RIR_DoRealtime) DoRealtime = nullptr;
  decltype(&::RIR_GetSummaryErrMsg) SummaryError = nullptr;
  decltype(&::ADT_GetReportDonePercent) DonePercent = nullptr;
  decltype(&::ADT_GetReportRecCount) RecCount = nullptr;
  decltype(&::RIR_ReadTemplateSectionList) ReadSections = nullptr;
};

int WINAPI PumpNothing(int) { return 1; }
int WINAPI StatusNothing(int, const char*, int) { return 1; }

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.ready());
    ASSERT_TRUE(x.ok) << "an export of the report run is missing";
    // A small template of the report's own with every section chosen, as
    // the module hands its content list over: each run makes its working
    // copy beside it.
    const std::string path = engine.folder.write(
        "vxm_prox\\template\\template.var",
        "<HTML>%%GeneralStatsTotal%%\r\n%%TopUsersBeginChapter%%\r\n%%TopUsersBeginSection[TABLE, {Users "
        "<TopUsers>}]%%\r\n<TABLE><TR><TD>%%TopUsersLabel[0]%%</TD></TR></TABLE>\r\n%%TopUsersEndSection%%\r\n"
        "%%TopUsersEndChapter%%\r\n</HTML>\r\n");
    char header[1024] = "";
    ASSERT_EQ(x.ReadSections(path.c_str(), &contentCount, &content, header), 1);
    ASSERT_GT(contentCount, 0);
    auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(content));
    for (uint16_t i = 0; i < contentCount; ++i) entries[i].selected = 1;
    GlobalUnlock(content);
  }
  void TearDown() override {
    if (content) GlobalFree(content);
    for (ProxyProfile* p : profiles_) {
      x.FreeURL(p);
      x.FreeProfile(p);
    }
  }

  // A profile over a log of the data folder, saved as the module saves a
  // new one, its log fetched as the module does before a report.
  ProxyProfile* Profile(const std::string& log, BYTE lookups = 0) {
    const std::string path = engine.datfiles() + "proxy" + std::to_string(profiles_.size()) + ".log";
    engine.folder.write(path.substr(engine.folder.path().size() + 1), log);
    ProxyProfile* p = x.NewProfile();
    profiles_.push_back(p);
    snprintf(p->LogFilePath, sizeof p->LogFilePath, "%s", path.c_str());
    p->DNSLookup = lookups;
    EXPECT_EQ(x.CreateProfile(p), 0);
    Fetch(p);
    return p;
  }
  // The module's step before every report: the log's sources listed.
  void Fetch(ProxyProfile* p) {
    HGLOBAL handle = nullptr;
    EXPECT_EQ(x.OpenURL(nullptr, FileOf(p).c_str(), &handle), 0);
    EXPECT_EQ(x.CloseURL(nullptr, handle, p), 0);
  }
  static std::string FileOf(const ProxyProfile* p) { return std::string(p->name) + "." + p->extension; }

  ProxReportSession* Start(ProxyProfile* p, WORD* status, DWORD start = 0, DWORD end = kAllTime,
                           const std::string& file = "") {
    char report[MAX_PATH] = ".\\report.htm";
    return x.Cre8Report(nullptr, p, (file.empty() ? FileOf(p) : file).c_str(), p->Description, report, 76, 1,
                        start, end, PROX_REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, "Proxy traffic of the week",
                        content, contentCount, status);
  }
  // The module's loop: until a nonzero answer, or `calls` calls. Counts the
  // calls whose status word said a record was read.
  WORD Pump(ProxReportSession* s, int calls, int* records = nullptr) {
    WORD answer = PROX_PEEK_AGAIN;
    for (int i = 0; i < calls && answer == PROX_PEEK_AGAIN; ++i) {
      DWORD progress = 0;
      WORD status = 0xAAAA;
      answer = x.PeekReport(s, &progress, &status);
      EXPECT_TRUE(status == 0 || status == PROX_STATUS_RECORD) << status;
      if (records && status == PROX_STATUS_RECORD) ++*records;
    }
    return answer;
  }
  std::string SummaryError() {
    char text[512] = "";
    x.SummaryError(text);
    return text;
  }
  std::vector<std::string> TemplateCopies() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(engine.folder.file("vxm_prox\\template\\TEMP*.HTM").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
  }

  BrokkanDll engine;
  Exports x{engine.dll()};
  std::vector<ProxyProfile*> profiles_;
  HGLOBAL content = nullptr;
  uint16_t contentCount = 0;
};

TEST_F(Session, AWholeLogIsReadThenTheSummaryWritesTheReport) {
  ProxyProfile* p = Profile(NativeLines(12));
  WORD status = 0xAAAA;
  ProxReportSession* s = Start(p, &status);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(status, PROX_STATUS_NONE);
  EXPECT_EQ(TemplateCopies().size(), 1u) << "the run works on its own copy of the template";
  int records = 0;
  EXPECT_EQ(Pump(s, kPeekLimit, &records), PROX_PEEK_DONE);
  EXPECT_EQ(records, 12);
  EXPECT_EQ(x.RecCount(s), 12u);
  EXPECT_EQ(x.PeekReport(s, nullptr, nullptr), PROX_PEEK_DONE) << "the end stays the end";

  EXPECT_EQ(x.DoSummary(s, PumpNothing, StatusNothing), 1u) << SummaryError();
  EXPECT_TRUE(engine.folder.exists("vxm_prox\\datfiles\\report.htm"));
  EXPECT_EQ(x.CloseReport(s, nullptr), 1);
  EXPECT_TRUE(TemplateCopies().empty());

  // A second run over the sources the first left open reads them afresh.
  s = Start(p, &status);
  ASSERT_NE(s, nullptr);
  records = 0;
  EXPECT_EQ(Pump(s, kPeekLimit, &records), PROX_PEEK_DONE);
  EXPECT_EQ(records, 12);
  EXPECT_EQ(x.CloseReport(s, nullptr), 1);
}

TEST_F(Session, StopHereEndsTheAnalysisWithWhatWasRead) {
  ProxyProfile* p = Profile(NativeLines(10));
  WORD status = 0;
  ProxReportSession* s = Start(p, &status);
  ASSERT_NE(s, nullptr);
  int records = 0;
  ASSERT_EQ(Pump(s, 4, &records), PROX_PEEK_AGAIN);
  EXPECT_EQ(records, 4);
  // "Stop Here": the module leaves its loop and asks for the summary.
  EXPECT_EQ(x.DoSummary(s, PumpNothing, StatusNothing), 1u) << "a stop is no failure of the run";
  EXPECT_EQ(SummaryError(), "");
  // Nothing more is read into a finished analysis.
  EXPECT_EQ(Pump(s, 10, &records), PROX_PEEK_DONE);
  EXPECT_EQ(records, 4);
  EXPECT_EQ(x.RecCount(s), 4u);
  EXPECT_EQ(x.CloseReport(s, nullptr), 1);
}

TEST_F(Session, AStartThatFailsAnswersNullAndLeavesTheProfileUsable) {
  ProxyProfile* p = Profile(NativeLines(3));
  ProxyProfile* unfetched = x.NewProfile();
  profiles_.push_back(unfetched);
  snprintf(unfetched->LogFilePath, sizeof unfetched->LogFilePath, "%s", p->LogFilePath);
  ASSERT_EQ(x.CreateProfile(unfetched), 0);

  struct Case {
    const char* what;
    ProxyProfile* profile;
    std::string file;
    DWORD start, end;
    WORD status;
  } cases[] = {
      {"a span without records", p, FileOf(p), 1600000000, 1600086400, PROX_STATUS_NO_DATA},
      {"a profile file that is not there", p, "00000000.prx", 0, kAllTime, PROX_STATUS_NONE},
      {"a profile file outside the data folder", p, "..\\" + FileOf(p), 0, kAllTime, PROX_STATUS_NONE},
      {"a log never fetched: no listed source", unfetched, FileOf(unfetched), 0, kAllTime, PROX_STATUS_NONE},
      {"no profile", nullptr, FileOf(p), 0, kAllTime, PROX_STATUS_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WORD status = 0xAAAA;
    EXPECT_EQ(Start(c.profile, &status, c.start, c.end, c.file), nullptr);
    EXPECT_EQ(status, c.status);
  }
  EXPECT_TRUE(TemplateCopies().empty()) << "a failed start leaves no working template";

  // The failed starts left the fetched sources listed: a run over the whole
  // log goes on as if they had not been.
  WORD status = 0xAAAA;
  ProxReportSession* s = Start(p, &status);
  ASSERT_NE(s, nullptr);
  int records = 0;
  EXPECT_EQ(Pump(s, kPeekLimit, &records), PROX_PEEK_DONE);
  EXPECT_EQ(records, 3);
  EXPECT_EQ(x.CloseReport(s, nullptr), 1);
}

TEST_F(Session, RealtimeReportOfAProfileWithoutADatabaseDoesNothing) {
  ProxyProfile* p = Profile(NativeLines(2));
  ASSERT_EQ(p->Brisklane, 0);
  char report[MAX_PATH] = ".\\report.htm";
  EXPECT_EQ(x.DoRealtime(p, report, nullptr, PumpNothing, StatusNothing, 1, 0, kAllTime, nullptr, nullptr, nullptr,
                         0, "Proxy traffic", 0, 0),
            PROX_REALTIME_DONE);
  EXPECT_EQ(std::string(report), engine.datfiles() + "report.htm") << "the path is made whole in place";
  EXPECT_FALSE(engine.folder.exists("vxm_prox\\datfiles\\report.htm"));
}

TEST_F(Session, AHundredSessionsLeaveNoGrowth) {
  ProxyProfile* p = Profile(NativeLines(20));
  auto one = [&] {
    Fetch(p);
    WORD status = 0;
    ProxReportSession* s = Start(p, &status);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Pump(s, kPeekLimit), PROX_PEEK_DONE);
    EXPECT_EQ(x.DoSummary(s, PumpNothing, StatusNothing), 1u);
    EXPECT_EQ(x.CloseReport(s, nullptr), 1);
    x.FreeURL(p);
  };
  // The committed memory of the process (Wine reports no private usage).
  auto committed = [] {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PagefileUsage;
  };
  // The first run reads what the engine keeps for every later one.
  one();
  ASSERT_GT(committed(), 0u);
  const SIZE_T before = committed();
  for (int i = 0; i < 100 && !HasFailure(); ++i) one();
  const SIZE_T after = committed();
  // Loosely: a leak of the run's tables or records would be megabytes.
  EXPECT_LT(after, before + 1024 * 1024) << before << " -> " << after;
  EXPECT_TRUE(TemplateCopies().empty());
}

}  // namespace
