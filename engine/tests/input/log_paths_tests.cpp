// Log path expansion and log URL splitting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "log_paths.h"

namespace {
// Local time of the test's zone; UTC keeps the expected texts fixed.
time_t local_time(int year, int month, int day, int hour, int minute) {
  // mktime reads the fields in the CRT's current zone, so TZ must be set and reread by _tzset
  // before that call.
  _putenv("TZ=UTC0");
  _tzset();
  tm t{};
  // tm counts years from 1900 and months from 0, so March 2001 is stored as 101 and 2.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = 0;
  return mktime(&t);
}

// The path is normalized in place, hence the writable copy; it must fit MAX_PATH with its
// terminator. A refused path returns null, which std::string can't take, so use this only for
// paths that expand.
std::string expand(const char* path, const char* base, time_t now) {
  char buf[MAX_PATH];
  strcpy(buf, path);
  return NormalizeLogPathAt(buf, base, now);
}
}  // namespace

// Tokens are read left to right, and a date shift affects only those after it: on 5 March %dd%
// gives 05, then %date-7% moves to 26 February, so %dd%%mm% gives 2602. A doubled minus shifts
// forward, and a lone percent sign stays.
TEST(LogPaths, DateTokensExpandAtTheBaseTime) {
  time_t now = local_time(2001, 3, 5, 14, 7);
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\logs\\ex%yy%%mm%%dd%.log", "C:\\logs\\ex010305.log"},
      {"C:\\logs\\%yyyy%-%month%.log", "C:\\logs\\2001-03.log"},
      {"C:\\logs\\%HOUR%%minute%.log", "C:\\logs\\1407.log"},
      {"C:\\logs\\%Mon%%mon%%MON%.log", "C:\\logs\\MarmarMAR.log"},
      {"C:\\logs\\100%.log", "C:\\logs\\100%.log"},
      {"C:\\logs\\%dd%%date-7%%dd%%mm%.log", "C:\\logs\\052602.log"},
      {"C:\\logs\\%date--1%%dd%.log", "C:\\logs\\06.log"},
  };
  for (const auto& c : cases) EXPECT_EQ(expand(c.in, "", now), c.out) << c.in;
}

TEST(LogPaths, YesterdayTokensIgnoreDateShift) {
  // The day before 1 March 2001 is 28 February; had the ten-day shift counted, the result would be
  // 010218.
  time_t now = local_time(2001, 3, 1, 9, 0);
  EXPECT_EQ(expand("x%date-10%%yyear%%ymonth%%yday%.log", "", now), "x010228.log");
}

TEST(LogPaths, RelativePrefixesUseTheBaseFolder) {
  const char* base = "C:\\prog\\vxm_log\\datfiles\\";
  EXPECT_EQ(expand("..\\logs\\x.log", base, 0), "C:\\prog\\vxm_log\\logs\\x.log");
  EXPECT_EQ(expand(".\\x.log", base, 0), "C:\\prog\\vxm_log\\datfiles\\x.log");
  EXPECT_EQ(expand("../x.log", base, 0), "C:\\prog\\vxm_log\\x.log");
}

TEST(LogPaths, OverlongPathsAreRefusedNeverOverrun) {
  std::string longpath(600, 'a');
  // The eight extra bytes keep their Z unless something writes past MAX_PATH.
  char buf[MAX_PATH + 8];
  memset(buf, 'Z', sizeof buf);
  memcpy(buf, longpath.c_str(), MAX_PATH - 1);
  buf[MAX_PATH - 1] = '\0';
  NormalizeLogPathAt(buf, std::string(300, 'b').c_str(), 0);  // no prefix: path unchanged
  EXPECT_EQ(strlen(buf), static_cast<size_t>(MAX_PATH - 1));
  EXPECT_EQ(buf[MAX_PATH], 'Z');
  // Cut short, the result would name another file.
  strcpy(buf, ".\\x.log");
  // The 256 base characters plus the five of x.log make 261, too many for MAX_PATH (260) even
  // before the terminator.
  EXPECT_EQ(NormalizeLogPathAt(buf, std::string(256, 'b').c_str(), 0), nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(buf[MAX_PATH], 'Z');
  // The refusal above emptied the buffer, so the input has to be set again.
  strcpy(buf, ".\\x.log");
  EXPECT_EQ(NormalizeLogPathAt(buf, std::string(400, 'b').c_str(), 0), nullptr);
  EXPECT_STREQ(buf, "");
}

TEST(LogPaths, SplitLogURL) {
  struct Case {
    const char* in;
    // As the cases show, 0 is a plain file path, 1 FTP, 2 HTTP and 4 ODBC. A URL without a port
    // gets 21 or 80, and one without a path gets a slash.
    int protocol;
    const char* path;
    const char* host;
    unsigned short port;
  } cases[] = {
      {"ftp://logs.example.com:2121/w3svc1/ex01.log", 1, "/w3svc1/ex01.log", "logs.example.com", 2121},
      {"http://www.example.com", 2, "/", "www.example.com", 80},
      {"http://www.example.com/logs/access.log", 2, "/logs/access.log", "www.example.com", 80},
      {"ftp://host", 1, "/", "host", 21},
      {"C:\\logs\\a.log", 0, "C:\\logs\\a.log", "", 0},
      {"\\\\server\\share\\a.log", 0, "\\\\server\\share\\a.log", "", 0},
      {"ODBC:dsn=weblog", 4, "ODBC:dsn=weblog", "", 0},
      {"file:///C|/logs/a.log", 0, "C:\\logs\\a.log", "", 0},
  };
  for (const auto& c : cases) {
    char path[300] = {}, host[256] = {};
    unsigned short port = 0;
    EXPECT_EQ(SplitLogURL(c.in, path, sizeof path, host, sizeof host, &port), c.protocol) << c.in;
    EXPECT_STREQ(path, c.path) << c.in;
    EXPECT_STREQ(host, c.host) << c.in;
    EXPECT_EQ(port, c.port) << c.in;
  }
}

TEST(LogPaths, SplitLogURLRefusesWhatDoesNotFitItsBuffers) {
  // Guard bytes after each buffer show a write past its end.
  struct Case {
    // The lengths sit on either side of each limit: 255 host characters and a terminator fill 256
    // bytes, and a slash with 258 characters fills MAX_PATH the same way.
    std::string url;
    int protocol;
  } cases[] = {
      {"http://" + std::string(256, 'h') + "/x", kLogUrlTooLong},
      {"http://" + std::string(255, 'h') + "/x", 2},
      {"ftp://host/" + std::string(259, 'p'), kLogUrlTooLong},
      {"ftp://host/" + std::string(258, 'p'), 1},
      {"C:\\" + std::string(300, 'f'), kLogUrlTooLong},
      {"ODBC:" + std::string(254, 'd'), 4},
  };
  for (const Case& c : cases) {
    struct {
      char path[MAX_PATH];
      char guard1[8];
      char host[256];
      char guard2[8];
    } out;
    // Filling path as well means an empty path after a refusal was written by the call, not left
    // over.
    memset(&out, 'G', sizeof out);
    unsigned short port = 0;
    EXPECT_EQ(SplitLogURL(c.url.c_str(), out.path, sizeof out.path, out.host, sizeof out.host, &port), c.protocol)
        << c.url.size();
    EXPECT_EQ(std::string(out.guard1, 8), "GGGGGGGG");
    EXPECT_EQ(std::string(out.guard2, 8), "GGGGGGGG");
    if (c.protocol == kLogUrlTooLong) {
      EXPECT_STREQ(out.path, "");
    }
  }
}
