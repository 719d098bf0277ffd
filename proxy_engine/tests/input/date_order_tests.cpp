// The date order and time span of a proxy profile's logs: the order found
// and saved when the profile has none, a forced order kept, and the first
// and last record times of the earliest and latest sources.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "brokkan_profile.h"
#include "engine_register.h"
#include "engine_settings.h"
#include "proxy_date_order.h"
#include "vx_testkit.h"

namespace {

// Comma-format lines (local times) with the dates written as given.
std::string CommaLog(const std::vector<std::string>& dates) {
  std::string text;
  for (const std::string& d : dates)
    text += "10.0.0.1, bob, Mozilla/4.0, Y, " + d + ", 10:20:30, W3Proxy, PROXY1, -, www.example.com, 192.0.2.5, 80, "
            "15, 300, 4096, http, -, -, http://www.example.com/a.html, -, -, Inet, 200\r\n";
  return text;
}

std::string Day(time_t t) {
  struct tm tm;
  if (gmtime_s(&tm, &t)) return "none";  // the local-clock form reads as UTC
  char buf[16];
  strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// A profile named 00000001.prx in a data folder of its own, read under the
// engine's default order given.
class Profile {
 public:
  explicit Profile(int engineOrder, UINT32 logFileFormat = 0) {
    CreateDirectoryA(dir.file("datfiles").c_str(), nullptr);
    Engine_SetDataFolder(dir.file("datfiles\\"));
    Engine_Settings().engineDateOrder = static_cast<uint16_t>(engineOrder);
    ProxyProfile_Init(&p);
    strcpy(p.name, "00000001");
    strcpy(p.extension, "prx");
    p.LogFileFormat = logFileFormat;
  }
  ~Profile() {
    ProxyProfile_FreeInternals(&p);
    Engine_SetDataFolder("");
    Engine_Settings().engineDateOrder = 0;
  }
  std::string saved() const { return dir.exists("datfiles\\00000001.prx") ? dir.read("datfiles\\00000001.prx") : ""; }

  vxtest::TempFolder dir;
  ProxyProfile p{};
};

const std::vector<std::string> kDayFirst = {"02/03/2024", "15/03/2024", "01/04/2024"};
const std::vector<std::string> kMonthFirst = {"03/02/2024", "03/15/2024", "04/01/2024"};
const std::vector<std::string> kYearFirst = {"2024/03/02", "2024/04/01"};

TEST(ProxyDateOrder, FoundWhenTheProfileHasNoneAndSaved) {
  struct Case {
    const char* name;
    int engineOrder;       // [intl] iDate: 0 m/d/y, 1 d/m/y, 2 y/m/d
    UINT32 logFileFormat;  // the profile's before the check
    std::vector<std::string> dates;
    UINT32 found;          // LogFileFormat after it
    bool saved;
    const char* first;
    const char* last;
  } cases[] = {
      {"day first under month first", 0, 0, kDayFirst, 5, true, "2024-03-02", "2024-04-01"},
      {"month first under day first", 1, 0, kMonthFirst, 4, true, "2024-03-02", "2024-04-01"},
      {"year first under month first", 0, 0, kYearFirst, 6, true, "2024-03-02", "2024-04-01"},
      {"no code is no order", 0, 7, kDayFirst, 5, true, "2024-03-02", "2024-04-01"},
      {"in order under the engine's", 0, 0, kMonthFirst, 0, false, "2024-03-02", "2024-04-01"},
      // A forced order stays, even when the log is out of order under it.
      {"forced day first", 0, 5, kMonthFirst, 5, false, "2024-02-03", "2024-01-04"},
      {"forced month first", 1, 4, kMonthFirst, 4, false, "2024-03-02", "2024-04-01"},
  };
  for (const Case& c : cases) {
    Profile pr(c.engineOrder, c.logFileFormat);
    const std::string log = pr.dir.write("proxy.log", CommaLog(c.dates));
    ASSERT_EQ(ProxCheckLogDateOrder(nullptr, &pr.p, log.c_str()), 1) << c.name;
    EXPECT_EQ(pr.p.LogFileFormat, c.found) << c.name;
    EXPECT_EQ(Day(pr.p.firstLogTime), c.first) << c.name;
    EXPECT_EQ(Day(pr.p.lastLogTime), c.last) << c.name;
    EXPECT_EQ(pr.p.logSizeKB, 1u) << c.name;
    EXPECT_EQ(pr.p.logSources.count, 1) << c.name;  // the list stays with the profile
    const std::string file = pr.saved();
    EXPECT_EQ(!file.empty(), c.saved) << c.name;
    if (c.saved) {
      EXPECT_NE(file.find("\r\nLogFileFormat=" + std::to_string(c.found) + "\r\n"), std::string::npos);
    }
  }
}

TEST(ProxyDateOrder, NoSourceChangesNothing) {
  Profile pr(0);
  pr.p.firstLogTime = 77;
  EXPECT_EQ(ProxCheckLogDateOrder(nullptr, &pr.p, pr.dir.file("missing*.log").c_str()), 0);
  EXPECT_EQ(ProxReadLogTimeRange(&pr.p, pr.dir.file("missing*.log").c_str()), 0);
  EXPECT_EQ(pr.p.firstLogTime, 77);
  EXPECT_EQ(pr.p.LogFileFormat, 0u);
  EXPECT_EQ(pr.saved(), "");
}

void SetWriteTime(const std::string& path, int day) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SYSTEMTIME st{2024, 3, 0, static_cast<WORD>(day), 12, 0, 0, 0};
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  SetFileTime(h, nullptr, nullptr, &ft);
  CloseHandle(h);
}

TEST(ProxyTimeRange, FirstOfTheEarliestSourceAndLastOfTheLatest) {
  Profile pr(0, 5);  // day first
  // The latest file is listed first; its lines are read day first.
  const std::string b = CommaLog({"10/03/2024", "20/03/2024"});
  const std::string a = CommaLog({"02/03/2024", "05/03/2024"}) + std::string(3000, '#') + "\n";
  SetWriteTime(pr.dir.write("logs\\b.log", b), 20);
  SetWriteTime(pr.dir.write("logs\\a.log", a), 5);
  ASSERT_EQ(ProxReadLogTimeRange(&pr.p, pr.dir.file("logs\\*.log").c_str()), 1);
  EXPECT_EQ(Day(pr.p.firstLogTime), "2024-03-02");
  EXPECT_EQ(Day(pr.p.lastLogTime), "2024-03-20");
  // Each source counts in whole kilobytes, rounded up.
  EXPECT_EQ(pr.p.logSizeKB, (a.size() + 1023) / 1024 + (b.size() + 1023) / 1024);
}

TEST(ProxyTimeRange, PackedOrUnreadableLogsLeaveTheTimes) {
  struct Case {
    const char* name;
    std::string bytes;
    int answer;
    size_t sizeKB;
  } cases[] = {
      {"gzip", std::string("\x1f\x8b\x08\0\0\0\0\0", 8) + std::string(2000, 'z'), 1, 2},
      {"no record in the last 16 KB", CommaLog({"02/03/2024"}) + std::string(17000, '#') + "\n", 0,
       (CommaLog({"02/03/2024"}).size() + 17001 + 1023) / 1024},
      {"no record at all", "not a proxy log line\r\n", 0, 1},
  };
  for (const Case& c : cases) {
    Profile pr(0);
    pr.p.firstLogTime = 11;
    pr.p.lastLogTime = 22;
    const std::string log = pr.dir.write("proxy.log", c.bytes);
    EXPECT_EQ(ProxReadLogTimeRange(&pr.p, log.c_str()), c.answer) << c.name;
    EXPECT_EQ(pr.p.firstLogTime, 11) << c.name;
    EXPECT_EQ(pr.p.lastLogTime, 22) << c.name;
    EXPECT_EQ(pr.p.logSizeKB, c.sizeKB) << c.name;
  }
}

}  // namespace
