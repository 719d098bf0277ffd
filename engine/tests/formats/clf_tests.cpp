// Common and combined log lines: fields, server-specific tails, bad and
// truncated lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common_parsing_functions.h"
#include "engine_settings.h"
#include "format_clf.h"
#include "log_dates.h"

namespace {

// One line parsed into a record that the fixture owns.
class ClfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Zone for the "+0000" case; other lines carry a zone and keep their clock.
    _putenv("TZ=CET-1");
    // The C runtime keeps the zone it read earlier until _tzset reads TZ again. "CET-1" is one
    // hour ahead of UTC, and as it names no summer time, the October dates here get no second
    // hour.
    _tzset();
    // The settings are shared by the whole process, so they are copied before the first change;
    // TearDown puts this copy back, along with whatever a single test changed.
    saved_ = Engine_Settings();
    Engine_Settings().cookieEnable = 1;
    Engine_Settings().cookieValidate = 1;
  }
  void TearDown() override {
    // Releases the buffer of the last line parsed. If a test never parsed one, the pointer is
    // still null from the initialiser and free does nothing.
    free(rec_.lpBuffer);
    Engine_Settings() = saved_;
    _putenv("TZ=UTC0");
    _tzset();
  }

  // The record's fields, or bad = true.
  bool Parse(const std::string& line) {
    // The old buffer has to go before the record is cleared, or its pointer would be lost. Fields
    // of rec_ must therefore be checked before the next Parse.
    free(rec_.lpBuffer);
    rec_ = {};
    EXPECT_EQ(1, RirRecord_InitFromLine(&rec_, line.data(), static_cast<DWORD>(line.size())));
    // -1 is neither good nor bad, so the check for 0 or 1 below also proves that the parser set
    // the flag.
    int badLine = -1;
    // Fresh for each line, so that no date state from the line before can influence this one.
    dates_ = LogDates{};
    used_ = ParseCommonLine(&rec_, &badLine, dates_);
    EXPECT_TRUE(badLine == 0 || badLine == 1);
    if (badLine) {
      // A bad line must report no bytes used; for a good one used_ counts the line break too.
      EXPECT_EQ(0u, used_);
    }
    return badLine == 0;
  }

  static time_t Utc(int d, int h, int mi, int s) {  // October 2000
    // The base is midnight UTC on 1 October 2000, so day 1 adds nothing. Utc(10, 13, 55, 36) adds
    // 9 * 86400 and 50136 seconds and gives 971186136.
    return 970358400 + (d - 1) * 86400 + h * 3600 + mi * 60 + s;
  }

  RirRecord rec_ = {};
  LogDates dates_{};
  DWORD used_ = 0;
  EngineSettings saved_;
};

const std::string kDate = "[10/Oct/2000:13:55:36 -0700]";
// Has no line break, so that tests can append a tail. TruncatedLinesAreSkippedUntilTheBytesBegin
// relies on the four digits of the byte count standing last.
const std::string kCommon = "192.0.2.1 - - " + kDate + " \"GET /a.html HTTP/1.0\" 200 2326";

// A "-" for the ident or the user is stored as an empty string, not as a dash, and so are the
// referrer and agent that this line lacks.
TEST_F(ClfTest, CommonLine) {
  const std::string line = kCommon + "\r\n";
  ASSERT_TRUE(Parse(line));
  EXPECT_STREQ("192.0.2.1", rec_.lpszClientHost);
  EXPECT_STREQ("", rec_.lpszServer);
  EXPECT_STREQ("", rec_.lpszUserName);
  EXPECT_STREQ("GET", rec_.lpszMethod);
  EXPECT_EQ(RIR_METHOD_GET, rec_.wMethod);
  EXPECT_STREQ("/a.html", rec_.lpszURL);
  EXPECT_STREQ("HTTP/1.0", rec_.lpszProtocol);
  EXPECT_STREQ("200", rec_.lpszStatus);
  EXPECT_EQ(200u, rec_.dwStatus);
  EXPECT_EQ(1, rec_.bSuccess);
  EXPECT_EQ(2326u, rec_.dwBytes);
  EXPECT_STREQ("", rec_.lpszReferrer);
  EXPECT_STREQ("", rec_.lpszUserAgent);
  EXPECT_EQ(Utc(10, 13, 55, 36), rec_.tHitTime);  // -0700: the clock as written
  EXPECT_STREQ("192.0.2.1", rec_.szHostName);
  EXPECT_STREQ("Numeric IP", rec_.szDomain);
  EXPECT_EQ(line.size(), used_);

  // +0000 is UTC and becomes this machine's clock (UTC+1).
  ASSERT_TRUE(Parse("192.0.2.1 - - [10/Oct/2000:13:55:36 +0000] \"GET / HTTP/1.0\" 200 1\n"));
  EXPECT_EQ(Utc(10, 14, 55, 36), rec_.tHitTime);
}

