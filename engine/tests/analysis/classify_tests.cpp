// Hit classification (page names, Domino URLs, file types, agents, intranet
// names, suffixes, countries) and host-name classification.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis_tables.h"
#include "engine_fixture.h"
#include "engine_text_cache.h"
#include "hit_classify.h"
#include "host_classify.h"
#include "page_cache.h"
#include "vx_ui.h"

namespace {

// One log record with its texts. The record starts zeroed and its URL and agent pointers lead into
// the two strings, so the object owns what the record points to. A copy would still point at the
// strings of the object it came from, so pass a Hit by reference or take the address of r. The
// agent pointer leads to an empty string, not null.
struct Hit {
  RirRecord r{};
  std::string url, agent;
  explicit Hit(const char* u, const char* server = "") : url(u) {
    // The server name is copied into the record's own array, so it has to fit there with its NUL.
    strcpy(r.szServerName, server);
    r.lpszURL = url.data();
    r.lpszUserAgent = agent.data();
  }
};

// A built page name copied out of the scratch buffers. An empty name means that BuildPageName
// returned null, and path stays -1 if the build never set it.
struct Page {
  std::string name, ext;
  int path = -1;
};

// Page-name settings with the default-page list behind them. The destructor frees the list while s
// only borrows it, so a copied Settings would free the same list twice. The site text is borrowed
// too and must outlive the object.
struct Settings {
  FilterString* defaults = nullptr;
  PageNameSettings s;
  Settings(const char* site, const char* pages = "index.html default.htm") {
    // The space-separated names become a list here; s.defaultPages can be set only after the call
    // has filled in the pointer.
    FilterStringToStruct(pages, &defaults, 1);
    s.siteURL = site;
    s.defaultPages = defaults;
  }
  ~Settings() { FreeFilterStrings(defaults); }
  // Runs one BuildPageName with a scratch of its own. Hit and scratch end with this call, so the
  // name and extension are copied into strings before the return. A null extension and an empty
  // one both come back as "".
  Page Build(const char* url, const char* server = "", int ftp = 0) const {
    Hit h(url, server);
    Page p;
    const char* ext = nullptr;
    PageNameScratch scratch;
    const char* name = BuildPageName(s, &h.r, ftp, &p.path, &ext, scratch);
    // Nothing may be read from ext once the name is null, so the page goes back as it is.
    if (!name) return p;
    p.name = name;
    if (ext) p.ext = ext;
    return p;
  }
};

TEST(PageName, DirectoriesDefaultPagesAndQueries) {
  Settings site("http://www.example.com");
  struct Case {
    const char* url;
    // An empty server takes the site URL as the start of the name; a given one replaces it, as
    // with srv.example.net.
    const char* server;
    const char* name;
    // The extension runs from the last dot to the end with the query still on it, so q.pl?x=1
    // gives "pl?x=1". Directories and default pages give none.
    const char* ext;
    int path;
  } cases[] = {
      {"/docs/", "", "http://www.example.com/docs/", "", 22},
      {"/docs/index.html", "", "http://www.example.com/docs/", "", 22},   // default page is its directory
      {"/docs/INDEX.HTML", "", "http://www.example.com/docs/", "", 22},
      {"/dir/page", "", "http://www.example.com/dir/page/", "", 22},     // no dot: a directory
      {"/cgi/q.pl?x=1", "", "http://www.example.com/cgi/q.pl?x=1", "pl?x=1", 22},
      {"/a/b.html", "srv.example.net", "http://srv.example.net/a/b.html", "html", 22},
      {"pub/f.zip", "ftp.example.net", "http://ftp.example.net/pub/f.zip", "zip", 22},
      {"/", "", "http://www.example.com/", "", 22},
  };
  for (const auto& c : cases) {
    Page p = site.Build(c.url, c.server);
    EXPECT_EQ(p.name, c.name) << c.url;
    EXPECT_EQ(p.ext, c.ext) << c.url;
    EXPECT_EQ(p.path, c.path) << c.url;
  }
  // The ftp flag changes only the scheme here: the same server and file appear above with http.
  EXPECT_EQ(site.Build("/pub/f.zip", "ftp.example.net", 1).name, "ftp://ftp.example.net/pub/f.zip");

  // A site URL that is not plain http is taken whole; the override ignores servers.
  Settings other("https://secure.example.com/shop");
  // The site's own path stays in front of the URL, so /shop and /a.html join to /shop/a.html, and
  // the server "srv" leaves no trace.
  other.s.overrideMultiHome = 1;
  EXPECT_EQ(other.Build("/a.html", "srv").name, "https://secure.example.com/shop/a.html");

  // A long URL is cut to the page-name buffer.
  std::string longUrl = "/" + std::string(3000, 'x') + ".html";
  // Strictly less, because the terminating NUL needs a place in the buffer as well.
  EXPECT_LT(site.Build(longUrl.c_str()).name.size(), static_cast<size_t>(kPageNameLen));
}

// For a Domino URL, BuildPageName also splits the path into the database, what stands before it,
// the view and the last segment, and leaves these parts in the scratch. The extension is then
// mostly the command after the question mark, not text after a dot.
TEST(PageName, DominoURLs) {
  Settings site("http://www.example.com");
  Hit h("/mail/db.nsf/View/Doc?OpenDocument", "notes.example.com");
  h.r.wMethod = RIR_METHOD_GET;
  int path = 0;
  const char* ext = nullptr;
  PageNameScratch scratch;
  const char* name = BuildPageName(site.s, &h.r, 0, &path, &ext, scratch);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "http://notes.example.com/mail/db.nsf/View/Doc?OpenDocument");
  EXPECT_STREQ(ext, "OpenDocument");
  EXPECT_EQ(path, 24);
  // A reference into the scratch, so it shows the parts of the latest build. These checks have to
  // come before the loop below reuses the same scratch.
  const DominoParts& d = scratch.domino;
  EXPECT_EQ(d.database, "db.nsf");
  EXPECT_EQ(d.pathPrefix, "/mail");
  EXPECT_EQ(d.view, "View");
  EXPECT_EQ(d.lastSegment, "Doc");
  // A query makes an ordinary GET a form, as /search?q=1 shows in the HitKinds test; the Domino
  // parts passed along are what turn the answer to 0 here.
  EXPECT_EQ(IsFormHit(&h.r, scratch.domino), 0);  // an open command is no form

