// Log-format detection: one real-looking line of every format, and the
// rules' boundaries.
#include <gtest/gtest.h>

#include <string>

#include "log_file.h"
#include "format_detect.h"

namespace {

// A null source carries no header format, so the answer then rests on the text alone.
WORD Detect(const std::string& line, const LogFile* f = nullptr) {
  return DetectLogFormat(f, line.data(), 0, static_cast<DWORD>(line.size()));
}

TEST(Detect, OneLineOfEveryFormat) {
  struct Case {
    const char* name;
    std::string line;
    WORD format;
  } cases[] = {
      {"header line", "format=%Ses->client.ip% - %Req->vars.auth-user% [%SYSDATE%] \"%Req->reqpb.clf-request%\"\n", 1},
      {"nothing recognised", "this is not a log line at all\n", 1},
      {"bracketed date and empty quote", "[10/Oct/1998:13:55:36 -0700] \"\"\n", 1},
      {"common", "192.0.2.10 - - [10/Oct/1998:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326\n", 2},
      {"combined",
       "192.0.2.10 - frank [10/Oct/1998:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326 "
       "\"http://www.example.com/start.html\" \"Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)\"\n",
       2},
      {"IIS", "192.0.2.7, -, 3/16/98, 10:30:00, W3SVC1, WEB1, 192.0.2.1, 1502, 245, 4096, 200, 0, GET, /default.htm, -,\r\n",
       3},
      {"IIS with a quote early", "192.0.2.7, \"x\", 3/16/98, 10:30:00, W3SVC1, WEB1, 192.0.2.1, 1502, 245, 4096, 200, 0, GET, /a.htm, -,\n",
       3},
      {"space-separated", "Mon Mar 16 10:30:00 1998 www.example.com 192.0.2.7 GET /index.html HTTP/1.0\n", 4},
      {"tab-separated",
       "3/16/98 10:30:00\t192.0.2.7\twww\t-\t-\tGET\t/index.html\t-\t-\tMozilla/4.0\t200\t4096\t-\n", 5},
      {"keyword",
       "www1 access log {start 890042400} {host 192.0.2.7} {method GET} {url /index.html} {status 200} "
       "{bytes 4096}\n",
       6},
      {"referrer", "http://www.example.com/links.html -> /index.html\n", 7},
      {"agent", "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)\n", 8},
      {"dated referrer", "[10/Oct/1998:13:55:36 -0700] \"http://www.example.com/links.html\"\n", 9},
      {"dated agent", "[10/Oct/1998:13:55:36 -0700] \"Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)\"\n", 10},
      {"W3C directive", "#Fields: date time c-ip cs-method cs-uri-stem sc-status\r\n", 11},
      {"W3C directive after a line break", "junk\n#Version: 1.0\n", 11},
      {"pipe-separated", "980316 103000|192.0.2.7|GET /index.html|-|200|-|4096|-|-|Mozilla/4.0\n", 12},
      {"time stamp",
       "890042400.123      5 192.0.2.7 TCP_MISS/200 4096 GET http://www.example.com/ - DIRECT/192.0.2.1 text/html\n",
       13},
  };
  for (auto& c : cases) EXPECT_EQ(Detect(c.line), c.format) << c.name;
}

// Each row sits just past a limit that a row in the table of good lines meets. The tab line there
// has 12 tabs and this one 11, the IIS line has 15 commas and this one 14, and the pipe line has 9
// pipes while these have 10, or 9 with no line break.
TEST(Detect, RuleBoundaries) {
  struct Case {
    const char* name;
    std::string line;
    WORD format;
  } cases[] = {
      {"12 tab-separated fields are not tab format", "a\tb\tc\td\te\tf\tg\th\ti\tj\tk\tl\n", 1},
      {"14 commas are not IIS", "a,b,c,d,e,f,g,h,i,j,k,l,m,n,o\n", 1},
      {"10 pipes stay unrecognised", "a|b|c|d|e|f|g|h|i|j|k\n", 1},
      {"pipes without a line end are not counted", "a|b|c|d|e|f|g|h|i|j", 1},
      {"4 digits after the point are no time stamp", "890042400.1234 5 192.0.2.7 x\n", 1},
      {"8 digits before the point are no time stamp", "89004240.123   5 192.0.2.7 x\n", 1},
      {"a second point stops the count", "890042400.1.23 5 192.0.2.7 x\n", 1},
      {"directive not at a line start", "x #Fields: date\n", 1},
      {"'{' after something other than log", "www1 access {start 1}\n", 1},
      {"log in capitals, blanks before the brace", "ACCESS LOG  \t{start 1}\n", 6},
      {"an agent text beside brackets stays common",
       "x [d] Mozilla/4.0 (compatible; MSIE 4.01)\n", 2},
      {"an agent text with quotes but no brackets", "\"Mozilla/4.0 (compatible; MSIE 4.01)\"\n", 8},
      {"format= is case sensitive", "Format=x\n", 1},
  };
  for (auto& c : cases) EXPECT_EQ(Detect(c.line), c.format) << c.name;
}

TEST(Detect, SourceWithW3CHeaderMakesEveryLineW3C) {
  LogFile* f = LogFile_New();
  LogFile_SetHeaderFormat(f, LOGFMT_W3C);
  EXPECT_EQ(Detect("1998-03-16 10:30:00 192.0.2.7 GET /index.html 200\n", f), LOGFMT_W3C);
  // A header line is recognised ahead of the source's own format, so the reader can still skip it
  // in a W3C file.
  EXPECT_EQ(Detect("format=x\n", f), LOGFMT_NONE);
  LogFile_Delete(f);
}

TEST(Detect, OnlyTheGivenStretchIsRead) {
  std::string text = "xxxx192.0.2.10 - - [10/Oct/1998:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1\n";
  // Offset and length go together: starting 4 bytes in leaves size - 4 bytes, and passing the full
  // size would read past the text.
  EXPECT_EQ(DetectLogFormat(nullptr, text.data(), 4, static_cast<DWORD>(text.size() - 4)), LOGFMT_COMMON);
  // The first 10 bytes are "xxxx192.0.", which hold no bracket or quote to recognise.
  EXPECT_EQ(DetectLogFormat(nullptr, text.data(), 0, 10), LOGFMT_NONE);
}

TEST(BracketPrefix, DatedLinesLoseTheirDateAndOpeningQuote) {
  std::string agent = "[10/Oct/1998:13:55:36 -0700] \"Mozilla/4.0 (X11)\"\n";
  // The strip moves this pointer and shortens the length without copying, so the string has to
  // outlive every use of line.
  char* line = agent.data();
  DWORD len = static_cast<DWORD>(agent.size());
  WORD fmt = LOGFMT_AGENT_DATED;
  StripBracketPrefix(&line, &len, &fmt);
  EXPECT_EQ(std::string(line, len), "Mozilla/4.0 (X11)\"\n");
  // With the date gone an agent line is like any undated one, so the format drops to the plain
  // agent code.
  EXPECT_EQ(fmt, LOGFMT_AGENT);

  std::string referrer = "[d] \"http://www.example.com/\"\n";
  line = referrer.data();
  len = static_cast<DWORD>(referrer.size());
  fmt = LOGFMT_REFERRER_DATED;
  StripBracketPrefix(&line, &len, &fmt);
  EXPECT_EQ(std::string(line, len), "http://www.example.com/\"\n");
  // The referrer keeps its dated code, because its text has no arrow and no target page, which the
  // undated form requires.
  EXPECT_EQ(fmt, LOGFMT_REFERRER_DATED);

  std::string noQuote = "[d] Mozilla\n";
  line = noQuote.data();
  len = static_cast<DWORD>(noQuote.size());
  fmt = LOGFMT_AGENT_DATED;
  StripBracketPrefix(&line, &len, &fmt);
  // This compares addresses, not text: without a quote after the bracket the pointer must not move
  // at all, and the format stays dated.
  EXPECT_EQ(line, noQuote.data());
  EXPECT_EQ(fmt, LOGFMT_AGENT_DATED);
}

}  // namespace

