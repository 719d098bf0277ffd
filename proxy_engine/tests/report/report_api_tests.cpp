// Proxy reports written through Brokkan.dll as the proxy module writes
// them: RIR_Cre8Report with a real title, the content list of the
// template's sections, a style and a language; RIR_PeekReport to the end;
// RIR_DoSummary. Each test writes a template of its own and reads back the
// page.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "brokkan_dll.h"
#include "brokkan_profile.h"
#include "brokkan_session.h"
#include "brokkan_url.h"
#include "quillan_charts.h"
#include "quillan_report_files.h"

namespace {

constexpr DWORD kAllTime = 0xFFFFFFFF;
constexpr long kDay0 = 1700006400;  // a Wednesday, 00:00 UTC

struct Hit {
  long at;  // seconds after kDay0
  const char* client;
  const char* code;
  int bytes;
  const char* url;
};

// The fixture log: two users on three sites, one hit from the cache and one
// that failed. By hand: 192.0.2.5 spends 120 s on www.example.com (three
// hits, 6,000 bytes) and then goes to news.example.org; 192.0.2.6 visits
// news.example.org twice, 600 s apart.
const Hit kHits[] = {
    {0, "192.0.2.5", "TCP_MISS/200", 1000, "http://www.example.com/a.html"},
    {60, "192.0.2.5", "TCP_HIT/200", 2000, "http://www.example.com/b.gif"},
    {120, "192.0.2.5", "TCP_MISS/200", 3000, "http://www.example.com/c.html"},
    {180, "192.0.2.5", "TCP_MISS/200", 4000, "http://news.example.org/index.html"},
    {200, "192.0.2.6", "TCP_MISS/200", 500, "http://news.example.org/index.html"},
    {800, "192.0.2.6", "TCP_MISS/200", 500, "http://news.example.org/more.html"},
    {860, "192.0.2.6", "TCP_MISS/404", 100, "http://www.example.net/missing.html"},
};

std::string Log(const Hit* hits, size_t n) {
  std::string log;
  for (size_t i = 0; i < n; ++i) {
    char line[400];
    snprintf(line, sizeof line, "%ld.000    120 %s %s %d GET %s - DIRECT/198.51.100.4 text/html\r\n",
             kDay0 + hits[i].at, hits[i].client, hits[i].code, hits[i].bytes, hits[i].url);
    log += line;
  }
  return log;
}

struct Exports {
  explicit Exports(HMODULE dll) {
    ok = (NewProfile = BROKKAN_EXPORT(dll, ProxyProfile_New)) &&
         (FreeProfile = BROKKAN_EXPORT(dll, ProxyProfile_Free)) &&
         (CreateProfile = BROKKAN_EXPORT(dll, CreateProxyProfile)) && (OpenURL = BROKKAN_EXPORT(dll, RIR_OpenURL)) &&
         (CloseURL = BROKKAN_EXPORT(dll, RIR_CloseURL)) && (FreeURL = BROKKAN_EXPORT(dll, RIR_FreeURL)) &&
         (Cre8Report = BROKKAN_EXPORT(dll, RIR_Cre8Report)) && (PeekReport = BROKKAN_EXPORT(dll, RIR_PeekReport)) &&
         (DoSummary = BROKKAN_EXPORT(dll, RIR_DoSummary)) && (CloseReport = BROKKAN_EXPORT(dll, RIR_CloseReport)) &&
         (SummaryError = BROKKAN_EXPORT(dll, RIR_GetSummaryErrMsg)) &&
         (ReadSections = BROKKAN_EXPORT(dll, RIR_ReadTemplateSectionList));
  }
  bool ok = false;
  decltype(&::ProxyProfile_New) NewProfile = nullptr;
  decltype(&::ProxyProfile_Free) FreeProfile = nullptr;
  decltype(&::CreateProxyProfile) CreateProfile = nullptr;
  decltype(&::RIR_OpenURL) OpenURL = nullptr;
  decltype(&::RIR_CloseURL) CloseURL = nullptr;
  decltype(&::RIR_FreeURL) FreeURL = nullptr;
  decltype(&::RIR_Cre8Report) Cre8Report = nullptr;
  decltype(&::RIR_PeekReport) PeekReport = nullptr;
  decltype(&::RIR_DoSummary) DoSummary = nullptr;
  decltype(&::RIR_CloseReport) CloseReport = nullptr;
  decltype(&::RIR_GetSummaryErrMsg) SummaryError = nullptr;
  decltype(&::RIR_ReadTemplateSectionList) ReadSections = nullptr;
};

// A section of a template as the module lists it: its marker lines
// vanish from the page.
std::string Section(const std::string& name, const std::string& body) {
  return "%%" + name + "BeginSection[TABLE, {" + name + "}]%%\r\n" + body + "%%" + name + "EndSection%%\r\n";
}
// The user and site sections, so that the analysis counts users and sites.
const std::string kCounted = Section("TopUsers", "") + Section("TopVisitedSites", "");

int WINAPI PumpNothing(int) { return 1; }

std::string ReadWhole(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// What the report named to the module's status callback.
std::vector<std::string> g_files;
int WINAPI Status(int kind, const char* text, int) {
  if (kind == 1 && text) g_files.push_back(text);
  return 1;
}

class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine.ready());
    ASSERT_TRUE(x.ok) << "an export of the report run is missing";
    g_files.clear();
    for (const char* f : {"GSWDLL32.DLL", "GSW32.exe", "VIC32.DLL"})
      CopyFileA(vxtest::product_file(f).c_str(), engine.folder.file(f).c_str(), FALSE);
    engine.folder.write("Base\\Images\\vxlogoss.gif", "GIF89a-logo");
    engine.folder.write("vxm_prox\\images\\proxanlz.gif", "GIF89a-proxy");
    engine.folder.write("Style.ini", "[Plain]\r\nTable Columns=012\r\nStandard Font=Arial\"><script>x</script>\r\n"
                                     "[NoUsers]\r\nTable Columns=01\r\n"
                                     "[Framed]\r\nFrame Page=1\r\nTOC Width=25\r\n");
  }
  void TearDown() override {
    if (content_) GlobalFree(content_);
    if (profile_) {
      x.FreeURL(profile_);
      x.FreeProfile(profile_);
    }
  }

  // Writes the template, analyses the log and writes the report to
  // `output` (in the test folder) in `style`. The summary's answer.
  DWORD Run(const std::string& templ, const std::string& output, const char* style = "Plain",
            const std::string& log = Log(kHits, sizeof kHits / sizeof *kHits)) {
    const std::string path = engine.folder.write("vxm_prox\\template\\template.var", templ);
    if (dropTemplate_) DeleteFileA(path.c_str());
    char header[1024] = "";
    if (content_) GlobalFree(content_);
    content_ = nullptr;
    contentCount_ = 0;
    if (x.ReadSections(path.c_str(), &contentCount_, &content_, header) == 1 && content_) {
      auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(content_));
      for (uint16_t i = 0; i < contentCount_; ++i) entries[i].selected = 1;
      GlobalUnlock(content_);
    }
    const std::string logPath = engine.datfiles() + "proxy.log";
    engine.folder.write(logPath.substr(engine.folder.path().size() + 1), log);
    if (!profile_) {
      profile_ = x.NewProfile();
      snprintf(profile_->LogFilePath, sizeof profile_->LogFilePath, "%s", logPath.c_str());
      profile_->DNSLookup = 0;
      EXPECT_EQ(x.CreateProfile(profile_), 0);
    }
    HGLOBAL sources = nullptr;
    const std::string file = std::string(profile_->name) + "." + profile_->extension;
    EXPECT_EQ(x.OpenURL(nullptr, file.c_str(), &sources), 0);
    EXPECT_EQ(x.CloseURL(nullptr, sources, profile_), 0);
    char report[MAX_PATH];
    snprintf(report, sizeof report, "%s", engine.folder.file(output).c_str());
    WORD status = 0;
    ProxReportSession* s =
        x.Cre8Report(nullptr, profile_, file.c_str(), profile_->Description, report, 76, 1, kDay0, kDay0 + 86399,
                     PROX_REPORT_KIND_ANALYSIS, 0, style, "english", title.c_str(), content_, contentCount_, &status);
    if (!s) return 0xDEAD;
    for (int i = 0; i < 100000 && x.PeekReport(s, nullptr, nullptr) == PROX_PEEK_AGAIN; ++i) {
    }
    const DWORD written = x.DoSummary(s, PumpNothing, Status);
    x.CloseReport(s, nullptr);
    x.FreeURL(profile_);
    return written;
  }
  std::string Error() {
    char text[512] = "";
    x.SummaryError(text);
    return text;
  }

  BrokkanDll engine;
  Exports x{engine.dll()};
  std::string title = "Proxy traffic of the week";
  ProxyProfile* profile_ = nullptr;
  HGLOBAL content_ = nullptr;
  uint16_t contentCount_ = 0;
  bool dropTemplate_ = false;
};

