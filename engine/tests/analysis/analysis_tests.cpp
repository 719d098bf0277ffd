// The per-hit analysis and its settings: hits fed into loaded tables are
// checked section by section against counts worked out by hand (visits and
// their time-out, entry and exit pages, paths, search words and phrases,
// agents, domains, countries, intranet entries, errors), and a real session
// over a small log shows the profile's filters keeping and dropping hits.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analysis_run_caches.h"
#include "analysis_settings.h"
#include "analysis_tables_report.h"
#include "brisklane_db.h"
#include "engine_register.h"
#include "engine_texts.h"
#include "folders.h"
#include "hit_classify.h"
#include "label_translation.h"
#include "per_hit_analysis.h"
#include "per_hit_analysis_internal.h"
#include "quillan_ini.h"
#include "quillan_profile.h"
#include "quillan_register.h"
#include "realtime_slots.h"
#include "report_language_paths.h"
#include "report_sections.h"
#include "report_session.h"
#include "report_vars.h"
#include "run_context.h"
#include "section_ordering.h"
#include "top_lists.h"
#include "visit_book.h"
#include "engine_fixture.h"
#include "vx_testkit.h"

namespace {

constexpr uint32_t kMonday = 1704103200;  // 2024-01-01 10:00:00 UTC, a Monday

void WriteText(const std::string& path, const std::string& text) {
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD n = 0;
  WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
  CloseHandle(f);
}

// A hit built by hand; its texts live with it.
struct Hit {
  RirRecord r{};
  std::string url, referrer, agent, cookie, user, protocol = "HTTP/1.0";
  Hit(const char* host, uint32_t time, const char* page, DWORD status = 200) : url(page) {
    r.dwFromReader = 1;
    r.wLogFormat = 1;
    r.tHitTime = time;
    r.dwStatus = status;
    r.bSuccess = status < 400;
    r.dwBytes = 1000;
    strncpy(r.szHostName, host, sizeof r.szHostName - 1);
    strcpy(r.szDomain, "Numeric IP");
  }
  Hit& Domain(const char* d) {
    strncpy(r.szDomain, d, sizeof r.szDomain - 1);
    return *this;
  }
  Hit& Ref(const char* t) {
    referrer = t;
    return *this;
  }
  Hit& Agent(const char* t) {
    agent = t;
    return *this;
  }
  Hit& Cookie(const char* t) {
    cookie = t;
    return *this;
  }
  Hit& Method(WORD m) {
    r.wMethod = m;
    return *this;
  }
  RirRecord* Sync() {
    r.lpszURL = url.data();
    r.lpszReferrer = referrer.data();
    r.lpszUserAgent = agent.data();
    r.lpszCookie = cookie.empty() ? nullptr : cookie.data();
    r.lpszUserName = user.data();
    r.lpszProtocol = protocol.data();
    return &r;
  }
};

class Analysis : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    program_ = new vxtest::TempFolder;
    Engine_SetProgramFolder(program_->path());
    ReportFiles_SetProgramFolder(program_->path());
    enginetest::CopyReportLanguage(*program_);
    WriteText(program_->file("vxm_log\\vxm_log.ini"), "[Defaults]\r\nMaxTopCount=\r\nCachedTime=1800\r\n");
    WriteText(program_->file("vexlane.ini"), "[Language]\r\nCountry=US\r\n");
    WriteText(program_->file("keywords.ini"),
              "[SearchEngines]\r\nEngine1=Finder\r\n[Finder]\r\nID1=finder.example\r\nKeywordIndicator1=q=\r\n");
    WriteText(program_->file("VXINTRA.TXT"),
              "Head Office,Acme Tools,Springfield,IL,US,192.0.2.0/24\r\n"
              "Lab,Acme Labs,Boston,MA,US,lab.acme.example\r\n"
              "too,few,fields,here\r\n");
    WriteText(program_->file("ADVIEWS.TXT"), "\"banner top\" \"clickad\" \"Spring sale\"\r\n");
  }
  static void TearDownTestSuite() { delete program_; }

  void SetUp() override {
    for (ReportSection& s : run_.sections) {
      s.Selected = 1;
      s.Empty = 1;
    }
    run_.sections[SECTION_ObsoleteTopPaths].Selected = 0;
    AnalysisSettingsSource source;
    std::string top = program_->path() + "\\";
    source.topFolder = top.c_str();
    source.start = kMonday - 36000;  // the day's midnight
    source.end = source.start + 7 * 86400 - 1;
    ASSERT_EQ(LoadAnalysisSettingsFrom(source, 1, &handle_, &tables_), 1);
    tables_->Run = &run_;
    context_.topFolder = program_->path().c_str();
    top_ = top;
    context_.topFolder = top_.c_str();
  }
  void TearDown() override { ReleaseAnalysisTables(&handle_, &tables_); }

  void Feed(Hit& h) { ASSERT_EQ(AnalyzeHit(context_, tables_, h.Sync()), 1); }
  void Feed(Hit&& h) { Feed(h); }

  const NameTable* Item(int section, const char* label) const {
    SummaryTable* t = section < 0 ? tables_->Template.TopUsersPtr : &tables_->Template.TopTablesPtr[section];
    uint32_t position = 0;
    if (!t->vxCount || !FindItemByName(label, t, 0, &position)) return nullptr;
    return t->ItemArray[t->SortIndex[position]];
  }
  // Hits of a label, -1 when the section has no such item.
  int Hits(int section, const char* label) const {
    const NameTable* item = Item(section, label);
    return item ? static_cast<int>(item->vxTotalByHits) : -1;
  }
  int Users(int section, const char* label) const {
    const NameTable* item = Item(section, label);
    return item ? static_cast<int>(item->vxTotalByUsers) : -1;
  }
  std::string Labels(int section) const {
    SummaryTable* t = &tables_->Template.TopTablesPtr[section];
    UpdateSortIndex(t);
    std::string all;
    for (uint32_t i = 0; i < t->vxCount; ++i) all += std::string("[") + t->ItemArray[t->SortIndex[i]]->vxString + "]";
    return all;
  }
  uint32_t Visits() const {
    uint32_t sum = 0;
    for (uint32_t v : tables_->Template.IntervalVisits) sum += v;
    return sum;
  }

  static vxtest::TempFolder* program_;
  HGLOBAL handle_ = nullptr;
  AnalysisTables* tables_ = nullptr;
  RunContext run_;
  HitContext context_;
  std::string top_;
};
vxtest::TempFolder* Analysis::program_ = nullptr;

TEST_F(Analysis, SettingsComeFromTheFilesWithTheirDefaults) {
  EXPECT_EQ(tables_->MaxTopCount, 500u);  // present but empty
  EXPECT_EQ(tables_->CachedTime, 1800u);
  EXPECT_EQ(tables_->MaxCachedCount, 4000u);
  EXPECT_STREQ(tables_->HomeCountry, "US");
  EXPECT_EQ(tables_->DocumentTypesCount, 6);
  EXPECT_EQ(tables_->SuffixCount, 8);
  EXPECT_EQ(tables_->IntervalLength, 86400u);
  EXPECT_EQ(tables_->IntervalCount, 7);
  EXPECT_EQ(tables_->IntervalKind, 9);

  ASSERT_EQ(tables_->IntranetCount, 2);  // the four-field line is dropped
  EXPECT_EQ(tables_->Intranet[0]->kind, static_cast<uint32_t>(INTRANET_SUBNET));
  EXPECT_STREQ(tables_->Intranet[0]->company, "Acme Tools");
  const IntranetEntry* lab = tables_->Intranet[1];
  EXPECT_EQ(lab->kind, static_cast<uint32_t>(INTRANET_HOSTNAME));
  ASSERT_EQ(lab->labelCount, 3);
  EXPECT_STREQ(lab->labels, "lab");
  EXPECT_STREQ(lab->labels + 4, "acme");

  ASSERT_EQ(tables_->AdViewCount, 1);
  EXPECT_EQ(tables_->AdViews[0]->ViewCount, 2);
  EXPECT_STREQ(tables_->AdViews[0]->ViewPatterns, "BANNER");
  EXPECT_STREQ(tables_->AdViews[0]->ViewPatterns + 7, "TOP");

  HGLOBAL cloneHandle = nullptr;
  AnalysisTables* clone = nullptr;
  ASSERT_EQ(CloneAnalysisSettingsFrom(tables_, top_.c_str(), 0, &cloneHandle, &clone), 1);
  EXPECT_EQ(clone->AdViews[0]->ViewCount, 2);
  EXPECT_STREQ(clone->AdViews[0]->ViewPatterns + 7, "TOP");
  EXPECT_EQ(clone->Intranet[1]->labelCount, 3);
  EXPECT_EQ(clone->SuffixCount, 8);
  EXPECT_STREQ(clone->SuffixNames[7], tables_->SuffixNames[7]);
  EXPECT_NE(clone->SuffixNames[7], tables_->SuffixNames[7]);
  EXPECT_EQ(clone->IntervalBase, tables_->IntervalBase);
  ReleaseAnalysisTables(&cloneHandle, &clone);
}

