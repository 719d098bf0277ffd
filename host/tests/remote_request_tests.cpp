// Requests: reading within limits, parsing into the request object, URL to
// file mapping with every spelling that must not leave its root.
#include <gtest/gtest.h>

#include "remote_fixture.h"
#include "remote_reader.h"
#include "remote_text.h"

namespace remote_test {
namespace {

using Requests = RemoteFixture;

// Follows a request from raw bytes to the file it names: RequestReader collects head and body
// within its limits, ParseRemoteRequest fills the Request, and the tests look at the resulting
// path, variables and session. FeedAll hands over the bytes in chunks and stops as soon as the
// reader reports complete or bad. Parse returns the file path, which is empty when the request is
// refused, so most tables here compare just that one string.
RequestReader::State FeedAll(RequestReader& reader, const std::string& bytes, size_t chunk = 7) {
  RequestReader::State state = reader.state();
  for (size_t i = 0; i < bytes.size() && state == RequestReader::State::kNeedMore; i += chunk) {
    state = reader.Feed(bytes.data() + i, std::min(chunk, bytes.size() - i));
  }
  return state;
}

TEST(RequestReaderTest, Limits) {
  using S = RequestReader::State;
  // A bad length is refused as soon as it can be known: an overlong request line without waiting
  // for its end, and a body that is too large, negative or announced twice without reading it. A
  // body that is merely short asks for more.
  struct Case {
    std::string bytes;
    S expected;
  } cases[] = {
      {"GET / HTTP/1.0\r\nHost: h\r\n\r\n", S::kComplete},
      {"GET / HTTP/1.0\r\nHost: h\r\n", S::kNeedMore},
      {"POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\na=1&b", S::kComplete},
      {"POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\na=1", S::kNeedMore},
      {"GET /" + std::string(kMaxRequestLine, 'a') + " HTTP/1.0\r\n\r\n", S::kBad},
      {"GET /" + std::string(kMaxRequestLine + 10, 'a'), S::kBad},  // no line end yet
      {"GET / HTTP/1.0\r\nX: " + std::string(kMaxHeaderBlock, 'x') + "\r\n\r\n", S::kBad},
      {"POST / HTTP/1.0\r\nContent-Length: " + std::to_string(kMaxBody + 1) + "\r\n\r\n", S::kBad},
      {"POST / HTTP/1.0\r\nContent-Length: -1\r\n\r\n", S::kBad},
      {"POST / HTTP/1.0\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", S::kBad},
      {"POST / HTTP/1.0\r\nContent-Length: 99999999999999\r\n\r\n", S::kBad},
  };
  for (const Case& c : cases) {
    // The verdict must not depend on where the network cuts the bytes, so each case runs byte by
    // byte, in sevens and in one piece. A chunk of 0 would keep FeedAll from advancing, so no case
    // may be empty.
    for (size_t chunk : {size_t{1}, size_t{7}, c.bytes.size()}) {
      RequestReader reader;
      EXPECT_EQ(FeedAll(reader, c.bytes, chunk), c.expected) << c.bytes.substr(0, 60) << " chunk " << chunk;
    }
  }
  RequestReader reader;
  FeedAll(reader, "POST /x HTTP/1.0\r\nContent-Length: 3\r\n\r\nabcdef");
  // The head keeps the line end of its last header but not the blank line, the same form the other
  // tests pass to Parse.
  EXPECT_EQ(reader.head(), "POST /x HTTP/1.0\r\nContent-Length: 3\r\n");
  // Six bytes follow the head, but Content-Length says 3, so the rest is not part of the body.
  EXPECT_EQ(reader.body(), "abc");
}

TEST(RemoteTextTest, DecodeAndEscape) {
  // Hex digits work in either case, while "%zz" and the cut-off "%4" are no escapes and stay as
  // they are.
  EXPECT_EQ(UrlDecode("a+b%41%4a%zz%4"), "a bAJ%zz%4");
  EXPECT_EQ(UrlDecode("%252e"), "%2e") << "decoded once";
  EXPECT_EQ(HtmlEscape("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  std::string value;
  // Case does not matter, but the whole name does: "OldPassword" is passed over although it ends
  // in the name asked for.
  EXPECT_TRUE(FindParameter("OldPassword=1&Password=2&Password=3", "password", &value));
  EXPECT_EQ(value, "2") << "whole names, first wins";
  EXPECT_FALSE(FindParameter("xUser=1", "User", &value));
  // A semicolon separates parameters too, and names are decoded before they are compared: "Us%65r"
  // is "User".
  EXPECT_TRUE(FindParameter("a=1;Us%65r=%2541", "User", &value));
  EXPECT_EQ(value, "%41");
}

std::string Parse(Request& r, const std::string& head, const std::string& body = {},
                  const SessionLookup& lookup = {}) {
  ParseRemoteRequest(r, head, body, lookup);
  return r.vars()->file_path;
}

TEST_F(Requests, RequestLineAndVariables) {
  std::string www = folder.path() + "\\wwwroot";
  // Mapped paths come back in lower case, as "/Dir/" turning into "\dir\" shows, so the expected
  // root is lowered as well. The cast keeps bytes above 127 from reaching tolower as negative
  // numbers.
  for (char& c : www) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  struct Case {
    const char* head;
    std::string file;
  } cases[] = {
      {"GET / HTTP/1.0\r\nHost: h\r\n", www + "\\default.htm"},
      {"get /Dir/ HTTP/1.1\r\nHost: h\r\n", www + "\\dir\\default.htm"},
      {"POST /a.htm?x=1 HTTP/1.0\r\nHost: h\r\n", www + "\\a.htm"},
      {"GET / HTTP/1\r\nHost: h\r\n", ""},
      {"GET / HTTP/2.0x\r\nHost: h\r\n", ""},
      {"PUT / HTTP/1.0\r\nHost: h\r\n", ""},
      {"GETX / HTTP/1.0\r\nHost: h\r\n", ""},
      {"GET / HTTP/1.0\r\n", ""},
      {"GET / HTTP/1.0\r\nHost: a b\r\n", ""},
      {"GET / HTTP/1.0\r\nHost: <script>\r\n", ""},
      {"GET x HTTP/1.0\r\nHost: h\r\n", ""},
      {"GET  / HTTP/1.0\r\nHost: h\r\n", ""},
  };
  // An empty expected path means refused. The method may be in any case but must match whole, a
  // single blank separates the parts, and a Host line is required even for HTTP/1.0.
  for (const Case& c : cases) {
    Request r(&settings);
    EXPECT_EQ(Parse(r, c.head), c.file) << c.head;
  }

  // Variables come from the query and a form body, never from header lines.
  Request r(&settings);
  Parse(r,
        "POST /a.htm?Mode=on&Item=bob%5C12+x HTTP/1.0\r\nHost: h:99\r\nCookie: Mode=off; Evil=1\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\n",
        "Username=bob&Password=p%26w");
  EXPECT_STREQ(r.vars()->host, "h:99");
  EXPECT_EQ(r.Variable("Mode"), "on");
  EXPECT_EQ(r.Variable("Evil"), "");
  EXPECT_EQ(r.Variable("Username"), "bob");
  EXPECT_EQ(r.Parameter("Password"), "p&w");
  EXPECT_STREQ(r.vars()->item, "bob\\12 x");
  EXPECT_EQ(r.Variable("qItem"), "bob\\12 x");
  // A user name in the form body is only a variable; it does not make the request that user's.
  EXPECT_EQ(r.vars()->user_name[0], '\0');

  // A body of another type is not read as parameters.
  Request other(&settings);
  Parse(other, "POST /a.htm HTTP/1.0\r\nHost: h\r\nContent-Type: text/plain\r\n", "Username=bob");
  EXPECT_EQ(other.Parameter("Username"), "");
}

TEST_F(Requests, SessionsFromUserAndPath) {
  std::string users = folder.path() + "\\users";
  std::string www = folder.path() + "\\wwwroot";
  for (std::string* s : {&users, &www}) {
    for (char& c : *s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  }
  bool admin = false;
  // Captures admin by reference, so the loop below can change the rights for each case without
  // building a new lookup.
  SessionLookup lookup = [&](const char* token, RemoteUserSession* copy) {
    if (std::string(token) != kToken) return false;
    *copy = {};
    strcpy(copy->name, "bob");
    strcpy(copy->token, kToken);
    copy->administrator = admin;
    return true;
  };
  std::string tok = kToken;
  // Differs from the real token in its last digit only, so a comparison of just the beginning
  // would be caught.
  std::string wrong = "1234567890123456789012345678901234567891";
  struct Case {
    std::string path;
    bool admin;
    std::string file;
    const char* user;
  } cases[] = {
      {"/" + tok + "/other/5/rep.htm", false, users + "\\bob\\5\\rep.htm", "bob"},
      {"/" + tok + "/other/5/rep.htm", true, users + "\\other\\5\\rep.htm", "bob"},
      {"/" + wrong + "/other/5/rep.htm", false, www + "\\unknown\\other\\5\\rep.htm", "unknown"},
      {"/12/other/5/rep.htm", false, www + "\\unknown\\other\\5\\rep.htm", "unknown"},
      {"/users/x/y.htm", false, www + "\\unknown\\x\\y.htm", ""},
      {"/a.htm?User=" + tok, false, www + "\\a.htm", "bob"},
      {"/a.htm?User=" + wrong, false, www + "\\a.htm", "unknown"},
      {"/a.htm?User=" + tok.substr(0, 10), false, www + "\\a.htm", "unknown"},
  };
  // With a good token the user folder comes from the session: bob asking for "other" gets his own
  // folder, and only as administrator the one he named. A wrong or short token leads to "unknown"
  // under wwwroot, never into the users folder.
  for (const Case& c : cases) {
    admin = c.admin;
    Request r(&settings);
    EXPECT_EQ(Parse(r, "GET " + c.path + " HTTP/1.0\r\nHost: h\r\n", {}, lookup), c.file) << c.path;
    EXPECT_STREQ(r.vars()->user_name, c.user) << c.path;
    EXPECT_EQ(r.vars()->session != nullptr, std::string(c.user) == "bob") << c.path;
  }
}

TEST_F(Requests, EverySpellingThatLeavesTheRootIsRefused) {
  // The good token is accepted here, so the paths that start with it are tried against the users
  // folder as well as wwwroot.
  SessionLookup lookup = [](const char* token, RemoteUserSession* copy) {
    *copy = {};
    strcpy(copy->name, "bob");
    strcpy(copy->token, token);
    return std::string(token) == kToken;
  };
  std::string tok = kToken;
  const std::string refused[] = {
      "/../x.htm",          "/a/../../b.htm",       "/..%2Fwinini.htm",     "/..%2fx",
      "/%2e%2e/x.htm",      "/%2e%2e%5cx.htm",      "/..\\x.htm",           "/a\\b.htm",
      "/a/./b.htm",         "/C:/windows/win.ini",  "/C:%5Cwin.ini",        "/c%3a/win.ini",
      "//host/share/x",     "/\\\\host\\share",     "/%5c%5chost/share",    "/CON",
      "/con.htm",           "/aux.htm",             "/NUL.txt",             "/com1",
      "/LPT1.htm",          "/x.htm::$DATA",        "/x.htm:stream",        "/x.htm.",
      "/x.htm%20",          "/dir./x.htm",          "/x.htm%00.gif",        "/a%01b.htm",
      "/users/../x.htm",    "/" + tok + "/../../x", "/" + tok + "/bob/%2e%2e/alice/1/rep.htm",
      "/" + tok + "/bob/1/..",
  };
  // Refusal has to come out as an empty path, not as a path cleaned up to something inside the
  // root. The list mixes plain and encoded dots and backslashes, drives, shares, device names with
  // and without extension, streams, trailing dots or blanks, and control characters.
  for (const std::string& path : refused) {
    Request r(&settings);
    EXPECT_EQ(Parse(r, "GET " + path + " HTTP/1.0\r\nHost: h\r\n", {}, lookup), "") << path;
  }
  // Still inside: a long name stays a name, "%" that decodes to nothing special.
  Request r(&settings);
  // Two dots inside a name are no step upwards; a check that merely searched for ".." would refuse
  // this file.
  EXPECT_NE(Parse(r, "GET /a..b.htm HTTP/1.0\r\nHost: h\r\n", {}, lookup), "");
}

}  // namespace
}  // namespace remote_test
