// Comma-separated IIS log lines of the web and FTP services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common_parsing_functions.h"
#include "line_test_util.h"
#include "engine_settings.h"
#include "format_iis.h"
#include "log_dates.h"

namespace {

using linetest::Clock;
using linetest::Line;

// Feeds single comma-separated lines to ParseIISLine and checks the record it fills, the bad and
// widen flags and the count of bytes used. WebLine builds the text, a Line owns the record set up
// from it, and Parse runs the parser with the date state held in that Line. The environment runs
// before the tests and fixes the time zone and the month/day/year order, without which a date such
// as 3/16/98 could not be relied on.
class FixedZone : public ::testing::Environment {
 public:
  void SetUp() override {
    linetest::UseFixedZone();
    Engine_Settings().engineDateOrder = 0;  // month/day/year
  }
};
// Registering during static initialisation puts the environment in place before the tests run.
// GoogleTest owns and deletes the object, so it must not be freed here.
const auto* const kZone = ::testing::AddGlobalTestEnvironment(new FixedZone);



// The params text goes in unquoted and unescaped, so a caller can pass several comma-separated
// fields through it. The target is fixed at /a%7E.htm, which the parser is expected to decode to
// /a~.htm.
std::string WebLine(const std::string& service, const std::string& server, const std::string& op,
                    const std::string& params) {
  return "10.0.0.1, -, 3/16/98, 10:30:00, " + service + ", WEB1, " + server + ", 40, 300, 2000, 200, 0, " + op +
         ", /a%7E.htm, " + params + ",\r\n";
}

struct Result {
  DWORD used;
  int bad, widen;
};

// Both flags start at zero, so a set flag comes from this parse. The record stays in the Line,
// where the tests read it afterwards.
Result Parse(Line& line, int probe = 0) {
  Result r{};
  r.used = ParseIISLine(line.rec, &r.bad, &r.widen, probe, line.dates);
  return r;
}

TEST(IISLog, WebLineWithParameters) {
  const std::string text = WebLine("W3SVC1", "10.0.0.2", "GET", "id=5");
  Line line(text);
  Result r = Parse(line);
  ASSERT_FALSE(r.bad);
  EXPECT_EQ(r.used, text.size());
  // The escape %7E becomes "~", and the parameter field is joined to the target with "?".
  EXPECT_STREQ(line->lpszURL, "/a~.htm?id=5");
  EXPECT_STREQ(line->lpszProtocol, "HTTP/1.0");
  EXPECT_EQ(line->wMethod, RIR_METHOD_GET);
  EXPECT_EQ(line->dwBytes, 2000u);
  EXPECT_EQ(line->dwStatus, 200u);
  EXPECT_EQ(line->bSuccess, 1);
  EXPECT_STREQ(line->lpszUserName, "");
  EXPECT_STREQ(line->lpszComputerName, "WEB1");
  EXPECT_STREQ(line->lpszServer, "10.0.0.2");
  EXPECT_STREQ(line->lpszBytesReceived, "300");
  EXPECT_EQ(Clock(line->tHitTime), "1998-03-16 10:30:00");  // kept as written
}

TEST(IISLog, ServicesOperationsAndServerAddress) {
  struct Case {
    std::string line;
    bool bad, widen;
    const char* method;
    const char* protocol;
    const char* url;
  };
  // For FTP the operation is the word after the bracketed number: sent maps to GET and created to
  // PUT. A known service with an operation that is no hit sets widen as well as bad, while an
  // unknown service sets bad alone.
  const Case cases[] = {
      {WebLine("W3SVC1", "10.0.0.2", "GET", "-"), false, false, "GET", "HTTP/1.0", "/a~.htm"},
      {WebLine("w3svc2", "10.0.0.2", "POST", "-"), false, false, "POST", "HTTP/1.0", "/a~.htm"},
      {WebLine("MSFTPSVC1", "10.0.0.2", "[1]sent", "-"), false, false, "GET", "FTP", "/a~.htm"},
      {WebLine("MSFTPSVC1", "10.0.0.2", "[1]created", "-"), false, false, "PUT", "FTP", "/a~.htm"},
      {WebLine("MSFTPSVC1", "10.0.0.2", "[1]USER", "-"), true, true, nullptr, nullptr, nullptr},
      {WebLine("W3SVC1", "10.0.0.2", "PUT", "-"), true, true, nullptr, nullptr, nullptr},
      {WebLine("SMTPSVC1", "10.0.0.2", "GET", "-"), true, false, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Line line(c.line);
    Result r = Parse(line);
    EXPECT_EQ(!!r.bad, c.bad) << c.line;
    EXPECT_EQ(!!r.widen, c.widen) << c.line;
    if (c.bad) continue;
    EXPECT_STREQ(line->lpszMethod, c.method);
    EXPECT_STREQ(line->lpszProtocol, c.protocol);
    EXPECT_STREQ(line->lpszURL, c.url);
  }

  // A "-" as the server address falls back to the computer name.
  Line noServer(WebLine("W3SVC1", "-", "GET", "-"));
  ASSERT_FALSE(Parse(noServer).bad);
  EXPECT_STREQ(noServer->lpszServer, "WEB1");

  // This line stops after the operation, with no target field, and must be refused.
  Line early("10.0.0.1, -, 3/16/98, 10:30:00, W3SVC1, WEB1, 10.0.0.2, 40, 300, 2000, 200, 0, GET\r\n");
  EXPECT_TRUE(Parse(early).bad);
}

TEST(IISLog, ExtendedParametersCarryBrowserReferrerCookieAndQuery) {
  // Here the parameter field holds four parts: browser, referrer, quoted cookie and query. The
  // query still ends up on the URL.
  Line line(WebLine("W3SVC1", "10.0.0.2", "GET",
                    "Mozilla/4.0+(compatible), http://r.example.com/x%20y, \"ID=10.0.0.1-1.25\", id=5"));
  Result r = Parse(line);
  ASSERT_FALSE(r.bad);
  EXPECT_STREQ(line->lpszURL, "/a~.htm?id=5");
  EXPECT_STREQ(line->lpszUserAgent, "Mozilla/4.0+(compatible)");
  EXPECT_STREQ(line->lpszReferrer, "http://r.example.com/x y");
  EXPECT_STREQ(line->lpszCookie, "10.0.0.1-1.25");  // validated visitor id

  // Three separators: no cookie; an empty query keeps the URL.
  Line noCookie(WebLine("W3SVC1", "10.0.0.2", "GET", "Mozilla/4.0, http://r.example.com/, -"));
  ASSERT_FALSE(Parse(noCookie).bad);
  EXPECT_STREQ(noCookie->lpszURL, "/a~.htm");
  EXPECT_STREQ(noCookie->lpszUserAgent, "Mozilla/4.0");
  EXPECT_STREQ(noCookie->lpszReferrer, "http://r.example.com/");
}

TEST(IISLog, ProbeFindsARecordOnlyWhereTheFullParseDoes) {
  // Damage behind a time that still reads (a mutated method, a cut service
  // name): the time search must pass over the line as the reader does.
  for (const std::string& text : {WebLine("SMTPSVC1", "10.0.0.2", "GET", "-"), WebLine("W3SVC1", "10.0.0.2", "}", "-")}) {
    // Two Lines from the same text keep the full parse and the probe from sharing a record or date
    // state.
    Line full(text), probe(text);
    EXPECT_TRUE(Parse(full).bad) << text;
    EXPECT_TRUE(Parse(probe, 1).bad) << text;
  }
  Line good(WebLine("W3SVC1", "10.0.0.2", "GET", "-"));
  ASSERT_FALSE(Parse(good, 1).bad);
  EXPECT_EQ(Clock(good->tHitTime), "1998-03-16 10:30:00");

  // A probe also checks the date: the year 88 is refused although the time reads well.
  Line badDate("10.0.0.1, -, 3/16/88, 10:30:00, W3SVC1, WEB1, 10.0.0.2, 40, 300, 2000, 200, 0, GET, /a, -,\r\n");
  EXPECT_TRUE(Parse(badDate, 1).bad);
}

TEST(IISLog, CutAndOversizedLinesStayBounded) {
  const std::string text = WebLine("W3SVC1", "10.0.0.2", "GET", "a, b, \"c\", d");
  // Tries each prefix from the empty line to the whole one. Whether a cut line is good is left
  // open; it just may not report more bytes than it was given.
  for (size_t len = 0; len <= text.size(); ++len) {
    Line l(text.substr(0, len));
    EXPECT_LE(Parse(l).used, len);
  }
  const std::string big(5000, 'q');
  Line huge(WebLine("W3SVC1", "10.0.0.2", "GET", big + ", " + big + ", \"" + big + "\", " + big));
  Result r = Parse(huge);
  ASSERT_FALSE(r.bad);
  // The 5000-character query has to be shortened to fit the URL, yet the line still counts as
  // good.
  EXPECT_LE(strlen(huge->lpszURL), 260u);
  EXPECT_EQ(strlen(huge->lpszUserAgent), 1024u);  // moved through a bounded copy
}

}  // namespace
