// The filter test of a proxy hit, as the record dispatch calls it: records
// with the fields the proxy parsers and the DNS queue fill, profiles with
// include and exclude filters built from their text forms.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "brokkan_profile.h"
#include "proxy_filter_test.h"
#include "proxy_search_keywords.h"
#include "vx_testkit.h"

namespace {

// Checks which hits a profile's filters let through. The fixture writes a small keywords.ini to a
// temporary folder and points the filter context at it; a test then hands its filters to the
// profile with Use and asks Passes about a hit. Use frees the list of the step before, so each
// step sees only its own filters. The wildcard and pattern list matching below the filters is
// tested directly, without a profile.
constexpr char kKeywordsIni[] =
    "[SearchEngines]\r\nEngine1=Findit\r\n"
    "[Findit]\r\nID1=findit.example\r\nKeywordIndicator1=q=\r\n";

// A hit as it leaves the DNS queue: the logged client address, the site,
// the authenticated user and the URL.
struct Hit {
  // The record points into these strings, so they must live as long as it does, and a copied Hit
  // would still point at the texts of its source.
  std::string client, site, user, url;
  // Zeroed, so the bounded copy into szSite stays terminated and fields a test does not set are
  // null or 0.
  RirRecord record{};
  Hit(std::string c, std::string s, std::string u, std::string l)
      : client(std::move(c)), site(std::move(s)), user(std::move(u)), url(std::move(l)) {
    record.lpszClientHost = client.data();
    strncpy(record.szSite, site.c_str(), sizeof record.szSite - 1);
    record.lpszUserName = user.data();
    record.lpszURL = url.data();
  }
};

// A filter from the text forms of its lists; "" leaves a list unused.
ProxyFilter* Filter(UINT32 kind, const char* users, const char* sites = "", const char* keywords = "",
                    const char* auth = "") {
  // The caller owns the new filter until Use links it into the profile.
  ProxyFilter* f = AllocateBlankFilter();
  f->FilterType = kind;
  FilterStringToStruct(users, &f->UsersByIP, 1);
  FilterStringToStruct(sites, &f->Sites, 1);
  FilterStringToStruct(keywords, &f->Keywords, 1);
  FilterStringToStruct(auth, &f->AuthUsers, 1);
  return f;
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.write("keywords.ini", kKeywordsIni);
    program = folder.path() + "\\";
    // The context holds plain pointers to the engines and to the folder text, so program must not
    // change after this.
    run = ProxFilterContext{&engines, program.c_str()};
    ProxyProfile_Init(&profile);
  }
  void TearDown() override { FreeFiltersForProfile(&profile); }
  // Takes over the filters: the next Use or TearDown frees them, so none may be passed twice.
  // Nothing here writes the end of the list; the last filter's own next has to be null.
  void Use(std::vector<ProxyFilter*> filters) {
    FreeFiltersForProfile(&profile);
    // Points at the link to fill next, first the profile's head and then each filter's next, which
    // keeps the order given.
    ProxyFilter** tail = &profile.Filters;
    for (ProxyFilter* f : filters) {
      *tail = f;
      tail = &f->next;
    }
  }
  bool Passes(const Hit& h) { return HitPassesFilters(run, &profile, &h.record); }

  vxtest::TempFolder folder;
  std::string program;
  ProxSearchEngines engines;
  ProxFilterContext run{};
  ProxyProfile profile{};
};