TEST_F(ClfTest, CombinedLineWithCookie) {
  ASSERT_TRUE(Parse(kCommon + " \"http://ref.example.com/x%20y\" \"Mozilla/4.08 [en] (Win98; I ;Nav)\"\n"));
  EXPECT_STREQ("http://ref.example.com/x y", rec_.lpszReferrer);
  EXPECT_STREQ("Mozilla/4.08 [en] (Win98; I ;Nav)", rec_.lpszUserAgent);
  EXPECT_STREQ("", rec_.lpszCookie);

  ASSERT_TRUE(Parse(kCommon + " \"-\" \"Agent\" \"a=b; id=10.0.0.1-1.25\"\n"));
  EXPECT_STREQ("", rec_.lpszReferrer);
  EXPECT_STREQ("Agent", rec_.lpszUserAgent);
  // Of the whole cookie field, only the value after "id=" is kept; the a=b pair before it is
  // dropped.
  EXPECT_STREQ("10.0.0.1-1.25", rec_.lpszCookie);

  // Escaped quotes stay inside their field.
  ASSERT_TRUE(Parse(kCommon + " \"-\" \"Bot \\\"quoted\\\" 1.0\"\n"));
  // The backslashes stay in the stored text; they only keep the quote behind them from closing the
  // field.
  EXPECT_STREQ("Bot \\\"quoted\\\" 1.0", rec_.lpszUserAgent);

  // A quoted field that the line's end closes: by a break, unclosed, or
  // after a backslash that has nothing left to escape.
  struct Case { const char* tail; const char* referrer; const char* agent; } atEnd[] = {
      {" \"r\" \"Agent\r\n", "r", "Agent"},
      {" \"r\" \"Agent x\n", "r", "Agent x"},
      {" \"r\" \"Agent\\\n", "r", "Agent\\"},
      {" \"r\" \"A\\\"\n", "r", "A\\\""},
      {" \"r\\\" \"A\"\r\n", "r\\\" ", ""},
      {" \"r \\\\\" \"A\\\\\"\n", "r \\\\", "A\\\\"},
  };
  // In the fifth row the quote after r is escaped, so the referrer runs on to the quote that was
  // meant to open the agent, which leaves the agent empty. In the last row the first backslash
  // escapes the second, so the quote after the pair does close the field.
  for (const Case& c : atEnd) {
    ASSERT_TRUE(Parse(kCommon + c.tail)) << c.tail;
    EXPECT_STREQ(c.referrer, rec_.lpszReferrer) << c.tail;
    EXPECT_STREQ(c.agent, rec_.lpszUserAgent) << c.tail;
  }
}

TEST_F(ClfTest, IdentUserAndVirtualHost) {
  ASSERT_TRUE(Parse("host.example.com - John Smith " + kDate + " \"GET / HTTP/1.0\" 200 10\n"));
  EXPECT_STREQ("John Smith", rec_.lpszUserName);
  EXPECT_STREQ("host.example.com", rec_.lpszClientHost);

  ASSERT_TRUE(Parse("h www.example.com alice " + kDate + " \"GET / HTTP/1.0\" 200 10\n"));
  EXPECT_STREQ("www.example.com", rec_.lpszServer);
  EXPECT_STREQ("alice", rec_.lpszUserName);

  ASSERT_TRUE(Parse("h a/b - " + kDate + " \"GET / HTTP/1.0\" 200 10\n"));
  EXPECT_STREQ("", rec_.lpszServer);

  ASSERT_TRUE(Parse("h - - " + kDate + " vhost.example.com \"GET / HTTP/1.0\" 200 10\n"));
  EXPECT_STREQ("vhost.example.com", rec_.lpszServer);
}