TEST_F(Analysis, DailyIntervalsStartAtUtcMidnight) {
  HGLOBAL h = nullptr;
  AnalysisTables* other = nullptr;
  AnalysisSettingsSource source;
  source.topFolder = top_.c_str();
  source.start = kMonday + 1234;
  source.end = source.start + 10 * 86400;
  ASSERT_EQ(LoadAnalysisSettingsFrom(source, 0, &h, &other), 1);
  EXPECT_EQ(other->IntervalLength, 86400u);
  EXPECT_EQ(other->IntervalKind, 10);
  EXPECT_EQ(other->IntervalCount, 11);
  EXPECT_EQ(other->IntervalBase, source.start - source.start % 86400);
  EXPECT_EQ(other->StartTime, source.start);
  ReleaseAnalysisTables(&h, &other);
}

TEST_F(Analysis, EighteenHundredSecondsKeepAVisitAndOneMoreStartsOne) {
  Feed(Hit("198.51.100.1", kMonday, "/a.html"));
  Feed(Hit("198.51.100.1", kMonday + 1800, "/b.html"));
  EXPECT_EQ(Visits(), 1u);
  Feed(Hit("198.51.100.1", kMonday + 1800 + 1801, "/c.html"));
  EXPECT_EQ(Visits(), 2u);
  EXPECT_EQ(tables_->Template.TodaysUsers, 2u);
  EXPECT_EQ(Hits(SECTION_TopEntry, "/a.html"), 1) << Labels(SECTION_TopEntry);
  EXPECT_EQ(Hits(SECTION_TopEntry, "/c.html"), 1);
  EXPECT_EQ(Hits(SECTION_TopEntry, "/b.html"), -1);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/b.html"), 1);
  EXPECT_EQ(Hits(SECTION_TopUsers, "198.51.100.1"), 3);
  EXPECT_EQ(Users(SECTION_TopUsers, "198.51.100.1"), 2);
  EXPECT_EQ(tables_->Template.DocumentHits, 3u);
}

// A visit enters at its first page, as Most Requested Pages tells pages:
// what a browser fetches before it (pictures, styles, scripts) is no entry
// page, and a visit that saw no page has none.
TEST_F(Analysis, EntryPagesAreTheFirstPageOfAVisit) {
  uint32_t t = kMonday;
  for (const char* url : {"/logo.png", "/site.css", "/app.js", "/favicon.ico", "/shop/", "/b.html"})
    Feed(Hit("198.51.100.7", t++, url));
  Feed(Hit("198.51.100.8", t++, "/logo.png"));
  Feed(Hit("198.51.100.8", t++, "/favicon.ico"));
  Feed(Hit("198.51.100.9", t++, "/favicon.ico"));
  Feed(Hit("198.51.100.9", t++, "/cgi/find.pl?q=1").Method(RIR_METHOD_GET));
  Feed(Hit("198.51.100.9", t++, "/b.html"));
  EXPECT_EQ(Visits(), 3u);
  EXPECT_EQ(Labels(SECTION_TopEntry), "[/cgi/find.pl][/shop/]");
  EXPECT_EQ(Hits(SECTION_TopEntry, "/shop/"), 1);
  EXPECT_EQ(Users(SECTION_TopEntry, "/shop/"), 1);
  // The same visitor's next visit enters again.
  Feed(Hit("198.51.100.7", t + 4000, "/logo.png"));
  Feed(Hit("198.51.100.7", t + 4001, "/b.html"));
  EXPECT_EQ(Hits(SECTION_TopEntry, "/b.html"), 1) << Labels(SECTION_TopEntry);
}

// The shipped default lists today's dynamic pages among the documents; a
// list of the site's own in the module INI still decides.
TEST_F(Analysis, ShippedDocumentTypesIncludeDynamicPages) {
  const std::string ini = program_->file("vxm_log\\vxm_log.ini");
  struct Case {
    const char* list;  // null: the shipped file
    std::vector<std::pair<const char*, int>> pages;
  } cases[] = {
      {nullptr, {{"php", 1}, {"aspx", 1}, {"jsp", 1}, {"htm", 1}, {"png", 0}, {"css", 0}, {"js", 0}}},
      {"[Defaults]\r\nDocumentTypes=htm html\r\n", {{"php", 0}, {"html", 1}}},
  };
  for (const Case& c : cases) {
    if (c.list) WriteText(ini, c.list);
    else ASSERT_TRUE(CopyFileA(vxtest::product_file("vxm_log\\vxm_log.ini").c_str(), ini.c_str(), FALSE));
    HGLOBAL h = nullptr;
    AnalysisTables* t = nullptr;
    AnalysisSettingsSource source;
    source.topFolder = top_.c_str();
    source.start = kMonday;
    source.end = kMonday + 86399;
    ASSERT_EQ(LoadAnalysisSettingsFrom(source, 0, &h, &t), 1);
    for (const auto& [ext, document] : c.pages) {
      std::string page = std::string("/page.") + ext;
      EXPECT_EQ(IsDocumentURL(t->DocumentTypesCount, t->DocumentTypes, page.c_str(), ext), document)
          << (c.list ? c.list : "shipped") << " " << ext;
    }
    ReleaseAnalysisTables(&h, &t);
  }
  WriteText(ini, "[Defaults]\r\nMaxTopCount=\r\nCachedTime=1800\r\n");
}

// A report without the page sections still shows how many pages were seen.
TEST_F(Analysis, PageViewsAreCountedWithoutThePageSections) {
  for (int section : {SECTION_TopDocuments, SECTION_TopEntry, SECTION_TopExit, SECTION_TopPaths, SECTION_TopSinglePage,
                      SECTION_TopBottom})
    run_.sections[section].Selected = 0;
  Feed(Hit("198.51.100.1", kMonday, "/a.html"));
  Feed(Hit("198.51.100.1", kMonday + 60, "/b.html"));
  EXPECT_EQ(tables_->Template.DocumentHits, 2u);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/a.html"), -1);
}

TEST_F(Analysis, ACookieKeepsTheVisitAcrossAddresses) {
  Feed(Hit("198.51.100.1", kMonday, "/a.html"));
  Feed(Hit("198.51.100.1", kMonday + 10, "/b.html").Cookie("id=7"));
  Feed(Hit("198.51.100.99", kMonday + 20, "/c.html").Cookie("id=7"));
  EXPECT_EQ(Visits(), 1u);
  const NameTable* visitor = Item(-1, "id=7");
  ASSERT_NE(visitor, nullptr);
  EXPECT_EQ(visitor->vxTotalByHits, 3u);
  // Top users go by address, also where a visitor's label is the address's
  // name only since a cookie took its place.
  Feed(Hit("id=7", kMonday + 30, "/d.html"));
  Feed(Hit("id=7", kMonday + 40, "/e.html"));
  EXPECT_EQ(visitor->vxTotalByHits, 5u);
  EXPECT_EQ(Hits(SECTION_TopUsers, "198.51.100.1"), 2);
  EXPECT_EQ(Hits(SECTION_TopUsers, "198.51.100.99"), 1);
  EXPECT_EQ(Hits(SECTION_TopUsers, "id=7"), 2);
}

TEST_F(Analysis, VisitsEndInExitPagesPathsAndSinglePages) {
  Feed(Hit("198.51.100.1", kMonday, "/index.html"));
  Feed(Hit("198.51.100.1", kMonday + 10, "/b.html"));
  Feed(Hit("198.51.100.1", kMonday + 30, "/c.html"));
  Feed(Hit("198.51.100.2", kMonday + 40, "/b.html"));
  Feed(Hit("198.51.100.3", kMonday + 50, "/b.html"));
  Feed(Hit("198.51.100.3", kMonday + 55, "/b.html"));
  FinishAnalysis(tables_);
  EXPECT_EQ(Hits(SECTION_TopEntry, "/b.html"), 2);
  EXPECT_EQ(Hits(SECTION_TopExit, "/c.html"), 1) << Labels(SECTION_TopExit);
  EXPECT_EQ(Hits(SECTION_TopExit, "/b.html"), 2);
  EXPECT_EQ(Hits(SECTION_TopSinglePage, "/b.html"), 2) << Labels(SECTION_TopSinglePage);
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopSinglePage].vxCount, 1u);
  // Paths: the document item numbers of index, b and c, then b alone.
  uint32_t index = 0, b = 0, c = 0;
  SummaryTable* docs = &tables_->Template.TopTablesPtr[SECTION_TopDocuments];
  for (uint32_t i = 0; i < docs->vxCount; ++i) {
    std::string label = docs->ItemArray[i]->vxString;
    (label == "/index.html" ? index : label == "/b.html" ? b : c) = i;
  }
  char path[40];
  snprintf(path, sizeof path, "%08x%08x%08x", index, b, c);
  EXPECT_EQ(Hits(SECTION_TopPaths, path), 1) << Labels(SECTION_TopPaths);
  snprintf(path, sizeof path, "%08x", b);
  EXPECT_EQ(Hits(SECTION_TopPaths, path), 2);
  // Only the first visit has steps between pages: 10 + 20 seconds; the
  // third visit's repeated page gives one step of 5 seconds.
  EXPECT_EQ(tables_->Template.UserSessionsTimeCount, 2u);
  EXPECT_EQ(tables_->Template.UserSessionsTime, 35u);
  // Users on a document count once per visitor.
  EXPECT_EQ(Users(SECTION_TopDocuments, "/b.html"), 3);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/b.html"), 4);
}

