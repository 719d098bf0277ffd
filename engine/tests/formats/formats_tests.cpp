// Space, tab, keyword, pipe, time-stamp, referrer and agent log lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common_parsing_functions.h"
#include "line_test_util.h"
#include "format_misc.h"
#include "format_refagent.h"

namespace {

using linetest::Clock;
using linetest::Line;

// Sets the zone once, before the first test runs; the expected local times below, five hours
// behind UTC, depend on it.
class FixedZone : public ::testing::Environment {
 public:
  void SetUp() override {
    linetest::UseFixedZone();
  }
};
// Initialising this variable registers the environment before the tests are started. The framework
// takes ownership of the object, so it must not be deleted here.
const auto* const kZone = ::testing::AddGlobalTestEnvironment(new FixedZone);



using Parser = DWORD (*)(RirRecord*, int*);

// Binds the format number to 7, so the referrer parser fits the two-argument Parser shape.
DWORD ParseReferrer7(RirRecord* r, int* bad) { return ParseReferrerLine(r, 7, bad); }
// The dated parsers, each line read as by a read of its own.
template <DWORD (*Parse)(RirRecord*, int*, LogDates&)>
DWORD FreshRead(RirRecord* r, int* bad) {
  // A new date state for each call keeps anything remembered from one line from helping or
  // spoiling the next.
  LogDates dates{};
  return Parse(r, bad, dates);
}

TEST(SpaceLog, FieldsStatusAndBytesComeFromTheTemplate) {
  const std::string text = "Thu Mar 16 10:30:00 1998 WWW1  10.0.0.1 GET /a%20b.html HTTP/1.0\r\n";
  Line line(text);
  int bad = 0;
  // A good line returns its full length, line break included; a refused one returns 0 and sets the
  // flag.
  EXPECT_EQ(ParseSpaceLine(line.rec, &bad, line.dates), text.size());
  ASSERT_FALSE(bad);
  EXPECT_STREQ(line->lpszServer, "WWW1");
  EXPECT_STREQ(line->lpszClientHost, "10.0.0.1");
  EXPECT_STREQ(line->lpszURL, "/a b.html");
  EXPECT_STREQ(line->lpszProtocol, "HTTP/1.0");
  // The line has no status or size, so the 200 here and the 0 bytes below are filled in by the
  // parser.
  EXPECT_STREQ(line->lpszStatus, "200");
  EXPECT_EQ(line->dwStatus, 200u);
  EXPECT_EQ(line->dwBytes, 0u);
  EXPECT_EQ(line->wMethod, RIR_METHOD_GET);
  EXPECT_EQ(Clock(line->tHitTime), "1998-03-16 10:30:00");  // kept as written

  // The same kind of line with a slash in front must be refused.
  Line slash("/Thu Mar 16 10:30:00 1998 WWW1 10.0.0.1 GET /a.html HTTP/1.0\n");
  EXPECT_EQ(ParseSpaceLine(slash.rec, &bad, slash.dates), 0u);
  EXPECT_TRUE(bad);
}

TEST(TabLog, TwelveTabsNeededAndDashUserIsEmpty) {
  const std::string fields12 =
      "3/16/98 10:30:00\t10.0.0.1\tWWW1\tx\t-\tGET\t/a.html\thttp://r.example.com/\ty\tMozilla/4.0\t200\t2326";
  // The 12 fields hold only 11 tabs; the added comment field brings the twelfth, which the parser
  // insists on even though its text is not checked.
  Line good(fields12 + "\tcomment\r\n");
  int bad = 0;
  EXPECT_GT(ParseTabLine(good.rec, &bad, good.dates), 0u);
  ASSERT_FALSE(bad);
  EXPECT_STREQ(good->lpszUserName, "");
  EXPECT_STREQ(good->lpszServer, "WWW1");
  EXPECT_STREQ(good->lpszReferrer, "http://r.example.com/");
  EXPECT_STREQ(good->lpszUserAgent, "Mozilla/4.0");
  EXPECT_STREQ(good->lpszProtocol, "HTTP/1.0");
  EXPECT_EQ(good->dwBytes, 2326u);
  EXPECT_EQ(Clock(good->tHitTime), "1998-03-16 05:30:00");  // UTC turned into the local clock

  Line shortLine(fields12 + "\r\n");
  EXPECT_EQ(ParseTabLine(shortLine.rec, &bad, shortLine.dates), 0u);
  EXPECT_TRUE(bad);
}

TEST(PipeLog, FieldsAndUtcTime) {
  const std::string text =
      "980316-103000|10.0.0.1|GET /a.html?x=1|n|404|bob|1234|-|http://r.example.com/|Mozilla/4.0 (X)\r\n";
  Line line(text);
  int bad = 0;
  EXPECT_EQ(ParsePipeLine(line.rec, &bad, line.dates), text.size());
  ASSERT_FALSE(bad);
  // Method and URL share the third field and are split at the blank.
  EXPECT_STREQ(line->lpszMethod, "GET");
  EXPECT_STREQ(line->lpszURL, "/a.html?x=1");
  EXPECT_STREQ(line->lpszUserName, "bob");
  EXPECT_EQ(line->dwStatus, 404u);
  EXPECT_EQ(line->dwBytes, 1234u);
  EXPECT_STREQ(line->lpszReferrer, "http://r.example.com/");
  EXPECT_STREQ(line->lpszUserAgent, "Mozilla/4.0 (X)");
  // No field names a protocol, so this is the parser's default.
  EXPECT_STREQ(line->lpszProtocol, "HTTP/1.0");
  EXPECT_EQ(Clock(line->tHitTime), "1998-03-16 05:30:00");

  // Without the agent field only 8 of the 9 pipes remain, and the line is refused.
  Line nine("980316-103000|10.0.0.1|GET /a.html|n|404|bob|1234|-|http://r.example.com/\r\n");
  EXPECT_EQ(ParsePipeLine(nine.rec, &bad, nine.dates), 0u);
  EXPECT_TRUE(bad);
}

TEST(TimeStampLog, SchemeHostAndStatusWord) {
  const std::string text =
      "1286536308.779    180 192.168.0.224 TCP_MISS/200 411 GET http://host1/a/b%41.html - DIRECT/x text/html\n";
  Line line(text);
  int bad = 0;
  EXPECT_EQ(ParseTimeStampLine(line.rec, &bad), text.size());
  ASSERT_FALSE(bad);
  EXPECT_EQ(line->tHitTime, 1286536308);  // kept as read
  EXPECT_STREQ(line->lpszClientHost, "192.168.0.224");
  EXPECT_STREQ(line->lpszStatus, "200");
  EXPECT_EQ(line->dwBytes, 411u);
  // The scheme of the URL serves as the protocol. The host and the slash after it are dropped, and
  // %41 is decoded to "A", leaving "a/bA.html".
  EXPECT_STREQ(line->lpszProtocol, "http");
  EXPECT_STREQ(line->lpszURL, "a/bA.html");
  EXPECT_EQ(line->lpszCookie, nullptr);

  for (const char* badLine : {"0.000 180 10.0.0.1 TCP_MISS/200 411 GET http://h/a\n",
                              "1286536308.779 180 10.0.0.1 TCP_MISS/200 411 GET http://h/a",  // no break
                              "1286536308.779 180 10.0.0.1 TCP_MISS/200 411\n",
                              "1286536308.779 180 10.0.0.1 TCP_MISS/200 411 ICP_QUERY http://h/a\n"}) {
    Line l(badLine);
    // Cleared for each line, or the failure of the one before would satisfy the check.
    bad = 0;
    EXPECT_EQ(ParseTimeStampLine(l.rec, &bad), 0u) << badLine;
    EXPECT_TRUE(bad) << badLine;
  }
}

TEST(KeywordLog, GroupsFillTheRecord) {
  // Longer than the record's fixed host field, so the full name survives only through the pointer
  // while the array holds a cut copy.
  const std::string host(150, 'h');
  const std::string text = "Mar 16 LOG: {start 889999999} {host " + host +
                           "}{addr 10.0.0.2}{method GET}{url /a.html}{status 304}{bytes 512}"
                           "{agent Mozilla/4.0}{colour blue}{referrer http://r/}\r\n";
  Line line(text);
  int bad = 0;
  EXPECT_EQ(ParseKeywordLine(line.rec, &bad), text.size());
  ASSERT_FALSE(bad);
  EXPECT_STREQ(line->lpszClientHost, host.c_str());
  EXPECT_EQ(strlen(line->szHostName), sizeof line->szHostName - 1);  // cut to the field
  EXPECT_STREQ(line->szServerName, "10.0.0.2");
  EXPECT_STREQ(line->lpszURL, "/a.html");
  EXPECT_EQ(line->dwStatus, 304u);
  // A 304 counts as a success although it is not in the 200 range.
  EXPECT_EQ(line->bSuccess, 1);
  EXPECT_EQ(line->dwBytes, 512u);
  EXPECT_STREQ(line->lpszBytesReceived, "512");
  EXPECT_STREQ(line->lpszUserAgent, "Mozilla/4.0");
  EXPECT_STREQ(line->lpszReferrer, "http://r/");
  // The start value is UTC seconds and is moved to the local clock: 889999999 - 18000 = 889981999.
  EXPECT_EQ(line->tHitTime, 889999999 - 5 * 3600);
  EXPECT_STREQ(line->szDomain, "Numeric IP");

  // Every other group is present, so the missing byte count alone makes the parser refuse the
  // line.
  Line noBytes("x log {start 889999999}{host h}{method GET}{url /}{status 200}\n");
  EXPECT_EQ(ParseKeywordLine(noBytes.rec, &bad), 0u);
  EXPECT_TRUE(bad);
}

TEST(ReferrerAndAgentLogs, TemplateAroundTheLineTexts) {
  int bad = 0;
  Line ref("http://a/b.html -> /c.html\r\n");
  EXPECT_GT(ParseReferrerLine(ref.rec, 7, &bad), 0u);
  ASSERT_FALSE(bad);
  EXPECT_STREQ(ref->lpszReferrer, "http://a/b.html");
  EXPECT_STREQ(ref->lpszURL, "/c.html");
  // A referrer line names no visitor, so a fixed host stands in for it.
  EXPECT_STREQ(ref->lpszClientHost, "localhost");
  EXPECT_STREQ(ref->szHostName, "localhost");
  EXPECT_EQ(ref->dwStatus, 200u);
  EXPECT_EQ(ref->bSuccess, 1);
  EXPECT_STREQ(ref->lpszProtocol, "HTTP/1.0");

  Line ref2("http://x/ -> /d.html\n");
  ParseReferrerLine(ref2.rec, 7, &bad);
  EXPECT_NE(ref->tHitTime, 0);
  EXPECT_EQ(ref2->tHitTime, ref->tHitTime);  // one time for every referrer hit

  // The closing quote is still there, and the parser has to cut it off. There is no arrow either,
  // so the URL falls back to "/".
  Line dated("http://a/b.html\"\r\n");  // after the reader removed "[date] \""
  EXPECT_GT(ParseReferrerLine(dated.rec, 9, &bad), 0u);
  EXPECT_STREQ(dated->lpszReferrer, "http://a/b.html");
  EXPECT_STREQ(dated->lpszURL, "/");

  Line noArrow("http://a/b.html /c.html\n");
  EXPECT_EQ(ParseReferrerLine(noArrow.rec, 7, &bad), 0u);
  EXPECT_TRUE(bad);

  Line agent("Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)\r\n");
  // The flag is still set from the refused line above, so the agent parser itself must clear it on
  // success.
  EXPECT_GT(ParseAgentLine(agent.rec, &bad), 0u);
  EXPECT_FALSE(bad);
  EXPECT_STREQ(agent->lpszUserAgent, "Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)");
  EXPECT_STREQ(agent->lpszURL, "/");
  EXPECT_STREQ(agent->lpszReferrer, "-");
}

// Every cut-off piece of a good line, and lines of one huge field, parse or
// fail cleanly; text fields stay inside the record's buffer and fields.
TEST(LineParsers, TruncatedAndOversizedLinesStayBounded) {
  struct Case {
    Parser parse;
    std::string line;
  };
  const std::string big(20000, 'x');
  const Case cases[] = {
      {FreshRead<ParseSpaceLine>, "Thu Mar 16 10:30:00 1998 WWW1 10.0.0.1 GET /a.html HTTP/1.0\r\n"},
      {FreshRead<ParseTabLine>, "3/16/98 10:30:00\t1\t2\t3\t4\tGET\t/a\t-\t8\t9\t200\t5\t\r\n"},
      {FreshRead<ParsePipeLine>, "980316-103000|10.0.0.1|GET /a.html|n|404|bob|1234|-|http://r/|Mozilla\r\n"},
      {ParseTimeStampLine, "1286536308.779 180 10.0.0.1 TCP_MISS/200 411 GET http://h/a\n"},
      {ParseKeywordLine, "log {start 889999999}{host h}{method GET}{url /}{status 200}{bytes 1}\n"},
      {ParseReferrer7, "http://a/b.html -> /c.html\r\n"},
      {ParseAgentLine, "Mozilla/4.0 (compatible)\r\n"},
  };
  for (const Case& c : cases) {
    // Runs from the empty line up to and including the whole one.
    for (size_t len = 0; len <= c.line.size(); ++len) {
      Line l(c.line.substr(0, len));
      int bad = 0;
      DWORD used = c.parse(l.rec, &bad);
      // A refused piece returns 0 and passes too; what matters is that no parser claims more bytes
      // than it was given.
      EXPECT_LE(used, len);
    }
    const size_t mid = c.line.size() / 2;
    // The filler goes into the middle, so it swells whichever field lies there. The 26-byte agent
    // line becomes 13 + 20000 + 13 = 20026 bytes.
    Line huge(c.line.substr(0, mid) + big + c.line.substr(mid));
    int bad = 0;
    c.parse(huge.rec, &bad);
    // The URL is looked at only for an accepted line, since a refused one may have left it unset.
    if (!bad) {
      EXPECT_LE(strlen(huge->lpszURL), 260u);
    }
  }
}

}  // namespace
