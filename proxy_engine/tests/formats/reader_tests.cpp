// The proxy record reader and its line parsers: one-line cases per format
// and rule, each giving exactly the record or the skip; W3C logs; a mixed
// log; the window; time zones east and west of UTC and across a
// daylight-saving change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "brokkan_reader.h"
#include "common_parsing_functions.h"
#include "log_file.h"
#include "proxy_formats.h"
#include "quillan_callbacks.h"
#include "quillan_time.h"
#include "record_blocks.h"
#include "record_reader.h"
#include "vx_testkit.h"

namespace {

// The process's zone for one test, as the C library reads it from TZ
// (POSIX-style values such as "EST5EDT" under Wine's msvcrt).
class Zone {
 public:
  explicit Zone(const char* tz) { Set(std::string("TZ=") + tz); }
  ~Zone() { Set("TZ=UTC0"); }

 private:
  static void Set(const std::string& value) {
    _putenv(value.c_str());
    _tzset();
  }
};

// A log file of the given text, open for reading.
class Log {
 public:
  explicit Log(const std::string& text) {
    path_ = folder_.write("proxy.log", text);
    file_ = LogFile_New();
    open_ = LogFile_Open(file_, path_.c_str(), 0, LOGFILE_SEQUENTIAL) != 0;
  }
  ~Log() {
    LogFile_Close(file_);
    LogFile_Delete(file_);
  }
  LogFile* file() const { return file_; }
  bool open() const { return open_; }