TEST_F(Analysis, ExpiredVisitsEndWhileTheAnalysisRuns) {
  Feed(Hit("198.51.100.1", kMonday, "/a.html"));
  Feed(Hit("198.51.100.1", kMonday + 60, "/b.html"));
  Feed(Hit("198.51.100.2", kMonday + 4000, "/c.html"));  // 198.51.100.1 expires here
  EXPECT_EQ(Hits(SECTION_TopExit, "/b.html"), 1) << Labels(SECTION_TopExit);
  EXPECT_EQ(Hits(SECTION_TopExit, "/c.html"), -1);
  EXPECT_EQ(tables_->Template.UserSessionsTime, 60u);
}

// A visit whose last page no longer has its row still counts its time and
// its path; only the exit row, which needs the page's name, is skipped.
TEST_F(Analysis, AVisitEndsWhenItsLastPageRowHasGone) {
  Feed(Hit("198.51.100.1", kMonday, "/a.html"));
  Feed(Hit("198.51.100.1", kMonday + 60, "/b.html"));
  NameTable* visitor = const_cast<NameTable*>(Item(-1, "198.51.100.1"));
  ASSERT_NE(visitor, nullptr);
  visitor->vxLastPageEntryItem = tables_->Template.TopTablesPtr[SECTION_TopDocuments].vxCount + 5;
  FinishAnalysis(tables_);
  EXPECT_EQ(tables_->Template.UserSessionsTimeCount, 1u);
  EXPECT_EQ(tables_->Template.UserSessionsTime, 60u);
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopPaths].vxCount, 1u);
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopExit].vxCount, 0u);
}

// A long visit's entries, written into its row when the rows are synced:
// each page, directory, download and ad a user was counted on once, in the
// order first met, and the path's first six steps with a repeated step
// dropped.
TEST_F(Analysis, ALongVisitSyncsItsEntriesIntoItsRow) {
  const char* host = "198.51.100.7";
  const char* pages[] = {"/a.html", "/b.html",      "/a.html", "/c.html", "/c.html",     "/dir/d.html",
                         "/e.html", "/files/x.zip", "/f.html", "/a.html", "/banner/top.gif"};
  uint32_t at = kMonday;
  for (const char* page : pages) Feed(Hit(host, at += 10, page));
  Feed(Hit(host, at += 10, "/form.cgi").Method(RIR_METHOD_POST));
  Feed(Hit(host, at += 10, "/form.cgi").Method(RIR_METHOD_POST));
  Feed(Hit("192.0.2.50", at += 10, "/c.html"));  // another visit, beside it

  const NameTable* visitor = Item(-1, host);
  ASSERT_NE(visitor, nullptr);
  ASSERT_EQ(SyncVisitorRows(tables_), 1);
  ASSERT_NE(visitor->vxTopNames, nullptr);
  ASSERT_EQ(visitor->vxTopNamesCount, static_cast<uint32_t>(VISITOR_TOP_NAMES));
  const auto* entries = static_cast<const TopNameTable*>(visitor->vxTopNames);
  auto labels = [&](uint32_t type, int section) {
    const SummaryTable& t = tables_->Template.TopTablesPtr[section];
    std::string all;
    for (uint16_t i = 0; i < entries[type].count; ++i) {
      uint32_t n = type == VISITOR_PATH_ENTRY ? entries[type].pathSteps[i] : entries[type].itemNumbers[i];
      if (type == VISITOR_PATH_ENTRY) all += (n >> 16) == PATH_KIND_FORM ? "F" : "D";
      all += std::string("[") + t.ItemArray[n & 0xFFFF]->vxString + "]";
    }
    return all;
  };
  EXPECT_EQ(labels(TOPNAME_DOCUMENTS, SECTION_TopDocuments), "[/a.html][/b.html][/c.html][/dir/d.html][/e.html][/f.html]");
  EXPECT_EQ(labels(VISITOR_PATH_ENTRY, SECTION_TopDocuments), "D[/a.html]D[/b.html]D[/a.html]D[/c.html]D[/dir/d.html]D[/e.html]");
  EXPECT_EQ(labels(TOPNAME_FORMS, SECTION_TopForms), "[/form.cgi]");
  EXPECT_EQ(labels(TOPNAME_DIRECTORIES, SECTION_TopDirectory), "[/][/dir][/files][/banner]");
  EXPECT_EQ(labels(TOPNAME_DOWNLOADS, SECTION_TopDownloads), "[/files/x.zip]");
  EXPECT_EQ(labels(TOPNAME_AD_VIEWS, SECTION_TopAdViews), "[Spring sale]");
  for (uint32_t type : {TOPNAME_UPLOADS, TOPNAME_AD_CLICKS}) EXPECT_EQ(entries[type].count, 0) << type;
  // Each page counted the visit's user once.
  EXPECT_EQ(Users(SECTION_TopDocuments, "/a.html"), 1);
  EXPECT_EQ(Users(SECTION_TopDocuments, "/c.html"), 2);
  EXPECT_EQ(Users(SECTION_TopForms, "/form.cgi"), 1);

  // The synced row ends as the visit would have.
  FinishAnalysis(tables_);
  EXPECT_EQ(Hits(SECTION_TopExit, "/form.cgi"), 1);
  EXPECT_EQ(Users(SECTION_TopSinglePage, "/c.html"), 1);  // the other visit's only page
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopPaths].vxCount, 2u);
}

// A visitor's entries keep page numbers in 16 bits: once the documents
// section holds 65,536 rows, a new page is counted on its "Others" row
// (no number of it reaches a visitor's entries, where it would wrap onto
// page 0), and the run keeps how many pages went there for the report.
TEST_F(Analysis, PagesPastSixteenBitNumbersFoldIntoOthers) {
  char host[32], page[32];
  for (uint32_t i = 0; i < 0x10000; ++i) {
    snprintf(host, sizeof host, "10.0.0.%u", i >> 8);  // 256 pages a visitor
    snprintf(page, sizeof page, "/p%u.html", i);
    Feed(Hit(host, kMonday, page));
  }
  ASSERT_EQ(tables_->Template.TopTablesPtr[SECTION_TopDocuments].vxCount, 0x10000u);
  Feed(Hit("10.0.0.0", kMonday + 10, "/new.html"));  // the visitor of /p0.html
  Feed(Hit("192.0.2.1", kMonday + 20, "/new.html"));
  Feed(Hit("192.0.2.2", kMonday + 30, "/other.html"));
  Feed(Hit("192.0.2.2", kMonday + 40, "/p0.html"));  // a kept page is still counted on its row
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopDocuments].vxCount, 0x10001u);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/new.html"), -1);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "Others"), 3);
  EXPECT_EQ(Users(SECTION_TopDocuments, "Others"), 2);  // the visits that started there
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/p0.html"), 2);
  EXPECT_EQ(Users(SECTION_TopDocuments, "/p0.html"), 2);
  EXPECT_EQ(AnalysisRunCaches_FoldedCount(tables_, SECTION_TopDocuments), 2u);
  EXPECT_EQ(tables_->Template.DocumentHits, 0x10004u);

}

TEST_F(Analysis, SearchWordsAndPhrasesOfAReferrer) {
  Feed(Hit("198.51.100.1", kMonday, "/a.html").Ref("http://www.finder.example/search?q=New+York&x=1"));
  Feed(Hit("198.51.100.1", kMonday + 5, "/b.html").Ref("http://www.finder.example/search?q=new+york+and+more"));
  Feed(Hit("198.51.100.2", kMonday + 9, "/b.html").Ref("http://other.example/?q=ignored"));
  EXPECT_EQ(Hits(SECTION_TopSearchEngines, "new"), 2) << Labels(SECTION_TopSearchEngines);
  EXPECT_EQ(Hits(SECTION_TopSearchEngines, "york"), 2);
  EXPECT_EQ(Users(SECTION_TopSearchEngines, "new"), 1);
  EXPECT_EQ(Hits(SECTION_TopSearchEngines, "and"), -1);
  EXPECT_EQ(Hits(SECTION_TopSearchEngines, "ignored"), -1);
  EXPECT_EQ(Hits(SECTION_TopSearchKeyPhrases, "new york"), 1) << Labels(SECTION_TopSearchKeyPhrases);
  EXPECT_EQ(Hits(SECTION_TopSearchKeywords, "Finder"), 2);
  EXPECT_EQ(Hits(SECTION_TopSearchPhraseEngines, "Finder"), 2);
  const NameTable* engine = Item(SECTION_TopSearchKeywords, "Finder");
  ASSERT_NE(engine, nullptr);
  auto** details = static_cast<SearchDetail**>(engine->vxTopNames);
  ASSERT_GE(engine->vxTopNamesCount, 2u);
  EXPECT_STREQ(details[0]->Text, "more");
  EXPECT_EQ(details[1]->Hits, 2u);  // "new"
  EXPECT_EQ(details[1]->Sessions, 1u);
  // Referrers of new visits only, the query cut after 35 characters.
  EXPECT_EQ(Hits(SECTION_TopReferers, "http://www.finder.example/search?q=New+York&x=1"), 1);
  EXPECT_EQ(Hits(SECTION_TopReferingSites, "http://www.finder.example/"), 1);
  EXPECT_EQ(Hits(SECTION_TopReferingSites, "http://other.example/"), 1);
}