TEST(ProxWildcard, StarPatternsAtEitherEnd) {
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
  } cases[] = {
      {"*abc*", "abc", true},     {"*abc*", "xabc", true},   {"*abc*", "abcx", true},
      {"*abc*", "xxABCxx", true}, {"*abc*", "ab", false},    {"*abc*", "axbc", false},
      {"abc*", "ABCdef", true},   {"abc*", "xabc", false},   {"abc*", "ab", false},
      {"*abc", "xyzABC", true},   {"*abc", "abcx", false},   {"*abc", "bc", false},
      {"abc", "ABC", true},       {"abc", "abcd", false},    {"abc", "", false},
      {"*", "", true},            {"*", "anything", true},   {"**", "x", true},
      {"192.0.2.*", "192.0.2.14", true}, {"192.0.2.*", "192.0.20.1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(ProxWildcardMatch(c.pattern, c.text), c.match) << c.pattern << " " << c.text;
  // Not as written: every pattern is looked for anywhere in the text.
  FilterString* list = nullptr;
  FilterStringToStruct("nomatch bc", &list, 1);
  // With false, finding bc inside abcd is enough, although nomatch is not found. With true the
  // same list and text do not match.
  EXPECT_TRUE(ProxMatchPatternList(list, "abcd", false));
  EXPECT_FALSE(ProxMatchPatternList(list, "abcd", true));
  EXPECT_FALSE(ProxMatchPatternList(list, nullptr, false));
  // No profile owns this list, so the test frees it.
  FreeFilterStrings(list);
}

TEST_F(FilterTest, IncludeAndExcludeFilters) {
  const Hit a("192.0.2.14", "www.example.com", "alice", "http://www.example.com/index.html");
  // The empty user fails the user filter, while the ending .200 and the leading ads. are what the
  // exclude filters aim at.
  const Hit b("192.0.2.200", "ads.example.net", "", "http://ads.example.net/banner.gif");
  // The client is logged by name, so address patterns miss it. The site ends in example with no
  // dot after it, so *example.* misses it too. The keywords come from q= and stop at the first
  // '&', which leaves x=1 out.
  const Hit c("host.example.org", "findit.example", "<bob>", "http://findit.example/s?q=Cheap+flights&x=1");
  const Hit* hits[] = {&a, &b, &c};
  struct Case {
    const char* name;
    // These filters are allocated while the table is built, and each row is used once.
    std::vector<ProxyFilter*> filters;
    std::vector<bool> passes;  // a, b, c
  } cases[] = {
      {"no filters keep every hit", {}, {true, true, true}},
      {"an exclude filter alone drops every hit", {Filter(PROXY_FILTER_EXCLUDE, "192.0.2.14")}, {false, false, false}},
      {"an include filter without criteria takes every hit", {Filter(PROXY_FILTER_INCLUDE, "")}, {true, true, true}},
      {"the new include filter", {CreateNewIncludeFilter()}, {true, true, true}},
      {"the client address as logged", {Filter(PROXY_FILTER_INCLUDE, "192.0.2.*")}, {true, true, false}},
      {"exclude one client", {Filter(PROXY_FILTER_INCLUDE, "*"), Filter(PROXY_FILTER_EXCLUDE, "*.200")},
       {true, false, true}},
      {"sites at both ends", {Filter(PROXY_FILTER_INCLUDE, "", "*example.*")}, {true, true, false}},
      {"exclude a site", {Filter(PROXY_FILTER_INCLUDE, "*"), Filter(PROXY_FILTER_EXCLUDE, "", "ads.*")},
       {true, false, true}},
      {"authenticated users", {Filter(PROXY_FILTER_INCLUDE, "", "", "", "alice *bob*")}, {true, false, true}},
      {"every criterion of a filter", {Filter(PROXY_FILTER_INCLUDE, "192.0.2.14", "ads.*")}, {false, false, false}},
      {"any include filter", {Filter(PROXY_FILTER_INCLUDE, "192.0.2.14"), Filter(PROXY_FILTER_INCLUDE, "", "ads.*")},
       {true, true, false}},
      {"a keyword", {Filter(PROXY_FILTER_INCLUDE, "", "", "cheap")}, {false, false, true}},
      {"every keyword of the list", {Filter(PROXY_FILTER_INCLUDE, "", "", "cheap FLIGHTS")}, {false, false, true}},
      {"a keyword the URL lacks", {Filter(PROXY_FILTER_INCLUDE, "", "", "cheap trains")}, {false, false, false}},
      {"keywords with stars", {Filter(PROXY_FILTER_INCLUDE, "", "", "*eap fli*")}, {false, false, true}},
      {"a parameter after the first '&' is no keyword", {Filter(PROXY_FILTER_INCLUDE, "", "", "x=1")},
       {false, false, false}},
      {"the keyword star takes a URL of no engine", {Filter(PROXY_FILTER_INCLUDE, "", "", "*")}, {true, true, true}},
      {"exclude by keyword", {Filter(PROXY_FILTER_INCLUDE, "*"), Filter(PROXY_FILTER_EXCLUDE, "", "", "flights")},
       {true, true, false}},
  };
  for (Case& c : cases) {
    Use(c.filters);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Passes(*hits[i]), c.passes[i]) << c.name << ", hit " << i;
  }
}

TEST_F(FilterTest, ASiteIsMatchedAsTheQueueLeftIt) {
  // The queue put the destination host's name into the site.
  Hit h("192.0.2.7", "198.51.100.4", "", "http://198.51.100.4/");
  Use({Filter(PROXY_FILTER_INCLUDE, "", "*.example.com")});
  EXPECT_FALSE(Passes(h));
  // Only the record's site changes; the URL still holds the address, so the site criterion reads
  // szSite and not the URL.
  strcpy(h.record.szSite, "cdn.example.com");
  EXPECT_TRUE(Passes(h));
}

TEST_F(FilterTest, KeywordsWithoutKeywordsIniMatchNothing) {
  // SetUp wrote the file, so it has to go before the first hit is tested.
  DeleteFileA(folder.file("keywords.ini").c_str());
  const Hit h("192.0.2.14", "findit.example", "", "http://findit.example/s?q=cheap");
  Use({Filter(PROXY_FILTER_INCLUDE, "", "", "cheap")});
  EXPECT_FALSE(Passes(h));
  Use({Filter(PROXY_FILTER_INCLUDE, "", "", "*")});
  // A lone star asks for no particular keyword, so it holds even when no engine is known.
  EXPECT_TRUE(Passes(h));
}

TEST_F(FilterTest, RecordsWithoutTexts) {
  // A line without a user or URL leaves its pointers null.
  RirRecord bare{};
  Use({Filter(PROXY_FILTER_INCLUDE, "*", "*", "*", "*")});
  // Called directly, since Passes takes a Hit, whose text pointers are set. A star accepts a
  // missing text in all four lists; a named keyword or user, as below, does not.
  EXPECT_TRUE(HitPassesFilters(run, &profile, &bare));
  Use({Filter(PROXY_FILTER_INCLUDE, "", "", "cheap", "alice")});
  EXPECT_FALSE(HitPassesFilters(run, &profile, &bare));
}

}  // namespace
