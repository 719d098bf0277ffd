// Reading ahead on a thread of its own: the reads it hands over are the ones
// the sources give when read directly, with the same counts and progress; a
// stop in the middle frees what was not taken and leaves the sources usable;
// errors raised on the reading thread are shown on the taker's thread; and an
// analysis session reports progress at the same calls as any other run.
#include <gtest/gtest.h>

#include <windows.h>

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "analysis_profile.h"
#include "common_parsing_functions.h"
#include "file_info.h"
#include "engine_settings.h"
#include "error_display.h"
#include "folders.h"
#include "quillan.h"
#include "record_prefetch.h"
#include "report_session.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {

using enginetest::ClfLine;

constexpr time_t kBase = 1704103200;  // 2024-01-01 10:00:00 UTC

// `count` lines `step` seconds apart; a line that is no record after every
// `junkEvery` lines (0: none).
std::string Log(const std::string& host, const std::string& tag, time_t from, int count, int step,
                int junkEvery = 0) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += ClfLine(host, from + static_cast<time_t>(i) * step, "/" + tag + std::to_string(i));
    if (junkEvery && i % junkEvery == junkEvery - 1) text += "not a log line\n";
  }
  return text;
}

// One answer of the sources and what was known just before it.
struct Answer {
  WORD state;
  time_t time;
  std::string host, url;
  WORD server;
  UINT64 countBefore;
  bool progressDue;
  bool percentKnown;
  WORD percent;
  bool operator==(const Answer& o) const {
    return state == o.state && time == o.time && host == o.host && url == o.url && server == o.server &&
           countBefore == o.countBefore && progressDue == o.progressDue && percentKnown == o.percentKnown &&
           percent == o.percent;
  }
};

void PrintTo(const Answer& a, std::ostream* os) {
  *os << "{state " << a.state << ", " << a.url << " " << a.host << " @" << a.time << " srv " << a.server
      << ", before " << a.countBefore << (a.progressDue ? ", due" : "") << (a.percentKnown ? ", % " : "")
      << (a.percentKnown ? std::to_string(a.percent) : "") << "}";
}

// Takes the record (frees it).
Answer Describe(WORD state, RirRecord* record, UINT64 countBefore, bool due, bool known, WORD percent) {
  Answer a{state, 0, "", "", 0, countBefore, due, known, percent};
  if (record) {
    a.time = record->tHitTime;
    a.host = record->lpszClientHost ? record->lpszClientHost : "";
    a.url = record->lpszURL ? record->lpszURL : "";
    a.server = record->wServerIndex;
  }
  RirRecord_Free(record);
  return a;
}

struct Sources {
  FileInfo info;
  AnalysisProfile* profile = AnalysisProfile_New();
  ServerList list;
  explicit Sources(const std::vector<std::string>& paths) {
    FileInfo_Init(&info);
    ServerList_Init(&list);
    for (const std::string& p : paths) ServerList_AddServer(&list, "", p.c_str(), "", "");
    FileInfo_AddServerList(nullptr, "prof", "", &list, &info, TRUE, nullptr);
  }
  ~Sources() {
    FileInfo_FreeContents(&info);
    ServerList_FreeContents(&list);
    AnalysisProfile_Free(profile);
  }
  WORD open() { return FileInfo_Open(&info, profile, 0, 0x7FFFFFFF, nullptr, nullptr, nullptr); }

  // Every answer up to and including the end, read on this thread with the
  // progress rule of a run.
  std::vector<Answer> readDirectly() {
    std::vector<Answer> out;
    for (int guard = 0; guard < 100000; ++guard) {
      UINT64 before = FileInfo_GetRecordCount(&info);
      bool due = before == 0 || before % 500 == 499;
      bool known = due && info.wcNumOpen > 0;
      WORD percent = known ? FileInfo_GetDonePercent(&info) : 0;
      RirRecord* record = nullptr;
      WORD state = FileInfo_ReadRecord(&info, profile, &record);
      out.push_back(Describe(state, record, before, due, known, percent));
      if (state == FILEINFO_END) return out;
    }
    ADD_FAILURE() << "sources did not end";
    return out;
  }
};

std::vector<Answer> ReadAhead(Sources& s) {
  std::vector<Answer> out;
  RecordPrefetch* ahead = RecordPrefetch_Start(&s.info, s.profile);
  EXPECT_NE(ahead, nullptr);
  if (!ahead) return out;
  for (int guard = 0; guard < 100000; ++guard) {
    PrefetchedRead r{};
    RecordPrefetch_Next(ahead, &r);
    out.push_back(Describe(r.state, r.record, r.countBefore, r.progressDue, r.percentKnown, r.percent));
    if (r.state == FILEINFO_END) break;
  }
  RecordPrefetch_Stop(ahead);
  return out;
}