// A referrer is read against the engine list once when it brings no search,
// and every time it does: the answer kept for one referrer must not skip
// another's words, nor an engine's repeated words.
TEST_F(Analysis, RepeatedReferrersOfNewVisitsCountTheirWordsEachTime) {
  const char* const referrers[] = {
      "http://other.example/?q=ignored",   "http://www.finder.example/search?q=paris",
      "http://other.example/?q=ignored",   "http://www.finder.example/",
      "http://www.finder.example/search?q=paris", "http://www.finder.example/",
      "http://www.finder.example/?q=rome", "http://www.finder.example/search?q=paris",
  };
  char host[32];
  uint32_t n = 0;
  for (const char* referrer : referrers) {
    snprintf(host, sizeof host, "198.51.100.%u", ++n);
    Feed(Hit(host, kMonday + n, "/a.html").Ref(referrer));
  }
  EXPECT_EQ(Hits(SECTION_TopSearchEngines, "paris"), 3) << Labels(SECTION_TopSearchEngines);
  EXPECT_EQ(Users(SECTION_TopSearchEngines, "paris"), 3);
  EXPECT_EQ(Hits(SECTION_TopSearchEngines, "rome"), 1);
  EXPECT_EQ(Hits(SECTION_TopSearchEngines, "ignored"), -1);
  EXPECT_EQ(Hits(SECTION_TopSearchKeywords, "Finder"), 4);
  EXPECT_EQ(Hits(SECTION_TopSearchKeyPhrases, "paris"), 3);
  EXPECT_EQ(Hits(SECTION_TopReferingSites, "http://www.finder.example/"), 6);
}

TEST_F(Analysis, ReferrersAreCutAndReferringSitesEndAtTheHost) {
  Feed(Hit("198.51.100.1", kMonday, "/a.html").Ref("http://www.example.com:8080/x?0123456789012345678901234567890123456789"));
  Feed(Hit("198.51.100.2", kMonday, "/a.html"));
  EXPECT_EQ(Hits(SECTION_TopReferers, "http://www.example.com:8080/x?01234567890123456789012345678901234"), 1)
      << Labels(SECTION_TopReferers);
  EXPECT_EQ(Hits(SECTION_TopReferingSites, "http://www.example.com/"), 1) << Labels(SECTION_TopReferingSites);
  EXPECT_EQ(Hits(SECTION_TopReferers, "No Referrer"), 1);
}

TEST_F(Analysis, ReferringSitesOfEachScheme) {
  struct Case {
    const char* referrer;
    const char* site;
  } cases[] = {
      {"HTTPS://Www.Example.org\\docs\\a.html", "HTTPS://Www.Example.org/"},
      {"Ftp://files.example.net:21/pub", "Ftp://files.example.net/"},
      {"http://host.example", "http://host.example"},  // no path: kept whole
      {"file:///c:/pages/a.html", "file:///c:/pages/a.html"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"http:/broken.example/x", "http:/broken.example/x"},
  };
  int n = 0;
  for (const auto& c : cases) {
    char host[32];
    snprintf(host, sizeof host, "198.51.100.%d", ++n);
    Feed(Hit(host, kMonday, "/a.html").Ref(c.referrer));
  }
  for (const auto& c : cases)
    EXPECT_EQ(Hits(SECTION_TopReferingSites, c.site), 1) << c.referrer << "\n" << Labels(SECTION_TopReferingSites);
  // A host longer than the site buffer is cut, never overrun.
  std::string longHost = "http://" + std::string(300, 'h') + "/x";
  Feed(Hit("198.51.100.99", kMonday, "/a.html").Ref(longHost.c_str()));
  EXPECT_EQ(Hits(SECTION_TopReferingSites, longHost.substr(0, 199).c_str()), 1) << Labels(SECTION_TopReferingSites);
}

TEST_F(Analysis, NotFoundTextsAreCutToTheirBuffer) {
  struct Case {
    const char* url;
    const char* referrer;
    int size;
    const char* text;
  } cases[] = {
      {"/a.html", "http://r.example/", 50, "/a.html\thttp://r.example/"},
      {"/a.html", "http://r.example/", 11, "/a.html\tht"},
      {"/a.html", "http://r.example/", 9, "/a.html\t"},
      {"/a.html", "http://r.example/", 8, "/a.html"},
      {"/a.html", "http://r.example/", 5, "/a.h"},
      {"/a.html", "http://r.example/", 1, ""},
  };
  for (const auto& c : cases) {
    char buffer[100];
    memset(buffer, 'x', sizeof buffer);
    BuildErrorPageText(c.url, c.referrer, buffer, c.size);
    EXPECT_STREQ(buffer, c.text) << c.size;
    EXPECT_EQ(buffer[c.size], 'x') << c.size;
  }
}

TEST_F(Analysis, BrowsersAndPlatformsOfRealAgents) {
  Feed(Hit("198.51.100.1", kMonday, "/a.html").Agent("Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)"));
  Feed(Hit("198.51.100.1", kMonday + 1, "/b.html").Agent("Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)"));
  Feed(Hit("198.51.100.2", kMonday + 2, "/a.html").Agent("Mozilla/3.01 (Win95; I)"));
  EXPECT_EQ(Hits(SECTION_TopBrowsers, "Microsoft Internet Explorer"), 2) << Labels(SECTION_TopBrowsers);
  EXPECT_EQ(Users(SECTION_TopBrowsers, "Microsoft Internet Explorer"), 1);
  EXPECT_EQ(Hits(SECTION_TopBrowsers, "Netscape"), 1);
  EXPECT_EQ(Hits(SECTION_TopPlatforms, "Windows 95"), 3) << Labels(SECTION_TopPlatforms);
  EXPECT_EQ(Hits(SECTION_TopExplorer, "Explorer 4.x"), 2);
  EXPECT_EQ(Hits(SECTION_TopNetscape, "Netscape 3.x"), 1);
  EXPECT_EQ(run_.sections[SECTION_TopBrowsers].Empty, 0u);
}

TEST_F(Analysis, DomainsCountriesAndIntranetEntries) {
  Feed(Hit("www.shop.example.com", kMonday, "/a.html").Domain("example.com"));
  Feed(Hit("host.example.co.uk", kMonday, "/a.html").Domain("example.co.uk"));
  Feed(Hit("pc.example.de", kMonday, "/a.html").Domain("example.de"));
  Feed(Hit("198.51.100.7", kMonday, "/a.html"));
  Feed(Hit("192.0.2.7", kMonday, "/a.html"));  // the intranet subnet
  const uint32_t* domestic = tables_->Template.IntervalDomesticVisits;
  const uint32_t* international = tables_->Template.IntervalInternationalVisits;
  const uint32_t* unresolved = tables_->Template.IntervalUnresolvedVisits;
  EXPECT_EQ(domestic[0], 2u);  // example.com and the intranet's US entry
  EXPECT_EQ(international[0], 2u);
  EXPECT_EQ(unresolved[0], 1u);
  EXPECT_EQ(Hits(SECTION_TopCountries, "US"), 2) << Labels(SECTION_TopCountries);
  EXPECT_EQ(Hits(SECTION_TopCountries, "UK"), 1);
  EXPECT_EQ(Hits(SECTION_TopCountries, "DE"), 1);
  EXPECT_EQ(Hits(SECTION_TopVisitors, "International"), 2) << Labels(SECTION_TopVisitors);
  EXPECT_EQ(Hits(SECTION_TopVisitors, "Unknown"), 1);
  EXPECT_EQ(Hits(SECTION_TopSuffixes, "Company (.com)"), 1) << Labels(SECTION_TopSuffixes);
  EXPECT_EQ(Hits(SECTION_TopCompanies, "Head Office"), 1) << Labels(SECTION_TopCompanies);
  EXPECT_EQ(Hits(SECTION_TopCompanies, "198.51.100.7"), 1);
  EXPECT_EQ(Hits(SECTION_TopStates, "IL"), 1) << Labels(SECTION_TopStates);
  EXPECT_EQ(Hits(SECTION_TopCities, "Springfield, Illinois, United States"), 1) << Labels(SECTION_TopCities);
}

// A numeric client counts under its address in the companies, whatever
// text the client's language library gives numeric domains.
TEST_F(Analysis, NumericClientsCountUnderTheirAddressInAnyLanguage) {
  std::string& numeric = Engine_FixedTexts().numericIP;
  const std::string kept = numeric;
  numeric = "Numeric address";
  Feed(Hit("198.51.100.7", kMonday, "/a.html").Domain("Numeric address"));
  numeric = kept;
  EXPECT_EQ(Hits(SECTION_TopCompanies, "198.51.100.7"), 1) << Labels(SECTION_TopCompanies);
  EXPECT_EQ(Hits(SECTION_TopCompanies, "Numeric address"), -1);  // no such row
}