TEST_F(ClfTest, RequestForms) {
  ASSERT_TRUE(Parse("h - - " + kDate + " \"GET /a.html\" 200 10\n"));
  EXPECT_STREQ("/a.html", rec_.lpszURL);
  EXPECT_STREQ("", rec_.lpszProtocol);
  EXPECT_STREQ("200", rec_.lpszStatus);

  ASSERT_TRUE(Parse("h - - " + kDate + " \"GET /search? HTTP/1.0\" 200 10\n"));
  // A '?' with nothing behind it is dropped, so both spellings of the page give one URL.
  EXPECT_STREQ("/search", rec_.lpszURL);

  ASSERT_TRUE(Parse("h - - " + kDate + " \"POST /%7Euser/a%20b.cgi?x=%41 HTTP/1.1\" 404 -\n"));
  // Escapes are decoded in the path and in the query alike: %7E, %20 and %41 become '~', a blank
  // and 'A'. The "-" for the bytes counts as 0, and status 404 clears bSuccess.
  EXPECT_STREQ("/~user/a b.cgi?x=A", rec_.lpszURL);
  EXPECT_EQ(RIR_METHOD_POST, rec_.wMethod);
  EXPECT_EQ(0, rec_.bSuccess);
  EXPECT_EQ(0u, rec_.dwBytes);

  // Around the longest URL kept: cut to it, and ended in "..." when what is
  // left holds a query; escapes are decoded after the cut.
  struct LongCase {
    std::string url;
    std::string kept;
  } longCases[] = {
      {"/" + std::string(259, 'u'), "/" + std::string(259, 'u')},
      {"/" + std::string(260, 'u'), "/" + std::string(259, 'u')},
      {"/" + std::string(400, 'u') + "?q=1", "/" + std::string(259, 'u')},
      {"/" + std::string(250, 'u') + "?q=%41", "/" + std::string(250, 'u') + "?q=A"},
      {"/" + std::string(255, 'u') + "?q=%41", "/" + std::string(255, 'u') + "..."},
      {"/" + std::string(257, 'u') + "?q=%41", "/" + std::string(257, 'u').substr(0, 255) + "..."},
  };
  // The limit is 260 characters, slash included. With 255 u's the URL has 262; the cut leaves
  // "?q=%" at its end, so the first 256 characters are kept and "..." follows. With 257 u's the
  // cut leaves "?q", and again 256 characters and the dots remain. With 400 u's the '?' itself is
  // cut off, so no dots are added.
  for (const LongCase& c : longCases) {
    ASSERT_TRUE(Parse("h - - " + kDate + " \"GET " + c.url + " HTTP/1.0\" 200 10\n"));
    EXPECT_EQ(c.kept, rec_.lpszURL) << c.url.size();
  }
}

// The dynamic-page rewrite reaches a key wherever its '?' stands in the
// request, also one written as an escape, and only there.
TEST_F(ClfTest, DynamicPageURLsInTheRequest) {
  // The rewrite is off while this setting is nonzero, so the test turns it on itself.
  Engine_Settings().disableColdFusion = 0;
  struct Case {
    const char* url;
    const char* kept;
  } cases[] = {
      {"/x/dbml.exe?template=/y.dbm", "/y.dbm"},
      {"/cgi-bin/dbml.exe?template=/shop/cart.dbm&id=7", "/shop/cart.dbm?id=7"},
      {"/a/b/c/d/e/f/g/h/i/j/dbml.exe?template=/x.dbm", "/x.dbm"},
      {"/cgi-bin/dbml.exe%3Ftemplate=/shop/cart.dbm&id=7", "/shop/cart.dbm?id=7"},
      {"/cgi-bin/dbml.exe?template=/shop/cart.html", "/cgi-bin/dbml.exe?template=/shop/cart.html"},
      {"/plain/page/without/any/query.html", "/plain/page/without/any/query.html"},
  };
  // The value of template replaces the whole URL, and the '&' behind it becomes the '?' of the new
  // one: /shop/cart.dbm&id=7 gives /shop/cart.dbm?id=7. A template ending in .html leaves the URL
  // as it was.
  for (const Case& c : cases) {
    ASSERT_TRUE(Parse("h - - " + kDate + " \"GET " + c.url + " HTTP/1.0\" 200 10 \"-\" \"ua\"\n"));
    EXPECT_STREQ(c.kept, rec_.lpszURL) << c.url;
  }
}