 private:
  vxtest::TempFolder folder_;
  std::string path_;
  LogFile* file_ = nullptr;
  bool open_ = false;
};

// One record, freed with its line.
struct Record {
  RirRecord* r = RecordBlock_New();
  ~Record() { RirRecord_Free(r); }
};

std::string Text(const char* p) { return p ? p : "(absent)"; }

std::string WallClock(time_t t) {
  char out[32] = "";
  if (const struct tm* tm = gmtime(&t)) strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S", tm);
  return out;
}

// Every record of a log, read as a run reads it.
std::vector<std::string> ReadAll(const std::string& text, RecordSkips* skips = nullptr) {
  Log log(text);
  std::vector<std::string> out;
  if (!log.open()) return out;
  ULONGLONG at = 0;
  for (int guard = 0; guard < 1000; ++guard) {
    Record rec;
    ULONGLONG next = at;
    if (ReadLogRecordOnward(log.file(), at, rec.r, &next, 100000, FALSE, skips) != LOGREAD_LINE) break;
    out.push_back(std::to_string(rec.r->wLogFormat) + " " + Text(rec.r->lpszClientHost) + " " + Text(rec.r->lpszURL) +
                  " " + WallClock(rec.r->tHitTime));
    at = next;
  }
  return out;
}

struct Case {
  const char* name;
  const char* line;
  WORD format;         // 0: the line gives no record
  const char* client;
  const char* user;
  const char* method;
  const char* url;
  const char* protocol;
  DWORD status;
  DWORD bytes;
  const char* cache;   // null: the record has no cache word
  DWORD category;
  DWORD source;
  BYTE success;
  const char* time;    // wall clock of the record time
  const char* site;
};

// Lines of formats 2, 3, 7 and 12, read with the zone at UTC, the engine's
// date order month/day/year and cookies validated.
const Case kCases[] = {
    {"comma line with 22 commas", "10.0.0.1, bob, Mozilla/4.0, Y, 12/31/98, 10:20:30, W3Proxy, PROXY1, -, "
     "www.example.com, 192.0.2.5, 80, 15, 300, 4096, http, -, -, http://www.example.com/a.html, -, -, Inet, 200",
     3, "10.0.0.1", "bob", "", "http://www.example.com/a.html", "http", 200, 4396, "Inet", 1, 1, 1,
     "1998-12-31 10:20:30", "www.example.com"},
    {"comma line with a comma after the status", "10.0.0.1, bob, Mozilla/4.0, Y, 12/31/98, 10:20:30, W3Proxy, "
     "PROXY1, -, www.example.com, 192.0.2.5, 80, 15, 300, 4096, http, -, -, http://www.example.com/a.html, -, -, "
     "TCP_HIT, 304, extra",
     3, "10.0.0.1", "bob", "", "http://www.example.com/a.html", "http", 304, 4396, "TCP_HIT", 9, 2, 1,
     "1998-12-31 10:20:30", "www.example.com"},
    {"comma line with 21 commas", "10.0.0.1, bob, Mozilla/4.0, Y, 12/31/98, 10:20:30, W3Proxy, PROXY1, -, "
     "www.example.com, 192.0.2.5, 80, 15, 300, 4096, http, -, -, http://www.example.com/a.html, -, Inet, 200"},
    {"comma line with 20 commas", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u"},
    {"comma line without a client", "-, -, -, Y, 12/31/98, 10:20:30, W3Proxy, PROXY1, -, www.example.com, -, 80, "
     "15, 0, 100, http, -, -, -, -, -, -, 200",
     3, "Unknown", "", "", "www.example.com", "http", 200, 100, "", 0, 0, 1, "1998-12-31 10:20:30", "www.example.com"},
    {"comma line with an address for a host", "10.0.0.1, -, -, Y, 12/31/98, 10:20:30, W3Proxy, PROXY1, -, -, "
     "192.0.2.5, 80, 15, 0, 100, http, -, -, -, -, -, -, 200",
     3, "10.0.0.1", "", "", "192.0.2.5", "http", 200, 100, "", 0, 0, 1, "1998-12-31 10:20:30", "192.0.2.5"},
    {"native line with 10 digits", "1700000000.123    120 10.0.0.2 TCP_MISS/200 5120 GET http://www.example.com/%7Ea - "
     "DIRECT/192.0.2.5 text/html",
     7, "10.0.0.2", "", "GET", "http://www.example.com/~a", "", 200, 5120, "TCP_MISS", 1, 1, 1,
     "2023-11-14 22:13:20", "www.example.com"},
    {"native line with 9 digits", "123456789.123 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x - NONE/- -",
     7, "10.0.0.2", "", "GET", "http://h/x", "", 200, 10, "TCP_HIT", 9, 2, 1, "1973-11-29 21:33:09", "h"},
    {"native line with 8 digits", "12345678.123 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x - NONE/- -"},
    {"native line with 2 digits after the point", "1700000000.12 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x - NONE/- -"},
    {"native line at time 0", "0000000000.000 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x - NONE/- -"},
    {"native line without a status", "1700000000.123 5 10.0.0.2 TCP_HIT 10 GET http://h/x - NONE/- -"},
    {"native line ending at the URL", "1700000000.123 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x"},
    {"native memory hit", "1700000000.123 5 10.0.0.2 TCP_MEM_HIT/200 10 GET http://h/x - NONE/- -",
     7, "10.0.0.2", "", "GET", "http://h/x", "", 200, 10, "TCP_MEM_HIT", 0, 0, 1, "2023-11-14 22:13:20", "h"},
    {"native line with a seven-digit byte count", "1700000000.123 5 10.0.0.2 TCP_HIT/200 1234567 GET http://h/x - NONE/- -",
     7, "10.0.0.2", "", "GET", "http://h/x", "", 200, 1234567, "TCP_HIT", 9, 2, 1, "2023-11-14 22:13:20", "h"},
    {"native line with a eight-digit byte count", "1700000000.123 5 10.0.0.2 TCP_HIT/200 12345678 GET http://h/x - NONE/- -",
     7, "10.0.0.2", "", "GET", "http://h/x", "", 200, 12345678, "TCP_HIT", 9, 2, 1, "2023-11-14 22:13:20", "h"},
    {"native line with a signed byte count", "1700000000.123 5 10.0.0.2 TCP_HIT/200 +42 GET http://h/x - NONE/- -",
     7, "10.0.0.2", "", "GET", "http://h/x", "", 200, 42, "TCP_HIT", 9, 2, 1, "2023-11-14 22:13:20", "h"},
    {"native line with a suffixed byte count", "1700000000.123 5 10.0.0.2 TCP_HIT/200 42k GET http://h/x - NONE/- -",
     7, "10.0.0.2", "", "GET", "http://h/x", "", 200, 42, "TCP_HIT", 9, 2, 1, "2023-11-14 22:13:20", "h"},
    // Padding of more blanks than the parser lists in one pass, before a
    // field and before the line's end.
    {"native line padded past the listed blanks", "1700000000.123                                                            5 10.0.0.2 TCP_HIT/200 10 GET                              "
     "http://h/x - NONE/- -",
     7, "10.0.0.2", "", "GET", "http://h/x", "", 200, 10, "TCP_HIT", 9, 2, 1, "2023-11-14 22:13:20", "h"},
    {"native line with an escape past the first 128 bytes", "1700000000.123                                                            5 10.0.0.2 TCP_HIT/200 10 GET                              "
     "http://h/%7Ex - NONE/- -",
     7, "10.0.0.2", "", "GET", "http://h/~x", "", 200, 10, "TCP_HIT", 9, 2, 1, "2023-11-14 22:13:20", "h"},
    {"native line whose padding ends it", "1700000000.123 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x                                                            "},
    {"native denied request", "1700000000.123 5 10.0.0.2 TCP_DENIED/403 3900 GET http://h/x - HIER_NONE/- text/html",
     7, "10.0.0.2", "", "GET", "http://h/x", "", 403, 3900, "TCP_DENIED", 0, 0, 0, "2023-11-14 22:13:20", "h"},
    {"common line without extended fields", "10.0.0.4 - - [01/Feb/1999:10:20:30 +0000] \"GET http://www.example.com/ "
     "HTTP/1.0\" 200 100",
     2, "10.0.0.4", "", "GET", "http://www.example.com/", "HTTP/1.0", 200, 100, nullptr, 14, 1, 1,
     "1999-02-01 10:20:30", "www.example.com"},
    {"common line with a user and the cache word", "10.0.0.4 - bob [01/Feb/1999:10:20:30 -0800] \"POST "
     "http://h/form? HTTP/1.0\" 200 100 200 100 0 20 1 2 3 4 5 6 7 8 TCP_REFRESH_HIT",
     2, "10.0.0.4", "bob", "POST", "http://h/form", "HTTP/1.0", 200, 120, "TCP_REFRESH_HIT", 3, 2, 1,
     "1999-02-01 10:20:30", "h"},
    {"common line with a user of two words", "10.0.0.4 - John Smith [01/Feb/1999:10:20:30 -0800] \"GET /x HTTP/1.0\" "
     "304 0",
     2, "10.0.0.4", "John Smith", "GET", "/x", "HTTP/1.0", 304, 0, nullptr, 9, 2, 1, "1999-02-01 10:20:30", "x"},
    {"common line with an unquoted request", "10.0.0.7 - - [01/Feb/1999:10:20:30 -0800] GET /x HTTP/1.0 200 100 "
     "\"http://ref/\""},
    {"common line in 1992", "10.0.0.4 - - [01/Feb/1992:10:20:30 -0800] \"GET /x HTTP/1.0\" 200 100"},
    {"common line in 2036", "10.0.0.4 - - [01/Feb/2036:10:20:30 -0800] \"GET /x HTTP/1.0\" 200 100"},
    {"common line with an unknown month", "10.0.0.4 - - [01/Foo/1999:10:20:30 -0800] \"GET /x HTTP/1.0\" 200 100"},
    {"common line with an unknown method", "10.0.0.4 - - [01/Feb/1999:10:20:30 -0800] \"DELETE /x HTTP/1.0\" 200 100"},
    {"weekday date with a quoted request", "10.0.0.3 - - [Sun, 07 Feb 1999 10:20:30 +0100] \"GET "
     "http://www.example.com/x HTTP/1.0\" 200 1234",
     12, "10.0.0.3", "", "GET", "http://www.example.com/x", "HTTP/1.0", 200, 1234, nullptr, 14, 1, 1,
     "1999-02-07 10:20:30", "www.example.com"},
    {"bracket line with a cache miss prefix", "10.0.0.5 - - [01/Feb/1999:10:20:30 -0800] GET "
     "cache_MISS:/http://www.example.com/y TCP_MISS 2048",
     12, "10.0.0.5", "", "GET", "http://www.example.com/y", "", 200, 2048, "TCP_MISS", 1, 1, 1, "1999-02-01 10:20:30",
     "www.example.com"},
    {"bracket line with a hit in lower case", "10.0.0.6 - - [01/Feb/1999:10:20:30 -0800] GET http://h/z tcp_hit 512",
     12, "10.0.0.6", "", "GET", "http://h/z", "", 200, 512, "tcp_hit", 9, 2, 1, "1999-02-01 10:20:30", "h"},
    {"bracket line with a user", "10.0.0.6 - carol [01/Feb/1999:10:20:30 -0800] GET ftp://f.example.com/pub/a "
     "CACHE_HIT 7",
     12, "10.0.0.6", "carol", "GET", "ftp://f.example.com/pub/a", "", 200, 7, "CACHE_HIT", 9, 2, 1,
     "1999-02-01 10:20:30", "f.example.com"},
    {"bracket line without a dash", "10.0.0.6 carol [01/Feb/1999:10:20:30 -0800] GET http://h/z TCP_HIT 512"},
    {"format line", "format=%Ses->client.ip% - %Req->vars.pauth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\""},
    {"blank line", ""},
};

TEST(ProxyLines, EachLineGivesExactlyItsRecordOrNothing) {
  Zone utc("UTC0");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Log log(std::string(c.line) + "\r\n");
    ASSERT_TRUE(log.open());
    Record rec;
    ULONGLONG next = 0;
    const WORD status = ProxReadNextRecord(log.file(), 0, rec.r, &next, 0, FALSE);
    if (!c.format) {
      EXPECT_EQ(status, LOGREAD_END);
      EXPECT_EQ(rec.r->lpBuffer, nullptr);
      continue;
    }
    ASSERT_EQ(status, LOGREAD_LINE);
    const RirRecord& r = *rec.r;
    EXPECT_EQ(next, strlen(c.line) + 2);
    EXPECT_EQ(r.wLogFormat, c.format);
    EXPECT_EQ(Text(r.lpszClientHost), c.client);
    EXPECT_EQ(Text(r.lpszUserName), c.user);
    EXPECT_EQ(Text(r.lpszMethod), c.method);
    EXPECT_EQ(Text(r.lpszURL), c.url);
    EXPECT_EQ(Text(r.lpszProtocol), c.protocol);
    EXPECT_EQ(r.dwStatus, c.status);
    EXPECT_EQ(r.dwBytes, c.bytes);
    EXPECT_EQ(Text(r.lpszCacheWord), Text(c.cache));
    EXPECT_EQ(r.dwCacheCategory, c.category);
    EXPECT_EQ(r.dwCacheSource, c.source);
    EXPECT_EQ(r.bSuccess, c.success);
    EXPECT_EQ(WallClock(r.tHitTime), c.time);
    EXPECT_STREQ(r.szSite, c.site);
    // The DNS queue's second look-up is the site's host.
    EXPECT_STREQ(r.szServerName, c.site);
  }
}

TEST(ProxyLines, DetectionByLine) {
  struct {
    const char* line;
    WORD format;
  } cases[] = {
      {"format=x", 1},
      {"#Fields: time c-ip", 11},
      {"123456789.123 rest of it", 7},
      {"12345678.123 rest of it", 1},
      // The leading time: 9 or 10 digits, a point, exactly 3 digits.
      {"1234567890.123 rest of it", 7},
      {"1234567890.123\xe9rest of it", 7},
      {"12345678901.123 rest of it", 1},
      {"1234567890.1234 rest of it", 1},
      {"1234567890.12 rest of it", 1},
      {"123456789.1234 rest of it", 1},
      {"1234567890,123 rest of it", 1},
      {"\xb1" "1234567890.123 rest of it", 1},
      {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u", 1},
      {"a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v", 3},
      {"c - - [Sun, 07 Feb 1999 10:20:30 +0100] \"GET / HTTP/1.0\" 200 1", 12},
      {"c - - [07/Feb/1999:10:20:30 +0100] \"GET / HTTP/1.0\" 200 1", 2},
      {"c - - [07/Feb/1999:10:20:30 +0100] GET / TCP_HIT 1", 12},
      {"[x] a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v", 3},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DetectProxyLogFormat(nullptr, c.line, 0, static_cast<DWORD>(strlen(c.line))), c.format) << c.line;
}

TEST(ProxyLines, CommaDatesFollowTheReadsOrder) {
  Zone utc("UTC0");
  struct tm tm {};
  // Without a forced order the point is no separator.
  EXPECT_EQ(ParseProxyDate("01/02/99, 10:20:30", 0, &tm), 1);
  EXPECT_EQ(WallClock(Y2K_mkGMT(&tm)), "1999-01-02 10:20:30");
  EXPECT_EQ(ParseProxyDate("01.02.99, 10:20:30", 0, &tm), 0);
  LogDates dates{};
  SetForcedDateOrder(dates, 9);  // day/month/year, from the profile's log format
  ASSERT_EQ(ProxParseNumericDate("01.02.99, 10:20:30", dates, &tm), 1);
  EXPECT_EQ(tm.tm_mday, 1);
  EXPECT_EQ(tm.tm_mon, 1);
  EXPECT_EQ(tm.tm_year, 99);
  EXPECT_EQ(ParseProxyDate("1999/12/31 23:59:59", 2, &tm), 1);
  EXPECT_EQ(WallClock(Y2K_mkGMT(&tm)), "1999-12-31 23:59:59");
}

// Bracketed dates without a zone or with +0000 are GMT; others are taken as
// written; comma dates always as written.
TEST(ProxyLines, GmtDatesBecomeTheLocalClock) {
  struct {
    const char* tz;
    const char* line;
    const char* time;
  } cases[] = {
      {"EST5EDT", "c - - [01/Feb/1999:10:20:30 +0000] \"GET /x HTTP/1.0\" 200 1", "1999-02-01 05:20:30"},
      {"EST5EDT", "c - - [01/Jul/1999:10:20:30 +0000] \"GET /x HTTP/1.0\" 200 1", "1999-07-01 06:20:30"},
      {"EST5EDT", "c - - [01/Feb/1999:10:20:30] \"GET /x HTTP/1.0\" 200 1", "1999-02-01 05:20:30"},
      {"EST5EDT", "c - - [01/Feb/1999:10:20:30 -0800] \"GET /x HTTP/1.0\" 200 1", "1999-02-01 10:20:30"},
      {"CET-1CEST", "c - - [01/Feb/1999:10:20:30 +0000] \"GET /x HTTP/1.0\" 200 1", "1999-02-01 11:20:30"},
      {"CET-1CEST", "c - - [01/Jul/1999:10:20:30 +0000] \"GET /x HTTP/1.0\" 200 1", "1999-07-01 12:20:30"},
      {"CET-1CEST", "c, -, -, Y, 07/01/99, 10:20:30, -, -, -, h, -, -, -, 0, 1, http, -, -, -, -, -, -, 200",
       "1999-07-01 10:20:30"},
  };
  for (const auto& c : cases) {
    Zone zone(c.tz);
    SCOPED_TRACE(std::string(c.tz) + " " + c.line);
    Log log(std::string(c.line) + "\n");
    Record rec;
    ULONGLONG next = 0;
    ASSERT_EQ(ProxReadNextRecord(log.file(), 0, rec.r, &next, 0, FALSE), LOGREAD_LINE);
    EXPECT_EQ(WallClock(rec.r->tHitTime), c.time);
  }
}

TEST(ProxyLogs, MixedCommaAndCommonLinesYieldBoth) {
  Zone utc("UTC0");
  std::string text;
  for (int i = 0; i < 3; ++i) {
    text += "10.0.0." + std::to_string(i) + ", -, -, Y, 02/01/99, 10:2" + std::to_string(i) +
            ":00, -, -, -, h, -, -, -, 0, 1, http, -, -, http://h/c, -, -, -, 200\n";
    text += "10.0.1." + std::to_string(i) + " - - [01/Feb/1999:11:2" + std::to_string(i) +
            ":00 +0000] \"GET http://h/b HTTP/1.0\" 200 1\n";
  }
  RecordSkips skips;
  std::vector<std::string> got = ReadAll(text, &skips);
  std::vector<std::string> want;
  for (int i = 0; i < 3; ++i) {
    want.push_back("3 10.0.0." + std::to_string(i) + " http://h/c 1999-02-01 10:2" + std::to_string(i) + ":00");
    want.push_back("2 10.0.1." + std::to_string(i) + " http://h/b 1999-02-01 11:2" + std::to_string(i) + ":00");
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(skips.lines, 0u);
}

// A weekday date decides the bracket layout only when it comes before a
// line's 21st comma; at every offset of the line in its 64-byte blocks.
TEST(ProxyLogs, WeekdayDateCountsOnlyBeforeTheDecidingComma) {
  Zone utc("UTC0");
  const std::string middle = ", Y, 02/01/99, 10:20:00, -, -, -, h, -, -, -, 0, 1, http, -, -, http://h/c, -, -, ";
  for (size_t pad = 0; pad <= 64; ++pad) {
    SCOPED_TRACE(pad);
    const std::string client = "10.0.0.1" + std::string(pad, ' ');
    // The agent, then the cache word, is "[Mon", its comma the field's.
    const std::string text = client + ", -, [Mon" + middle + "-, 200\n" + client + ", -, -" + middle + "[Mon, 200\n";
    EXPECT_EQ(ReadAll(text), std::vector<std::string>{"3 10.0.0.1 http://h/c 1999-02-01 10:20:00"});
  }
}

// Lines of one minute, one after another, each keep their own seconds; a
// text that differs anywhere else, or in seconds no time has, is read
// whole. The read's zone and date order count as much as the text.
TEST(ProxyLogs, DatesOfOneMinuteReadLineByLine) {
  Zone utc("UTC0");
  const std::string comma = ", -, -, Y, ";
  const std::string tail = ", -, -, -, h, -, -, -, 0, 1, http, -, -, http://h/c, -, -, -, 200\n";
  const std::string request = "] \"GET http://h/b HTTP/1.0\" 200 1\n";
  struct {
    const char* client;
    const char* date;  // in brackets, or a comma line's date and time
    const char* time;  // null: the line gives no record
  } cases[] = {
      {"a", "01/Feb/1999:10:20:30 +0000", "1999-02-01 10:20:30"},
      {"b", "01/Feb/1999:10:20:59 +0000", "1999-02-01 10:20:59"},
      {"c", "01/Feb/1999:10:20:60 +0000", nullptr},
      {"d", "Mon, 01 Feb 1999 10:20:31 +0000", "1999-02-01 10:20:31"},
      {"e", "01/Feb/1999:10:20:05 -0800", "1999-02-01 10:20:05"},
      {"f", "01/Feb/1999:10:20:07 +0000", "1999-02-01 10:20:07"},
      {"f1", "01/Feb/1999:10:21:07 +0000", "1999-02-01 10:21:07"},
      {"g", "Mon, 01 Feb 1999 10:20:08 +0000", "1999-02-01 10:20:08"},
      {"h", "01/Feb/1999:10:20:0x +0000", "1999-02-01 10:20:00"},
      {"i", "02/01/99, 10:20:30", "1999-02-01 10:20:30"},
      {"j", "02/01/99, 10:20:45", "1999-02-01 10:20:45"},
      {"j1", "02/01/99, 11:20:45", "1999-02-01 11:20:45"},
      {"k", "02/01/99, 10:20:30:30", "1999-02-01 10:20:30"},
      {"l", "02/01/99, 10:20:30:31", "1999-02-01 10:20:30"},
      {"m", "02/01/99, 10:20:75", nullptr},
  };
  std::string text;
  std::vector<std::string> want;
  for (const auto& c : cases) {
    const bool bracketed = !strchr(c.date, ',') || c.date[0] > '9';
    text += bracketed ? std::string(c.client) + " - - [" + c.date + request : std::string(c.client) + comma + c.date + tail;
    if (c.time)
      want.push_back(std::string(bracketed ? (c.date[0] > '9' ? "12 " : "2 ") : "3 ") + c.client +
                     (bracketed ? " http://h/b " : " http://h/c ") + c.time);
  }
  EXPECT_EQ(ReadAll(text), want);

  // The same minute after the zone or the date order changed mid-read.
  Log log("x - - [01/Feb/1999:10:20:30 +0000" + request + "y - - [01/Feb/1999:10:20:31 +0000" + request + "x" + comma +
          "02/01/99, 10:20:30" + tail + "y" + comma + "02/01/99, 10:20:31" + tail);
  ASSERT_TRUE(log.open());
  ULONGLONG at = 0;
  auto next = [&] {
    Record rec;
    ULONGLONG after = at;
    if (ProxReadNextRecord(log.file(), at, rec.r, &after, 0, FALSE) != LOGREAD_LINE) return std::string("none");
    at = after;
    return WallClock(rec.r->tHitTime);
  };
  EXPECT_EQ(next(), "1999-02-01 10:20:30");
  {
    Zone cet("CET-1CEST");
    EXPECT_EQ(next(), "1999-02-01 11:20:31");
  }
  EXPECT_EQ(next(), "1999-02-01 10:20:30");
  SetForcedDateOrder(log.file()->dates, 9);  // day/month/year
  EXPECT_EQ(next(), "1999-01-02 10:20:31");
}

// A zero byte or a carriage return inside a line ends the text its parser
// reads, wherever detection met it; a '#' inside a data line is no
// directive.
TEST(ProxyLogs, ZeroBytesAndReturnsInsideLinesEndTheirText) {
  Zone utc("UTC0");
  const std::string comma = "10.0.0.1, bob, -, Y, 02/01/99, 10:20:00, -, -, -, h, -, -, -, 0, 1, http, -, -, "
                            "http://h/c, -, -, -, 200";
  const std::string native = "1700000000.123 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x - NONE/- -";
  std::string zeroInComma = comma;
  zeroInComma[14] = '\0';  // after the user, before the 21st comma
  std::string returnInComma = comma;
  returnInComma[14] = '\r';
  std::string zeroInNative = native;
  zeroInNative[native.find("/x") + 2] = '\0';  // cuts off the fields after the URL
  std::string zeroAfterStatus = comma + ",\0 tail";
  const std::string text = zeroInComma + "\n" + comma + "\n" + returnInComma + "\n" + zeroInNative + "\n" +
                           "1700000000.123 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x#top - NONE/- -\n" +
                           zeroAfterStatus + "\n";
  RecordSkips skips;
  const std::vector<std::string> want = {"3 10.0.0.1 http://h/c 1999-02-01 10:20:00",
                                         "7 10.0.0.2 http://h/x#top 2023-11-14 22:13:20",
                                         "3 10.0.0.1 http://h/c 1999-02-01 10:20:00"};
  EXPECT_EQ(ReadAll(text, &skips), want);
  EXPECT_EQ(skips.lines, 3u);
}

// Lines of no format and a last line without a line feed give nothing;
// a stretch of them longer than the window ends that search, not the log.
TEST(ProxyLogs, BadStretchLongerThanTheWindowIsReadPast) {
  Zone utc("UTC0");
  std::string text = "format=x\n\n";
  for (int i = 0; i < 50; ++i) text += "no format on this line\n";
  text += "1700000000.123 5 10.0.0.2 TCP_HIT/200 10 GET http://h/x - NONE/- -\n";
  text += "1700000001.123 5 10.0.0.3 TCP_HIT/200 10 GET http://h/y - NONE/- -";  // no line feed
  Log log(text);
  Record rec;
  ULONGLONG next = 0;
  EXPECT_EQ(ProxReadNextRecord(log.file(), 0, rec.r, &next, 100, FALSE), LOGREAD_END);
  EXPECT_GT(next, 100u);
  EXPECT_LT(next, text.size());
  // Window 0 reads exactly one line.
  EXPECT_EQ(ProxReadNextRecord(log.file(), 0, rec.r, &next, 0, FALSE), LOGREAD_END);
  EXPECT_EQ(next, 9u);
  RecordSkips skips;
  std::vector<std::string> got = ReadAll(text, &skips);
  EXPECT_EQ(got, std::vector<std::string>{"7 10.0.0.2 http://h/x 2023-11-14 22:13:20"});
  EXPECT_EQ(skips.lines, 52u);
}

// W3C extended logs: GMT times, the fourteen names, FTP operations,
// quoting, the start list and the full list.
TEST(ProxyLogs, W3CLines) {
  Zone zone("CST6");  // six hours west of GMT, no daylight saving
  const std::string text =
      "#Version: 1.0\n"
      "#Date: 1999-02-01 00:00:00\n"
      "#Fields: date time c-ip cs-username s-ip cs-method cs-uri-stem cs-uri-query sc-status sc-bytes cs-bytes "
      "cs(User-Agent) cs(Cookie) cs(Referer)\n"
      "1999-02-01 18:00:00 10.0.0.8 bob 192.0.2.1 GET /a q=1 200 300 40 Mozilla/4.0+(compatible) "
      "1.2.3.4-5.6 \"say \"\"hi\"\"\"\n"
      "1999:02:01 18:01 10.0.0.9 - - SENT /pub/f - 226 1000 0 - - -\n"
      "1999-02-01 18:02:00 10.0.0.9 - - PUT /up - 200 0 10 - - -\n"
      "1999-02-01 18:03:00 10.0.0.9 - - GET /short\n";
  Log log(text);
  ASSERT_TRUE(log.open());
  std::vector<RirRecord> seen;
  std::vector<std::string> referrers, agents, cookies, protocols, methods;
  ULONGLONG at = 0;
  for (int guard = 0; guard < 20; ++guard) {
    Record rec;
    ULONGLONG next = at;
    if (ReadLogRecordOnward(log.file(), at, rec.r, &next, 100000, FALSE) != LOGREAD_LINE) break;
    seen.push_back(*rec.r);
    referrers.push_back(Text(rec.r->lpszReferrer));
    agents.push_back(Text(rec.r->lpszUserAgent));
    cookies.push_back(Text(rec.r->lpszCookie));
    protocols.push_back(Text(rec.r->lpszProtocol));
    methods.push_back(Text(rec.r->lpszMethod) + " " + Text(rec.r->lpszURL) + " " + Text(rec.r->lpszUserName) + " " +
                      Text(rec.r->lpszServer));
    at = next;
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].wLogFormat, 11);
  EXPECT_EQ(WallClock(seen[0].tHitTime), "1999-02-01 12:00:00");
  EXPECT_EQ(methods[0], "GET /a?q=1 bob 192.0.2.1");
  EXPECT_EQ(agents[0], "Mozilla/4.0 (compatible)");
  EXPECT_EQ(referrers[0], "say \"hi\"");
  EXPECT_EQ(cookies[0], "1.2.3.4-5.6");
  EXPECT_EQ(protocols[0], "HTTP/1.0");
  EXPECT_EQ(seen[0].dwBytes, 340u);
  // A date with colons, a time without seconds, an FTP download.
  EXPECT_EQ(WallClock(seen[1].tHitTime), "1999-02-01 12:01:00");
  EXPECT_EQ(methods[1], "GET /pub/f  ");
  EXPECT_EQ(protocols[1], "FTP");
  EXPECT_EQ(seen[1].dwStatus, 226u);
  EXPECT_EQ(seen[1].bSuccess, 1);
}

TEST(ProxyLogs, W3CPutRestartsTheWindow) {
  Zone utc("UTC0");
  const std::string put = "1999-02-01 18:02:00 10.0.0.9 PUT /up 200\n";
  std::string text = "#Fields: date time c-ip cs-method cs-uri-stem sc-status\n" + put;
  for (int i = 0; i < 20; ++i) text += "nothing\n";
  text += "1999-02-01 18:03:00 10.0.0.9 GET /ok 200\n";
  Log log(text);
  Record rec;
  ULONGLONG next = 0;
  const ULONGLONG putAt = text.find("1999");
  // The window counts from the PUT line again, so the search runs past the
  // first window's end.
  EXPECT_EQ(ProxReadNextRecord(log.file(), 0, rec.r, &next, static_cast<DWORD>(putAt + put.size() + 8), FALSE),
            LOGREAD_END);
  EXPECT_GE(next, putAt + put.size() + put.size());
}

TEST(ProxyLogs, W3CWithoutFieldsUsesTheStartListAndWidens) {
  Zone utc("UTC0");
  const std::string text =
      "#Version: 1.0\n"
      "#Date: 1999-02-01 00:00:00\n"
      "10:00:00 10.0.0.1 GET /s 200\n"
      "1999-02-01 18:00:00 10.0.0.9 bob SITE PROXY1 192.0.2.1 GET /b q=1 200 0 300 400 15\n";
  EXPECT_EQ(ReadAll(text), (std::vector<std::string>{"11 10.0.0.1 /s 1999-02-01 10:00:00",
                                                      "11 10.0.0.9 /b?q=1 1999-02-01 18:00:00"}));
}

// A list of more names than the 42 columns kept: the names and columns
// beyond are ignored, and the columns before them read.
TEST(ProxyLogs, W3CNamesBeyondTheKeptColumnsAreIgnored) {
  Zone utc("UTC0");
  std::string names = "#Fields: date time c-ip cs-method cs-uri-stem sc-status";
  std::string values = "1999-02-01 10:00:00 10.0.0.1 GET /wide 200";
  for (int i = 0; i < 50; ++i) {
    names += " x-extra" + std::to_string(i);
    values += " v" + std::to_string(i);
  }
  EXPECT_EQ(ReadAll(names + "\n" + values + "\n"),
            std::vector<std::string>{"11 10.0.0.1 /wide 1999-02-01 10:00:00"});
}

int g_shown = 0;
void WINAPI CountShown(HWND, const char*, const char*, UINT caption, UINT text, BOOL) {
  ++g_shown;
  EXPECT_EQ(caption, 5739u);
  EXPECT_EQ(text, 5738u);
}

TEST(ProxyLogs, W3CFieldsWithoutTimeAreReportedOnceAndReadNothing) {
  Zone utc("UTC0");
  const std::string text =
      "#Fields: date c-ip cs-method cs-uri-stem sc-status\n"
      "1999-02-01 10.0.0.1 GET /a 200\n"
      "#Fields: date c-ip cs-method cs-uri-stem sc-status\n"
      "1999-02-01 10.0.0.1 GET /b 200\n"
      "#Fields: date time c-ip cs-method cs-uri-stem sc-status\n"
      "1999-02-01 10:00:00 10.0.0.1 GET /c 200\n";
  g_shown = 0;
  glpfnDisplayReportError = CountShown;
  EXPECT_EQ(ReadAll(text), std::vector<std::string>{"11 10.0.0.1 /c 1999-02-01 10:00:00"});
  glpfnDisplayReportError = nullptr;
  EXPECT_EQ(g_shown, 1);
}

}  // namespace