// The origin, state and city of a visit are those of its first page hit;
// every later hit of the visit is a hit of those rows, not another session.
TEST_F(Analysis, OriginRowsCountEveryHitOfTheVisit) {
  Feed(Hit("www.shop.example.com", kMonday, "/a.html").Domain("example.com"));
  Feed(Hit("pc.example.de", kMonday + 1, "/a.html").Domain("example.de"));
  Feed(Hit("192.0.2.7", kMonday + 2, "/a.html"));  // the intranet subnet: Springfield, IL
  Feed(Hit("198.51.100.7", kMonday + 3, "/a.html"));
  Feed(Hit("www.shop.example.com", kMonday + 10, "/b.html").Domain("example.com"));
  Feed(Hit("www.shop.example.com", kMonday + 11, "/logo.gif").Domain("example.com"));
  Feed(Hit("pc.example.de", kMonday + 12, "/b.html").Domain("example.de"));
  Feed(Hit("192.0.2.7", kMonday + 13, "/b.html"));
  Feed(Hit("192.0.2.7", kMonday + 14, "/c.html"));
  Feed(Hit("192.0.2.7", kMonday + 15, "/gone.html", 404));  // a failed hit has no visit
  struct Case {
    int section;
    const char* label;
    int hits, users;
  } cases[] = {
      {SECTION_TopVisitors, "US", 6, 2},
      {SECTION_TopVisitors, "International", 2, 1},
      {SECTION_TopVisitors, "Unknown", 1, 1},
      {SECTION_TopStates, "IL", 3, 1},
      {SECTION_TopCities, "Springfield, Illinois, United States", 3, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hits(c.section, c.label), c.hits) << c.label << " " << Labels(c.section);
    EXPECT_EQ(Users(c.section, c.label), c.users) << c.label;
  }
  // Sessions by origin stay one per visit.
  EXPECT_EQ(tables_->Template.IntervalDomesticVisits[0], 2u);
  EXPECT_EQ(tables_->Template.IntervalInternationalVisits[0], 1u);
}

// The company answer of a visit is kept for the next one, but the answer is
// its domain's: a client back under another domain takes that domain's
// company, and one back under its first domain that one's again.
TEST_F(Analysis, AClientsCompanyIsThatOfItsDomainAtEachVisit) {
  vxtest::TempFolder folder;
  std::string text = "a.example,Alpha Inc,Springfield,IL,US\r\nb.example,Beta Ltd,Boston,MA,US\r\n";
  ASSERT_EQ(RaiseCompanyBytes(&text), 1);
  const std::string path = folder.write("COMPANY.SML", text);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  tables_->CompanyFile = file;
  tables_->CompanyFileSize = static_cast<uint32_t>(text.size());
  // Each visit ends before the next begins (a visit times out after 1800 s).
  const char* domains[] = {"a.example", "b.example", "a.example", "b.example", "b.example"};
  uint32_t time = kMonday;
  for (const char* domain : domains) {
    Feed(Hit("198.51.100.20", time, "/a.html").Domain(domain));
    time += 4000;
  }
  struct Case {
    int section;
    const char* label;
    int hits;
  } cases[] = {
      {SECTION_TopStates, "IL", 2},
      {SECTION_TopStates, "MA", 3},
      {SECTION_TopCities, "Springfield, Illinois, United States", 2},
      {SECTION_TopCities, "Boston, Massachusetts, United States", 3},
      {SECTION_TopVisitors, "US", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(Hits(c.section, c.label), c.hits) << c.label << " " << Labels(c.section);
  ReleaseAnalysisTables(&handle_, &tables_);  // closes the file before its folder goes
}

TEST_F(Analysis, ErrorsBandwidthHoursAndDays) {
  Hit notFound("198.51.100.1", kMonday, "/missing.html", 404);
  notFound.Ref("http://www.example.com/links.html");
  Feed(notFound);
  Feed(Hit("198.51.100.1", kMonday, "/x", 405));
  Feed(Hit("198.51.100.1", kMonday, "/cgi", 500));
  Feed(Hit("198.51.100.1", kMonday + 60, "/a.html", 304));
  Feed(Hit("198.51.100.1", kMonday + 120, "/a.html"));
  Feed(Hit("198.51.100.1", kMonday + 86400, "/a.html"));  // Tuesday
  const TemplateTable& t = tables_->Template;
  EXPECT_EQ(t.Failed404, 1u);
  EXPECT_EQ(t.Failed500, 1u);
  EXPECT_EQ(t.Failed400 + t.Failed401 + t.Failed402 + t.Failed403, 0u);
  EXPECT_EQ(Hits(SECTION_TopClientErrors, "404 Not Found"), 1) << Labels(SECTION_TopClientErrors);
  EXPECT_EQ(Hits(SECTION_TopClientErrors, "405 Other Status"), 1);
  EXPECT_EQ(Hits(SECTION_TopServerErrors, "500 Internal Server Error"), 1);
  EXPECT_EQ(Hits(SECTION_Top404Errors, "/missing.html\thttp://www.example.com/links.html"), 1)
      << Labels(SECTION_Top404Errors);
  EXPECT_EQ(t.IntervalFailedHits[0], 3u);
  EXPECT_EQ(t.IntervalCachedHits[0], 1u);
  EXPECT_EQ(t.IntervalHits[0], 5u);
  EXPECT_EQ(t.IntervalHits[1], 1u);
  EXPECT_EQ(t.IntervalBytes[0], 1000.0);  // the 304 moves no bytes
  EXPECT_EQ(Hits(SECTION_TopExtensions, "html"), 2) << Labels(SECTION_TopExtensions);
  // All 24 hours listed from the first counted hit on.
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopHours].vxCount, 24u);
  EXPECT_EQ(Hits(SECTION_TopHours, "10:00-10:59"), 3) << Labels(SECTION_TopHours);
  EXPECT_EQ(Hits(SECTION_TopHours, "03:00-03:59"), 0);
  EXPECT_EQ(Hits(SECTION_TopWeekdays, "Mon"), 2);
  EXPECT_EQ(Hits(SECTION_TopWeekdays, "Tue"), 1);
  EXPECT_EQ(Hits(SECTION_TopWeekdays, "Sun"), 0);
  // Monday closed when Tuesday's hit came in.
  EXPECT_EQ(t.DaysCounted, 1u);
  EXPECT_EQ(t.WeekdayHits, 2u);
  EXPECT_EQ(t.TodaysHits, 1u);
  FinishAnalysis(tables_);
  EXPECT_EQ(t.DaysCounted, 2u);
  EXPECT_EQ(t.BusiestHitsDayHits, 2u);
  EXPECT_EQ(t.QuietestHitsDayHits, 1u);
}

// A day without hits is neither the busiest nor the quietest.
TEST_F(Analysis, BusiestAndQuietestDaysSkipADayWithoutHits) {
  for (uint32_t i = 0; i < 10; ++i) Feed(Hit("198.51.100.1", kMonday + i, "/a.html"));
  for (uint32_t i = 0; i < 5; ++i) Feed(Hit("198.51.100.1", kMonday + 2 * 86400 + i, "/a.html"));
  FinishAnalysis(tables_);
  const TemplateTable& t = tables_->Template;
  EXPECT_EQ(t.BusiestHitsDayHits, 10u);
  EXPECT_EQ(t.QuietestHitsDayHits, 5u);
  EXPECT_STRNE(t.BusiestHitsDay, t.QuietestHitsDay);
}

// A week with a day without hits between two working days, and ties: two
// weekend days of 6 hits each, three weekdays without hits.
TEST_F(Analysis, DaySummaryVariablesOfAWeek) {
  struct {
    uint32_t day, hits;
  } week[] = {{0, 4}, {2, 2}, {5, 6}, {6, 6}};  // Monday, Wednesday, Saturday, Sunday
  for (const auto& d : week) {
    std::string host = "198.51.100." + std::to_string(d.day + 1);
    for (uint32_t i = 0; i < d.hits; ++i) Feed(Hit(host.c_str(), kMonday + d.day * 86400 + i, "/a.html"));
  }
  FinishAnalysis(tables_);
  EXPECT_EQ(tables_->Template.DaysCounted, 4u);
  struct {
    const char* name;
    const char* answer;
  } cases[] = {
      {"SummaryByDayAvgHitsOnWeekdays", "3"},        // 6 hits over Monday and Wednesday
      {"SummaryByDayAvgUsersOnWeekdays", "1"},
      {"SummaryByDayAvgHitsOnWeekends", "12"},       // two weekend days are one weekend
      {"summarybydayavgusersonweekends", "2"},
      {"SummaryByDayMostActiveDayOfWeek", "Sun"},    // ties with Saturday: the first row
      {"SummaryByDayLeastActiveDayOfWeek", "Tue"},   // the first of the days without hits
      {"SummaryByDayMostActiveDayEver", "January 06 2024"},  // ties with Sunday: the first closed
      {"SummaryByDayMostActiveDayEverHits", "6"},
      {"SummaryByDayLeastActiveDayEver", "January 03 2024"},  // Tuesday had no hits
      {"SummaryByDayLeastActiveDayEverHits", "2"},
  };
  for (const auto& c : cases) {
    std::string out;
    int flag = 0;
    EXPECT_EQ(ResolveReportVariable(nullptr, tables_, c.name, out, &flag, nullptr), 1) << c.name;
    EXPECT_EQ(out, c.answer) << c.name;
    EXPECT_EQ(flag, 0) << c.name;
  }
}

// A report may show the day summary without any section that counts by
// weekday (a template can put those rows in any chapter): the weekday rows
// are still named, and the weekday section itself stays out of the report.
TEST_F(Analysis, DaySummaryWithNoSectionChosen) {
  for (ReportSection& section : run_.sections) section.Selected = 0;
  for (uint32_t i = 0; i < 3; ++i) Feed(Hit("198.51.100.1", kMonday + 2 * 86400 + i, "/a.html"));  // Wednesday
  Feed(Hit("198.51.100.2", kMonday + 3 * 86400, "/a.html"));                                           // Thursday
  FinishAnalysis(tables_);
  EXPECT_EQ(tables_->Template.DaysCounted, 2u);
  for (const auto& c : {std::pair{"SummaryByDayMostActiveDayOfWeek", "Wed"},
                        std::pair{"SummaryByDayLeastActiveDayOfWeek", "Sun"}}) {
    std::string out;
    int flag = 0;
    EXPECT_EQ(ResolveReportVariable(nullptr, tables_, c.first, out, &flag, nullptr), 1) << c.first;
    EXPECT_EQ(out, c.second) << c.first;
  }
  EXPECT_NE(run_.sections[SECTION_TopWeekdays].Empty, 0u);
}

