// A whole report from a real session: a small log counted by RIR_PeekReport
// and written by RIR_DoSummary with the shipped template and language, as
// the web-log module drives it.
#include <gtest/gtest.h>

#include "engine_fixture.h"

#include <algorithm>
#include <string>

#include "folders.h"
#include "quillan.h"
#include "vx_testkit.h"

namespace {
BOOL WINAPI Pump() { return FALSE; }
void WINAPI ShowNothing(HWND, const char*, const char*, UINT, UINT, BOOL) {}
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }

std::string Line(const char* host, int minute, const char* url, const char* referrer, const char* agent) {
  char text[600];
  snprintf(text, sizeof text,
           "%s - - [04/Mar/2024:10:%02d:00 +0000] \"GET %s HTTP/1.0\" 200 1234 \"%s\" \"%s\"\n", host, minute, url,
           referrer, agent);
  return text;
}

// A profile over one log of the program copy and an analysis session over
// 4 March 2024 with every section of the shipped template but those named
// in `left_out`, closed with it.
struct SessionOverLog {
  AnalysisProfile* profile = AnalysisProfile_New();
  HGLOBAL sections = nullptr;
  ReportSession* session = nullptr;
  WORD status = 0;

  SessionOverLog(vxtest::TempFolder& program, const std::string& logPath, const std::string& report,
                 const char* title, std::initializer_list<const char*> left_out = {}) {
    uint16_t count = 0;
    sections = enginetest::AllTemplateSections(program, &count);
    if (sections) {
      auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
      for (uint16_t k = 0; k < count; ++k)
        for (const char* name : left_out)
          if (_stricmp(entries[k].markerName, (std::string(name) + "BeginSection").c_str()) == 0)
            entries[k].selected = 0;
      GlobalUnlock(sections);
    }
    ServerList_AddServer(&profile->Servers, "", logPath.c_str(), "", "");
    FileInfo_AddServerList(nullptr, "e2e", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
    if (sections)
      session = RIR_Cre8Report(nullptr, profile, "e2e.wlp", "E2E", report.c_str(), 76, 0, 1709510400, 1709596799,
                               REPORT_KIND_ANALYSIS, 0, "E2E", "english", title, sections, count, 0, &status);
  }
  ~SessionOverLog() {
    if (session) RIR_CloseReport(session, &status);
    RemoteADT_CloseReport(profile);
    AnalysisProfile_Free(profile);
    if (sections) GlobalFree(sections);
  }
  // RIR_PeekReport until the run ends: its last answer.
  WORD Run() {
    WORD answer;
    int calls = 0;
    while ((answer = RIR_PeekReport(session, nullptr, nullptr)) == REPORT_PEEK_AGAIN && ++calls < 1000) {
    }
    return answer;
  }
};

// Counts the log through a session and writes its report with every
// section of the template but those named in `left_out`; the page written.
std::string WriteReport(vxtest::TempFolder& program, const std::string& log,
                        std::initializer_list<const char*> left_out = {}) {
  const std::string logPath = program.write("access.log", log);
  const std::string folder = program.file("report");
  CreateDirectoryA(folder.c_str(), nullptr);
  {
    SessionOverLog run(program, logPath, folder + "\\site.htm", "Site <E2E>", left_out);
    EXPECT_NE(run.session, nullptr) << run.status;
    if (!run.session) return "";
    EXPECT_EQ(run.Run(), REPORT_PEEK_DONE);
    EXPECT_EQ(ADT_GetReportRecCount(run.session), static_cast<DWORD>(std::count(log.begin(), log.end(), '\n')));
    EXPECT_NE(RIR_DoSummary(run.session, Peek, Status), 0u);
  }
  return program.read("report\\site.htm");
}
}  // namespace

TEST(ReportFromSession, CountsReachThePagesAndLogTextIsEscaped) {
  vxtest::TempFolder program;
  ASSERT_GE(enginetest::RegisterInProductCopy(program, Pump, ShowNothing), 0);

  const char* agent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Firefox/125.0";
  std::string log = Line("192.0.2.1", 0, "/index.html", "-", agent) +
                    Line("192.0.2.1", 1, "/products.html", "http://www.example.com/links.html", agent) +
                    Line("192.0.2.2", 2, "/index.html", "-", agent) +
                    Line("192.0.2.3", 3, "/<script>alert(1)</script>.html", "http://x.example/<script>r</script>",
                         "<script>agent</script>");
  const std::string page = WriteReport(program, log);
  RIR_DeRegister(0);

  ASSERT_FALSE(page.empty());
  EXPECT_NE(page.find("/index.html"), std::string::npos);
  EXPECT_NE(page.find("/products.html"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<script>r</script>"), std::string::npos);
  EXPECT_EQ(page.find("<script>agent"), std::string::npos);
  // The title heads the report, escaped as any outside text.
  EXPECT_NE(page.find("Site &lt;E2E&gt;"), std::string::npos);
}

// The activity statistics name the busiest and quietest day of the week
// even when the report leaves the weekday and hour sections out.
TEST(ReportFromSession, DaysOfTheWeekWithoutTheWeekdaySections) {
  vxtest::TempFolder program;
  ASSERT_GE(enginetest::RegisterInProductCopy(program, Pump, ShowNothing), 0);
  const std::string log = Line("192.0.2.1", 0, "/index.html", "-", "agent") +
                          Line("192.0.2.2", 1, "/index.html", "-", "agent");
  const std::string page = WriteReport(program, log, {"TopWeekdays", "TopHours"});
  RIR_DeRegister(0);
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(page.find("Activity by Day of the Week"), std::string::npos);  // the chapter is left out
  for (const char* label : {"Most active day of the week", "Least active day of the week"}) {
    const size_t row = page.find(label);
    ASSERT_NE(row, std::string::npos) << label;
    const size_t end = page.find("</TR>", row);
    // 4 March 2024 was a Monday; the days without hits come first among the quietest.
    const std::string cells = page.substr(row, end - row);
    EXPECT_NE(cells.find(label[0] == 'M' ? ">Mon<" : ">Sun<"), std::string::npos) << cells;
  }
}

// A log that cannot be read to its end ends the run as a failure naming the
// call, the file and the system error, never as a shorter report.
TEST(ReportFromSession, AReadFailureMidLogFailsTheRun) {
  vxtest::TempFolder program;
  ASSERT_GE(enginetest::RegisterInProductCopy(program, Pump, ShowNothing), 0);
  std::string log;
  for (int k = 0; k < 300; ++k)
    log += Line("192.0.2.1", k % 60, "/index.html", "-", "Mozilla/5.0 (Windows NT 10.0; Win64; x64) Firefox/125.0");
  ASSERT_GT(log.size(), 2u * 16384);
  const std::string logPath = program.write("access.log", log);
  {
    SessionOverLog run(program, logPath, program.file("site.htm"), "");
    ASSERT_NE(run.session, nullptr) << run.status;
    WORD answer;
    {
      enginetest::BadSectorFrom disk(16384);
      answer = run.Run();
    }
    EXPECT_EQ(answer, REPORT_PEEK_FAILED);
    EXPECT_LT(ADT_GetReportRecCount(run.session), 300u);
    char text[kSummaryErrMsgSize] = "";
    RIR_GetSummaryErrMsg(text);
    const std::string message = text;
    EXPECT_NE(message.find("ReadFile"), std::string::npos) << message;
    EXPECT_NE(message.find(logPath), std::string::npos) << message;
    EXPECT_NE(message.find("error 23"), std::string::npos) << message;
  }
  RIR_DeRegister(0);
}
