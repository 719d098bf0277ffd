// The fixture of the real-time update tests: a program folder with the
// report language, a profile that takes real-time updates into a file
// database under it, and helpers that grow the log, run passes until the
// profile is up to date and read back what a day stored.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>
#include "engine_settings.h"
#include "common_parsing_functions.h"
#include "analysis_settings.h"
#include "brisklane_db.h"
#include "log_timespan.h"
#include "quillan_fileinfo.h"
#include "quillan_ini.h"
#include "quillan_register.h"
#include "quillan_serverlist.h"
#include "realtime_update.h"
#include "report_sections.h"
#include "report_session.h"
#include "vx_protocol.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {


using enginetest::ClfLine;

constexpr uint32_t kDay = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr uint32_t kNextDay = kDay + 86400;

int g_errors = 0;
void WINAPI CountError(HWND, const char*, const char*, UINT, UINT, BOOL) { ++g_errors; }

// Answers 7 once the pass reports g_cancelFrom records read, while
// g_cancelAtRecord is set. g_highestCount is the highest count reported.
bool g_cancelAtRecord = false;
INT32 g_cancelFrom = 1;
// g_progressSleepMs stands for a host that takes its time drawing, timed
// on the hub's clock: under Wine the tick count is the server's, which
// steps every 16 ms and lags further on a loaded machine, so a plain
// Sleep of 60 ms can read as less than the hub's 50.
int g_progressCalls = 0;
INT32 g_highestCount = 0;
DWORD g_progressSleepMs = 0;
// A handle the host closes once a pass reports a record read, as a program
// that held a file lets it go while the pass runs.
HANDLE g_closeOnRecord = nullptr;
INT_PTR WINAPI Progress(PROFILE*, const char*, INT32 count, INT32, INT32) {
  ++g_progressCalls;
  if (count > 0 && g_closeOnRecord) {
    CloseHandle(g_closeOnRecord);
    g_closeOnRecord = nullptr;
  }
  for (const ULONGLONG begun = GetTickCount64(); GetTickCount64() - begun < g_progressSleepMs;) Sleep(1);
  g_highestCount = std::max(g_highestCount, count);
  return g_cancelAtRecord && count >= g_cancelFrom ? 7 : 1;
}

int WINAPI KeepProfile(AnalysisProfile*) { return 0; }

// The counts compared between the stored day and a whole analysis.
struct Counts {
  uint32_t hits = 0, visits = 0;
  double bytes = 0;
  std::map<std::string, uint32_t> documents;
  bool operator==(const Counts&) const = default;
};

Counts CountsOf(const AnalysisTables& t) {
  Counts c;
  for (int i = 0; i < INTERVAL_SLOTS; ++i) {
    c.hits += t.Template.IntervalHits[i];
    c.visits += t.Template.IntervalVisits[i];
    c.bytes += t.Template.IntervalBytes[i];
  }
  const SummaryTable& docs = t.Template.TopTablesPtr[SECTION_TopDocuments];
  for (uint32_t i = 0; i < docs.vxCount; ++i)
    if (docs.ItemArray[i] && docs.ItemArray[i]->vxString)
      c.documents[docs.ItemArray[i]->vxString] = docs.ItemArray[i]->vxTotalByHits;
  return c;
}

// gtest finds it when a test compares Counts; not every test does.
[[maybe_unused]] void PrintTo(const Counts& c, std::ostream* os) {
  *os << "hits " << c.hits << " visits " << c.visits << " bytes " << c.bytes << " docs";
  for (auto& [k, v] : c.documents) *os << " " << k << "=" << v;
}

class Realtime : public ::testing::Test {
 protected:
  enginetest::ProgramFolder program;
  AnalysisProfile* profile = nullptr;
  PROFILE host{};
  std::string log;