  // How the extension is chosen: a bare database counts as OpenDocument, and a command otherwise
  // names itself. A file name opened with OpenElement keeps its own extension, as logo.gif gives
  // gif. An element without one takes the FieldElemFormat value, which gives OpenElement_gif, and
  // the further argument x=1 is dropped.
  struct Case {
    const char* url;
    const char* ext;
  } cases[] = {
      {"/db.nsf", "OpenDocument"},
      {"/db.nsf?OpenDatabase", "OpenDatabase"},
      {"/db.nsf/View/logo.gif?OpenElement", "gif"},
      {"/db.nsf/$defaultview?OpenElement&FieldElemFormat=gif&x=1", "OpenElement_gif"},
      {"/db.nsf/View/0a1b.2c3d?OpenDocument", "OpenDocument"},  // a document id is no extension
  };
  for (const auto& c : cases) {
    Hit x(c.url);
    const char* e = nullptr;
    // The one scratch serves each row, so a part left over from the row before would show up as a
    // wrong extension.
    ASSERT_NE(BuildPageName(site.s, &x.r, 0, &path, &e, scratch), nullptr) << c.url;
    EXPECT_STREQ(e, c.ext) << c.url;
  }
  // With a document id in the path, beforeDocId is the segment in front of it. The arguments start
  // after the command and its ampersand, so "OpenDocument&Start=1" leaves "Start=1".
  Hit x("/db.nsf/View/0a1b.2c3d?OpenDocument&Start=1");
  BuildPageName(site.s, &x.r, 0, &path, &ext, scratch);
  EXPECT_EQ(scratch.domino.beforeDocId, "View");
  EXPECT_EQ(scratch.domino.arguments, "Start=1");

  // A non-Domino page clears the parts of the one before.
  Hit plain("/index.html");
  // The parts must be emptied by the build itself, since the callers go on using one scratch for
  // hit after hit. IsFormHit would otherwise judge a plain page by an old Domino command.
  BuildPageName(site.s, &plain.r, 0, &path, &ext, scratch);
  EXPECT_TRUE(scratch.domino.database.empty());
  EXPECT_TRUE(scratch.domino.command.empty());
}

// The page cache's tables: only the page-name settings are read.
struct CacheTables {
  // make_unique value-initializes the tables, and the constructor then fills in only the home page
  // and the default pages.
  std::unique_ptr<AnalysisTables> t = std::make_unique<AnalysisTables>();
  FilterString* defaults = nullptr;
  // HomePageURL is written with strcpy, so the site must fit in the field. DefaultPages borrows
  // the list that this object frees, which means the tables must not be used after it is gone.
  explicit CacheTables(const char* site) {
    strcpy(t->HomePageURL, site);
    FilterStringToStruct("index.html", &defaults, 1);
    t->DefaultPages = defaults;
  }
  ~CacheTables() { FreeFilterStrings(defaults); }
};

// A hit's facts as the per-hit analysis asks for them: keyed first.
PageFacts* ClassifyHit(PageCache& cache, const AnalysisTables* tables, int overrideMultiHome, const RirRecord* hit,
                       int ftp, PageNameScratch& scratch) {
  PageKey key = PageCache::KeyOf(hit, overrideMultiHome, ftp);
  cache.Prefetch(key);
  return cache.Classify(tables, overrideMultiHome, hit, key, scratch);
}

