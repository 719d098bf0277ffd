// The link report's statistics and its template processor over a small
// database built in memory.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "link_db_format.h"
#include "link_report_run.h"
#include "vx_testkit.h"

using namespace vxlink;

namespace {

// A site as the spider leaves it: records with their lists and titles.
class Site {
 public:
  // Everything not set here is zero, including the limits and the scan's times, which is why
  // EmptyListsAndZeroWholes can expect a rate of N/A and a time of 00:00:00.
  Site() {
    data_ = std::make_unique<LinkAnalysisDataStruct>();
    memset(data_.get(), 0, sizeof *data_);
    strcpy(data_->webServerName, "localhost");
    strcpy(data_->startingPage, "/index.html");
    data_->flags = LINK_SCAN_COMPLETE;
  }
  // Adds a record; its index.
  int Add(const char* host, const char* path, int status, int content_class = 1, bool outside = false,
          const char* title = "", int32_t length = 0) {
    LinkPageRecord r = {};
    strcpy(r.host, host);
    strcpy(r.path, path);
    // Taken before the record is pushed, so the index equals the record's position.
    r.index = db_.size();
    r.schemeKind = LINK_SCHEME_HTTP;
    r.status = status;
    r.contentClass = content_class;
    r.contentLength = length;
    r.pageFlags = LINK_PAGE_ANALYZED | (outside ? LINK_PAGE_OUTSIDE : 0);
    // The four vectors run in parallel and must grow together; one record's lists and title are
    // found at its own index in each.
    db_.recs.push_back(r);
    db_.parents.emplace_back();
    db_.children.emplace_back();
    db_.titles.emplace_back(title);
    return r.index;
  }
  // Records the link from both ends and refreshes both stored counts, which must match the list
  // sizes. Both indexes must already have been added. Several links to one target on the same page
  // are one entry with a higher occurrences value, so calling this twice for a pair would make two
  // entries instead.
  void Link(int parent, int child, int occurrences = 1) {
    db_.children[parent].push_back({static_cast<uint32_t>(child), occurrences});
    db_.parents[child].push_back({static_cast<uint32_t>(parent), occurrences});
    db_.recs[parent].childrenCount = static_cast<int32_t>(db_.children[parent].size());
    db_.recs[child].parentsCount = static_cast<int32_t>(db_.parents[child].size());
  }
  // The reference points into a vector, so a later Add can move the records and leave it dangling.
  // Fetch it anew after adding.
  LinkPageRecord& rec(int i) { return db_.recs[i]; }
  LinkAnalysisDataStruct* data() { return data_.get(); }

  // Classifies and writes the template; a fresh run each time.
  std::string Write(const std::string& text, bool* complete = nullptr) {
    // The statistics start from zero with each run, but the records in db_ are kept, so the
    // classes and totals that classification stores in them are still there on the next Write.
    ctx_ = std::make_unique<ReportContext>();
    ctx_->data = data_.get();
    ctx_->db = &db_;
    // Must come before the template is processed, since keywords and repeat blocks draw on these
    // counts.
    LinkReport_Classify(&db_, &ctx_->stats);
    std::string out;
    // False means a template error ended the page early; out then holds the text produced up to
    // that point.
    bool done = LinkReport_ProcessText(ctx_.get(), text, &out);
    if (complete) *complete = done;
    return out;
  }
  // Usable only after a Write, which creates the context. The next Write replaces the context and
  // leaves an earlier reference dangling.
  const LinkReportStats& stats() const { return ctx_->stats; }