TEST_F(ClfTest, CommaRequestLayout) {
  ASSERT_TRUE(Parse("h - - " + kDate +
                    " \"GET /a.html, Mozilla/4.0 (X)|http://ref.example.com/, ?q=1 HTTP/1.0\" 200 5\n"));
  // In this layout the request holds the URL, then agent and referrer split by '|', then an
  // optional query before the protocol. The query is joined back onto the URL.
  EXPECT_STREQ("/a.html?q=1", rec_.lpszURL);
  EXPECT_STREQ("Mozilla/4.0 (X)", rec_.lpszUserAgent);
  EXPECT_STREQ("http://ref.example.com/", rec_.lpszReferrer);
  EXPECT_STREQ("HTTP/1.0", rec_.lpszProtocol);
  EXPECT_EQ(200u, rec_.dwStatus);
  EXPECT_EQ(5u, rec_.dwBytes);

  ASSERT_TRUE(Parse("h - - " + kDate + " \"GET /b.html, Agent|http://r/, HTTP/1.0\" 304 0\n"));
  EXPECT_STREQ("/b.html", rec_.lpszURL);
  EXPECT_STREQ("Agent", rec_.lpszUserAgent);
  EXPECT_STREQ("HTTP/1.0", rec_.lpszProtocol);

  // The pipe is what divides agent from referrer, so a line without it is bad. So is one that ends
  // after the status, as in the plain layout.
  EXPECT_FALSE(Parse("h - - " + kDate + " \"GET /b.html, Agent without pipe\" 200 5\n"));
  EXPECT_FALSE(Parse("h - - " + kDate + " \"GET /b.html, Agent|http://r/, HTTP/1.0\" 200\n"));
}

// What the first word after the bytes looks like decides its field: an absolute URL is the
// referrer, a host name the server, and "-" an empty referrer, so that the next quoted text is the
// agent. Words in parentheses are passed over, and brackets are accepted only when closed.
TEST_F(ClfTest, WordsAfterTheBytes) {
  ASSERT_TRUE(Parse(kCommon + " http://ref.example.com/p \"Agent 1\"\n"));
  EXPECT_STREQ("http://ref.example.com/p", rec_.lpszReferrer);
  EXPECT_STREQ("Agent 1", rec_.lpszUserAgent);

  ASSERT_TRUE(Parse(kCommon + " vhost.example.com \"http://r/\" \"Agent\"\n"));
  EXPECT_STREQ("vhost.example.com", rec_.lpszServer);
  EXPECT_STREQ("http://r/", rec_.lpszReferrer);
  EXPECT_STREQ("Agent", rec_.lpszUserAgent);

  ASSERT_TRUE(Parse(kCommon + " - \"Agent\"\n"));
  EXPECT_STREQ("", rec_.lpszReferrer);
  EXPECT_STREQ("Agent", rec_.lpszUserAgent);

  ASSERT_TRUE(Parse(kCommon + " (extra words)\n"));
  EXPECT_STREQ("", rec_.lpszServer);

  ASSERT_TRUE(Parse(kCommon + " [42] [x]\n"));
  EXPECT_FALSE(Parse(kCommon + " [unclosed\n"));

  ASSERT_TRUE(Parse(kCommon + " Mozilla/4.0 (compatible; MSIE 5.0) | http://ref.example.com/\n"));
  EXPECT_STREQ("Mozilla/4.0 (compatible; MSIE 5.0)", rec_.lpszUserAgent);
  EXPECT_STREQ("http://ref.example.com/", rec_.lpszReferrer);
  EXPECT_STREQ("", rec_.lpszServer);

  // After an absolute URL the word is not the server's.
  ASSERT_TRUE(Parse("h - - " + kDate + " \"GET http://x.example.com/ HTTP/1.0\" 200 5 word\n"));
  // The word would otherwise be stored as the server, as vhost.example.com is above.
  EXPECT_STREQ("", rec_.lpszServer);
  EXPECT_STREQ("http://x.example.com/", rec_.lpszURL);
}