// A kept answer is the one a build gives, on the URL's first hit and on the
// hits after it, and each server's page stays its own.
TEST(PageCache, AnswersAsABuildDoes) {
  // Compares each cached answer with a fresh build by Settings::Build under the same site and
  // default page. The first round fills the cache and the second is answered from it, so both ways
  // are held to the same expectation.
  CacheTables tables("http://www.example.com");
  Settings site("http://www.example.com", "index.html");
  PageCache cache;
  PageNameScratch scratch;
  // The path /a/b.html appears four times: with two servers, with ftp, and with no server. A key
  // that left out the server or the ftp flag would give one of them another's page.
  struct Case {
    const char* url;
    const char* server;
    int ftp;
  } cases[] = {
      {"/docs/index.html", "", 0},        {"/cgi/q.pl?x=1", "", 0},     {"/dir/page", "", 0},
      {"/a/b.html", "srv.example.net", 0}, {"/a/b.html", "other.example.net", 0},
      {"/a/b.html", "srv.example.net", 1}, {"/a/b.html", "", 0},         {"/mail/db.nsf/V/D?OpenDocument", "", 0},
  };
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      // A new Hit for each row puts the URL at a new address, so a kept entry has to be found by
      // its text and not by the pointer.
      Hit h(c.url, c.server);
      PageFacts* facts = ClassifyHit(cache, tables.t.get(), 0, &h.r, c.ftp, scratch);
      ASSERT_NE(facts, nullptr) << c.url;
      Page built = site.Build(c.url, c.server, c.ftp);
      EXPECT_EQ(facts->page, built.name) << c.url << " " << c.server << " round " << round;
      // A page without an extension may have a null one here, while Build reports it as "". The
      // two count as equal.
      EXPECT_EQ(facts->extension ? facts->extension : "", built.ext) << c.url;
      EXPECT_EQ(facts->pathPos, built.path) << c.url;
      // The query flag tells whether the URL has a question mark, and the Domino row is held to
      // that too.
      EXPECT_EQ(facts->query, strchr(c.url, '?') != nullptr) << c.url;
    }
  }
  // Eight rows less the Domino one leave seven entries, and the second round must add none.
  EXPECT_EQ(cache.size(), 7u);  // the Domino page is built every time
  // A page after a Domino page leaves no Domino parts, as a build does.
  Hit domino("/mail/db.nsf/V/D?OpenDocument"), plain("/a/b.html");
  ClassifyHit(cache, tables.t.get(), 0, &domino.r, 0, scratch);
  ASSERT_FALSE(scratch.domino.database.empty());
  // /a/b.html was kept in the rounds above, so this answer comes without a build. The cache has to
  // clear the scratch's Domino parts itself on that way.
  ClassifyHit(cache, tables.t.get(), 0, &plain.r, 0, scratch);
  EXPECT_TRUE(scratch.domino.database.empty());

  // Other settings, other page names: the override drops the server names.
  Hit named("/a/b.html", "srv.example.net");
  PageFacts* facts = ClassifyHit(cache, tables.t.get(), 1, &named.r, 0, scratch);
  ASSERT_NE(facts, nullptr);
  EXPECT_STREQ(facts->page, "http://www.example.com/a/b.html");
  // The change of the override emptied the seven entries; only the page just asked for is there.
  EXPECT_EQ(cache.size(), 1u);
  // The site text changes in place, at the same address in the same tables. The cache must
  // therefore notice the new text itself, as comparing the table or field address would find no
  // difference and return the old www page.
  strcpy(tables.t->HomePageURL, "http://mirror.example.com");
  facts = ClassifyHit(cache, tables.t.get(), 1, &named.r, 0, scratch);
  EXPECT_STREQ(facts->page, "http://mirror.example.com/a/b.html");
  cache.Forget();
  EXPECT_EQ(cache.size(), 0u);
}

// Full, the cache starts again when its URLs repeated, and rests when they
// did not; a URL longer than it keeps is built every time.
TEST(PageCache, StaysWithinItsBound) {
  // The page names in this test equal the URLs that were asked for, so one string serves as both
  // the input and the expected answer.
  CacheTables tables("");
  PageNameScratch scratch;
  // Copies the page text at once, because a later call may restart the cache and write over the
  // memory the facts lie in. A null answer becomes "" and fails the comparison with the URL.
  auto classify = [&](PageCache& cache, const std::string& url) {
    Hit h(url.c_str());
    PageFacts* facts = ClassifyHit(cache, tables.t.get(), 0, &h.r, 0, scratch);
    return facts ? std::string(facts->page) : std::string();
  };
  auto url = [](size_t i) { return "/p" + std::to_string(i) + ".html"; };

  PageCache repeating;
  // Fills the cache exactly to its limit, which must not yet start it again.
  for (size_t i = 0; i < PageCache::kMaxEntries; ++i) classify(repeating, url(i));
  EXPECT_EQ(repeating.size(), PageCache::kMaxEntries);
  // The second pass asks for the same URLs, so each is a repeat. That history is what decides
  // between starting again and resting when the next new URL finds no room.
  for (size_t i = 0; i < PageCache::kMaxEntries; ++i) classify(repeating, url(i));
  EXPECT_EQ(classify(repeating, url(PageCache::kMaxEntries)), url(PageCache::kMaxEntries));
  // The one entry is the new URL that found the cache full; the old ones are gone.
  EXPECT_EQ(repeating.size(), 1u);
  // The entries after the start over the memory of the ones before.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < 5000; ++i) ASSERT_EQ(classify(repeating, url(i)), url(i)) << round;
  // The 5000 URLs of the loop and the one from the restart make 5001. The second round only
  // repeats, so it adds nothing. The count holds only while kMaxEntries is at least 5001.
  EXPECT_EQ(repeating.size(), 5001u);

  PageCache distinct;
  // One URL more than the cache holds, none of them twice. The last one finds it full without a
  // single repeat, so the cache empties and keeps nothing from then on.
  for (size_t i = 0; i <= PageCache::kMaxEntries; ++i) classify(distinct, url(i));
  EXPECT_EQ(distinct.size(), 0u);
  // Asked twice to show that a resting cache still answers correctly, and that a repeat does not
  // wake it: the size stays 0.
  EXPECT_EQ(classify(distinct, "/again.html"), "/again.html");
  EXPECT_EQ(classify(distinct, "/again.html"), "/again.html");
  EXPECT_EQ(distinct.size(), 0u);

  PageCache longer;
  // The x's alone reach kMaxUrl, and the slash and ".html" put the URL 6 characters over it.
  std::string longUrl = "/" + std::string(PageCache::kMaxUrl, 'x') + ".html";
  Settings site("");
  // Not being kept must not change the answer, including any cut at the page-name length, so it is
  // compared with a direct build.
  EXPECT_EQ(classify(longer, longUrl), site.Build(longUrl.c_str()).name);
  EXPECT_EQ(longer.size(), 0u);
}