  void SetUp() override {
    enginetest::CopyReportLanguage(program);
    ASSERT_EQ(program.Register(enginetest::Pump, CountError), 0);
    static const TimeSpanHooks hooks{KeepProfile, GetDatabaseTimeSpan};
    TimeSpan_SetHooks(&hooks);

    log = program.file("access.log");
    profile = AnalysisProfile_New();
    strcpy(profile->szFileName, "prof");
    profile->BrisklaneFlag = BRISKLANE_FILES;
    profile->RealtimeAnalysis = 1;
    strcpy(profile->BrisklaneRepository, program.file("db").c_str());
    ServerList_AddServer(&profile->Servers, "", log.c_str(), "", "");
    host.Realtime = 1;
    g_errors = 0;
    g_cancelAtRecord = false;
    g_cancelFrom = 1;
  }

  void TearDown() override {
    FileInfo_CloseAll(&profile->LogSources);
    AnalysisProfile_Free(profile);
    TimeSpan_SetHooks(nullptr);
  }

  void Append(const std::string& text) {
    HANDLE f = CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    DWORD n = 0;
    WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    CloseHandle(f);
    // The module keeps the log span of the profile; the pass refreshes it.
    profile->tLogStart = kDay;
    profile->tLogEnd = kDay + 1;
  }

  // Passes until the profile is up to date; the answers in order.
  std::string Catch() {
    std::string answers;
    for (int i = 0; i < 10; ++i) {
      DWORD answer = RIR_UpdateRealtime(&host, profile, Progress);
      answers += std::to_string(answer);
      if (answer != REALTIME_CALL_AGAIN) break;
    }
    return answers;
  }

  std::string DayFile(uint32_t start) { return program.file("db\\daily\\" + IntervalFileName(start)); }
  std::string Read(const std::string& path) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return "";
    std::string bytes(GetFileSize(f, nullptr), '\0');
    DWORD n = 0;
    ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(f);
    return bytes;
  }
  MasterRecord Record(uint32_t start) {
    std::string master = Read(program.file("db\\daily\\master.dat"));
    MasterRecord r{};
    for (size_t at = 448; at + 64 <= master.size(); at += 64) {
      memcpy(&r, master.data() + at, 64);
      if (r.StartTime == start) return r;
    }
    return MasterRecord{};
  }

  // What read answers of the stored day, loaded into fresh tables.
  template <class Read>
  auto OfStored(uint32_t start, Read read) {
    AnalysisTables tables{};
    MasterDB* db = MasterDB_Open(profile, "prof", start, start, 1);
    MasterRecord record = Record(start);
    const int loaded = LoadIntervalFile(&record, db, &tables);
    EXPECT_EQ(loaded, kIntervalLoaded);
    MasterDB_Close(db);
    // Tables that did not load have no sections to read.
    using Answer = decltype(read(static_cast<const AnalysisTables&>(tables)));
    Answer answer = loaded == kIntervalLoaded ? read(static_cast<const AnalysisTables&>(tables)) : Answer{};
    FreeTemplateTables(&tables.Template);
    return answer;
  }
  Counts Stored(uint32_t start) { return OfStored(start, CountsOf); }

  // One analysis of the whole log over the day.
  Counts Whole(uint32_t start) {
    FileInfo_CloseAll(&profile->LogSources);
    FileInfo_FreeContents(&profile->LogSources);
    FileInfo_AddServerList(nullptr, "prof", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
    WORD status = 0;
    ReportSession* s = RIR_Cre8Report(nullptr, profile, "prof.wlp", "Test", "", 76, 0, start, start + 86399,
                                      REPORT_KIND_ANALYSIS, 0, nullptr, nullptr, nullptr, 0, 0, 0, &status);
    EXPECT_NE(s, nullptr);
    if (!s) return {};
    s->run->SelectAll();
    WORD answer = 0;
    for (int call = 0; call < 1000 && (answer = RIR_PeekReport(s, nullptr, nullptr)) == REPORT_PEEK_AGAIN; ++call) {
    }
    EXPECT_EQ(answer, REPORT_PEEK_DONE);
    Counts c = CountsOf(*static_cast<AnalysisTables*>(s->tables));
    RIR_CloseReport(s, nullptr);
    RemoteADT_CloseReport(profile);
    return c;
  }
};

}  // namespace