// A lone '\r' ends the first line here. The second repeats the URL /a.html and carries agent and
// referrer, so both lines fill one record and used_ covers both. When the next line is a new
// entry, used_ must stop right after the '\r', or that entry would be lost.
TEST_F(ClfTest, SecondLineAndBytesUsed) {
  const std::string first = kCommon + "\r";
  const std::string line = first + "/a.html x y Mozilla/4.0 (X) http://ref.example.com/\r\n";
  ASSERT_TRUE(Parse(line));
  EXPECT_STREQ("Mozilla/4.0 (X)", rec_.lpszUserAgent);
  EXPECT_STREQ("http://ref.example.com/", rec_.lpszReferrer);
  EXPECT_EQ(line.size(), used_);

  // A following line that is not of that kind is left to the next read.
  ASSERT_TRUE(Parse(first + "192.0.2.9 - - more\n"));
  EXPECT_EQ(first.size(), used_);
  EXPECT_STREQ("", rec_.lpszUserAgent);
}

TEST_F(ClfTest, BadLines) {
  const char* bad[] = {
      "192.0.2.1 - - 10/Oct/2000:13:55:36 -0700 \"GET / HTTP/1.0\" 200 1\n",  // no '['
      "192.0.2.1 - - [10/Oct/2000:13:55:36 -0700] GET / HTTP/1.0 200 1\n",    // no opening quote
      "192.0.2.1 - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200\n",  // ends after the status
      "192.0.2.1 - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 \n",
      "192.0.2.1 - - [10/Foo/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1\n",  // bad date
      "192.0.2.1 - - [10/Oct/1980:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1\n",
      "192.0.2.1 - - [10/Oct/2000:13:55:36 -0700] \"FOO / HTTP/1.0\" 200 1\n",  // unknown method
      "192.0.2.1 - - [10/Oct/2000:13:55:36 -0700 \"GET / HTTP/1.0\" 200 1\n",   // no ']'
      "192.0.2.1 - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0 200 1\n",    // request never closed
      "192.0.2.1\n",
      "\n",
      "",
  };
  // Parse also checks that none of these lines reports bytes used, the empty one included. The
  // 1980 line is well formed, so there it is the year that is refused.
  for (const char* line : bad) EXPECT_FALSE(Parse(line)) << line;
}

TEST_F(ClfTest, TruncatedLinesAreSkippedUntilTheBytesBegin) {
  const std::string full = kCommon + " \"http://r.example.com/\" \"Agent\" \"id=1.2.3.4-5.6\"\r\n";
  // Offset of the first digit of 2326, which is 70. A cut at 70 ends in the blank after the status
  // and is bad; at 71 the line ends in "2" and is good. Later cuts stay good, even inside an open
  // quote.
  const size_t bytesStart = kCommon.size() - 4;
  for (size_t n = 0; n <= full.size(); ++n) {
    const bool good = Parse(full.substr(0, n));
    EXPECT_EQ(n > bytesStart, good) << n << ": " << full.substr(0, n);
  }
}

TEST_F(ClfTest, LongFieldsStayInsideTheRecord) {
  const std::string host = std::string(150, 'h') + ".example.com";
  ASSERT_TRUE(Parse(host + " " + std::string(300, 'i') + " " + std::string(300, 'u') + " " + kDate +
                    " \"GET /x HTTP/1.0\" 200 1 \"" + std::string(500, 'r') + "\" \"" + std::string(2000, 'a') +
                    "\"\n"));
  EXPECT_LE(strlen(rec_.szHostName), 59u);
  // The 150 h's form a single label, which is dropped whole instead of being cut to fit.
  EXPECT_STREQ(".example.com", rec_.szHostName);
  // The 500 r's are cut to 260, while the agent keeps all of its 2000 characters.
  EXPECT_EQ(260u, strlen(rec_.lpszReferrer));
  EXPECT_EQ(2000u, strlen(rec_.lpszUserAgent));
}

}  // namespace