// The label is the page's extension up to the question mark, cut to VXUI_PATH_LEN. Without an
// extension it is what follows the last dot of the URL before the query, so /q.x/y?z.w gives
// "x/y". If nothing follows a dot, a single default page lends its extension; with several or none
// the label is empty.
TEST(PageCache, ExtensionLabels) {
  FilterString* defaults = nullptr;
  FilterStringToStruct("default.asp", &defaults, 1);
  // Which of several default pages answered a directory is not known.
  FilterString* several = nullptr;
  FilterStringToStruct("default.htm index.php", &several, 1);
  std::string longExtension(300, 'e');
  struct Case {
    const char* extension;
    const char* url;
    // Null stands for a site without default pages, where /dir/ can only give an empty label.
    const FilterString* defaults;
    std::string label;
  } cases[] = {
      {"html", "/a.html", defaults, "html"},
      {"pl?x=1", "/q.pl?x=1", defaults, "pl"},
      {longExtension.c_str(), "/a", defaults, std::string(VXUI_PATH_LEN, 'e')},
      {"", "/dir.v2/", defaults, "v2/"},     // the URL's last dot, without a page's extension
      {nullptr, "/q.x/y?z.w", defaults, "x/y"},
      {nullptr, "/dir/", defaults, "asp"},  // the default page's
      {nullptr, "/dir/", nullptr, ""},
      {nullptr, "/dir/", several, ""},
      {nullptr, "/index.php", several, "php"},
      {nullptr, "/dir.", defaults, "asp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(std::string(ExtensionLabelOf(c.extension, c.url, c.defaults)), c.label) << c.url;
  FreeFilterStrings(defaults);
  FreeFilterStrings(several);
}

TEST(HitKinds, FormsDocumentsAndFileTypes) {
  // An entry of the file-type list. The cases below show what kind decides: 0 matches only without
  // a query, 1 only with one, and 2 either way. So "htm?x=1" and plain "pl" both fail, while "asp"
  // and "asp?y" both match. Letter case does not count.
  struct Kind {
    char name[300];
    uint32_t kind;
  };
  Kind htm{"htm", 0}, pl{"pl", 1}, asp{"asp", 2};
  Kind* list[] = {&htm, &pl, &asp};
  struct Case {
    const char* text;
    int expect;
  } cases[] = {
      {"HTM", 1}, {"htm?x=1", 0}, {"pl", 0}, {"pl?x=1", 1}, {"asp", 1}, {"asp?y", 1}, {"gif", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchFileType(c.text, 3, list), c.expect) << c.text;
  EXPECT_EQ(IsDocumentURL(3, list, "http://s/a.htm", "htm"), 1);
  // A directory has no extension and counts as a document, but the same directory with a query
  // does not, as the next line shows.
  EXPECT_EQ(IsDocumentURL(3, list, "http://s/dir/", ""), 1);
  EXPECT_EQ(IsDocumentURL(3, list, "http://s/dir/?q", nullptr), 0);

  // Empty Domino parts, as a build leaves them for an ordinary page, so only the method and the
  // query decide.
  const DominoParts none;
  Hit get("/search?q=1"), post("/form"), put("/up.txt"), head("/a?b");
  post.r.wMethod = RIR_METHOD_POST;
  put.r.wMethod = RIR_METHOD_PUT;
  head.r.wMethod = RIR_METHOD_HEAD;
  // This hit's method is left at zero and the query alone makes it a form. A POST is a form
  // without a query, and a HEAD is none even with one.
  EXPECT_EQ(IsFormHit(&get.r, none), 1);
  EXPECT_EQ(IsFormHit(&post.r, none), 1);
  EXPECT_EQ(IsFormHit(&head.r, none), 0);
  EXPECT_EQ(IsPutHit(&put.r), 1);
  EXPECT_EQ(IsPutHit(&get.r), 0);

  // Sixteen bytes hold 15 characters and the NUL, so the long path at the end is cut after
  // "/a-very-long-pa" and stays terminated.
  char buf[16];
  StripQueryUnlessDomino("/a/b.cgi?x=1", buf, sizeof buf);
  EXPECT_STREQ(buf, "/a/b.cgi");
  // A Domino URL keeps its query, because the command behind the question mark says what the page
  // is.
  StripQueryUnlessDomino("/d.nsf?Open", buf, sizeof buf);
  EXPECT_STREQ(buf, "/d.nsf?Open");
  StripQueryUnlessDomino("/a-very-long-path/x.html", buf, sizeof buf);
  EXPECT_STREQ(buf, "/a-very-long-pa");
}

TEST(HitKinds, PageDirectory) {
  struct Case {
    const char* page;
    const char* site;
    const char* dir;
  } cases[] = {
      {"http://www.example.com/docs/a/page.html", "http://www.example.com", "http://www.example.com/docs"},
      {"http://www.example.com/page.html", "http://www.example.com", "http://www.example.com/"},
      {"http://srv.example.net/img/x.gif", "http://www.example.com", "http://srv.example.net/img"},
      {"http://srv/db.nsf/View", "", "http://srv/"},
      {"docs/a.html", "", "docs"},
  };
  for (const auto& c : cases) EXPECT_EQ(PageDirectory(c.page, c.site), c.dir) << c.page;
}

// An agent often carries the tokens of other browsers: the Edg/ and OPR/ rows also contain Chrome/
// and Safari/, and the Chrome row contains Safari/. The narrower token has to be tested before the
// wider one, or those rows would change to Chrome or Safari. Reordering the rules is what this
// table guards against.
TEST(Agents, BrowsersVersionsPlatformsSpiders) {
  struct Case {
    const char* agent;
    // An unknown agent is its own browser name, an empty one gives the caller's "Others", and a
    // Mozilla agent marked compatible without a known token is "Other Netscape Compatible".
    const char* browser;
    // The two version columns keep only the major number, so MSIE 4.01 becomes "Explorer 4.x" and
    // Mozilla/3.01 "Netscape 3.x". They stay empty for the other browsers.
    const char* explorer;
    const char* netscape;
    const char* platform;
    // A crawler that opens the agent text gives the name before its slash, ExampleCrawler. The
    // ExampleSpider row, whose name stands inside the Mozilla brackets, gives the whole agent
    // text, while the known Googlebot and bingbot get a short name.
    const char* spider;
  } cases[] = {
      {"Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)", "Microsoft Internet Explorer", "Explorer 4.x", "",
       "Windows 95", ""},
      {"Mozilla/3.01 (Win95; I)", "Netscape", "", "Netscape 3.x", "Windows 95", ""},
      {"Mozilla/2.0 (Macintosh; I; PPC)", "Netscape", "", "Netscape 2.x", "Macintosh PowerPC", ""},
      {"Lynx/2.8.3 libwww-FM/2.14", "Lynx", "", "", "Others", ""},
      {"Mozilla/4.0 (compatible; SomeTool; Windows NT)", "Other Netscape Compatible", "", "", "Windows NT", ""},
      {"Mozilla/1.1 (Windows; 16bit)", "Netscape", "", "Netscape 1.x", "Windows 3.x", ""},
      {"ExampleCrawler/1.0 (+http://www.example.com/bot)", "ExampleCrawler/1.0 (+http://www.example.com/bot)", "",
       "", "Others", "ExampleCrawler"},
      {"Mozilla/5.0 (compatible; ExampleSpider/2.1; Linux)", "Other Netscape Compatible", "", "", "Linux",
       "Mozilla/5.0 (compatible; ExampleSpider/2.1; Linux)"},
      {"", "Others", "", "", "Others", ""},
      // Today's browsers, platforms and crawlers, whose own token may lie
      // past the 99 characters the older rules look at.
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
       "Safari/537.36",
       "Chrome", "", "", "Windows 10/11", ""},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
       "Safari/537.36 Edg/120.0.2210.91",
       "Microsoft Edge", "", "", "Windows 10/11", ""},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 "
       "Safari/537.36 OPR/106.0.0.0",
       "Opera", "", "", "Windows 10/11", ""},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0", "Firefox", "", "", "Linux", ""},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.1 "
       "Safari/605.1.15",
       "Safari", "", "", "macOS", ""},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
       "Version/17.1 Mobile/15E148 Safari/604.1",
       "Mobile Safari", "", "", "iOS", ""},
      {"Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.6099.144 "
       "Mobile Safari/537.36",
       "Chrome Mobile", "", "", "Android", ""},
      {"Mozilla/5.0 (iPad; CPU OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) CriOS/120.0.6099.119 "
       "Mobile/15E148 Safari/604.1",
       "Chrome Mobile", "", "", "iOS", ""},
      {"Mozilla/5.0 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)", "Googlebot", "", "", "Others",
       "Googlebot"},
      {"Mozilla/5.0 (Linux; Android 6.0.1; Nexus 5X Build/MMB29P) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.6099.71 Mobile Safari/537.36 (compatible; Googlebot/2.1; +http://www.google.com/bot.html)",
       "Googlebot", "", "", "Android", "Googlebot"},
      {"Mozilla/5.0 (compatible; bingbot/2.0; +http://www.bing.com/bingbot.htm)", "Bingbot", "", "", "Others",
       "Bingbot"},
  };
  for (const auto& c : cases) {
    // ClassifyAgent may shorten the text in place, so each row works on a writable copy and not on
    // the literal.
    std::string text = c.agent;
    RirRecord r{};
    r.lpszUserAgent = text.data();
    AgentNames n = ClassifyAgent(&r, "Others");
    EXPECT_EQ(n.browser, c.browser) << c.agent;
    EXPECT_EQ(n.explorerVersion, c.explorer) << c.agent;
    EXPECT_EQ(n.netscapeVersion, c.netscape) << c.agent;
    EXPECT_EQ(n.platform, c.platform) << c.agent;
    EXPECT_EQ(n.spider, c.spider) << c.agent;
  }
  // A padded agent is cut at its double blank, in the record itself.
  std::string padded = "Lynx/2.8  trailing padding";
  RirRecord r{};
  r.lpszUserAgent = padded.data();
  EXPECT_EQ(ClassifyAgent(&r, "Others").browser, "Lynx");
  EXPECT_STREQ(r.lpszUserAgent, "Lynx/2.8");
  // A long unknown agent is cut to the name length.
  std::string longAgent(300, 'q');
  r.lpszUserAgent = longAgent.data();
  // One less than kAgentNameLen, since the name and its NUL share that length.
  EXPECT_EQ(ClassifyAgent(&r, "Others").browser.size(), static_cast<size_t>(kAgentNameLen - 1));
}

