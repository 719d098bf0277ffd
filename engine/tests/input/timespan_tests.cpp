// The span of a profile's logs and the date order of numeric dates: the
// order detection, the time-order check, the quick refresh.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "analysis_profile.h"
#include "common_parsing_functions.h"
#include "file_info.h"
#include "engine_settings.h"
#include "log_timespan.h"
#include "vx_testkit.h"

namespace {

// IIS lines with the date written as given ("02/03/2024").
std::string IisLog(const std::vector<std::string>& dates) {
  std::string text;
  for (auto& d : dates)
    text += "10.0.0.1, -, " + d + ", 10:30:00, W3SVC1, WEB1, 10.0.0.2, 40, 300, 2000, 200, 0, GET, /a, -,\r\n";
  return text;
}

std::string Day(time_t t) {
  struct tm tm;
  gmtime_s(&tm, &t);  // the local-clock form reads as UTC
  char buf[16];
  strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// The day of a log's first record as a report run reads it: opened with the
// profile's log format.
std::string FirstDay(const std::string& path, int logFileFormat) {
  LogFile* f = LogFile_New();
  RirRecord* rec = nullptr;
  ULONGLONG at = 0;
  std::string day = "none";
  if (LogFile_Open(f, path.c_str(), static_cast<DWORD>(logFileFormat), LOGFILE_RANDOM) &&
      LogFile_ReadFirstRecord(f, &rec, &at))
    day = Day(rec->tHitTime);
  RirRecord_Free(rec);
  LogFile_Delete(f);
  return day;
}

int g_saves = 0;
int CountSave(AnalysisProfile*) { return ++g_saves, 0; }
void DatabaseSpan(AnalysisProfile* p) {
  p->tDatabaseStart = 1000;  // earlier than any log
  p->tDatabaseEnd = 0;
}

struct Profile {
  AnalysisProfile* p = AnalysisProfile_New();
  TimeSpanHooks hooks{CountSave, nullptr};
  Profile() {
    g_saves = 0;
    TimeSpan_SetHooks(&hooks);
    Engine_Settings().engineDateOrder = 0;  // month/day/year
  }
  ~Profile() {
    TimeSpan_SetHooks(nullptr);
    AnalysisProfile_Free(p);
  }
  void server(const std::string& path) { ServerList_AddServer(&p->Servers, "", path.c_str(), "", ""); }
};

TEST(DateOrder, DayMonthYearLogsFoundUnderMonthDayYear) {
  vxtest::TempFolder dir;
  // Under month/day/year the first file runs from February 3 back to
  // January 4; read day first it runs from March 2 to April 1.
  dir.write("a.log", IisLog({"02/03/2024", "15/03/2024", "01/04/2024"}));
  dir.write("b.log", IisLog({"05/04/2024", "06/04/2024"}));
  Profile pr;
  pr.server(dir.file("a.log") + "|b.log");
  ASSERT_EQ(DetectLogDateOrder(nullptr, pr.p, &pr.p->Servers), 1);
  EXPECT_EQ(pr.p->LogFileFormat, 9);
  EXPECT_EQ(g_saves, 1);
  // The run that follows reads by the order found; a read of a profile
  // without one is not touched by the detection.
  EXPECT_EQ(FirstDay(dir.file("a.log"), pr.p->LogFileFormat), "2024-03-02");
  EXPECT_EQ(FirstDay(dir.file("a.log"), 0), "2024-02-03");
  EXPECT_EQ(Day(pr.p->tLogStart), "2024-03-02");
  EXPECT_EQ(Day(pr.p->tLogEnd), "2024-04-06");
  EXPECT_EQ(pr.p->dwLogSizeKB, 2u);
  EXPECT_EQ(pr.p->LogSources.count, 2);  // the list stays with the profile

  // A profile that forces month/day/year keeps it, failing or not.
  Profile forced;
  forced.p->LogFileFormat = 8;
  forced.server(dir.file("a.log"));
  ASSERT_EQ(DetectLogDateOrder(nullptr, forced.p, &forced.p->Servers), 1);
  EXPECT_EQ(forced.p->LogFileFormat, 8);
  EXPECT_EQ(g_saves, 0);
  EXPECT_EQ(Day(forced.p->tLogStart), "2024-02-03");
  EXPECT_EQ(FirstDay(dir.file("a.log"), forced.p->LogFileFormat), "2024-02-03");

  // Logs that already pass under the engine's order change nothing.
  Profile plain;
  dir.write("us.log", IisLog({"03/02/2024", "04/01/2024"}));
  plain.server(dir.file("us.log"));
  ASSERT_EQ(DetectLogDateOrder(nullptr, plain.p, &plain.p->Servers), 1);
  EXPECT_EQ(plain.p->LogFileFormat, 0);
  EXPECT_EQ(g_saves, 0);
  EXPECT_EQ(Day(plain.p->tLogEnd), "2024-04-01");

  // No sources: 0 and the profile as it was.
  Profile none;
  none.server(dir.file("missing*.log"));
  none.p->tLogStart = 77;
  EXPECT_EQ(DetectLogDateOrder(nullptr, none.p, &none.p->Servers), 0);
  EXPECT_EQ(none.p->tLogStart, 77);
}

TEST(DateOrder, TimeOrderCheckPerSource) {
  vxtest::TempFolder dir;
  std::string junkTail = IisLog({"03/02/2024"});
  while (junkTail.size() < 130000) junkTail += "not a record line, just words to fill the tail\r\n";
  struct Case {
    const char* name;
    std::string bytes;  // null-like: "<none>" is not written
    bool fails;
  } cases[] = {
      {"single record", IisLog({"03/02/2024"}), false},
      {"in order", IisLog({"03/02/2024", "03/03/2024"}), false},
      {"first later than last", IisLog({"03/03/2024", "03/02/2024"}), true},
      {"no record in the last 100000 bytes", junkTail, true},
      {"empty", "", true},
      {"missing", "<none>", false},
  };
  Profile pr;
  for (auto& c : cases) {
    std::string path = dir.file(std::string(c.name) + ".log");
    if (c.bytes != "<none>") dir.write(std::string(c.name) + ".log", c.bytes);
    FileInfo info;
    FileInfo_Init(&info);
    FileInfo_AddSource(&info, path.c_str(), 0, 0, 0);
    time_t start = 0, end = 0;
    DWORD kb = 0;
    BOOL failed = FALSE;
    EXPECT_EQ(FileInfo_CheckTimeOrder(&info, 0, TRUE, &start, &end, &kb, &failed), c.fails ? 0 : 1) << c.name;
    EXPECT_EQ(failed != FALSE, c.fails) << c.name;
    FileInfo_FreeContents(&info);
  }
}

void SetWriteTime(const std::string& path, int day) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SYSTEMTIME st{2024, 3, 0, static_cast<WORD>(day), 12, 0, 0, 0};
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
}

TEST(LogSet, RefreshFromEarliestAndLatestFile) {
  vxtest::TempFolder dir;
  // Listed out of time order: the span comes from the files' write times.
  std::string late = dir.write("late.log", IisLog({"03/20/2024", "03/25/2024"}));
  std::string mid = dir.write("mid.log", IisLog({"03/10/2024"}));
  std::string early = dir.write("early.log", IisLog({"03/01/2024", "03/05/2024"}));
  SetWriteTime(late, 25);
  SetWriteTime(mid, 10);
  SetWriteTime(early, 5);
  Profile pr;
  pr.server(late + "|mid.log|early.log");
  ASSERT_EQ(RefreshLogSet(pr.p, &pr.p->Servers), 1);
  EXPECT_EQ(Day(pr.p->tLogStart), "2024-03-01");
  EXPECT_EQ(Day(pr.p->tLogEnd), "2024-03-25");
  EXPECT_EQ(pr.p->dwLogSizeKB, 3u);

  // A profile that forces day/month/year has its logs read so.
  std::string dayFirst = dir.write("dmy.log", IisLog({"02/03/2024", "15/03/2024"}));
  Profile dmy;
  dmy.p->LogFileFormat = 9;
  dmy.server(dayFirst);
  ASSERT_EQ(RefreshLogSet(dmy.p, &dmy.p->Servers), 1);
  EXPECT_EQ(Day(dmy.p->tLogStart), "2024-03-02");
  EXPECT_EQ(Day(dmy.p->tLogEnd), "2024-03-15");

  // An archive as the earliest file: no records read, only the size.
  std::string zip = dir.write("old.zip", std::string("PK\x03\x04", 4) + std::string(2000, 'x') +
                                             std::string("PK\x01\x02....PK\x05\x06", 16));
  SetWriteTime(zip, 1);
  Profile z;
  z.server(late + "|old.zip");
  z.p->tLogStart = 5;
  z.p->tLogEnd = 6;
  EXPECT_EQ(RefreshLogSet(z.p, &z.p->Servers), 0);
  EXPECT_EQ(z.p->tLogStart, 5);
  EXPECT_EQ(z.p->tLogEnd, 6);
  EXPECT_EQ(z.p->dwLogSizeKB, 3u);
}

std::string g_status;
void WINAPI Status(const char* text) { g_status = text; }

TEST(LogSet, FastRefreshMarksKindsAndReadiness) {
  vxtest::TempFolder dir;
  std::string log = dir.write("a.log", IisLog({"03/01/2024", "03/05/2024"}));
  {
    Profile pr;
    TimeSpanHooks withDb{CountSave, DatabaseSpan};
    TimeSpan_SetHooks(&withDb);
    strcpy(pr.p->Description, "Site A");
    pr.server(log);
    pr.p->wLogSourceOptions = 0;
    EXPECT_EQ(LogFastRefresh(pr.p, 0, 0, Status), 1);
    EXPECT_EQ(g_status, "Site A");
    EXPECT_EQ(pr.p->bSourcesReady, 1);
    EXPECT_EQ(pr.p->wLogSourceOptions, LOGSOURCE_FILE);
    EXPECT_EQ(pr.p->tLogStart, 1000);  // the database reaches further back
    EXPECT_EQ(Day(pr.p->tLogEnd), "2024-03-05");
  }
  {
    Profile pr;
    ServerList_SetProtocol(&pr.p->Servers, LOGPROTOCOL_FTP);
    pr.server("ftp://192.0.2.1/logs/a.log");
    pr.p->wLogSourceOptions = LOGSOURCE_ZIP;  // bits are only ever added
    EXPECT_EQ(LogFastRefresh(pr.p, 0, 0, nullptr), 1);
    EXPECT_EQ(pr.p->bSourcesReady, 0);
    EXPECT_EQ(pr.p->wLogSourceOptions, LOGSOURCE_ZIP | LOGSOURCE_FTP);
  }
  {
    // A profile whose last run read an archive is not ready without one.
    Profile pr;
    pr.server(log);
    pr.p->LogSources.sourceKind = FILEINFO_KIND_GZIP;
    LogFastRefresh(pr.p, 0, 0, nullptr);
    EXPECT_EQ(pr.p->bSourcesReady, 0);
    EXPECT_TRUE(pr.p->wLogSourceOptions & LOGSOURCE_GZIP);
  }
}

}  // namespace