// One page per visit and a visit ended by the next hit: once the paths
// table has passed the cut-off (10000 rows by default), no visit adds a
// path and the section leaves the report, even though pages go on being
// counted. Paths count in slot 0 whatever interval the visit ended in.
TEST_F(Analysis, PathsStopAtTheCutOffDuringTheAnalysis) {
  const uint32_t visits = 10005;
  for (uint32_t i = 0; i < visits; ++i) {
    char host[32], page[32];
    snprintf(host, sizeof host, "10.%u.%u.1", i / 250, i % 250);
    snprintf(page, sizeof page, "/p%u.html", i);
    Feed(Hit(host, kMonday + i * 2000, page));  // 2000 s: the previous visit has timed out
  }
  FinishAnalysis(tables_);
  const SummaryTable& paths = tables_->Template.TopTablesPtr[SECTION_TopPaths];
  EXPECT_EQ(paths.vxCount, 10001u);
  EXPECT_EQ(run_.sections[SECTION_TopPaths].Selected, 0u);
  EXPECT_EQ(run_.sections[SECTION_TopPaths].Empty, 1u);
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopExit].vxCount, visits);
  uint32_t inSlot0 = 0, all = 0;
  for (uint32_t i = 0; i < paths.vxCount; ++i) {
    inSlot0 += IntervalHits(paths.ItemArray[i], 0);
    all += paths.ItemArray[i]->vxTotalByHits;
  }
  EXPECT_EQ(all, 10001u);
  EXPECT_EQ(inSlot0, all);
  // The visits themselves ended in later intervals too.
  EXPECT_GT(Hits(SECTION_TopExit, "/p100.html"), 0);
  EXPECT_EQ(IntervalHits(Item(SECTION_TopExit, "/p100.html"), 0), 0u);
}

// Visits of one page each: the first document and the first form both have
// item number 0, and their kinds keep their path rows apart.
TEST_F(Analysis, OnePageVisitsCountInTheirPathRow) {
  Feed(Hit("198.51.100.1", kMonday, "/index.html"));
  Feed(Hit("198.51.100.2", kMonday + 10, "/cgi/find.pl?a=1").Method(RIR_METHOD_GET));
  Feed(Hit("198.51.100.3", kMonday + 20, "/index.html"));
  Feed(Hit("198.51.100.4", kMonday + 30, "/cgi/find.pl?a=2").Method(RIR_METHOD_GET));
  Feed(Hit("198.51.100.5", kMonday + 40, "/index.html"));
  FinishAnalysis(tables_);
  EXPECT_EQ(Hits(SECTION_TopPaths, "00000000"), 3) << Labels(SECTION_TopPaths);
  EXPECT_EQ(Hits(SECTION_TopPaths, "00010000"), 2);
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopPaths].vxCount, 2u);
}

TEST_F(Analysis, FormsLoseTheirQueryAndAgentLogsStayApart) {
  Feed(Hit("198.51.100.1", kMonday, "/cgi/find.pl?a=1").Method(RIR_METHOD_GET));
  Feed(Hit("198.51.100.1", kMonday + 1, "/cgi/find.pl?a=2", 500));
  EXPECT_EQ(tables_->Template.FormHits, 2u);
  EXPECT_EQ(tables_->Template.FailedFormHits, 1u);
  EXPECT_EQ(Hits(SECTION_TopEntry, "/cgi/find.pl"), 1) << Labels(SECTION_TopEntry);
  EXPECT_EQ(Hits(SECTION_TopForms, "/cgi/find.pl"), 1) << Labels(SECTION_TopForms);
  EXPECT_EQ(Hits(SECTION_TopFormErrors, "Failed Forms Submitted"), 1);

  // Agent-log records count after common-log records, not after W3C ones.
  Hit agent("198.51.100.1", kMonday + 2, "/a.html");
  agent.r.wLogFormat = 8;
  Feed(agent);
  EXPECT_EQ(tables_->Template.IntervalHits[0], 3u);
  EXPECT_EQ(run_.sections[SECTION_TopSpiders].Selected, 1u);
  Hit w3c("198.51.100.1", kMonday + 3, "/a.html");
  w3c.r.wLogFormat = 11;
  Feed(w3c);
  Feed(agent);
  EXPECT_EQ(tables_->Template.IntervalHits[0], 4u);
}

// A URL's page is named by the server it was asked of (and FTP's scheme):
// however often a URL repeats, each server's page keeps its own rows.
TEST_F(Analysis, RepeatedURLsCountOnTheRowsOfTheirServer) {
  struct {
    const char* server;
    const char* protocol;
    const char* page;
  } servers[] = {
      {"a.example", "HTTP/1.0", "http://a.example/docs/a.zip"},
      {"b.example", "HTTP/1.0", "http://b.example/docs/a.zip"},
      {"b.example", "FTP", "ftp://b.example/docs/a.zip"},
      {"", "HTTP/1.0", "/docs/a.zip"},
  };
  for (uint32_t round = 0; round < 3; ++round) {
    for (const auto& s : servers) {
      Hit hit("198.51.100.1", kMonday + round, "/docs/a.zip");
      strcpy(hit.r.szServerName, s.server);
      hit.protocol = s.protocol;
      Feed(hit);
    }
  }
  for (const auto& s : servers) EXPECT_EQ(Hits(SECTION_TopDownloads, s.page), 3) << s.page << Labels(SECTION_TopDownloads);
  EXPECT_EQ(Hits(SECTION_TopDirectory, "http://a.example/docs"), 3) << Labels(SECTION_TopDirectory);
  EXPECT_EQ(Hits(SECTION_TopExtensions, "zip"), 12);
  // URLs that differ only in case share their rows, as labels do.
  for (const char* url : {"/Guide.html", "/guide.html", "/GUIDE.html", "/guide.html"})
    Feed(Hit("198.51.100.1", kMonday + 10, url));
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/guide.html"), 4) << Labels(SECTION_TopDocuments);
  EXPECT_EQ(tables_->Template.TopTablesPtr[SECTION_TopDocuments].vxCount, 1u);
}

// Whether a hit is a form goes by its own method, and only a Domino page
// counts its database, whatever the hits of the same URL before it were.
TEST_F(Analysis, EachHitOfAURLIsClassifiedByItsOwnMethod) {
  const WORD methods[] = {RIR_METHOD_GET, RIR_METHOD_HEAD, RIR_METHOD_POST, RIR_METHOD_HEAD};
  for (uint32_t i = 0; i < 4; ++i) {
    std::string host = "198.51.100." + std::to_string(i + 1);
    Feed(Hit(host.c_str(), kMonday + i, "/find.pl?a=1").Method(methods[i]));
  }
  EXPECT_EQ(tables_->Template.FormHits, 2u);
  EXPECT_EQ(Hits(SECTION_TopForms, "/find.pl"), 2) << Labels(SECTION_TopForms);
  EXPECT_EQ(Hits(SECTION_TopEntry, "/find.pl"), 2) << Labels(SECTION_TopEntry);
  // A HEAD of a script is neither a page nor a form: its visits have no entry page.
  EXPECT_EQ(Hits(SECTION_TopEntry, "/find.pl?a=1"), -1);

  Feed(Hit("198.51.100.9", kMonday + 10, "/a.html"));
  Feed(Hit("198.51.100.9", kMonday + 11, "/mail/db.nsf/View/Doc?OpenDocument"));
  Feed(Hit("198.51.100.9", kMonday + 12, "/a.html"));
  EXPECT_EQ(Hits(SECTION_TopDatabases, "/mail/db.nsf"), 1) << Labels(SECTION_TopDatabases);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/a.html"), 2);
}

// Ordering the tables for a report moves rows to other numbers, and a new
// site URL renames every page: the hits after it still count on the rows
// their pages name.
TEST_F(Analysis, PageRowsAreFoundAfterTheyMoveAndWhenTheSiteChanges) {
  const char* pages[] = {"/a.html", "/b.html", "/c.html"};
  for (uint32_t i = 0; i < 3; ++i)
    for (uint32_t n = 0; n <= i; ++n) Feed(Hit("198.51.100.1", kMonday + n, pages[i]));
  SortSectionTables(tables_, 0);
  for (const char* page : pages) Feed(Hit("198.51.100.1", kMonday + 5, page));
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/a.html"), 2) << Labels(SECTION_TopDocuments);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/b.html"), 3);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/c.html"), 4);
  EXPECT_EQ(Hits(SECTION_TopDirectory, "/"), 9) << Labels(SECTION_TopDirectory);

  strcpy(tables_->HomePageURL, "http://www.example.com");
  Feed(Hit("198.51.100.1", kMonday + 6, "/a.html"));
  EXPECT_EQ(Hits(SECTION_TopDocuments, "http://www.example.com/a.html"), 1) << Labels(SECTION_TopDocuments);
  EXPECT_EQ(Hits(SECTION_TopDocuments, "/a.html"), 2);
}