 private:
  std::unique_ptr<LinkAnalysisDataStruct> data_;
  ReportDb db_;
  // Holds plain pointers to data_ and db_. Being declared last, it is destroyed first, while both
  // still exist.
  std::unique_ptr<ReportContext> ctx_;
};

// The start page (its title holds markup) links twice to a missing page, to
// an image without ALT and to a missing outside page whose URL holds markup
// and quotes; a second page has no title.
void SmallSite(Site& s) {
  // The tests refer to these records by index in the order added: 0 the start page, 1 the missing
  // page, 2 the image, 3 the outside page and 4 the untitled page.
  s.Add("localhost", "/index.html", 200, 1, false, "<script>alert(1)</script>", 1000);
  s.Add("localhost", "/gone.html", 404);
  s.Add("localhost", "/pic.gif", 200, 2, false, "", 5000);
  s.Add("other.example", "/a?x=<b>&y=\"q\"", 404, 1, true);
  s.Add("localhost", "/untitled.html", 200, 1, false, "", 300);
  // Set on the image's own record; the suggestion is then reported for the page that links to it.
  s.rec(2).tagFlags = 1;
  // The 2 separates unique from total counts: two broken targets, but 2 + 1 = 3 broken links.
  s.Link(0, 1, 2);
  s.Link(0, 2);
  s.Link(0, 3);
  s.Link(0, 4);
}

// The parentheses show how often the block ran. SD_NEW_PAGE moves on to the next page; when there
// is none, the block ends after the current pass.
const char kBrokenPages[] =
    "%%SD_BEGIN_REPEAT[RT_INTERNAL_PAGE]%%(%%SD_INTERNAL_BROKEN_PAGE_TITLE%%)%%SD_NEW_PAGE%%%%SD_END_REPEAT%%";

// The expected figures follow from SmallSite. Four of the five records are inside, so there are 4
// site files. Four are pages, counting the missing ones, and two of those are 404, hence 50
// percent; the one image among five records gives 20. The missing page is listed among the
// suggestions because it has no title either.
TEST(LinkReportTemplate, KeywordsIfBlocksAndRepeatBlocks) {
  struct Case {
    const char* name;
    const char* text;
    const char* want;
  } cases[] = {
      {"lower-case keyword", "files %%sd_site_files%%.", "files 4."},
      {"unknown keyword stays", "a %%SD_SITE%% b", "a %%SD_SITE%% b"},
      {"IF takes THEN", "%%IF%%%%SD_404_PAGES%%%%THEN%%A%%ELSE%%B%%ENDIF%%!", "A!"},
      {"IF on a repeat type", "%%IF%%%%RT_GRAPHICS_IMAGES%%%%THEN%%img%%ELSE%%none%%ENDIF%%", "img"},
      {"broken links inside", "%%SD_BEGIN_REPEAT[RT_INTERNAL_LINK]%%[%%SD_INTERNAL_BROKEN_LINK%% %%SD_INTERNAL_BROKEN_LINK_INSTANCES%%]%%SD_NEW_LINK%%%%SD_END_REPEAT%%.",
       "[http://localhost/gone.html 2]."},
      {"site-relative display", "%%SD_HTTP_PREFIX_OFF%%%%SD_BEGIN_REPEAT[RT_INTERNAL_LINK]%%%%SD_INTERNAL_BROKEN_LINK%%%%SD_END_REPEAT%%",
       "/gone.html"},
      {"page children", "%%SD_BEGIN_REPEAT[RT_INTERNAL_PAGE]%%%%SD_INTERNAL_BROKEN_PAGE_CHILDREN%%:%%SD_BEGIN_REPEAT[RT_INTERNAL_CHILD]%%%%SD_INTERNAL_BROKEN_PAGE_CHILD%%%%SD_NEW_CHILD%%%%SD_END_REPEAT%%%%SD_NEW_PAGE%%%%SD_END_REPEAT%%",
       "2:http://localhost/gone.html"},
      {"counts", "%%SD_UNIQUE_BROKEN_LINKS%% %%SD_TOTAL_BROKEN_LINKS%% %%SD_404_PAGES%% %%SD_HTML_PAGES%% %%SD_IMAGES%%",
       "2 3 2 4 1"},
      {"percent", "%%SD_404_PAGES_AS_PERCENT%% %%SD_IMAGES_AS_PERCENT%%", "50 20"},
      {"suggestions", "%%SD_BEGIN_REPEAT[RT_SUGGESTION_PAGES]%%<%%SD_BEGIN_REPEAT[RT_SUGGESTION_PROBLEMS]%%%%SD_SUGGESTION_PROBLEM%%;%%SD_NEW_PROBLEM%%%%SD_END_REPEAT%%>%%SD_NEW_PAGE%%%%SD_END_REPEAT%%",
       "<One or more image references on this page is missing the ALT, WIDTH, or HEIGHT tags;>"
       "<This HTML page is missing the TITLE tag;><This HTML page is missing the TITLE tag;>"},
      {"END_REPEAT outside a block ends the page", "a%%SD_END_REPEAT%%b", "a"},
  };
  for (const Case& c : cases) {
    // A new site for each case, because classification writes into the records and a case
    // shouldn't start from another's results.
    Site s;
    SmallSite(s);
    EXPECT_EQ(s.Write(c.text), c.want) << c.name;
  }
}

// Which branch is taken doesn't matter here, only that the item is recognised. An unknown item
// would show a message box and end the page, as TemplateErrorsEndThePageWithTheirMessage expects.
TEST(LinkReportTemplate, EveryTestableItemHasAnIfValue) {
  const char* items[] = {"SD_404_INTERNAL_PAGES", "SD_404_EXTERNAL_PAGES", "SD_404_PAGES",
                         "SD_TOTAL_404_INTERNAL_LINKS", "SD_TOTAL_404_EXTERNAL_LINKS", "SD_TOTAL_BROKEN_LINKS",
                         "SD_OTHER_INTERNAL_PAGES", "SD_OTHER_EXTERNAL_PAGES", "SD_TOTAL_OTHER_INTERNAL_LINKS",
                         "SD_TOTAL_OTHER_EXTERNAL_LINKS", "SD_TOTAL_OTHER_ERRORS", "SD_INVALID_EMAIL_PAGES",
                         "SD_INVALID_EMAIL_LINKS", "SD_TOTAL_SYNTAX_ERRORS", "SD_TIMEOUT",
                         "SD_TOTAL_SUGGESTION_PAGES", "SD_NOCONNECT", "SD_ROOT_REDIRECT_ERROR", "SD_INTERRUPT",
                         "SD_MISSING_TITLE", "SD_IS_BROKEN_LINK", "RT_BIGGEST_PAGE_CHILDREN", "RT_GRAPHICS_IMAGES"};
  for (const char* item : items) {
    Site s;
    SmallSite(s);
    // Catches the message box, which would otherwise wait for a user, and lets the test prove that
    // none came up.
    vxtest::MessageBoxCatcher boxes;
    std::string text = std::string("%%IF%%%%") + item + "%%%%THEN%%a%%ELSE%%b%%ENDIF%%.";
    std::string out = s.Write(text);
    // The final dot shows that processing went on past ENDIF instead of stopping inside the block.
    EXPECT_TRUE(out == "a." || out == "b.") << item << ": " << out;
    EXPECT_TRUE(boxes.boxes().empty()) << item;
  }
}

// The site has no records at all. A repeat block over an empty list still runs once with its
// keywords empty, so "<li>[...]" gives "<li>[]" and not an empty string.
TEST(LinkReportTemplate, EmptyListsAndZeroWholes) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"%%IF%%%%SD_404_PAGES%%%%THEN%%A%%ELSE%%B%%ENDIF%%", "B"},
      {"%%SD_BEGIN_REPEAT[RT_INTERNAL_LINK]%%<li>[%%SD_INTERNAL_BROKEN_LINK%%]%%SD_END_REPEAT%%", "<li>[]"},
      {"%%SD_404_PAGES_AS_PERCENT%%/%%SD_HTML_PAGES_AS_PERCENT%%/%%SD_HTTP_AS_PERCENT%%", "0/0/0"},
      {"%%SD_TRANSFER_RATE%% %%SD_ANALYSIS_TIME%%", "N/A 00:00:00"},
  };
  for (const Case& c : cases) {
    Site s;
    EXPECT_EQ(s.Write(c.text), c.want) << c.text;
  }
  // A whole of zero gives 0 instead of a division by zero; the percent keywords on an empty site
  // depend on it.
  EXPECT_EQ(LinkReport_Percent(7, 0), 0);
  EXPECT_EQ(LinkReport_Percent(1, 3), 33);
}