TEST(AgentClassification, RememberedAnswersMatchFreshOnes) {
  // Twice each, so the second answer comes from the remembered one; a
  // padded agent is still cut in its own record on a repeat.
  AgentNameCache cache;
  // One cache sees both texts for unknown agents. An answer that had stored "Others" would come
  // back wrong when the caller asks with "Autres".
  for (const char* others : {"Others", "Autres"}) {
    for (int pass = 0; pass < 2; ++pass) {
      // Built anew in each pass, because the first Classify cuts the padded text. With the strings
      // outside the loop, the second pass would get text that is already short and would not test
      // the cut on a repeat.
      std::string padded = "Lynx/2.8  trailing padding", unknown = "NoSuchAgent/1.0";
      RirRecord r{};
      r.lpszUserAgent = padded.data();
      EXPECT_EQ(cache.Classify(&r, others).browser, "Lynx");
      EXPECT_STREQ(r.lpszUserAgent, "Lynx/2.8");
      r.lpszUserAgent = unknown.data();
      // The platform of an unknown agent is the caller's text of the moment.
      EXPECT_EQ(cache.Classify(&r, others).platform, others);
    }
  }
}

TEST(AgentClassification, AgentsAlikeButForAFewBytesKeepTheirOwnAnswers) {
  // Same length, beginning and end, or only the length apart: many of them
  // meet in the cache's quick slots; past its limit it starts again.
  std::vector<std::string> agents;
  // The agents are all different: i % 3 and i % 2 together repeat after 6, i % 97 and i % 89 after
  // 97 and 89, so the whole text repeats only after 6 * 97 * 89 = 51798 steps, far beyond 9000.
  for (int i = 0; i < 9000; ++i) {
    const char* platform = i % 3 == 0 ? "Windows NT 10.0" : i % 3 == 1 ? "Macintosh; Intel" : "X11; Linux x86";
    agents.push_back("Mozilla/5.0 (" + std::string(platform) + "; n" + std::to_string(i % 97) + ") " +
                     (i % 2 ? "Firefox/" : "Chrome/") + std::to_string(i % 89) + " Safari/537.36");
  }
  AgentNameCache cache;
  for (int round = 0; round < 2; ++round) {
    // The first round asks for each agent once. The second takes every seventh, 1286 of them, and
    // so meets both remembered answers and ones lost when the cache started again.
    for (size_t i = 0; i < agents.size(); i += round ? 7 : 1) {
      // Two copies, so that a cut made by one classification cannot change what the other one
      // reads.
      std::string fresh = agents[i], cached = agents[i];
      RirRecord a{}, b{};
      a.lpszUserAgent = fresh.data();
      b.lpszUserAgent = cached.data();
      const AgentNames expected = ClassifyAgent(&a, "Others");
      // A reference to the cache's answer, read before the next Classify call can replace it.
      const AgentNames& got = cache.Classify(&b, "Others");
      ASSERT_EQ(got.browser, expected.browser) << agents[i];
      ASSERT_EQ(got.platform, expected.platform) << agents[i];
    }
  }
}