// A hint's row is taken without a look at its label while the table's rows
// are unchanged: after each kind of change the hinted label still lands on
// the one live row that carries it.
TEST_F(Analysis, HintedLabelsFindTheirRowAfterTheRowsChange) {
  static constexpr int section = SECTION_TopDocuments;
  auto table = [this] { return &tables_->Template.TopTablesPtr[section]; };
  // Ordering drops the label index before it moves rows, and leaves the
  // sort index by the old numbers (the tables go to the report then): put
  // it back in label order so that labels are found on the moved rows.
  auto move = [](SummaryTable* t, const std::function<void()>& moveRows) {
    UpdateSortIndex(t);
    FreeTopListIndex(t);
    moveRows();
    std::sort(t->SortIndex, t->SortIndex + t->vxCount, [t](uint32_t x, uint32_t y) {
      return CompareItemLabels(t->ItemArray[x]->vxString, t->ItemArray[y]->vxString) < 0;
    });
  };
  struct Case {
    const char* change;
    std::function<void(AnalysisTables*, SummaryTable*)> apply;
  } cases[] = {
      {"rows swapped", [&](AnalysisTables*, SummaryTable* t) { move(t, [t] { SwapTableRows(t, 0, 1); }); }},
      {"rows sorted by hits",
       [&](AnalysisTables*, SummaryTable* t) { move(t, [t] { SortTableRows(t, ORDER_BY_HITS); }); }},
      {"row relabelled by an alternative label",
       [](AnalysisTables* tables, SummaryTable* t) {
         WebTableOwner owner(tables);
         ASSERT_NE(InsertTopItemEx(0, nullptr, &owner, t, "/b.html", "/z.html", 0, 0, 0, 0), 0u);
       }},
      {"labels translated",
       [](AnalysisTables*, SummaryTable* t) {
         char oldText[] = "/b.html", newText[] = "/y.html";
         char* olds[] = {oldText};
         char* news[] = {newText};
         ASSERT_EQ(TranslateTableItemLabels(t, olds, news, 1), 1);
       }},
      {"tables replaced", [](AnalysisTables* tables, SummaryTable*) { ASSERT_EQ(InitEmptyTables(tables), 1); }},
      {"tables replaced and refilled in another order",
       [](AnalysisTables* tables, SummaryTable*) {
         ASSERT_EQ(InitEmptyTables(tables), 1);
         SummaryTable* t = &tables->Template.TopTablesPtr[section];
         for (const char* label : {"/b.html", "/a.html", "/c.html"}) ASSERT_NE(InsertTopItem(t, label), 0u);
       }},
      {"table kept with a time-out from now on",
       [](AnalysisTables* tables, SummaryTable*) {
         ASSERT_EQ(InitEmptyTables(tables), 1);
         WebTableOwner owner(tables);
         ASSERT_EQ(InitSummaryTableItems(&owner, &tables->Template.TopTablesPtr[section], 1800), 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_EQ(InitEmptyTables(tables_), 1);
    RowHint a{}, b{};
    ASSERT_TRUE(CountLabelHinted(tables_, section, "/a.html", &a));
    ASSERT_TRUE(CountLabelHinted(tables_, section, "/b.html", &b));
    ASSERT_TRUE(CountLabel(tables_, section, "/c.html"));
    for (int i = 0; i < 3; ++i) ++table()->ItemArray[2]->vxTotalByHits;
    ++table()->ItemArray[1]->vxTotalByHits;
    // Counted again, both rows are taken by their stamps.
    ASSERT_EQ(CountLabelHinted(tables_, section, "/b.html", &b), table()->ItemArray[1]);
    ASSERT_NE(b.stamp, 0u);
    c.apply(tables_, table());
    for (auto [label, hint] : {std::pair{"/a.html", &a}, std::pair{"/b.html", &b}}) {
      NameTable* item = CountLabelHinted(tables_, section, label, hint);
      ASSERT_TRUE(item) << label;
      EXPECT_FALSE(item->vxDeleted) << label;
      EXPECT_STREQ(item->vxString, label);
      EXPECT_EQ(item, Item(section, label)) << label << Labels(section);
      EXPECT_EQ(table()->ItemArray[hint->item - 1], item) << label;
    }
  }
}

// Top users and referrers keep their rows by the client's and the
// referrer's ids: after the rows moved, or the tables started again, each
// client and referrer still counts on a row of its own label.
TEST_F(Analysis, RowsKeptByClientAndReferrerFollowTheirLabels) {
  const int sections[] = {SECTION_TopUsers, SECTION_TopReferers, SECTION_TopReferingSites};
  auto swapFirstRows = [this, &sections] {
    for (int section : sections) {
      SummaryTable* t = &tables_->Template.TopTablesPtr[section];
      UpdateSortIndex(t);
      FreeTopListIndex(t);
      SwapTableRows(t, 0, 1);
      std::sort(t->SortIndex, t->SortIndex + t->vxCount, [t](uint32_t x, uint32_t y) {
        return CompareItemLabels(t->ItemArray[x]->vxString, t->ItemArray[y]->vxString) < 0;
      });
    }
  };
  struct Case {
    const char* change;
    std::function<void()> apply;
    int hits;  // of each row at the end
  } cases[] = {
      {"nothing", [] {}, 2},
      {"rows swapped", swapFirstRows, 2},
      {"tables replaced", [this] { ASSERT_EQ(InitEmptyTables(tables_), 1); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_EQ(InitEmptyTables(tables_), 1);
    Feed(Hit("198.51.100.1", kMonday, "/a.html").Ref("http://one.example/p"));
    Feed(Hit("198.51.100.2", kMonday, "/a.html").Ref("http://two.example/q"));
    c.apply();
    // Each client's next visit, from the same referrer.
    Feed(Hit("198.51.100.2", kMonday + 3600, "/a.html").Ref("http://two.example/q"));
    Feed(Hit("198.51.100.1", kMonday + 3600, "/a.html").Ref("http://one.example/p"));
    for (const char* label : {"198.51.100.1", "198.51.100.2"})
      EXPECT_EQ(Hits(SECTION_TopUsers, label), c.hits) << label << Labels(SECTION_TopUsers);
    for (const char* label : {"http://one.example/p", "http://two.example/q"})
      EXPECT_EQ(Hits(SECTION_TopReferers, label), c.hits) << label << Labels(SECTION_TopReferers);
    for (const char* label : {"http://one.example/", "http://two.example/"})
      EXPECT_EQ(Hits(SECTION_TopReferingSites, label), c.hits) << label << Labels(SECTION_TopReferingSites);
    for (int section : sections) EXPECT_EQ(tables_->Template.TopTablesPtr[section].vxCount, 2u) << section;
  }
}

// A client's companies row is kept by its id, but rows there age out, merge
// into "Others" and go to other labels: a client back after its row went
// counts on a row of its own, never on the row's new label.
TEST_F(Analysis, ACompanyRowThatWentToAnotherClientIsNotTaken) {
  tables_->MaxTopCount = 2;  // one top row: the next to age out pushes it into "Others"
  Feed(Hit("198.51.100.7", kMonday, "/a.html"));
  Feed(Hit("198.51.100.8", kMonday + 2000, "/a.html"));  // .7 ages into the top row
  Feed(Hit("198.51.100.9", kMonday + 4000, "/a.html"));  // .8 takes its place, .9 takes .7's old row
  Feed(Hit("198.51.100.7", kMonday + 4001, "/a.html"));
  EXPECT_EQ(Hits(SECTION_TopCompanies, "198.51.100.9"), 1) << Labels(SECTION_TopCompanies);
  EXPECT_EQ(Hits(SECTION_TopCompanies, "198.51.100.7"), 1) << Labels(SECTION_TopCompanies);
  EXPECT_EQ(Hits(SECTION_TopCompanies, "198.51.100.8"), 1) << Labels(SECTION_TopCompanies);
  const NameTable* others = tables_->Template.TopTablesPtr[SECTION_TopCompanies].ItemArray[0];
  ASSERT_TRUE(others->vxOverflow);
  EXPECT_EQ(others->vxTotalByHits, 1u);
}

// Exit rows are kept by the number of their page's row: when the page rows
// trade numbers, a visit still ends on the exit row of its own page.
TEST_F(Analysis, ExitRowsFollowTheirPagesWhenThePageRowsMove) {
  Feed(Hit("198.51.100.1", kMonday, "/a.html"));
  Feed(Hit("198.51.100.2", kMonday + 1, "/b.html"));
  Feed(Hit("198.51.100.2", kMonday + 2, "/b.html"));
  Feed(Hit("198.51.100.3", kMonday + 4000, "/c.html"));  // the first two visits end
  ASSERT_EQ(Hits(SECTION_TopExit, "/a.html"), 1) << Labels(SECTION_TopExit);
  ASSERT_EQ(Hits(SECTION_TopExit, "/b.html"), 1);
  SummaryTable* docs = &tables_->Template.TopTablesPtr[SECTION_TopDocuments];
  ASSERT_STREQ(docs->ItemArray[0]->vxString, "/a.html");
  UpdateSortIndex(docs);
  FreeTopListIndex(docs);
  SortTableRows(docs, ORDER_BY_HITS);
  ASSERT_STREQ(docs->ItemArray[0]->vxString, "/b.html");

  Feed(Hit("198.51.100.1", kMonday + 4001, "/a.html"));
  Feed(Hit("198.51.100.2", kMonday + 4002, "/b.html"));
  Feed(Hit("198.51.100.2", kMonday + 4003, "/b.html"));
  Feed(Hit("198.51.100.4", kMonday + 9000, "/c.html"));  // and the next three
  EXPECT_EQ(Hits(SECTION_TopExit, "/a.html"), 2) << Labels(SECTION_TopExit);
  EXPECT_EQ(Hits(SECTION_TopExit, "/b.html"), 2);
  EXPECT_EQ(Hits(SECTION_TopExit, "/c.html"), 1);
  EXPECT_EQ(Hits(SECTION_TopSinglePage, "/a.html"), 2) << Labels(SECTION_TopSinglePage);
  EXPECT_EQ(Hits(SECTION_TopSinglePage, "/b.html"), 2);
}

// Clients are told apart by their exact text: an address written another
// way, or a name in other case, is another client with rows of its own, and
// every client keeps its rows while the index grows around it.
TEST(ClientIndex, EachClientTextKeepsItsOwnRows) {
  const char* const clients[] = {
      "198.51.100.7", "198.51.100.07", "198.51.100.7.", "198.51.100", "0.0.0.0", "255.255.255.255",
      "256.1.1.1",    "1.2.3.4x",      "host.example",  "HOST.example", "",
  };
  ClientIndex index;
  auto rowsOf = [&index](const char* client) { return index.Find(client, ClientIndex::ClientKey(client)); };
  uint32_t mark = 0;
  for (const char* client : clients) {
    ClientRows* rows = rowsOf(client);
    ASSERT_NE(rows, nullptr) << client;
    EXPECT_EQ(rows->topUser, 0u) << client;
    rows->topUser = ++mark;
  }
  for (uint32_t i = 0; i < 20000; ++i) {
    std::string other = i % 2 ? "10." + std::to_string(i >> 16) + "." + std::to_string(i >> 8 & 255) + "." +
                                    std::to_string(i & 255)
                              : "pc" + std::to_string(i) + ".example";
    ASSERT_NE(rowsOf(other.c_str()), nullptr);
  }
  mark = 0;
  for (const char* client : clients) EXPECT_EQ(rowsOf(client)->topUser, ++mark) << client;
}

// Referrers that begin alike, or differ only past a 16-byte block, keep
// their own rows while the kept texts move as the index grows.
TEST(ReferrerIndex, TextsThatShareABeginningKeepTheirOwnRows) {
  const char* const referrers[] = {
      "http://www.example.com/",
      "http://www.example.com/a",
      "http://www.example.com/links.html?q=1",
      "http://www.example.com/links.html?q=12",
      "http://www.example.com/links.html?q=2",
      "h",
  };
  ReferrerIndex index;
  auto rowsOf = [&index](const char* text) { return index.Find(text, ReferrerIndex::TextKey(text)); };
  uint32_t mark = 0;
  for (const char* referrer : referrers) {
    ReferrerRows* rows = rowsOf(referrer);
    ASSERT_NE(rows, nullptr) << referrer;
    EXPECT_EQ(rows->referrer.item, 0u) << referrer;
    rows->referrer.item = ++mark;
  }
  for (uint32_t i = 0; i < 20000; ++i) {
    std::string other = "http://site" + std::to_string(i) + ".example/" + std::string(i % 300, 'p');
    ASSERT_NE(rowsOf(other.c_str()), nullptr);
  }
  mark = 0;
  for (const char* referrer : referrers) EXPECT_EQ(rowsOf(referrer)->referrer.item, ++mark) << referrer;
}

// An index emptied for the next run keeps none of the last run's rows (they
// name rows of tables that are gone), for addresses and texts alike, and
// serves the next run as a new one would.
TEST(ClientIndex, AnEmptiedIndexKeepsNoRowsOfItsLastRun) {
  ClientIndex index;
  auto rowsOf = [&index](const std::string& client) {
    return index.Find(client.c_str(), ClientIndex::ClientKey(client.c_str()));
  };
  auto client = [](uint32_t i) {
    return i % 2 ? "10.1." + std::to_string(i >> 8 & 255) + "." + std::to_string(i & 255)
                 : "pc" + std::to_string(i) + ".example";
  };
  for (int run = 0; run < 2; ++run) {
    for (uint32_t i = 0; i < 20000; ++i) {
      ClientRows* rows = rowsOf(client(i));
      ASSERT_NE(rows, nullptr) << client(i);
      ASSERT_EQ(rows->topUser, 0u) << "run " << run << ": " << client(i);
      rows->topUser = i + 1;
    }
    for (uint32_t i = 0; i < 20000; ++i) ASSERT_EQ(rowsOf(client(i))->topUser, i + 1) << client(i);
    index.Empty();
    EXPECT_TRUE(index.empty());
  }
}

TEST(RealtimeSlots, MonthSlotsCoverTheRangeAndClampOutside) {
  RealtimeMonthTables& m = Realtime_MonthTables();
  for (int i = 0; i <= 24; ++i) m.twentyFour[i] = 1000 + 100 * i;
  EXPECT_EQ(FindRealtimeSlot24(5), 0);
  EXPECT_EQ(FindRealtimeSlot24(1000), 0);
  EXPECT_EQ(FindRealtimeSlot24(1199), 1);
  EXPECT_EQ(FindRealtimeSlot24(3299), 22);
  EXPECT_EQ(FindRealtimeSlot24(3300), 23);
  EXPECT_EQ(FindRealtimeSlot24(999999), 23);
  for (int i = 0; i <= 12; ++i) m.twelve[i] = 1000 + 100 * i;
  EXPECT_EQ(FindRealtimeSlot12(1100), 1);
  EXPECT_EQ(FindRealtimeSlot12(999999), 11);
}

// A real session over a small log: the profile's hour filter across
// midnight keeps the night's hits and drops the day's.
TEST(AnalysisSession, TheHourFilterAcrossMidnightKeepsAndDropsHits) {
  using enginetest::ClfLine;
  enginetest::ProgramFolder program;
  enginetest::CopyReportLanguage(program);
  ASSERT_EQ(program.Register(enginetest::Pump, enginetest::IgnoreError), 0);

  const time_t evening = kMonday + 12 * 3600;  // 22:00 UTC
  std::string log = ClfLine("198.51.100.1", evening - 3600, "/day.html") +      // 21:00, dropped
                    ClfLine("198.51.100.1", evening + 1800, "/late.html") +     // 22:30
                    ClfLine("198.51.100.1", evening + 3 * 3600, "/night.html") +  // 01:00, a new visit
                    ClfLine("198.51.100.2", evening + 8 * 3600, "/morning.html");  // 06:00, dropped
  std::string logPath = program.file("access.log");
  WriteText(logPath, log);
  std::string templ = program.file("work.tpl");
  WriteText(templ, "%%TopDocumentsRow[10]%%\r\n%%TopEntryRow[1]%%\r\n");

  AnalysisProfile* profile = AnalysisProfile_New();
  ServerList_AddServer(&profile->Servers, "", logPath.c_str(), "", "");
  FileInfo_AddServerList(nullptr, "prof", "", &profile->Servers, &profile->LogSources, TRUE, nullptr);
  Filter* night = AllocateBlankFilter();
  night->FilterType = FILTER_INCLUDE;
  night->dwFlags = FILTER_HOURS;
  night->HourBegin = 22;
  night->HourEnd = 6;
  AddFilterToProfile(night, profile, -1);

  WORD status = 0;
  ReportSession* s = RIR_Cre8Report(nullptr, profile, "prof.wlp", "Test", "", 76, 0, static_cast<DWORD>(kMonday - 36000),
                                    static_cast<DWORD>(kMonday - 36000 + 2 * 86400 - 1), REPORT_KIND_ANALYSIS, 0,
                                    nullptr, nullptr, "Night", 0, 0, 0, &status);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->tables, nullptr);
  LoadSectionSelection(*s->run, templ.c_str());
  EXPECT_EQ(s->run->sections[SECTION_TopDocuments].Selected, 1u);
  EXPECT_EQ(s->run->sections[SECTION_TopDocuments].RowCount, 10);
  EXPECT_EQ(s->run->sections[SECTION_TopBrowsers].Selected, 0u);
  WORD answer = 0;
  for (int call = 0; call < 1000 && (answer = RIR_PeekReport(s, nullptr, nullptr)) == REPORT_PEEK_AGAIN; ++call) {
  }
  EXPECT_EQ(answer, REPORT_PEEK_DONE);
  auto* tables = static_cast<AnalysisTables*>(s->tables);
  ASSERT_NE(tables, nullptr);
  SummaryTable* docs = &tables->Template.TopTablesPtr[SECTION_TopDocuments];
  std::vector<std::string> labels;
  UpdateSortIndex(docs);
  for (uint32_t i = 0; i < docs->vxCount; ++i) labels.push_back(docs->ItemArray[docs->SortIndex[i]]->vxString);
  EXPECT_EQ(labels, (std::vector<std::string>{"/late.html", "/night.html"}));
  uint32_t visits = 0;
  for (uint32_t v : tables->Template.IntervalVisits) visits += v;
  EXPECT_EQ(visits, 2u);
  EXPECT_EQ(tables->Template.TopTablesPtr[SECTION_TopEntry].vxCount, 2u);
  RIR_CloseReport(s, nullptr);
  RemoteADT_CloseReport(profile);
  AnalysisProfile_Free(profile);
}

}  // namespace
