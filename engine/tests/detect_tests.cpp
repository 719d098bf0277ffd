// Log-format detection: one real-looking line of every format, and the
// rules' boundaries.
#include <gtest/gtest.h>

#include <string>

#include "LogFile.h"
#include "format_detect.h"

namespace {

// Passes sample log lines to DetectLogFormat and compares the format number that comes back. The
// helper hands over the whole string from offset 0 with an explicit length, and a null LogFile
// unless a test supplies one; both tables of lines go through it that way. Later tests add what a
// line alone cannot show: a LogFile whose header format is already set, and a start offset inside
// a longer buffer. StripBracketPrefix is then run on lines given as dated, where it reports its
// result by changing the caller's pointer, length and format.
WORD Detect(const std::string& line, const LogFile* f = nullptr) {
  return DetectLogFormat(f, line.data(), 0, static_cast<DWORD>(line.size()));
}

// The expected formats are plain numbers, not the LOGFMT constants, so renumbering a constant
// fails here. Three quite different lines share 1: a format= header, text of no known shape, and a
// dated line whose quotes are empty.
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

// Several rows sit one step away from a line accepted in the table above. The tab line there has
// 13 fields and this one 12; the IIS line has 15 commas and this one 14; the pipe line has 9
// pipes, so 10 are too many, and 9 without a line end do not count either. The time stamp there
// has 9 digits before the point and 3 after it, so 8 before or 4 after fail.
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
  // The data line below holds no directive, so its W3C result can come only from this header
  // format. A format= line still wins over it.
  LogFile_SetHeaderFormat(f, LOGFMT_W3C);
  EXPECT_EQ(Detect("1998-03-16 10:30:00 192.0.2.7 GET /index.html 200\n", f), LOGFMT_W3C);
  EXPECT_EQ(Detect("format=x\n", f), LOGFMT_NONE);
  LogFile_Delete(f);
}

TEST(Detect, OnlyTheGivenStretchIsRead) {
  std::string text = "xxxx192.0.2.10 - - [10/Oct/1998:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1\n";
  // The length counts from the offset, not from the start of the buffer, hence size - 4 once the
  // four x's are skipped. The second call sees just "xxxx192.0.", which has no bracket, quote or
  // line end, although a full common line lies in the same buffer.
  EXPECT_EQ(DetectLogFormat(nullptr, text.data(), 4, static_cast<DWORD>(text.size() - 4)), LOGFMT_COMMON);
  EXPECT_EQ(DetectLogFormat(nullptr, text.data(), 0, 10), LOGFMT_NONE);
}

TEST(BracketPrefix, DatedLinesLoseTheirDateAndOpeningQuote) {
  std::string agent = "[10/Oct/1998:13:55:36 -0700] \"Mozilla/4.0 (X11)\"\n";
  char* line = agent.data();
  DWORD len = static_cast<DWORD>(agent.size());
  WORD fmt = LOGFMT_AGENT_DATED;
  StripBracketPrefix(&line, &len, &fmt);
  // The date with its brackets takes 28 bytes, and the blank and the opening quote two more, so
  // the text starts 30 bytes further on. The closing quote and the line break are still there for
  // the caller to deal with.
  EXPECT_EQ(std::string(line, len), "Mozilla/4.0 (X11)\"\n");
  EXPECT_EQ(fmt, LOGFMT_AGENT);

  std::string referrer = "[d] \"http://www.example.com/\"\n";
  line = referrer.data();
  len = static_cast<DWORD>(referrer.size());
  fmt = LOGFMT_REFERRER_DATED;
  StripBracketPrefix(&line, &len, &fmt);
  EXPECT_EQ(std::string(line, len), "http://www.example.com/\"\n");
  // Unlike the agent case, the format stays the dated one even though the date is gone from the
  // line.
  EXPECT_EQ(fmt, LOGFMT_REFERRER_DATED);

  std::string noQuote = "[d] Mozilla\n";
  line = noQuote.data();
  len = static_cast<DWORD>(noQuote.size());
  fmt = LOGFMT_AGENT_DATED;
  StripBracketPrefix(&line, &len, &fmt);
  // Without a quote after the bracket nothing is stripped: the pointer still stands at the '[' and
  // the format stays dated.
  EXPECT_EQ(line, noQuote.data());
  EXPECT_EQ(fmt, LOGFMT_AGENT_DATED);
}

}  // namespace