TEST(Intranet, HostPatternsSubnetsAndRanges) {
  // Host patterns are labels with a NUL between them, with their count in the entry: 2 here for
  // *.corp and 3 for ws*.*lab.example. A star stays inside its label, so a.b.corp with three
  // labels does not match *.corp. It may also stand for nothing, as LAB matches *lab.
  char labels[] = "*\0corp";
  char labels2[] = "ws*\0*lab\0example";
  char n1[] = "Corporate", n2[] = "Lab", n3[] = "Office net", n4[] = "Branch";
  IntranetEntry host{n1, nullptr, nullptr, nullptr, nullptr, INTRANET_HOSTNAME, {0, 0}, 2, labels, {0, 0}};
  IntranetEntry lab{n2, nullptr, nullptr, nullptr, nullptr, INTRANET_HOSTNAME, {0, 0}, 3, labels2, {0, 0}};
  IntranetEntry subnet{n3, nullptr, nullptr, nullptr, nullptr, INTRANET_SUBNET, {0xC0000200u, 0xFFFFFF00u}, 0,
                       nullptr, {0, 0}};
  IntranetEntry range{n4, nullptr, nullptr, nullptr, nullptr, INTRANET_RANGE, {0, 0}, 0, nullptr,
                      {0xC6336401u, 0xC6336410u}};
  IntranetEntry* entries[] = {&host, &lab, &subnet, &range};
  struct Case {
    const char* address;
    const char* name;
  } cases[] = {
      {"a.corp", "Corporate"},        {"B.CORP", "Corporate"},     {"a.b.corp", ""},
      {"ws12.x.lab.example", ""},     {"ws12.mylab.example", "Lab"}, {"WS7.LAB.example", "Lab"},
      {"xs7.lab.example", ""},        {"ws12.my.lab", ""},
      {"192.0.2.77", "Office net"},   {"192.0.3.1", ""},          {"198.51.100.16", "Branch"},
      {"198.51.100.17", ""},          {"", ""},
  };
  for (const auto& c : cases) {
    // Eight bytes are fewer than some names need, so "Corporate" must arrive as "Corpora", seven
    // characters and a NUL. Without a match the name has to read as empty.
    char name[8] = "";
    int hit = MatchIntranetName(entries, 4, c.address, name, sizeof name);
    EXPECT_EQ(hit, c.name[0] ? 1 : 0) << c.address;
    EXPECT_EQ(std::string(name), std::string(c.name).substr(0, sizeof name - 1)) << c.address;
  }
}