TEST(RecordPrefetch, HandsOverWhatDirectReadsAnswerInTheSameOrder) {
  vxtest::TempFolder dir;
  // Interleaved times so that the merge changes source often; junk lines in
  // one log; far more lines than the ring holds.
  std::string a = dir.write("a.log", Log("10.0.0.1", "a", kBase, 1700, 3, 97));
  std::string b = dir.write("b.log", Log("10.0.0.2", "b", kBase + 1, 1300, 4));
  Sources direct({a, b}), ahead({a, b});
  ASSERT_EQ(direct.open(), 2);
  ASSERT_EQ(ahead.open(), 2);
  std::vector<Answer> want = direct.readDirectly();
  std::vector<Answer> got = ReadAhead(ahead);

  ASSERT_GT(want.size(), 3000u);
  int due = 0, switches = 0;
  for (size_t i = 0; i < want.size(); ++i) {
    due += want[i].progressDue;
    if (i && want[i].server != want[i - 1].server) ++switches;
  }
  EXPECT_GE(due, 6);
  EXPECT_GT(switches, 100);
  EXPECT_EQ(want.back().state, FILEINFO_END);

  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "read " << i;
  EXPECT_EQ(FileInfo_GetRecordCount(&ahead.info), FileInfo_GetRecordCount(&direct.info));
}

TEST(RecordPrefetch, AStopInTheMiddleFreesTheRestAndLeavesTheSourcesUsable) {
  vxtest::TempFolder dir;
  std::string a = dir.write("a.log", Log("10.0.0.1", "a", kBase, 1500, 2));
  std::string b = dir.write("b.log", Log("10.0.0.2", "b", kBase + 1, 1500, 2));
  Sources s({a, b});
  ASSERT_EQ(s.open(), 2);
  for (int run = 0; run < 3; ++run) {
    const UINT64 start = FileInfo_GetRecordCount(&s.info);
    RecordPrefetch* ahead = RecordPrefetch_Start(&s.info, s.profile);
    ASSERT_NE(ahead, nullptr);
    PrefetchedRead r{};
    for (int i = 0; i < 3; ++i) {
      RecordPrefetch_Next(ahead, &r);
      ASSERT_EQ(r.state, FILEINFO_RECORD);
      RirRecord_Free(r.record);
    }
    if (run == 1) {
      // Let the reader fill the ring before the stop.
      for (int i = 0; i < 5000 && FileInfo_GetRecordCount(&s.info) < start + 3 + 250; ++i) Sleep(2);
    }
    RecordPrefetch_Stop(ahead);
    // The reader stopped with the ring full at most.
    const UINT64 read = FileInfo_GetRecordCount(&s.info) - start;
    EXPECT_GE(read, 3u);
    EXPECT_LE(read, 3u + 256u);
    if (run == 1) EXPECT_GE(read, 3u + 250u);
    RirRecord* record = nullptr;
    FileInfo_CloseAll(&s.info);
    EXPECT_EQ(s.info.wcNumOpen, 0);
    ASSERT_EQ(s.open(), 2);
    ASSERT_EQ(FileInfo_ReadRecord(&s.info, s.profile, &record), FILEINFO_RECORD);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->lpszURL, "/a0");
    RirRecord_Free(record);
    std::vector<Answer> rest = s.readDirectly();
    size_t records = 1;
    for (const Answer& x : rest) records += x.state == FILEINFO_RECORD;
    EXPECT_EQ(records, 3000u);
    FileInfo_CloseAll(&s.info);
    ASSERT_EQ(s.open(), 2);
  }
}

// What the module's display was asked to show, and on which thread.
struct Shown {
  std::string caption, message;
  UINT captionId, messageId;
  DWORD thread;
};
std::vector<Shown> g_shown;
void WINAPI Capture(HWND, const char* caption, const char* message, UINT captionId, UINT messageId, BOOL) {
  g_shown.push_back({caption ? caption : "(null)", message ? message : "(null)", captionId, messageId,
                     GetCurrentThreadId()});
}

struct Collect : ErrorSink {
  std::vector<DeferredError> errors;
  void Defer(const DeferredError& e) override { errors.push_back(e); }
};