TEST(LinkReportTemplate, CrawledTextIsEscapedInTextAndAttributes) {
  Site s;
  SmallSite(s);
  EXPECT_EQ(s.Write(kBrokenPages), "(&lt;script&gt;alert(1)&lt;/script&gt;)");
  // The address stands inside a quoted attribute here, so its quotes matter as much as its angle
  // brackets: a bare one would end the href early.
  std::string link = s.Write(
      "%%SD_BEGIN_REPEAT[RT_EXTERNAL_LINK]%%<a href=\"%%SD_EXTERNAL_BROKEN_LINK%%\">x</a>%%SD_END_REPEAT%%");
  EXPECT_EQ(link.find("<b>"), std::string::npos) << link;
  EXPECT_NE(link.find("&lt;b&gt;"), std::string::npos) << link;
  EXPECT_NE(link.find("&amp;y=&quot;q&quot;"), std::string::npos) << link;
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  // With the next check it shows that the template's own markup stays unescaped around the escaped
  // address.
  EXPECT_EQ(link.rfind("<a href=\"", 0), 0u);
  EXPECT_EQ(link.substr(link.size() - 7), "\">x</a>");
  // The owner's description is the user's entry, escaped too.
  strcpy(s.data()->description, "A & <B>");
  EXPECT_EQ(s.Write("%%SD_TITLE_LOG_DESCRIPTION%%"), "A &amp; &lt;B&gt;");
}