TEST_F(Report, HeaderAndStatisticsComeFromTheLog) {
  // The analysis counts the sections its template uses.
  const std::string templ =
      kCounted +
      "users=%%HeaderTotalUniqueUsers%%\r\n"
      "sites=%%HeaderTotalSitesVisited%%\r\n"
      "hits=%%headertotalhits%%\r\n"
      "kb=%%HeaderTotalBytesTransferred%%\r\n"
      "all=%%TechnicalStatsTotalHits%%\r\n"
      "cached=%%TechnicalStatsCachedHits%% %%TechnicalStatsCachedHitsAsPercent%%\r\n"
      "failed=%%TechnicalStatsFailedHits%%\r\n"
      "time=%%HeaderAverageUsersTime%%\r\n"
      "unknown=[%%HeaderAverageSomethingElse%%][%%SummaryByDayNothing%%]\r\n"
      "least=%%SummaryByDayLeastActiveDayEverHits%%\r\n"
      "row=%%Style_RepeatRowTextColor[0]%% %%Style_RepeatRowTextColor[1]%%\r\n"
      "count=%%ColumnCount_HPU[5]%%\r\n"
      "title=%%ReportHeader%%\r\n";
  ASSERT_EQ(Run(templ, "report.htm"), 1u) << Error();
  const std::string page = engine.folder.read("report.htm");
  // 9,000 bytes came from the internet: neither the cached hit nor the
  // failed one. The 404 came from the internet too, so no hit failed at the
  // proxy.
  for (const char* line : {"users=2\r\n", "sites=3\r\n", "hits=7\r\n", "kb=8\r\n", "all=7\r\n",
                           "cached=1 14.28%\r\n", "failed=0\r\n", "unknown=[][]\r\n",
                           "row=#000000 #000000\r\n", "count=5\r\n", "title=Proxy traffic of the week\r\n"})
    EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
  EXPECT_EQ(page.find("%%"), std::string::npos) << page;
}