TEST(DeferredErrors, GoToTheThreadsSinkAndAreShownLaterByTheCaller) {
  g_shown.clear();
  glpfnDisplayReportError = Capture;
  Collect sink;
  const std::string longText(2000, 'x');
  std::thread reader([&] {
    Engine_DeferErrors(&sink);
    Engine_ShowError("Vexlanes", "Error reading from file handle 00001234.");
    Engine_ShowErrorIds(5739, 5738);
    Engine_ShowError(nullptr, longText.c_str());
    Engine_DeferErrors(nullptr);
    Engine_ShowError("Vexlanes", "shown at once");  // no sink any more
  });
  reader.join();
  const DWORD self = GetCurrentThreadId();

  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0].message, "shown at once");
  EXPECT_NE(g_shown[0].thread, self);
  ASSERT_EQ(sink.errors.size(), 3u);

  // A sink on another thread leaves this one showing its errors itself.
  g_shown.clear();
  Engine_ShowErrorIds(5675, 5675);
  ASSERT_EQ(g_shown.size(), 1u);
  g_shown.clear();

  for (const DeferredError& e : sink.errors) ShowDeferredError(e);
  glpfnDisplayReportError = nullptr;
  ASSERT_EQ(g_shown.size(), 3u);
  for (const Shown& s : g_shown) EXPECT_EQ(s.thread, self);
  EXPECT_EQ(g_shown[0].caption, "Vexlanes");
  EXPECT_EQ(g_shown[0].message, "Error reading from file handle 00001234.");
  EXPECT_EQ(g_shown[0].captionId, 0u);
  EXPECT_EQ(g_shown[0].messageId, 0u);
  EXPECT_EQ(g_shown[1].caption, "(null)");
  EXPECT_EQ(g_shown[1].message, "(null)");
  EXPECT_EQ(g_shown[1].captionId, 5739u);
  EXPECT_EQ(g_shown[1].messageId, 5738u);
  // An overlong message is cut, never overrun.
  EXPECT_EQ(g_shown[2].caption, "");
  EXPECT_EQ(g_shown[2].message, longText.substr(0, sizeof(DeferredError{}.message) - 1));
}

BOOL WINAPI Pump() { return FALSE; }
void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}

// Runs a session to its end: its last answer, the calls that raised the
// progress flag and the done percent at each of them.
WORD RunSession(ReportSession* s, std::vector<int>* progress, std::vector<DWORD>* percents) {
  WORD answer = 0;
  for (int call = 0; call < 100000; ++call) {
    DWORD flag = 0;
    answer = RIR_PeekReport(s, &flag, nullptr);
    if (flag) {
      progress->push_back(call);
      percents->push_back(ADT_GetReportDonePercent(s));
    }
    if (answer != REPORT_PEEK_AGAIN) break;
  }
  return answer;
}

TEST(PrefetchSession, AnAnalysisReportsProgressAtTheSameCallsAsAPlainRun) {
  vxtest::TempFolder program;
  ASSERT_GE(enginetest::RegisterInProductCopy(program, Pump, ShowNothing), 0);

  uint16_t count = 0;
  HGLOBAL sections = enginetest::AllTemplateSections(program, &count);
  ASSERT_NE(sections, nullptr);
  const std::string folder = program.file("report");
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string report = folder + "\\site.htm";

  std::string a = program.write("a.log", Log("10.0.0.1", "a", kBase, 1300, 3));
  std::string b = program.write("b.log", Log("10.0.0.2", "b", kBase + 1, 900, 4));
  std::vector<int> progress[2];
  std::vector<DWORD> percents[2];
  const DWORD kinds[2] = {REPORT_KIND_READ_ONLY, REPORT_KIND_ANALYSIS};
  for (int k = 0; k < 2; ++k) {
    AnalysisProfile* profile = AnalysisProfile_New();
    ServerList_AddServer(&profile->Servers, "", a.c_str(), "", "");
    ServerList_AddServer(&profile->Servers, "", b.c_str(), "", "");
    FileInfo_AddServerList(nullptr, "prof", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
    WORD status = 0;
    ReportSession* session =
        RIR_Cre8Report(nullptr, profile, "prof.wlp", "Test", report.c_str(), 76, 0, 0, 0x7FFFFFFF, kinds[k], 0,
                       "Test", "english", "Test", sections, count, 0, &status);
    ASSERT_NE(session, nullptr) << status;
    EXPECT_EQ(RunSession(session, &progress[k], &percents[k]), REPORT_PEEK_DONE) << kinds[k];
    EXPECT_EQ(ADT_GetReportRecCount(session), 2200u) << kinds[k];
    RIR_CloseReport(session, &status);
    RemoteADT_CloseReport(profile);
    AnalysisProfile_Free(profile);
  }
  GlobalFree(sections);
  RIR_DeRegister(0);

  // The first call, after every 500th record, and the end.
  EXPECT_EQ(progress[0], (std::vector<int>{0, 499, 999, 1499, 1999, 2200}));
  EXPECT_EQ(progress[1], progress[0]);
  EXPECT_EQ(percents[1], percents[0]);
}

}  // namespace