// Mode 0 gives the path alone, with a <BR> before the query or fragment; mode 1 gives the full
// address without that break. The crawled text is escaped while the <BR> stays markup, so escaping
// has to come before the break is inserted. The 50-character path keeps its first folder and its
// file name, with "..." for what lies between.
TEST(LinkReportTemplate, DisplayTextShortensBreaksAndEscapesBeforeItsOwnBreak) {
  LinkAnalysisDataStruct data = {};
  LinkPageRecord r = {};
  strcpy(r.host, "localhost");
  r.schemeKind = LINK_SCHEME_HTTP;
  struct Case {
    const char* path;
    const char* mode0;
  } cases[] = {
      {"/a/b/c/d/e.htm", "/a/b/c/d/e.htm"},
      {"/alpha/beta/gamma/delta/epsilon/zeta/eta/theta.htm", "/alpha/.../theta.htm"},
      {"/p.htm?q=<x>&r=1", "/p.htm<BR>?q=&lt;x&gt;&amp;r=1"},
      {"/x.htm#<frag>", "/x.htm<BR>#&lt;frag&gt;"},
  };
  for (const Case& c : cases) {
    strcpy(r.path, c.path);
    EXPECT_EQ(LinkReport_DisplayText(&data, &r, 0), c.mode0) << c.path;
  }
  // One long segment cannot be shortened; it is broken for wrapping.
  std::string segment = "/a/" + std::string(53, 'b') + ".htm";
  strcpy(r.path, segment.c_str());
  // The segment has 3 + 53 + 4 = 60 characters, so there is one blank after the fortieth and 20
  // characters follow it.
  EXPECT_EQ(LinkReport_DisplayText(&data, &r, 0), segment.substr(0, 40) + " " + segment.substr(40));
  strcpy(r.path, "/p.htm?q=<x>");
  EXPECT_EQ(LinkReport_DisplayText(&data, &r, 1), "http://localhost/p.htm?q=&lt;x&gt;");
}

TEST(LinkReportTemplate, BreakLongTextGrowsByOneBlankPerFortyCharacters) {
  std::string t(100, 'x');
  std::string b = LinkReport_BreakLongText(t);
  EXPECT_EQ(b, std::string(40, 'x') + " " + std::string(40, 'x') + " " + std::string(20, 'x'));
  // A blank follows each full group of forty, even the last one with nothing after it: 80
  // characters hold two groups and grow to 82.
  EXPECT_EQ(LinkReport_BreakLongText(std::string(80, 'y')).size(), 82u);
  // Long and with markup: the blanks count characters, not entities.
  std::string marked = std::string(39, 'a') + "<b>";
  // The "<" is the fortieth character and the blank comes right after it. Escaping first would
  // count the four characters of its entity, and the blank would fall inside it and spoil it.
  EXPECT_EQ(LinkReport_EscapeHtml(LinkReport_BreakLongText(marked)), std::string(39, 'a') + "&lt; b&gt;");
  std::string huge(20000, 'z');
  // 20000 / 40 = 500 blanks. The result grows with the input, so a buffer with a fixed allowance
  // for blanks wouldn't do.
  EXPECT_EQ(LinkReport_BreakLongText(huge).size(), 20500u);
}