// DomainSuffix returns the ending in the spelling of the domain, and LookupDomainSuffix finds its
// name without regard to case, so "COM" gives "Commercial". A lone two-letter ending such as de
// gives no suffix, nor does a numeric one. A suffix that is not in the list, like x9z, has no
// name.
TEST(Domains, SuffixesAndCountries) {
  char k1[] = "com", k2[] = "co.uk", n1[] = "Commercial", n2[] = "UK companies";
  // Keys and names run in parallel: the name at an index belongs to the key at the same index, and
  // the count passed below covers both.
  char* keys[] = {k1, k2};
  char* names[] = {n1, n2};
  struct Case {
    const char* domain;
    const char* suffix;
    const char* name;
  } cases[] = {
      {"example.co.uk", "co.uk", "UK companies"}, {"example.COM", "COM", "Commercial"},
      {"example.de", "", nullptr},                 {"192.0.2.123", "", nullptr},
      {"10.0.0.1234", "", nullptr},                {"localhost", "", nullptr},
      {"host.x9z", "x9z", nullptr},                {"", "", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DomainSuffix(c.domain), c.suffix) << c.domain;
    const char* name = LookupDomainSuffix(c.domain, 2, keys, names);
    // Null is shown as "-", so that a missing name and an empty one would not compare equal.
    EXPECT_EQ(name ? std::string(name) : "-", c.name ? c.name : "-") << c.domain;
  }

  char u1[] = "com", u2[] = "edu";
  char* us[] = {u1, u2};
  struct Country {
    const char* company;
    const char* domain;
    const char* country;
  } countries[] = {
      {"CA", "example.com", "CA"}, {nullptr, "example.com", "US"}, {nullptr, "example.EDU", "US"},
      {nullptr, "example.de", "DE"}, {nullptr, "example.info", ""}, {nullptr, "192.0.2.1", ""},
      {nullptr, "localhost", ""},  {nullptr, "example.", ""},         {nullptr, "host.x", "X"},
      {nullptr, "host.1a", "1A"},  {nullptr, nullptr, ""},
      {nullptr, "dial-up-17.pool.example-provider.co.uk", "UK"}, {nullptr, "a.longer-than-one-block-name.com", "US"},
      {nullptr, "no-dot-in-a-name-longer-than-sixteen", ""},
  };
  for (const auto& c : countries) EXPECT_EQ(VisitCountry(c.company, c.domain, 2, us), c.country) << c.domain;
}

}  // namespace

// ---- Host names