// The record reader, with stand-in parsers so that its own rules are tested
// apart from any format's details.

#include <cstdlib>
#include <vector>

#include "record_reader.h"
#include "vx_testkit.h"

namespace {

// Format 13 stand-in: "<seconds>.<ms> <server>": time and server, or bad.
int FakeTimeStamp(const RecordParseArgs& a) {
  char* end = nullptr;
  unsigned long t = strtoul(a.record->lpBuffer, &end, 10);
  // Refuses a line with no leading digits, where strtoul leaves end at the start, and one whose
  // digits are not followed by a point.
  if (end == a.record->lpBuffer || *end != '.') {
    *a.bad = TRUE;
    return 0;
  }
  char* server = strchr(end, ' ');
  if (server) {
    // The name points into the record's own buffer, so it is valid only until that buffer is
    // freed.
    a.record->lpszServer = server + 1;
    // strcspn gives the distance to the first line break or else to the terminator, so the write
    // stays inside the string in both cases.
    server[strcspn(server, "\r\n")] = '\0';
  }
  a.record->tHitTime = static_cast<time_t>(t);
  // The result is 0 for good and bad lines alike, so a reader can tell them apart only by the bad
  // flag.
  return 0;
}

// Format 2 stand-in: any line holding "GET" is good.
int FakeCommon(const RecordParseArgs& a) {
  // The flag is set but never cleared here, so the caller has to clear it before trying a second
  // parser on the same line.
  if (!strstr(a.record->lpBuffer, "GET")) *a.bad = TRUE;
  return 0;
}

class RecordReader : public ::testing::Test {
 protected:
  void SetUp() override {
    old13_ = RecordReader_SetParser(LOGFMT_TIMESTAMP, FakeTimeStamp);
    old2_ = RecordReader_SetParser(LOGFMT_COMMON, FakeCommon);
  }
  void TearDown() override {
    RecordReader_SetParser(LOGFMT_TIMESTAMP, old13_);
    RecordReader_SetParser(LOGFMT_COMMON, old2_);
    LogFile_Delete(f_);
  }
  void Open(const std::string& bytes) {
    // The handle is stored before the assertion, so TearDown still releases it when the open
    // fails. A failed assertion here leaves only Open, not the test that called it.
    f_ = LogFile_New();
    ASSERT_TRUE(LogFile_Open(f_, dir_.write("r.log", bytes).c_str(), 0, LOGFILE_SEQUENTIAL));
  }
  // Reads one record and keeps what the tests compare. The buffer belongs to the caller after
  // LOGREAD_LINE, so it is freed here; from then on pointers in rec_ dangle, and tests may look
  // only at its plain number fields.
  WORD Read(ULONGLONG at, DWORD window, ULONGLONG* next) {
    rec_ = RirRecord{};
    WORD st = ReadLogRecord(f_, at, &rec_, next, window, FALSE);
    if (st == LOGREAD_LINE) {
      time_ = rec_.tHitTime;
      server_ = rec_.szServerName;
      free(rec_.lpBuffer);
    }
    return st;
  }