// Twelve pictures in rows of five make two full rows and a third with two pictures.
TEST(LinkReportTemplate, ThumbnailRowsOfFiveFillWithBlanks) {
  Site s;
  int page = s.Add("localhost", "/index.html", 200, 1, false, "Pictures", 100);
  for (int i = 0; i < 12; ++i) {
    char path[32];
    snprintf(path, sizeof path, "/img%02d.gif", i);
    // Sizes rise with the number, from 1024 bytes for img00 to 12288 for img11, so the order by
    // size is the reverse of the order added.
    s.Link(page, s.Add("localhost", path, 200, 2, false, "", 1024 * (i + 1)));
  }
  // One pass of the block is one table row, and each of its five cells moves on to the next
  // picture itself. Once the pictures run out, the remaining cells of the row get blank.gif.
  std::string out = s.Write(
      "%%SD_HTTP_PREFIX_OFF%%%%SD_BEGIN_REPEAT[RT_THUMBNAILS]%%<tr>"
      "%%SD_THUMBNAIL_IMAGE%%%%SD_NEW_THUMBNAIL%% %%SD_THUMBNAIL_IMAGE%%%%SD_NEW_THUMBNAIL%% "
      "%%SD_THUMBNAIL_IMAGE%%%%SD_NEW_THUMBNAIL%% %%SD_THUMBNAIL_IMAGE%%%%SD_NEW_THUMBNAIL%% "
      "%%SD_THUMBNAIL_IMAGE%%%%SD_NEW_THUMBNAIL%%</tr>%%SD_END_REPEAT%%");
  // Largest first; the third row has two pictures and three blanks.
  EXPECT_EQ(out.substr(0, 22), "<tr>/img11.gif /img10.");
  // The two smallest pictures come last, img01 with 2048 bytes before img00 with 1024.
  EXPECT_NE(out.find("<tr>/img01.gif /img00.gif blank.gif blank.gif blank.gif</tr>"), std::string::npos) << out;
  // No row may start after the one that holds img00, so the filling blanks don't lead to a further
  // row.
  EXPECT_EQ(out.find("<tr>", out.find("img00")), std::string::npos);
}

TEST(LinkReportTemplate, RowColoursAlternateAcrossTags) {
  // The colours are kept outside the report context and outlast a run, so they are reset before
  // this test and again at its end for the tests that follow.
  LinkReport_ResetColours();
  Site s;
  // The first change picks the odd colour, keep repeats it, and the second change moves to the
  // even one. The text colour wasn't set, so it shows its default of black.
  EXPECT_EQ(s.Write("%%ODDBGCOLOR[#112233]%%%%EVENBGCOLOR[#445566]%%"
                    "%%BGCOLORCHANGE%% %%BGCOLORKEEP%% %%BGCOLORCHANGE%% %%TEXTCOLORKEEP%%"),
            "#112233 #112233 #445566 #000000");
  LinkReport_ResetColours();
}