namespace {

// A field of the record: display text and the key after its NUL.
std::pair<std::string, std::string> Pair(const char* field, size_t size) {
  std::string display = field;
  size_t keyAt = display.size() + 1;
  std::string key = keyAt < size ? std::string(field + keyAt) : std::string();
  return {display, key};
}

// The domain keeps two labels of the host, or three where the last two form the ending, as in
// co.uk or k12.ca.us. The type and country fields each hold a display text and a key. An unknown
// ending such as zz shows itself as the country and has no key.
TEST(HostNames, DomainTypeAndCountry) {
  // Set first, because the display texts are taken from the resources of the module given here,
  // the running test program.
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  struct Case {
    const char* host;
    const char* domain;
    const char* type;
    // The key keeps the spelling of the host, so "network" stays the key although the display text
    // is the one for .net.
    const char* typeKey;
    const char* country;
    const char* countryKey;
  } cases[] = {
      {"host.example.com", "example.com", "Company (.com)", "com", "United States (.us)", "US"},
      {"a.b.host.example.org", "example.org", "Organization (.org)", "org", "United States (.us)", "US"},
      {"host.example.co.uk", "example.co.uk", "Country Code", "", "United Kingdom (UK)", "uk"},
      {"example.uk", "example.uk", "Country Code", "", "United Kingdom (UK)", "uk"},
      {"www.k12.ca.us", "k12.ca.us", "United States (.us)", "us", "United States (.us)", "US"},
      {"dial.example.co.KR", "example.co.KR", "Country Code", "", "Korea, South (KR)", "KR"},
      {"host.example.zz", "example.zz", "Country Code", "", "zz", ""},
      {"host.example.network", "example.network", "Network (.net)", "network", "United States (.us)", "US"},
      {"example.com", "example.com", "Company (.com)", "com", "United States (.us)", "US"},
      {"localhost", "localhost", "None", "", "Unknown", ""},
  };
  for (const auto& c : cases) {
    // Starts from zeros, so that a key which is not written reads as empty and not as leftover
    // bytes.
    RirRecord r{};
    strcpy(r.szHostName, c.host);
    ClassifyHostName(&r);
    EXPECT_STREQ(r.szDomain, c.domain) << c.host;
    auto type = Pair(r.szDomainType, sizeof r.szDomainType);
    auto country = Pair(r.szCountry, sizeof r.szCountry);
    EXPECT_EQ(type.first, c.type) << c.host;
    EXPECT_EQ(type.second, c.typeKey) << c.host;
    EXPECT_EQ(country.first, c.country) << c.host;
    EXPECT_EQ(country.second, c.countryKey) << c.host;
  }
}

// A language library without these texts must not put "String Not
// Found!" into the domain-type and country tables.
TEST(HostNames, MissingTextsKeepTheEnglishOnes) {
  // Must live through the whole test, since the classification looks for its texts at each call.
  enginetest::WithoutTexts none;
  // If the library without the texts did not load, the comparisons below would prove nothing, so
  // the test ends here.
  ASSERT_TRUE(none.loaded());
  struct Case {
    const char* host;
    const char* type;
    const char* country;
  } cases[] = {
      {"host.example.com", "Company (.com)", "United States (.us)"},
      {"host.example.gov", "Government (.gov)", "United States (.us)"},
      {"host.example.zz", "Country Code", "zz"},
  };
  for (const auto& c : cases) {
    RirRecord r{};
    strcpy(r.szHostName, c.host);
    ClassifyHostName(&r);
    EXPECT_STREQ(r.szDomainType, c.type) << c.host;
    EXPECT_STREQ(r.szCountry, c.country) << c.host;
  }
}

TEST(HostNames, LongNamesAreCutToTheirFields) {
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  RirRecord r{};
  std::string label(80, 'x');
  // The domain part is 80 + 6 = 86 characters, more than its field holds. The cut falls at the
  // end, so the field still begins with the label's x's and not with "a.".
  std::string host = "a." + label + ".co.uk";
  strcpy(r.szHostName, host.c_str());
  ClassifyHostName(&r);
  // The field must be filled to its last byte but one, with the NUL in the last.
  EXPECT_EQ(strlen(r.szDomain), sizeof r.szDomain - 1);
  EXPECT_EQ(std::string(r.szDomain, 10), std::string(label, 0, 10));
  // A top label that is all text fills the country field, cut with its NUL.
  std::string longTop = "h." + std::string(97, 'q');
  RirRecord t{};
  strcpy(t.szHostName, longTop.c_str());
  ClassifyHostName(&t);
  EXPECT_EQ(strlen(t.szCountry), sizeof t.szCountry - 1);
  EXPECT_STREQ(t.szDomainType, "Country Code");
}

// The run's cache writes the very bytes the classification writes, and no
// others: a record block reused from an earlier hit keeps what lies past
// them, and the key after a display text is read by the sections.
TEST(HostNames, CachedAnswersWriteWhatTheClassificationWrites) {
  Engine_SetResourceInstance(GetModuleHandleA(nullptr));
  const std::string longHost = "a." + std::string(80, 'x') + ".co.uk";
  const char* hosts[] = {"host.example.com", "host.example.co.uk", "www.k12.ca.us", "host.example.zz",
                         "localhost",        "example.de",         "h.example.com", longHost.c_str()};
  // One cache for both passes: the first pass classifies and stores, and the second gets its
  // answers from what was stored.
  HostNameCache cache;
  for (int pass = 0; pass < 2; ++pass) {
    for (const char* host : hosts) {
      RirRecord want, got;
      // Unequal leftovers of an earlier record in the two blocks.
      memset(&want, 1, sizeof want);
      memset(&got, 2, sizeof got);
      strcpy(want.szHostName, host);
      strcpy(got.szHostName, host);
      ClassifyHostName(&want);
      cache.Classify(&got);
      // A byte left alone shows as 1 in one record and 2 in the other.
      auto same = [](const char* a, const char* b, size_t n) {
        // Equal bytes were written by both, and 1 against 2 means that both left the byte alone.
        // If only one of them wrote, say a NUL against a leftover 2, the pair is neither and the
        // test fails.
        for (size_t i = 0; i < n; ++i)
          if (a[i] != b[i] && !(a[i] == 1 && b[i] == 2)) return false;
        return true;
      };
      EXPECT_TRUE(same(want.szDomain, got.szDomain, sizeof want.szDomain)) << host << " pass " << pass;
      EXPECT_TRUE(same(want.szDomainType, got.szDomainType, sizeof want.szDomainType)) << host;
      EXPECT_TRUE(same(want.szCountry, got.szCountry, sizeof want.szCountry)) << host;
    }
  }
}

}  // namespace