TEST_F(Report, SectionRowsAndDetailTables) {
  const std::string templ =
      "%%TopUsersBeginSection%%\r\n"
      "u0=%%TopUsersTitle[0]%% %%TopUsersHits[0]%% %%TopUsersAsPercent[0]%%\r\n"
      "u1=%%TopUsersTitle[1]%% %%TopUsersHits[1]%%\r\n"
      "gone=%%TopUsersHits[12]%%\r\n"
      "total=%%TopUsersTotalHits%%\r\n"
      "%%TopUsersEndSection%%\r\n"
      "%%TopVisitedSitesBeginSection%%\r\n"
      "s=%%TopVisitedSitesUserDetailSiteName[0,0]%%|%%TopVisitedSitesUserDetailUserName[0,0]%%|"
      "%%TopVisitedSitesUserDetailHits[0,0]%%|%%TopVisitedSitesUserDetailTime[0,0]%%\r\n"
      "s=%%TopVisitedSitesUserDetailSiteName[0,1]%%|%%TopVisitedSitesUserDetailUserName[0,1]%%|"
      "%%TopVisitedSitesUserDetailHits[0,1]%%|%%TopVisitedSitesUserDetailTime[0,1]%%\r\n"
      "s=%%TopVisitedSitesUserDetailSiteName[0,2]%%|%%TopVisitedSitesUserDetailUserName[0,2]%%\r\n"
      "%%TopVisitedSitesEndSection%%\r\n"
      "%%TopSearchKeywordsBeginSection%%\r\n"
      "keywords=%%TopSearchKeywordsTitle[0]%%\r\n"
      "%%TopSearchKeywordsEndSection%%\r\n"
      "end\r\n";
  ASSERT_EQ(Run(templ, "report.htm"), 1u) << Error();
  const std::string page = engine.folder.read("report.htm");
  // Users by hits: 192.0.2.5 (4 hits) before 192.0.2.6 (3 hits).
  EXPECT_NE(page.find("u0=192.0.2.5 4 57.14%\r\n"), std::string::npos) << page;
  EXPECT_NE(page.find("u1=192.0.2.6 3\r\n"), std::string::npos) << page;
  EXPECT_EQ(page.find("gone="), std::string::npos) << "a row past the table drops its line";
  EXPECT_NE(page.find("total=7\r\n"), std::string::npos) << page;
  // news.example.org (3 hits) leads the sites, with its two users: the
  // site's name on the first detail line only, each user's hits beside him.
  const size_t site = page.find("s=news.example.org|");
  ASSERT_NE(site, std::string::npos) << page;
  const std::string detail = page.substr(site, page.find("end\r\n") - site);
  EXPECT_TRUE(detail.find("|192.0.2.5|1|") != std::string::npos && detail.find("|192.0.2.6|2|") != std::string::npos)
      << detail;
  EXPECT_NE(detail.find("\r\ns=|192.0.2."), std::string::npos) << detail;
  // The lines end after the site's last user.
  EXPECT_EQ(page.find("s=|\r\n"), std::string::npos) << page;
  // A section without data leaves no trace, marker lines included.
  EXPECT_EQ(page.find("keywords"), std::string::npos) << page;
  EXPECT_EQ(page.find("%%"), std::string::npos) << page;
  EXPECT_TRUE(page.size() >= 5 && page.compare(page.size() - 5, 5, "end\r\n") == 0) << page;
}