  vxtest::TempFolder dir_;
  LogFile* f_ = nullptr;
  RirRecord rec_{};
  time_t time_ = 0;
  std::string server_;
  RecordParser old13_ = nullptr, old2_ = nullptr;
};

// Header and junk are both skipped by the reader but still use up the search window; together they
// end at byte 44, which the window test counts on.
const std::string kHeader = "format=%Ses->client.ip%\n";  // 24 bytes
const std::string kJunk = "nothing to see here\n";      // 20 bytes

TEST_F(RecordReader, SkipsLinesThatFitNoFormatAndSettlesTheFormat) {
  std::string good = "890042400.123 www.example.com\n";
  Open(kHeader + kJunk + "\r\n" + good + "890042401.000 -\n");
  ULONGLONG next = 0;
  ASSERT_EQ(Read(0, 100000, &next), LOGREAD_LINE);
  EXPECT_EQ(time_, 890042400);
  EXPECT_EQ(server_, "www.example.com");
  // The next position counts the skipped lines too: 24 + 20 + 2 for the blank line + 30 = 76.
  EXPECT_EQ(next, kHeader.size() + kJunk.size() + 2 + good.size());
  EXPECT_EQ(LogFile_GetRecordFormat(f_), LOGFMT_TIMESTAMP);
  EXPECT_EQ(rec_.wLogFormat, LOGFMT_TIMESTAMP);
  EXPECT_EQ(rec_.dwFromReader, 1u);

  ASSERT_EQ(Read(next, 100000, &next), LOGREAD_LINE);
  EXPECT_EQ(server_, "");  // "-" is no server
  EXPECT_EQ(Read(next, 100000, &next), LOGREAD_END);
}

TEST_F(RecordReader, WindowBoundsTheSearchButNotAGoodLine) {
  Open(kHeader + kJunk + "890042400.123 a\n");
  ULONGLONG next = 0;
  EXPECT_EQ(Read(0, 0, &next), LOGREAD_END);  // window 0: one line tried
  EXPECT_EQ(next, kHeader.size());
  // The junk starts at byte 24, inside the window of 30, so it is tried; it ends at 44, beyond the
  // window, so the good line there is not.
  EXPECT_EQ(Read(0, 30, &next), LOGREAD_END);  // stops at the junk line past the window
  EXPECT_EQ(next, kHeader.size() + kJunk.size());
  EXPECT_EQ(Read(0, 10, &next), LOGREAD_END);
  // The window limits where a search may go on, not the line length: the first line tried is
  // returned whole even with window 0.
  EXPECT_EQ(Read(kHeader.size() + kJunk.size(), 0, &next), LOGREAD_LINE);
}

TEST_F(RecordReader, StickyFormatSurvivesABadLineAndCanChange) {
  Open("890042400.123 a\nGET \"x\"\n890042402.000 b\n");
  ULONGLONG next = 0;
  ASSERT_EQ(Read(0, 100000, &next), LOGREAD_LINE);
  ASSERT_EQ(LogFile_GetRecordFormat(f_), LOGFMT_TIMESTAMP);
  // Fails as a time stamp, is detected afresh as common and parses.
  ASSERT_EQ(Read(next, 100000, &next), LOGREAD_LINE);
  EXPECT_EQ(LogFile_GetRecordFormat(f_), LOGFMT_COMMON);
  EXPECT_EQ(rec_.wLogFormat, LOGFMT_COMMON);
  // And back again.
  ASSERT_EQ(Read(next, 100000, &next), LOGREAD_LINE);
  EXPECT_EQ(time_, 890042402);
  EXPECT_EQ(LogFile_GetRecordFormat(f_), LOGFMT_TIMESTAMP);
}

TEST_F(RecordReader, OverlongLineAndUnterminatedLastLine) {
  // The 20,000-byte line must be skipped inside a single read, so the second read already gives
  // the third line.
  Open("890042400.123 a\n" + std::string(20000, 'q') + "\n890042401.000 b\n890042402.000 c");
  ULONGLONG next = 0;
  ASSERT_EQ(Read(0, 100000, &next), LOGREAD_LINE);
  ASSERT_EQ(Read(next, 100000, &next), LOGREAD_LINE);
  EXPECT_EQ(time_, 890042401);
  // The last line would parse, but it has no line break, so the reader reports the end instead of
  // returning it.
  EXPECT_EQ(Read(next, 100000, &next), LOGREAD_END);
}

TEST_F(RecordReader, DatedAgentLineIsStrippedAndHandedToTheAgentParser) {
  // Static, so that the lambda can use it without a capture and still convert to a plain parser
  // function.
  static std::string seen;
  RecordParser old = RecordReader_SetParser(LOGFMT_AGENT, [](const RecordParseArgs& a) {
    seen = a.record->lpBuffer;
    return 0;
  });
  const std::string line = "[10/Oct/1998:13:55:36 -0700] \"Mozilla/4.0 (X11)\"\n";
  Open(line);
  ULONGLONG next = 0;
  EXPECT_EQ(Read(0, 100000, &next), LOGREAD_LINE);
  // Put back by hand, because TearDown restores only the time-stamp and common parsers.
  RecordReader_SetParser(LOGFMT_AGENT, old);
  EXPECT_EQ(seen, "Mozilla/4.0 (X11)\"\n");
  EXPECT_EQ(rec_.wLogFormat, LOGFMT_AGENT);
  EXPECT_EQ(LogFile_GetRecordFormat(f_), LOGFMT_AGENT);
  // The position counts the whole line in the file, not the shortened text: 30 stripped bytes + 19
  // handed over = 49.
  EXPECT_EQ(next, line.size());
}

// The real common-log parser behind the reader.
TEST(RecordReaderCommon, CombinedLogReadsRecordByRecord) {
  vxtest::TempFolder dir;
  std::string path = dir.write("access.log",
      "format=%h %l %u %t \"%r\" %>s %b\n"
      "192.0.2.10 - - [10/Oct/1998:13:55:36 -0700] \"GET /a.html HTTP/1.0\" 200 2326\n"
      "garbage that fits nothing\n"
      "192.0.2.11 - frank [10/Oct/1998:13:56:01 -0700] \"GET /b%20c.html HTTP/1.0\" 304 - "
      "\"http://www.example.com/\" \"Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)\"\r\n");
  LogFile* f = LogFile_New();
  ASSERT_TRUE(LogFile_Open(f, path.c_str(), 0, LOGFILE_SEQUENTIAL));
  ULONGLONG pos = 0;
  std::vector<std::string> urls;
  RirRecord rec{};
  // pos goes in by value and comes back as the start of the next line, so the loop walks the file;
  // the garbage line is passed over within one call.
  while (ReadLogRecord(f, pos, &rec, &pos, 100000, FALSE) == LOGREAD_LINE) {
    urls.push_back(rec.lpszURL);
    EXPECT_EQ(rec.wLogFormat, LOGFMT_COMMON);
    if (urls.size() == 2) {
      EXPECT_STREQ(rec.lpszUserName, "frank");
      EXPECT_STREQ(rec.lpszReferrer, "http://www.example.com/");
      EXPECT_EQ(rec.dwStatus, 304u);
    }
    free(rec.lpBuffer);
    // Clears the pointers to the freed buffer before the record is handed in again.
    rec = RirRecord{};
  }
  EXPECT_EQ(urls, (std::vector<std::string>{"/a.html", "/b c.html"}));
  EXPECT_EQ(LogFile_GetRecordFormat(f), LOGFMT_COMMON);
  // The last line ends with a break, so the read that ends the loop leaves nothing unread.
  EXPECT_EQ(pos, LogFile_GetSize(f));
  LogFile_Delete(f);
}

}  // namespace
