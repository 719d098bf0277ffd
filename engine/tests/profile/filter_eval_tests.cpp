// Filter evaluation: include and exclude filters per criterion, visit
// criteria, and the pattern rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filter_eval.h"
#include "filters.h"

namespace {

// 2024-01-07 00:00:00 UTC, a Sunday.
constexpr time_t kSunday = 1704585600;

// A hit whose texts live in the object itself.
struct Hit {
  // Starts zeroed, so a field that no setter touches is 0 or null. Its text pointers refer to the
  // strings declared next to it and go stale when one of those changes, until Sync runs.
  RirRecord r{};
  std::string url = "/index.html", agent, user, referrer, client;
  // The default hit is Sunday 10:00 UTC, status 200, from client.example.com for /index.html, with
  // no agent, user or referrer. Tests change only what their criterion looks at.
  Hit() {
    r.tHitTime = kSunday + 10 * 3600;
    r.dwStatus = 200;
    strcpy(r.szHostName, "client.example.com");
    Sync();
  }
  // A plain member copy would leave the record pointing into the strings of the source object.
  // Hits are copied into the case table further down, where the source is a temporary, so the copy
  // must point at its own strings.
  Hit(const Hit& o) : r(o.r), url(o.url), agent(o.agent), user(o.user), referrer(o.referrer), client(o.client) {
    Sync();
  }
  // Setters return the hit itself, so calls chain on a temporary. That temporary lives until the
  // end of the full expression, long enough for the filter call that uses it.
  Hit& Url(const char* u) { url = u; return Sync(); }
  Hit& Host(const char* h) { strcpy(r.szHostName, h); return Sync(); }
  Hit& Client(const char* c) { client = c; return Sync(); }
  Hit& Server(const char* s) { strcpy(r.szServerName, s); return Sync(); }
  Hit& Agent(const char* a) { agent = a; return Sync(); }
  Hit& User(const char* u) { user = u; return Sync(); }
  Hit& Referrer(const char* s) { referrer = s; return Sync(); }
  // A number lives in the record itself, so no pointer needs refreshing.
  Hit& Status(DWORD s) { r.dwStatus = s; return *this; }
  // Day 0 is a Sunday, so for 0 to 6 the offset equals the weekday number used in DayMask. At(1,
  // 12) adds 86400 + 43200 seconds and gives Monday noon. The expected results count in UTC.
  Hit& At(int dayOffset, int hour, int minute = 0) {
    r.tHitTime = kSunday + dayOffset * 86400 + hour * 3600 + minute * 60;
    return *this;
  }
  Hit& Sync() {
    r.lpszURL = url.data();
    r.lpszUserAgent = agent.data();
    r.lpszUserName = user.data();
    r.lpszReferrer = referrer.data();
    // Without a client address of its own, the hit gives its host name in both places. Setting
    // Client makes the two differ, which the fallback check for users needs.
    r.lpszClientHost = client.empty() ? r.szHostName : client.data();
    return *this;
  }
  // Taking the address of a hit yields its record, which is what the evaluation functions accept.
  // Code that needs the address of the Hit itself must use std::addressof.
  const RirRecord* operator&() const { return &r; }
};

// The parser fills a list head that must start as null. Spaces separate patterns, so "*.gif *.jpg"
// becomes two entries.
FilterString* List(const char* text) {
  FilterString* list = nullptr;
  FilterStringToStruct(text, &list, 1);
  return list;
}

// Owns a profile's filter list.
struct Filters {
  Filter* first = nullptr;
  // Frees the whole chain, so pass this object by reference: a copy would hold the same head and
  // free it again.
  ~Filters() { FreeFilters(first); }
  Filter* Add(int type, UINT32 flags) {
    // The filter joins the chain and is freed with it. The returned pointer is only for filling in
    // lists and options.
    Filter* f = AllocateBlankFilter();
    f->FilterType = type;
    f->dwFlags = flags;
    // Add starts with this set to 1, and the hour tests reset it to 0 before they give a range.
    f->HourAllNone = 1;
    // Walking the link fields rather than the nodes handles the empty chain without a special case
    // and keeps filters in the order they were added.
    Filter** tail = &first;
    while (*tail) tail = &(*tail)->next;
    *tail = f;
    return f;
  }
  // The & here is Hit's own operator, so the function receives the record.
  bool Pass(const Hit& h) const { return HitPassesFilters(first, &h) != 0; }
  // Visit criteria, referrer and entry page, are judged by this separate function. The hit test
  // above ignores them.
  bool Visit(const Hit& h) const { return PassesReferrerEntryFilters(first, &h) != 0; }
};

// A star is a wildcard only at the start or end of a pattern. For "*mid*" both ends are open, so
// "mid" may stand anywhere in "xxmidyy".
TEST(FilterPattern, Rules) {
  struct Case {
    const char* pattern;
    const char* text;
    // With anchored set, the pattern must account for the whole text; without it, being contained
    // is enough. With cs set, case counts: "*.html" takes "PAGE.HTML" at 0 and refuses it at 1.
    int anchored, cs, expect;
  } cases[] = {
      {"*", "anything", 1, 1, 1},
      {"*.html", "PAGE.HTML", 1, 0, 1},
      {"*.html", "PAGE.HTML", 1, 1, 0},
      {"/docs/*", "/docs/a/b.html", 1, 0, 1},
      {"/docs/*", "/other/docs/", 1, 0, 0},
      {"a*c", "a*c", 1, 0, 1},        // a middle star is literal
      {"a*c", "abc", 1, 0, 0},
      {"html", "/x/page.html?y", 0, 0, 1},  // not anchored: contains
      {"html", "page.html", 1, 0, 0},
      {"*mid*", "xxmidyy", 1, 0, 1},
      {"", "", 1, 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchPattern(c.pattern, c.text, c.anchored, c.cs), c.expect) << c.pattern << " vs " << c.text;
}

TEST(FilterEval, NoFiltersOrNoCriterionKeepsEverything) {
  Filters none;
  EXPECT_TRUE(none.Pass(Hit()));
  Filters blankInclude;
  // An include filter without criteria has nothing to demand, so it must not turn hits away, not
  // even one with status 500.
  blankInclude.Add(FILTER_INCLUDE, 0);
  EXPECT_TRUE(blankInclude.Pass(Hit().Status(500)));
  Filters defaults;
  // The code list asks for 404 and the hit has 200, yet it passes: ENABLE_DEFAULT switches the
  // filter's criteria off. Without that flag the hit would be dropped, as in the next test.
  defaults.Add(FILTER_INCLUDE, ENABLE_DEFAULT | FILTER_RETURNCODES)->ReturnCodes[0] = 404;
  EXPECT_TRUE(defaults.Pass(Hit()));
}

TEST(FilterEval, ReturnCodesIncludeAndExclude) {
  Filters inc;
  // One matching code is enough for an include filter, and a hit that matches none is dropped. The
  // exclude filter below turns this round.
  ReturnCodeStringToStruct("404, 500", inc.Add(FILTER_INCLUDE, FILTER_RETURNCODES));
  EXPECT_TRUE(inc.Pass(Hit().Status(404)));
  EXPECT_FALSE(inc.Pass(Hit().Status(200)));

  Filters exc;
  ReturnCodeStringToStruct("404", exc.Add(FILTER_EXCLUDE, FILTER_RETURNCODES));
  EXPECT_FALSE(exc.Pass(Hit().Status(404)));
  EXPECT_TRUE(exc.Pass(Hit().Status(200)));

  // An exclude filter whose code list is empty has no active criterion.
  Filters empty;
  empty.Add(FILTER_EXCLUDE, FILTER_RETURNCODES);
  EXPECT_TRUE(empty.Pass(Hit().Status(404)));
}

TEST(FilterEval, DirectoryWithAndWithoutSubdirectories) {
  for (int subDirs : {0, 1}) {
    Filters fs;
    Filter* f = fs.Add(FILTER_INCLUDE, FILTER_DIRECTORY);
    // The directory is given without a closing slash. /docs/page.html lies directly in it and
    // passes under both settings, while /docs/deep/page.html needs IncludeSubDirs.
    f->Directory = List("/docs");
    f->IncludeSubDirs = subDirs;
    EXPECT_TRUE(fs.Pass(Hit().Url("/docs/page.html"))) << subDirs;
    EXPECT_TRUE(fs.Pass(Hit().Url("/DOCS/page.html?q=1"))) << subDirs;
    EXPECT_EQ(fs.Pass(Hit().Url("/docs/deep/page.html")), subDirs == 1);
    EXPECT_FALSE(fs.Pass(Hit().Url("/other/page.html"))) << subDirs;
    EXPECT_FALSE(fs.Pass(Hit().Url("/index.html"))) << subDirs;
  }
  // Case-sensitive directories.
  Filters cs;
  Filter* f = cs.Add(FILTER_INCLUDE, FILTER_DIRECTORY);
  f->Directory = List("/docs");
  // Case is ignored unless this is set, which is why /DOCS passed in the loop above and fails
  // here.
  f->DirectoryCaseSensitive = 1;
  EXPECT_FALSE(cs.Pass(Hit().Url("/DOCS/page.html")));
  // Excluding a directory with its subdirectories.
  Filters exc;
  f = exc.Add(FILTER_EXCLUDE, FILTER_DIRECTORY);
  f->Directory = List("/images");
  f->IncludeSubDirs = 1;
  EXPECT_FALSE(exc.Pass(Hit().Url("/images/x/logo.gif")));
  EXPECT_TRUE(exc.Pass(Hit().Url("/docs/logo.gif")));
}

TEST(FilterEval, FilePatterns) {
  struct Case {
    // One matching pattern in the list is enough. Name and extension are compared apart: "pa*.htm"
    // takes "partner.htm" because "partner" fits "pa*" and the extensions are equal. Matched as
    // one string, its middle star would be literal. "page.htm" refuses "page.html" because the
    // extension must fit as a whole.
    const char* patterns;
    int cs;
    const char* url;
    bool expect;
  } cases[] = {
      {"*.HTML", 0, "/a/page.html", true},
      {"*.HTML", 1, "/a/page.html", false},
      {"*.gif *.jpg", 0, "/img/logo.jpg", true},
      {"*.gif *.jpg", 0, "/img/logo.png", false},
      {"pa*.htm", 0, "/partner.htm", true},       // name begins with "pa"
      {"pa*.htm", 0, "/xpage.htm", false},
      {"*ge.htm", 0, "/page.htm", true},          // name ends with "ge"
      {"page.*", 0, "/page.anything", true},
      {"page.htm", 0, "/Page.HTM", true},
      {"page.htm", 0, "/page.html", false},
      {"*.*", 0, "/whatever", true},
      {"*.cgi", 0, "/bin/run.cgi?a=b.html", true}, // the query is no part of the name
  };
  for (const auto& c : cases) {
    Filters fs;
    Filter* f = fs.Add(FILTER_INCLUDE, FILTER_FILES);
    f->Files = List(c.patterns);
    f->FilesCaseSensitive = c.cs;
    EXPECT_EQ(fs.Pass(Hit().Url(c.url)), c.expect) << c.patterns << " vs " << c.url;
  }
  // A directory URL names no file: default pages decide.
  for (int defaults : {0, 1}) {
    Filters fs;
    Filter* f = fs.Add(FILTER_INCLUDE, FILTER_FILES);
    f->Files = List("*.html");
    // With no file name to compare, "*.html" cannot decide, so /docs/ passes only when this is 1.
    f->IncludeDefaultPages = defaults;
    EXPECT_EQ(fs.Pass(Hit().Url("/docs/")), defaults == 1);
  }
  // Excluding images.
  Filters exc;
  exc.Add(FILTER_EXCLUDE, FILTER_FILES)->Files = List("*.gif");
  EXPECT_FALSE(exc.Pass(Hit().Url("/logo.GIF")));
  EXPECT_TRUE(exc.Pass(Hit().Url("/index.html")));
}

TEST(FilterEval, DaysAndHours) {
  Filters weekend;
  // Bit n stands for weekday n, with Sunday as 0, so bits 0 and 6 select the weekend.
  weekend.Add(FILTER_INCLUDE, FILTER_DAYS)->DayMask = (1 << 0) | (1 << 6);
  EXPECT_TRUE(weekend.Pass(Hit().At(0, 12)));   // Sunday
  EXPECT_TRUE(weekend.Pass(Hit().At(6, 12)));   // Saturday
  EXPECT_FALSE(weekend.Pass(Hit().At(1, 12)));  // Monday

  Filters noMonday;
  noMonday.Add(FILTER_EXCLUDE, FILTER_DAYS)->DayMask = 1 << 1;
  EXPECT_FALSE(noMonday.Pass(Hit().At(1, 12)));
  EXPECT_TRUE(noMonday.Pass(Hit().At(2, 12)));

  Filters night;
  Filter* f = night.Add(FILTER_INCLUDE, FILTER_HOURS);
  f->HourAllNone = 0;
  // A begin later than the end wraps past midnight. 22 to 6 covers 22:00 through 05:59; the end
  // hour is outside, so 06:00 fails.
  f->HourBegin = 22;
  f->HourEnd = 6;
  EXPECT_TRUE(night.Pass(Hit().At(0, 23)));
  EXPECT_TRUE(night.Pass(Hit().At(0, 5, 59)));
  EXPECT_FALSE(night.Pass(Hit().At(0, 6)));
  EXPECT_FALSE(night.Pass(Hit().At(0, 12)));

  Filters office;
  f = office.Add(FILTER_EXCLUDE, FILTER_HOURS);
  f->HourAllNone = 0;
  f->HourBegin = 8;
  // The end hour is outside here too: 8 to 17 drops hits from 08:00 through 16:59 and keeps one at
  // 17:00.
  f->HourEnd = 17;
  EXPECT_FALSE(office.Pass(Hit().At(0, 8)));
  EXPECT_TRUE(office.Pass(Hit().At(0, 17)));
}

TEST(FilterEval, UsersNamesRangesAndSubnets) {
  Filters fs;
  // The users criterion draws on three lists: names, address ranges and subnets. A hit passes when
  // one of them matches, so each kind is tried against the same filter.
  Filter* f = fs.Add(FILTER_INCLUDE, FILTER_USERS);
  f->Users = List("*.example.org");
  // Both ends belong to the range: .10 and .20 pass, .21 does not.
  AddressRangeStringToStruct("192.0.2.10-192.0.2.20", &f->AddressRanges);
  SubnetStringToStruct("198.51.100.0/24", &f->Subnets);
  ASSERT_NE(f->AddressRanges, nullptr);
  ASSERT_NE(f->Subnets, nullptr);
  EXPECT_TRUE(fs.Pass(Hit().Host("WWW.Example.ORG")));
  EXPECT_FALSE(fs.Pass(Hit().Host("www.example.com")));
  EXPECT_TRUE(fs.Pass(Hit().Host("192.0.2.10")));
  EXPECT_TRUE(fs.Pass(Hit().Host("192.0.2.20")));
  EXPECT_FALSE(fs.Pass(Hit().Host("192.0.2.21")));
  EXPECT_TRUE(fs.Pass(Hit().Host("198.51.100.77")));
  EXPECT_FALSE(fs.Pass(Hit().Host("198.51.101.1")));
  // A resolved name falls back to the client address of the line.
  EXPECT_TRUE(fs.Pass(Hit().Host("host.example.net").Client("192.0.2.15")));
  // This address lies in neither the range nor the subnet. It shows that the client address is
  // really compared, not merely present.
  EXPECT_FALSE(fs.Pass(Hit().Host("host.example.net").Client("203.0.113.1")));

  Filters exc;
  SubnetStringToStruct("192.0.2.0/24", &exc.Add(FILTER_EXCLUDE, FILTER_USERS)->Subnets);
  EXPECT_FALSE(exc.Pass(Hit().Host("192.0.2.99")));
  EXPECT_TRUE(exc.Pass(Hit().Host("203.0.113.1")));
}

TEST(FilterEval, AdsServerBrowserUserNameKeywords) {
  struct Case {
    UINT32 flag;
    const char* patterns;
    Hit hit;
    bool keep;
  };
  // Puts the patterns into the field that belongs to the flag; in another field they would leave
  // the criterion without a list. The default branch serves FILTER_SEARCHKEYWORDS, so a further
  // flag in the table needs its own case.
  auto build = [](UINT32 flag, const char* patterns, Filters& fs) {
    Filter* f = fs.Add(FILTER_INCLUDE, flag);
    FilterString* l = List(patterns);
    switch (flag) {
      case FILTER_ADS: f->AdClick = l; break;
      case FILTER_MULTIHOME: f->MultiHomeDomain = l; break;
      case FILTER_BROWSER: f->Browser = l; break;
      case FILTER_USERNAME: f->Username = l; break;
      default: f->SearchKeywords = l; break;
    }
  };
  // Ad and browser patterns match anywhere in the text: "msie" is found inside the agent string.
  // Search patterns are held to the start of the URL, so "/search*" refuses "/find/search". Case
  // is ignored throughout this table, as no case option is set.
  std::vector<Case> cases = {
      {FILTER_ADS, "click", Hit().Url("/ads/CLICK.cgi"), true},
      {FILTER_ADS, "click", Hit().Url("/ads/view.cgi"), false},
      {FILTER_MULTIHOME, "www.example.*", Hit().Server("WWW.EXAMPLE.COM"), true},
      {FILTER_MULTIHOME, "www.example.*", Hit().Server("shop.example.com"), false},
      {FILTER_BROWSER, "msie", Hit().Agent("Mozilla/4.0 (compatible; MSIE 5.0)"), true},
      {FILTER_BROWSER, "msie", Hit().Agent("Lynx/2.8"), false},
      {FILTER_USERNAME, "Alice", Hit().User("Alice"), true},
      {FILTER_USERNAME, "Alice", Hit().User("alice"), true},
      {FILTER_USERNAME, "Alice", Hit().User("bob"), false},
      {FILTER_SEARCHKEYWORDS, "/search*", Hit().Url("/search?q=x"), true},
      {FILTER_SEARCHKEYWORDS, "/search*", Hit().Url("/find/search"), false},
  };
  for (auto& c : cases) {
    Filters fs;
    build(c.flag, c.patterns, fs);
    c.hit.Sync();
    EXPECT_EQ(fs.Pass(c.hit), c.keep) << c.flag << " " << c.patterns;
  }

  // A failed click list falls back to the view list.
  Filters ads;
  Filter* f = ads.Add(FILTER_INCLUDE, FILTER_ADS);
  f->AdClick = List("click");
  f->AdView = List("banner");
  EXPECT_TRUE(ads.Pass(Hit().Url("/banner/1.gif")));
  EXPECT_FALSE(ads.Pass(Hit().Url("/page.html")));

  Filters sensitive;
  f = sensitive.Add(FILTER_INCLUDE, FILTER_USERNAME);
  f->Username = List("Alice");
  f->UsernameCaseSensitive = 1;
  EXPECT_FALSE(sensitive.Pass(Hit().User("alice")));

  Filters anyUser;
  // Takes the place of a name list: a hit with some user name matches, and one with an empty name
  // does not.
  anyUser.Add(FILTER_INCLUDE, FILTER_USERNAME)->UsernameAll = 1;
  EXPECT_TRUE(anyUser.Pass(Hit().User("carol")));
  EXPECT_FALSE(anyUser.Pass(Hit()));

  Filters noBots;
  // Found in "ExampleBot/1.0" although it is neither the whole text nor in the same case.
  noBots.Add(FILTER_EXCLUDE, FILTER_BROWSER)->Browser = List("bot");
  EXPECT_FALSE(noBots.Pass(Hit().Agent("ExampleBot/1.0")));
  EXPECT_TRUE(noBots.Pass(Hit().Agent("Lynx/2.8")));
}

TEST(FilterEval, DominoCriteria) {
  Filters exc;
  // The database is compared by file name without its directory and regardless of case, so
  // /apps/MAIL.NSF matches.
  exc.Add(FILTER_EXCLUDE, FILTER_DOMINO_DB)->DominoDb = List("mail.nsf");
  EXPECT_TRUE(exc.Pass(Hit().Url("/index.html")));  // nothing to say about non-Domino URLs
  EXPECT_FALSE(exc.Pass(Hit().Url("/apps/MAIL.NSF/Inbox?OpenView")));
  EXPECT_TRUE(exc.Pass(Hit().Url("/apps/help.nsf/Inbox?OpenView")));

  Filters inc;
  // Criteria within one filter must hold together. /db.nsf/Inbox/Note1?OpenDocument gives view
  // Inbox, document Note1 and command OpenDocument, and all three fit. The next two URLs each
  // break one of them, first the command, then the view, and fail.
  Filter* f = inc.Add(FILTER_INCLUDE, FILTER_DOMINO_VIEW | FILTER_DOMINO_DOC | FILTER_DOMINO_CMD);
  f->DominoView = List("Inbox");
  f->DominoDoc = List("Note*");
  f->DominoCmd = List("OpenDocument");
  EXPECT_TRUE(inc.Pass(Hit().Url("/db.nsf/Inbox/Note1?OpenDocument")));
  EXPECT_FALSE(inc.Pass(Hit().Url("/db.nsf/Inbox/Note1?EditDocument")));
  EXPECT_FALSE(inc.Pass(Hit().Url("/db.nsf/Sent/Note1?OpenDocument")));
  EXPECT_FALSE(inc.Pass(Hit().Url("/index.html")));  // Domino criteria only: no database, no match

  // With another criterion beside it, a non-Domino URL skips the Domino part.
  Filters mixed;
  // /index.html names no database, so only the return code decides: 200 passes and 404 fails.
  f = mixed.Add(FILTER_INCLUDE, FILTER_DOMINO_DB | FILTER_RETURNCODES);
  f->DominoDb = List("db.nsf");
  f->ReturnCodes[0] = 200;
  EXPECT_TRUE(mixed.Pass(Hit().Url("/index.html")));
  EXPECT_FALSE(mixed.Pass(Hit().Url("/index.html").Status(404)));
}

TEST(FilterEval, AnyIncludeAndEveryExclude) {
  Filters fs;
  // Include filters are alternatives: /a.pdf fails this one and passes through the next, while
  // /a.gif fits neither.
  fs.Add(FILTER_INCLUDE, FILTER_FILES)->Files = List("*.html");
  fs.Add(FILTER_INCLUDE, FILTER_FILES)->Files = List("*.pdf");
  // An exclude match wins over an include match, so /a.pdf with status 404 is dropped although its
  // pattern fits.
  ReturnCodeStringToStruct("404", fs.Add(FILTER_EXCLUDE, FILTER_RETURNCODES));
  EXPECT_TRUE(fs.Pass(Hit().Url("/a.html")));
  EXPECT_TRUE(fs.Pass(Hit().Url("/a.pdf")));
  EXPECT_FALSE(fs.Pass(Hit().Url("/a.gif")));
  EXPECT_FALSE(fs.Pass(Hit().Url("/a.pdf").Status(404)));
}

TEST(VisitFilters, Referrer) {
  Filters none;
  // This entry stands for a hit without a referrer. The inner quotes keep it as one pattern, since
  // the list would otherwise split at the space.
  none.Add(FILTER_INCLUDE, FILTER_REFERRER)->Referrer = List("\"(No Referrer)\"");
  EXPECT_TRUE(none.Visit(Hit()));
  EXPECT_FALSE(none.Visit(Hit().Referrer("http://www.example.com/")));

  Filters inc;
  inc.Add(FILTER_INCLUDE, FILTER_REFERRER)->Referrer = List("http://www.example.com/*");
  EXPECT_TRUE(inc.Visit(Hit().Referrer("HTTP://www.example.com/links.html")));
  EXPECT_FALSE(inc.Visit(Hit().Referrer("http://other.example.net/")));

  Filters exc;
  exc.Add(FILTER_EXCLUDE, FILTER_REFERRER)->Referrer = List("*spam*");
  EXPECT_FALSE(exc.Visit(Hit().Referrer("http://spam.example/")));
  EXPECT_TRUE(exc.Visit(Hit().Referrer("http://www.example.com/")));

  // Hit criteria do not take part in the visit test, nor visit criteria in the hit test.
  Filters hitOnly;
  ReturnCodeStringToStruct("404", hitOnly.Add(FILTER_EXCLUDE, FILTER_RETURNCODES));
  EXPECT_TRUE(hitOnly.Visit(Hit().Status(404)));
  // The same filter drops this referrer in the visit test above, yet the hit test lets it through.
  EXPECT_TRUE(exc.Pass(Hit().Referrer("http://spam.example/")));
}

TEST(VisitFilters, EntryPages) {
  struct Case {
    // An entry is split into directory and file name, and both must fit. "/shop/index.html"
    // refuses /shop/sub/index.html because the names agree but the directories do not. Commas
    // separate entries, and one match is enough.
    const char* entries;
    int cs;
    const char* url;
    bool keep;
  } cases[] = {
      {"/docs/*", 0, "/docs/a/b.html", true},        // a directory ending in '*' covers the whole URL
      {"/docs/*", 0, "/other/b.html", false},
      {"index.html", 0, "/any/where/INDEX.HTML", true},  // no directory: any directory
      {"index.html", 1, "/INDEX.HTML", false},
      {"/shop/index.html", 0, "/shop/index.html", true},
      {"/shop/index.html", 0, "/shop/sub/index.html", false},  // no subdirectories
      {"/shop/*.html", 0, "/shop/cart.html", true},
      {"/shop/*.html, /news/today.htm", 0, "/news/today.htm", true},
  };
  for (const auto& c : cases) {
    Filters fs;
    Filter* f = fs.Add(FILTER_INCLUDE, FILTER_ENTRYPAGE);
    f->EntryPage = EntryPageFilter_New(c.entries);
    f->EntryPageCaseSensitive = c.cs;
    // Stops at a failed parse, so that no row can give its expected result without an entry list.
    ASSERT_NE(f->EntryPage, nullptr);
    EXPECT_EQ(fs.Visit(Hit().Url(c.url)), c.keep) << c.entries << " vs " << c.url;
  }
  Filters exc;
  exc.Add(FILTER_EXCLUDE, FILTER_ENTRYPAGE)->EntryPage = EntryPageFilter_New("/admin/*");
  EXPECT_FALSE(exc.Visit(Hit().Url("/admin/login.html")));
  EXPECT_TRUE(exc.Visit(Hit().Url("/index.html")));
}

TEST(VisitFilters, ExcludeWithEmptyVisitListsDropsNothing) {
  Filters fs;
  // Both flags are set but neither list is filled. An empty list must count as no criterion; if it
  // counted as a match, this exclude filter would drop the visit.
  fs.Add(FILTER_EXCLUDE, FILTER_REFERRER | FILTER_ENTRYPAGE);
  EXPECT_TRUE(fs.Visit(Hit().Referrer("http://www.example.com/")));
}

}  // namespace