// The output stops just before the faulty tag: the "a" stays, while nothing of the block and no
// "b" after it is written.
TEST(LinkReportTemplate, TemplateErrorsEndThePageWithTheirMessage) {
  struct Case {
    const char* text;
    const char* want;
    const char* message;
  } cases[] = {
      {"a%%IF%%%%SD_404_PAGES%%%%THEN%%x%%ENDIF%%b", "a",
       "Incomplete IF THEN ELSE ENDIF conditional statement inside the template file."},
      {"a%%IF%%%%SD_404_PAGES%%%%ELSE%%x%%THEN%%y%%ENDIF%%b", "a",
       "Incorrect operator order for the IF THEN ELSE ENDIF conditional statement inside the template file."},
      {"a%%IF%% THEN%%x%%ELSE%%y%%ENDIF%%", "a",
       "Missing item-to-test in an IF THEN ELSE ENDIF conditional statement inside the template file."},
      {"a%%IF%%%%SD_SITE_FILES%%%%THEN%%x%%ELSE%%y%%ENDIF%%", "a",
       "Unrecognized item-to-test:\r\nSD_SITE_FILES\r\nfound in an IF THEN ELSE ENDIF conditional statement "
       "inside the template file."},
      {"a%%SD_BEGIN_REPEAT[RT_NOTHING]%%x%%SD_END_REPEAT%%b", "a",
       "Missing or unrecognized repeat data type:\r\nSD_BEGIN_REPEAT[RT_NOTHING]\r\nfound in the report template "
       "file."},
  };
  for (const Case& c : cases) {
    Site s;
    SmallSite(s);
    vxtest::MessageBoxCatcher boxes;
    // Starts as true so that the false expected below has to come from the run.
    bool complete = true;
    EXPECT_EQ(s.Write(c.text, &complete), c.want) << c.text;
    EXPECT_FALSE(complete) << c.text;
    // An ASSERT, because the next line reads the first box and there must be one.
    ASSERT_EQ(boxes.boxes().size(), 1u) << c.text;
    EXPECT_EQ(boxes.boxes()[0].text, c.message);
  }
}

TEST(LinkReportStatistics, PagesLinksAndRedirects) {
  Site s;
  SmallSite(s);
  // Becomes record 5; the next Add becomes record 6.
  int moved = s.Add("localhost", "/new.html", 200, 1, false, "New", 10);
  s.rec(moved).preRedirectUrl = 1;  // found through a redirect
  s.rec(moved).redirectStatus = 301;
  s.Link(0, moved);
  int bare = s.Add("localhost", "/bare.html", 200, 1, false, "Bare", 10);
  // Gives page 4 a child, while the new page itself links nowhere.
  s.Link(4, bare);
  // The empty template produces no text; the call is there for the classification it runs first.
  s.Write("");
  const LinkReportStats& st = s.stats();
  // The page that links twice to one missing page counts once per side.
  EXPECT_EQ(st.brokenPages[0], 1);
  // Index 0 counts the inside and index 1 the outside. The start page links to a broken target on
  // each side, so it adds one to both.
  EXPECT_EQ(st.brokenPages[1], 1);
  EXPECT_EQ(s.rec(0).totalsA[0], 1u);
  EXPECT_EQ(s.rec(0).totalsB[0], 1u);
  // References count occurrences, so the double link to the missing page gives 2 where the page
  // count gives 1.
  EXPECT_EQ(st.broken[0].refs, 2);
  EXPECT_EQ(st.redirected[0].links, 1);
  // The redirect's own answer replaces the 200 of the page it led to.
  EXPECT_EQ(s.rec(moved).status, 301);
  EXPECT_TRUE(s.rec(bare).reportClasses & kRcCleanPage);  // no children
  EXPECT_FALSE(s.rec(0).reportClasses & kRcCleanPage);
  // The page's own length plus that of the image it shows. The 300 and 10 bytes of the pages it
  // links to are left out.
  EXPECT_EQ(s.rec(0).pageSize, 1000 + 5000);
  EXPECT_TRUE(s.rec(4).tagFlags & kTagNoTitle);
  // The two pages without a title (one of them missing) and the page with
  // an image without ALT.
  EXPECT_EQ(st.suggestionPages, 3);
}

TEST(LinkReportTemplate, StripBlocksLeavesTheRest) {
  EXPECT_EQ(LinkReport_StripBlocks("a<!-- STRIP -->x<!-- END STRIP -->y<!-- STRIP -->z<!-- END STRIP -->"), "ay");
  // Without an end marker nothing is removed, so an unclosed block can't swallow the rest of the
  // page.
  EXPECT_EQ(LinkReport_StripBlocks("a<!-- STRIP -->x"), "a<!-- STRIP -->x");
}

}  // namespace