TEST_F(Report, MarkersColumnsAndBrokenVariables) {
  const std::string longName(300, 'x');
  struct Case {
    const char* name;
    std::string templ;
    const char* style;
    std::string expected;
  };
  const Case cases[] = {
      {"a line whose variable drops it vanishes with its text", kCounted + "a\r\nb=%%TopUsersHits[40]%%\r\nc\r\n", "Plain",
       "a\r\nc\r\n"},
      {"a removed column keeps the rest of its line",
       "<TR>%%BeginColumn_%%<TD>H</TD>%%EndColumn_Hits%%%%BeginColumn_%%<TD>U</TD>%%EndColumn_UserSessions%%</TR>\r\n",
       "NoUsers", "<TR><TD>H</TD></TR>\r\n"},
      {"an unclosed variable is text", "a\r\nb %%Unclosed\r\n", "Plain", "a\r\nb %%Unclosed\r\n"},
      {"a long name matches nothing", "a%%" + longName + "%%b\r\n", "Plain", "ab\r\n"},
      {"lines taken back at the end leave no stale bytes", kCounted + "keep\r\n%%TopUsersHits[40]%% long tail\r\n", "Plain",
       "keep\r\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Run(c.templ, "report.htm", c.style), 1u) << c.name << ": " << Error();
    EXPECT_EQ(engine.folder.read("report.htm"), c.expected) << c.name;
  }
  // A variable across the 10,240-byte mark is expanded once, whole.
  const std::string first = kCounted + "%%TopUsersTitle[0]%%\r\n";
  const std::string dots(10240 - 2 - first.size() - 1, '.');
  ASSERT_EQ(Run(first + dots + "<%%HeaderTotalUniqueUsers%%>\r\n", "report.htm"), 1u) << Error();
  EXPECT_EQ(engine.folder.read("report.htm"), "192.0.2.5\r\n" + dots + "<2>\r\n");
}

TEST_F(Report, OutsideTextIsEscapedInHtmlOnly) {
  const Hit hostile[] = {
      {0, "192.0.2.9", "TCP_MISS/200", 100, "http://evil.example.com/<script>alert(\"x\")</script>&a=1"},
  };
  title = "Week <b>\"1\"</b> & more";
  const std::string templ = "<A HREF=\"%%TopVisitedSitesDesc[0]%%\">%%TopVisitedSitesTitle[0]%%</A>\r\n"
                            "<TITLE>%%ReportHeader%%</TITLE><FONT FACE=\"%%Style_StandardFontName%%\">\r\n";
  ASSERT_EQ(Run(templ, "report.htm", "Plain", Log(hostile, 1)), 1u) << Error();
  const std::string page = engine.folder.read("report.htm");
  EXPECT_EQ(page.find("<script>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  EXPECT_NE(page.find("Week &lt;b&gt;&quot;1&quot;&lt;/b&gt; &amp; more"), std::string::npos) << page;
  EXPECT_NE(page.find("FACE=\"Arial&quot;&gt;&lt;script&gt;"), std::string::npos) << page;
  // Text outputs keep the title as it is.
  ASSERT_EQ(Run(templ, "report.txt", "Plain", Log(hostile, 1)), 1u) << Error();
  EXPECT_NE(engine.folder.read("report.txt").find("Week <b>\"1\"</b> & more"), std::string::npos);
}

TEST_F(Report, FramesAndDocumentVariants) {
  const std::string templ =
      kCounted + "<A NAME=\"A1\"><!--Summary::Users--></A>users=%%HeaderTotalUniqueUsers%%\r\n";
  ASSERT_EQ(Run(templ, "weekly.htm", "Framed"), 1u) << Error();
  const std::string frames = engine.folder.read("weekly.htm");
  EXPECT_NE(frames.find("<FRAMESET COLS=\"25%,*\" BORDER=2>"), std::string::npos) << frames;
  EXPECT_NE(frames.find("<FRAME SRC=\"weekly_t.htm\" NAME=TOC"), std::string::npos) << frames;
  EXPECT_NE(frames.find("<FRAME SRC=\"weekly_b.htm\" NAME=CONTENT"), std::string::npos) << frames;
  EXPECT_NE(engine.folder.read("weekly_b.htm").find("users=2"), std::string::npos);
  EXPECT_TRUE(engine.folder.exists("weekly_t.htm"));
  EXPECT_TRUE(engine.folder.exists("vxlogoss.gif"));
  EXPECT_TRUE(engine.folder.exists("proxanlz.gif"));

  // Word gets no pictures and no frames; text and comma-delimited no frames.
  for (const char* picture : {"vxlogoss.gif", "proxanlz.gif"}) DeleteFileA(engine.folder.file(picture).c_str());
  ASSERT_EQ(Run(templ, "report.doc", "Framed"), 1u) << Error();
  EXPECT_FALSE(engine.folder.exists("vxlogoss.gif"));
  EXPECT_FALSE(engine.folder.exists("proxanlz.gif"));
  EXPECT_FALSE(engine.folder.exists("report_t.htm"));
  for (const char* name : {"report.txt", "report.cma"}) {
    ASSERT_EQ(Run(templ, name, "Framed"), 1u) << Error();
    EXPECT_EQ(engine.folder.read(name).find("FRAMESET"), std::string::npos) << name;
  }
  EXPECT_FALSE(engine.folder.exists("report_t.htm"));
  // A path without an extension gets no frames either.
  ASSERT_EQ(Run(templ, "plain", "Framed"), 1u) << Error();
  EXPECT_NE(engine.folder.read("plain").find("users=2"), std::string::npos);
}

TEST_F(Report, ChartLinesNameTheirImages) {
  const std::string templ =
      kCounted +
      "<IMG SRC=\"%%TopUsersGraph[BARS=5, {Users}, 3D, Items{}, Hits{}, 0-9]%%\">\r\n"
      "<IMG SRC=\"%%TopUsersGraph[PIES, {Users}, 2D, Items{}, Hits{}, 0-99:Total]%%\">\r\n"
      "noedit=%%TopUsersNoeditGraph[BARS, {Users}, 3D, Items{}, Hits{}, 0-9]%%\r\n"
      "bad=%%TopUsersGraph[ROUND, {Users}, 3D, Items{}, Hits{}, 0-9]%%\r\n"
      "empty=%%TopSearchKeywordsGraph[BARS, {Words}, 3D, Items{}, Hits{}, 0-9]%%\r\n"
      "after\r\n";
  // With no chart server started the images fail: the report still stands, its
  // lines keep their references, and the reason is the last error text.
  ASSERT_EQ(Run(templ, "charts.htm"), 1u) << Error();
  const std::string page = engine.folder.read("charts.htm");
  EXPECT_EQ(page, "<IMG SRC=\"charts00.gif\">\r\n<IMG SRC=\"charts01.gif\">\r\nafter\r\n") << page;
  EXPECT_FALSE(Error().empty());
  // A Word report takes metafiles, named by their full paths.
  ASSERT_EQ(Run(templ, "charts.doc"), 1u) << Error();
  EXPECT_NE(engine.folder.read("charts.doc").find(engine.folder.file("charts00.wmf")), std::string::npos);
}

// The product's own template and texts, every section chosen, with the
// chart server started as the proxy module starts it when it loads: every
// chart the page names is a picture an outside decoder reads.
TEST_F(Report, TheProductTemplateDrawsItsCharts) {
  auto start = BROKKAN_EXPORT(engine.dll(), InitGSWLibrary);
  auto stop = BROKKAN_EXPORT(engine.dll(), FreeGSWLibrary);
  ASSERT_TRUE(start && stop);
  start(1, nullptr);
  const std::string templ = ReadWhole(vxtest::product_file("vxm_prox\\template\\template.var"));
  const std::string texts = ReadWhole(vxtest::product_file("vxm_prox\\template\\ENGLISH.RPL"));
  ASSERT_FALSE(templ.empty());
  // A text the template names but the language lacks would vanish unseen.
  const std::regex reference("LANG_STR<([^>]*)>");
  for (std::sregex_iterator m(templ.begin(), templ.end(), reference), end; m != end; ++m)
    EXPECT_NE(texts.find("<" + (*m)[1].str() + ">={"), std::string::npos) << (*m)[1];
  engine.folder.write("vxm_prox\\template\\ENGLISH.RPL", texts);
  // The product's own pictures, for the browser.
  for (const char* picture : {"Base\\Images\\vxlogoss.gif", "vxm_prox\\images\\proxanlz.gif"})
    engine.folder.write(picture, ReadWhole(vxtest::product_file(picture)));
  struct Case {
    const char* graphType;
    const char* ext;
  } const cases[] = {{"0", "gif"}, {"1", "jpg"}};
  for (const Case& c : cases) {
    WritePrivateProfileStringA("Report", "Graph Type", c.graphType, engine.folder.file("vxm_prox\\vxm_prox.ini").c_str());
    const std::string name = std::string("product_") + c.ext + ".htm";
    ASSERT_EQ(Run(templ, name), 1u) << Error();
    const std::string page = engine.folder.read(name);
    EXPECT_EQ(page.find("%%"), std::string::npos) << c.ext;
    EXPECT_EQ(page.find("LANG_STR<"), std::string::npos) << c.ext;
    EXPECT_NE(page.find(">192.0.2.5<"), std::string::npos) << c.ext;
    const std::regex image("SRC=\"(product_" + std::string(c.ext) + "\\d\\d\\." + c.ext + ")\"");
    int charts = 0;
    for (std::sregex_iterator m(page.begin(), page.end(), image), end; m != end; ++m, ++charts) {
      const std::string bytes = ReadWhole(engine.folder.file((*m)[1].str()));
      int w = 0, h = 0, comps = 0;
      unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                    static_cast<int>(bytes.size()), &w, &h, &comps, 3);
      EXPECT_TRUE(pixels && w > 100 && h > 100) << (*m)[1] << ": " << bytes.size() << " bytes";
      stbi_image_free(pixels);
    }
    // Users, sites, weekdays, hours, bandwidth, file types, countries, kinds
    // of organization and the cache's answers have data in the fixture.
    EXPECT_GE(charts, 8) << c.ext;
    // The page and its pictures stay in the build tree for the browser.
    const std::string keep = VX_BROWSER_REPORT_DIR;
    CreateDirectoryA(keep.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(engine.folder.file("*").c_str(), &found);
    for (BOOL more = h != INVALID_HANDLE_VALUE; more; more = FindNextFileA(h, &found)) {
      const std::string file = found.cFileName;
      if (file.rfind("product_", 0) == 0 || file.find(".gif") != std::string::npos)
        CopyFileA(engine.folder.file(file).c_str(), (keep + "\\" + file).c_str(), FALSE);
    }
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
  stop(1);
}

TEST_F(Report, ATemplateThatCannotBeOpenedWritesNothing) {
  dropTemplate_ = true;
  EXPECT_EQ(Run("x\r\n", "none.htm"), 0u);
  EXPECT_NE(Error().find("template.var"), std::string::npos) << Error();
  EXPECT_FALSE(engine.folder.exists("none.htm"));
}

}  // namespace