namespace {

// DOZAZADO.DAT of one record (a redirected page) with the given header
// version; the reference and text files are empty but for their headers.
std::unique_ptr<LinkAnalysisDataStruct> SmallDatabase(const vxtest::TempFolder& tmp, int32_t version) {
  // The caller's folder has to outlive the result, whose paths point into it.
  LinkDatabaseHeader h = MakeDatabaseHeader(false);
  // The two tests below use 1 for a version that is refused and 2 for one that is accepted.
  h.version = version;
  LinkPageRecord r = {};
  strcpy(r.host, "localhost");
  strcpy(r.path, "/moved/VX_ERROR00000042.html");
  r.schemeKind = LINK_SCHEME_HTTP;
  r.contentClass = 1;
  r.status = 200;
  r.preRedirectUrl = 1;
  r.redirectStatus = 302;
  // The structs are written as raw bytes, which is the file's own layout: a header, then the
  // records one after another.
  std::string header(reinterpret_cast<const char*>(&h), sizeof h);
  tmp.write("DOZAZADO.DAT", header + std::string(reinterpret_cast<const char*>(&r), sizeof r));
  tmp.write("DOZAZADO.REF", header);
  tmp.write("DOZAZADO.DYD", header);
  auto d = std::make_unique<LinkAnalysisDataStruct>();
  memset(d.get(), 0, sizeof *d);
  strcpy(d->datPath, tmp.file("DOZAZADO.DAT").c_str());
  strcpy(d->refPath, tmp.file("DOZAZADO.REF").c_str());
  strcpy(d->dydPath, tmp.file("DOZAZADO.DYD").c_str());
  strcpy(d->dataFolder, tmp.path().c_str());
  strcpy(d->webServerName, "localhost");
  return d;
}

TEST(LinkReportRun, AnOldDatabaseIsRefusedAndLeftAsItWas) {
  vxtest::TempFolder tmp;
  auto data = SmallDatabase(tmp, 1);
  // Read before the run, so that any write to the refused database, even to its header, would
  // show.
  const std::string before = tmp.read("DOZAZADO.DAT");
  vxtest::MessageBoxCatcher boxes;
  EXPECT_FALSE(VXLA_GenerateLinkAnalysisSummary(nullptr, data.get(), nullptr, nullptr));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Invalid or out-of-date database version.");
  EXPECT_EQ(tmp.read("DOZAZADO.DAT"), before);
}

TEST(LinkReportRun, TheClassesStayInTheDatabaseAndASecondRunChangesNothing) {
  vxtest::TempFolder tmp;
  auto data = SmallDatabase(tmp, 2);
  EXPECT_TRUE(VXLA_GenerateLinkAnalysisSummary(nullptr, data.get(), nullptr, nullptr));
  const std::string once = tmp.read("DOZAZADO.DAT");
  LinkPageRecord r;
  // One record went in and one must come out. The check also guards the copy below against reading
  // past the end of the string.
  ASSERT_EQ(once.size(), kHeaderSize + sizeof r);
  memcpy(&r, once.data() + kHeaderSize, sizeof r);
  EXPECT_STREQ(r.path, "/moved.html");  // the spider's error marker and serial go
  EXPECT_EQ(r.status, 302);             // the first answer of the redirect
  // Compared as a whole, so a class too many fails as well as one too few. The page counts as
  // clean because it has no children.
  EXPECT_EQ(r.reportClasses, kRcHtmlPage | kRcRedirected | kRcCleanPage);
  EXPECT_TRUE(r.tagFlags & kTagNoTitle);
  EXPECT_TRUE(VXLA_GenerateLinkAnalysisSummary(nullptr, data.get(), nullptr, nullptr));
  // The second run reads what the first one wrote back. Identical bytes mean that classes aren't
  // added up from run to run and that the path and status, once corrected, aren't altered again.
  EXPECT_EQ(tmp.read("DOZAZADO.DAT"), once);
}

}  // namespace
