// The report writer over tables filled by hand: number formats and the
// helpers behind the cells, the layout markers of the page writer, the
// names of the pages and frames of each split mode, the table of contents,
// and the whole standard template written as a framed report, with a
// hostile label escaped on every page.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "analysis_settings.h"
#include "chart_server.h"
#include "graph_files.h"
#include "engine_text_cache.h"
#include "folders.h"
#include "path_text.h"
#include "quillan_report.h"
#include "quillan_report_files.h"
#include "progress_hub.h"
#include "report_frame.h"
#include "report_language.h"
#include "report_language_paths.h"
#include "report_markers.h"
#include "report_sections.h"
#include "report_session.h"
#include "report_templates.h"
#include "report_vars.h"
#include "report_writer.h"
#include "section_driver.h"
#include "section_access.h"
#include "top_lists.h"
#include "vx_testkit.h"

namespace {

// A request path that carries live markup. The tests look for its raw form in the pages, which
// must be absent, and for the form HtmlText gives it, with the angle brackets turned into
// entities.
const char* const kHostile = "/<script>alert(1)</script>.html";

// Pages reported by the writer through Status, in the order it reported them. The vector outlives
// a single test, so SetUp empties it before each one.
std::vector<std::string> g_status;
std::vector<std::string> g_sectionLines;  // the writer naming the section it reached
// Sorts the writer's calls by flag: 1 goes to g_status, 0 to g_sectionLines, and other values are
// dropped. A non-zero kind adds " (copy)" to the text, which lets a test tell copied files from
// written pages. The answer is 1 in every case.
int WINAPI Status(int flag, const char* text, int kind) {
  if (flag == 1) g_status.push_back(std::string(text) + (kind ? " (copy)" : ""));
  if (flag == 0) g_sectionLines.push_back(text);
  return 1;
}
int WINAPI Peek(int) { return 1; }

// Adds a labelled row and sets its totals directly, as counting a log would have left them. The
// hits also go into interval 0, so the row's total and its interval agree. Returns null if the
// table took no row; otherwise the caller may go on to fill further fields of the row.
NameTable* AddRow(SummaryTable* table, const char* label, uint32_t hits, uint32_t users = 0) {
  uint32_t n = InsertTopItem(table, label);
  if (n == 0) return nullptr;
  // InsertTopItem answers a number that starts at 1, with 0 for failure, while ItemArray starts at
  // 0.
  NameTable* row = table->ItemArray[n - 1];
  row->vxTotalByHits = hits;
  row->vxTotalByUsers = users;
  SetIntervalHits(row, 0, hits);
  return row;
}

// A program folder with the product's language files and templates, and a
// report session over tables filled by hand.
class Writer : public ::testing::Test {
 protected:
  // Builds the state a finished count would leave: the program folder first, because the language
  // file is loaded from it, then the tables, then the session that refers to them. A failed ASSERT
  // here ends the set-up and the test body is not run, but TearDown still is.
  void SetUp() override {
    Engine_SetResourceInstance(GetModuleHandleA(nullptr));
    program_.copy_product();
    Engine_SetProgramFolder(program_.path() + "\\");
    CreateDirectoryA(program_.file("r").c_str(), nullptr);
    handle_ = AllocAnalysisTables();
    ASSERT_NE(handle_, nullptr);
    // The block stays locked for the whole test. The session gets both the handle and this
    // pointer, and TearDown hands them back through ReleaseSessionTables.
    tables_ = static_cast<AnalysisTables*>(GlobalLock(handle_));
    ASSERT_EQ(LoadReportLanguage(ReportFiles_ModuleFolder(), "english", &tables_->Language), 1);
    ASSERT_EQ(AllocSummaryTables(tables_), 1);
    ASSERT_EQ(AllocTopUsersTable(tables_), 1);
    tables_->StartTime = 1704067200;  // 2024-01-01
    tables_->EndTime = 1704067200 + 86400;
    // One interval an hour: the range is 86400 seconds, and 86400 / 24 = 3600.
    tables_->IntervalCount = 24;
    // The title holds markup on purpose; the page tests expect it as "Site
    // &lt;b&gt;report&lt;/b&gt;".
    strcpy(tables_->ReportTitle, "Site <b>report</b>");
    strcpy(tables_->LogDescription, "Test log");
    strcpy(session_.styleName, "Test");
    strcpy(session_.language, "english");
    session_.tablesHandle = handle_;
    session_.tables = tables_;
    tables_->Run = session_.run;
    g_status.clear();
  }
  // The section list is a block of its own that only StandardTemplate allocates, so for the other
  // tests sections_ is still null here.
  void TearDown() override {
    ReleaseSessionTables(&session_);
    if (sections_) GlobalFree(sections_);
  }

  // The section name has to match the styleName that SetUp gives the session, or the keys would
  // belong to a style the report does not use.
  void Style(const std::string& keys) { program_.write("style.ini", "[Test]\r\n" + keys); }
  // Pages go to the folder "r" that SetUp created, which is also where Page and Body read them.
  void ReportPath(const std::string& name) { strcpy(tables_->ReportPath, program_.file("r\\" + name).c_str()); }
  // A working template of our own.
  void OwnTemplate(const std::string& text) {
    // Leaves the section selection and each section's Empty flag alone; a test that uses block
    // markers sets those itself.
    strcpy(tables_->TemplatePath, program_.write("work.htm", text).c_str());
  }
  // The product's standard template, every section chosen, trimmed.
  void StandardTemplate() {
    // Prepares the template in the order the steps depend on each other: read the list of
    // sections, select them all, write a trimmed working copy, then load the selection from that
    // copy. Sections without data are still in the copy; they go later, when the writer meets
    // their markers.
    uint16_t count = 0;
    char header[kTemplateHeaderSize];
    ASSERT_EQ(RIR_ReadTemplateSectionList((ReportFiles_TemplateFolder() + "template.var").c_str(), &count,
                                          &sections_, header),
              1);
    auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections_));
    for (uint16_t k = 0; k < count; ++k) entries[k].selected = 1;
    GlobalUnlock(sections_);
    session_.templateItems = sections_;
    session_.templateItemCount = count;
    // The trim session and session_ share one section list by handle. TearDown frees it once,
    // through sections_.
    ReportTemplateSession trim;
    trim.sections = sections_;
    trim.sectionCount = count;
    std::string work = program_.file("vxm_log\\template\\TEMP0.HTM");
    ASSERT_EQ(TrimSections(work.c_str(), trim, "template.var"), 1);
    strcpy(tables_->TemplatePath, work.c_str());
    // Reads the file that TrimSections has just written, so it cannot move above that call.
    LoadSectionSelection(*session_.run, work.c_str());
  }
  SummaryTable* Table(uint32_t n) { return GetSummaryTable(tables_, n); }
  std::string Page(const std::string& name) { return program_.read("r\\" + name); }
  // The page without its head and tail.
  std::string Body(const std::string& name) {
    // Both "</HEAD>\r\n" and "</HTML>\r\n" are 9 characters long. The body starts at head + 9, and
    // its length is the page size less the closing 9 and less that start.
    std::string page = Page(name);
    size_t head = page.find("</HEAD>\r\n");
    EXPECT_EQ(page.rfind("</HTML>\r\n"), page.size() - 9);
    return page.substr(head + 9, page.size() - 9 - head - 9);
  }
  // Resolves a single variable without writing a page. The flag comes back beside the text: the
  // tests see 1 with layout markers such as %%Remove%% and with rows past the end of a table, and
  // 0 with ordinary values, even empty ones.
  std::string Answer(const char* name, int* flag = nullptr) {
    std::string out;
    int f = 0;
    ResolveReportVariable(&session_, tables_, name, out, &f, nullptr);
    if (flag) *flag = f;
    return out;
  }

  vxtest::TempFolder program_;
  HGLOBAL handle_ = nullptr;
  AnalysisTables* tables_ = nullptr;
  ReportSession session_;
  HGLOBAL sections_ = nullptr;
};

TEST(ReportFormats, NumbersPercentagesAndDurations) {
  // At most two decimals, with trailing zeros dropped: 1/8 gives "12.5%" and 1/2 gives "50%". A
  // whole of 0 answers "0%" and does not divide.
  struct {
    uint32_t part, whole;
    const char* text;
  } percents[] = {{1, 3, "33.33%"}, {1, 2, "50%"}, {1, 8, "12.5%"}, {5, 0, "0%"}, {1, 2000, "0.05%"}};
  for (const auto& c : percents) EXPECT_EQ(FormatPercent(c.part, c.whole), c.text) << c.part << "/" << c.whole;
  // Fractions are cut, not rounded: 1234.9 gives "1,234".
  struct {
    double value;
    const char* text;
  } numbers[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234.9, "1,234"}, {1234567, "1,234,567"}};
  for (const auto& c : numbers) EXPECT_EQ(FormatThousands(c.value), c.text);
  // 3725 = 1 * 3600 + 2 * 60 + 5.
  EXPECT_EQ(FormatDuration(3725), "01:02:05");
}

TEST(ReportHelpers, NamesRowsAndLabels) {
  EXPECT_EQ(ParseBracketNumber("TopDocumentsHits[12]"), 12);
  // A name without brackets answers 0, the same as an index of [0], so the number alone does not
  // tell the two apart.
  EXPECT_EQ(ParseBracketNumber("TopDocumentsHits"), 0);
  EXPECT_EQ(ParseBracketSecondNumber("TopCountriesServerHits2[3,2]"), 2);

  // A table built on the stack: three rows with 10, 20 and 30 hits, the first of which also has
  // the per-server counts 5, 7 and 7.
  SummaryTable table{};
  NameTable rows[3]{};
  NameTable* items[3] = {&rows[0], &rows[1], &rows[2]};
  uint32_t counts[3] = {5, 7, 7};
  for (int k = 0; k < 3; ++k) rows[k].vxTotalByHits = 10 * (k + 1);
  rows[0].vxTopNames = counts;
  rows[0].vxTopNamesCount = 3;
  table.ItemArray = items;
  table.vxCount = 3;
  EXPECT_EQ(ItemHits(&table, 1, 0), 30u);  // bottom order: the last row
  // 20 + 30: the first row's 10 is not in the sum, and a limit of 100 with only three rows does no
  // harm.
  EXPECT_EQ(SumHits(&table, 100, 1), 50u);
  // Ranks start at 0 and the answer is an index into the counts 5, 7, 7. Of the two equal counts
  // the later index comes first, so rank 0 gives 2 and rank 1 gives 1. Rank 3 is past the last
  // server and gives -1.
  EXPECT_EQ(NthLargestServer(&table, 0, 0, 0), 2);
  EXPECT_EQ(NthLargestServer(&table, 0, 0, 1), 1);
  EXPECT_EQ(NthLargestServer(&table, 0, 0, 3), -1);

  // A break follows each slash, question mark and ampersand of the text, but the slash inside the
  // closing tag gets none, as that would split the tag.
  char text[64] = "a/b?c&d</A>";
  InsertWordBreaks(text, sizeof text);
  EXPECT_STREQ(text, "a/<WBR>b?<WBR>c&<WBR>d</A>");
  char small[8] = "a/b/c/d";  // longer result than the buffer: cut, not overrun
  InsertWordBreaks(small, sizeof small);
  // The 7 characters of "a/<WBR>" and the terminator fill the 8 bytes exactly.
  EXPECT_STREQ(small, "a/<WBR>");
  // A label without a tab leaves the output empty; the "x" put there beforehand shows that it is
  // really overwritten.
  char label[32] = "page", out[32] = "x";
  LabelAfterTab(label, out);
  EXPECT_STREQ(out, "");
  // The base folder is put in front of the relative part, the drive colon becomes a bar and
  // backslashes become slashes. The ".." is kept as it is, not resolved.
  EXPECT_EQ(ConvertFileLink("file:///../Docs\\a.htm", "C:\\Data\\"), "file:///C|/Data/../Docs/a.htm");
  EXPECT_EQ(HtmlText(kHostile), "/&lt;script&gt;alert(1)&lt;/script&gt;.html");
}

TEST_F(Writer, LayoutMarkersKeepAndRemoveBlocksLinesAndColumns) {
  Style("Table Columns=02\r\n");
  ReportPath("site.htm");
  // Empty decides what the block markers do: the TopDocuments block keeps its content, while the
  // TopForms block and chapter go with everything between their markers.
  session_.run->sections[SECTION_TopDocuments].Empty = 0;
  session_.run->sections[SECTION_TopForms].Empty = 1;
  // One template line or block for each layout rule. The end marker of TopDocuments is written in
  // lower case, so names must match without regard to case. Of the two rows that ask for
  // TopCountriesDesc[4,...], the second number decides: 1 cuts the cell and 0 keeps it.
  OwnTemplate(
      "A\n"
      "  %%TopFormsBeginSection%%\ngone\n  %%TopFormsEndSection%%\n"
      "B\n"
      "  %%TopDocumentsBeginSection%%\nkept\n  %%topdocumentsendsection%%\n"
      "<TR>%%BeginLine_X%%<TD>x</TD>%%EndLine_TopCountriesDesc[4,1]%%</TR>\n"
      "<TR>%%BeginLine_X%%<TD>y</TD>%%EndLine_TopCountriesDesc[4,0]%%</TR>\n"
      // A row past the table's end goes whole, its opening tag too, also
      // after a cut and a second bookmark on its line.
      "<TR>%%BeginLine_S%%<TD>%%TopCountriesDesc[9]%%</TD></TR>\n"
      "<TR>%%BeginLine_S%%<TD>s</TD>%%EndLine_TopCountriesDesc[9,1]%%<TD>%%BeginLine_D%%%%TopCountriesDesc[9]%%</TD></TR>\n"
      "%%BeginColumn_Hits%%<TD>h</TD>%%EndColumn_Hits%%|%%BeginColumn_Percent%%<TD>p</TD>%%EndColumn_PercentOfTotal%%\n"
      "%%TopFormsBeginChapter%%\nchapter gone\n%%TopFormsEndChapter%%\n"
      "x %%MSWordAutoPrintOrNot%% rest\n"
      "%%NoSuchVariable%% stays\n"
      "line\\nbreak\n");
  ASSERT_EQ(WriteHtmlReport(&session_, tables_, Status), 1u) << SummaryError();
  // Line by line: the empty block leaves nothing, the cut row keeps its bare <TR></TR>, the two
  // rows past the table's end vanish, and the Percent column goes while the bar before it stays.
  // The MSWordAutoPrintOrNot line is dropped whole, whereas an unknown variable only turns into
  // empty text. A written \n becomes a real line break.
  EXPECT_EQ(Body("site.htm"),
            "A\nB\nkept\n<TR></TR>\n<TR><TD>y</TD></TR>\n<TD>h</TD>|\n stays\nline\r\nbreak\n");
}

// A report names each section it reaches, whatever the report before it
// named last.
TEST_F(Writer, EachReportNamesItsSectionsAnew) {
  ReportPath("site.htm");
  session_.run->sections[SECTION_TopDocuments].Empty = 0;
  AddRow(Table(SECTION_TopDocuments), "/index.html", 5, 1);
  std::vector<std::string> first;
  for (int report = 0; report < 2; ++report) {
    SCOPED_TRACE(report);
    OwnTemplate("%%TopDocumentsBeginSection%%\n%%TopDocumentsDesc[1]%%\n%%TopDocumentsEndSection%%\n");
    // Without this the second pass would still hold the first pass's lines, and the comparison
    // below would compare a longer list.
    g_sectionLines.clear();
    ASSERT_EQ(WriteHtmlReport(&session_, tables_, Status), 1u) << SummaryError();
    ASSERT_FALSE(g_sectionLines.empty());
    EXPECT_NE(g_sectionLines.front().find("TopDocuments"), std::string::npos) << g_sectionLines.front();
    if (report == 0) first = g_sectionLines;
    // On the first pass this compares the list with itself; the second pass is the one that shows
    // a repeated report names the same sections again.
    EXPECT_EQ(g_sectionLines, first);
  }
}

TEST_F(Writer, PagesAndFramesFollowTheSplitMode) {
  // Like the product's templates, the text opens the first page's body
  // and closes the last one's before the contents page.
  const std::string text =
      "<BODY BGCOLOR=\"#80FFFF\"><FONT FACE=\"Arial\">first\n%%TopOfFile_Summary%%\n"
      "<a name=\"S1\"><!--Chap1::Item1--></a>\n"
      "%%TopOfFile_Pages%%\n<a name=\"P1\"><!--Chap2::Item2--></a>\n"
      "%%TopOfFile_Pages%%\np2\n</FONT></BODY>\n%%TopOfFile_TableOfContents%%\ntoc\n%%TableOfContentsData%%\n";
  // The text names TopOfFile_Pages twice. PER_CHAPTER opens a page at each of them, giving 00, 01
  // and 02; PER_SECTION opens one only at the first, so "p2" lands on page 01. The Summary marker
  // opens no page of its own, as S1 is linked on the first page. Without frames the first page
  // takes the name site.htm, and the numbering starts with the second.
  struct Case {
    const char* style;
    std::vector<std::string> pages;   // content pages, in order
    std::vector<std::string> absent;
    bool frames;
  } cases[] = {
      {"Frame Page=1\r\nSeparate Files=PER_REPORT\r\n", {"site_b.htm"}, {"site_00_b.htm"}, true},
      {"Frame Page=1\r\nSeparate Files=PER_CHAPTER\r\n",
       {"site_00_b.htm", "site_01_b.htm", "site_02_b.htm"}, {"site_b.htm"}, true},
      {"Frame Page=1\r\nSeparate Files=PER_SECTION\r\n", {"site_00_b.htm", "site_01_b.htm"}, {"site_02_b.htm"}, true},
      {"Frame Page=0\r\nSeparate Files=PER_CHAPTER\r\n",
       {"site.htm", "site_00_b.htm", "site_01_b.htm"}, {"site_t.htm", "site_02_b.htm"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // A fresh folder for each case, so that the check for absent pages cannot find files of the
    // case before.
    vxtest::TempFolder reports;
    Style(c.style);
    strcpy(tables_->ReportPath, reports.file("site.htm").c_str());
    OwnTemplate(text);
    ASSERT_EQ(WriteHtmlReport(&session_, tables_, Status), 1u) << SummaryError();
    for (const std::string& p : c.pages) {
      std::string page = reports.read(p);
      // Searching backwards from position 0 can only match at the very start, so this checks how
      // the page begins.
      EXPECT_EQ(page.rfind("<HTML>\r\n<!-- Vexlanes Web Log Analyzer Report -->\r\n", 0), 0u) << p;
      // Each page carries the report's title, escaped.
      EXPECT_NE(page.find("<HEAD><TITLE>Site &lt;b&gt;report&lt;/b&gt;</TITLE></HEAD>"), std::string::npos) << p;
      EXPECT_EQ(page.rfind("</HTML>\r\n"), page.size() - 9) << p;
      // Every page has one body in the style's page colour and font, closed
      // before the page ends.
      size_t open = page.find("<BODY BGCOLOR=\"#80FFFF\""), close = page.find("</FONT></BODY>");
      EXPECT_NE(open, std::string::npos) << p;
      EXPECT_NE(page.find("<FONT FACE=\"Arial\">", open), std::string::npos) << p;
      EXPECT_EQ(page.find("<BODY", open + 1), std::string::npos) << p;
      // 14 is the length of "</FONT></BODY>", so the search goes on behind the first close and
      // must find no second one.
      EXPECT_TRUE(close != std::string::npos && close > open && page.find("</BODY>", close + 14) == std::string::npos)
          << p << "\n" << page;
    }
    for (const std::string& p : c.absent) EXPECT_FALSE(reports.exists(p)) << p;
    EXPECT_NE(reports.read(c.pages.back()).find("p2"), std::string::npos);
    if (!c.frames) {
      // Without a frame set site.htm is a content page, and the text after the contents marker
      // must not end up on it.
      EXPECT_EQ(reports.read("site.htm").find("toc"), std::string::npos);
      continue;
    }
    std::string frames = reports.read("site.htm");
    EXPECT_NE(frames.find("<FRAMESET COLS=\"20%,*\" BORDER=2>"), std::string::npos);
    EXPECT_NE(frames.find("<FRAME SRC=\"site_t.htm\" NAME=TOC"), std::string::npos);
    EXPECT_NE(frames.find("<FRAME SRC=\"" + c.pages[0] + "\" NAME=CONTENT"), std::string::npos);
    EXPECT_NE(frames.find("<TITLE>Site &lt;b&gt;report&lt;/b&gt;</TITLE>"), std::string::npos);
    std::string toc = reports.read("site_t.htm");
    EXPECT_EQ(toc.find("<HTML>\r\n<!--"), std::string::npos);  // no page head on the contents page
    // In the PER_REPORT case there is a single page, and both chapters link into it.
    const std::string second = c.pages.size() > 1 ? c.pages[1] : c.pages[0];
    EXPECT_NE(toc.find("VOLUMES[1] = new anItem(\"" + c.pages[0] + "#S1\",\"Chap1\")"), std::string::npos) << toc;
    EXPECT_NE(toc.find("VOLUMES[2] = new anItem(\"" + second + "#P1\",\"Chap2\")"), std::string::npos) << toc;
    EXPECT_NE(toc.find("CHAPTERS[1] = 1\r\nCHAPTERS[2] = 1\r\n"), std::string::npos);
  }
}

// The host may stop the writing at any variable (its progress callback
// answers 0): the report fails as cancelled and leaves no pages behind.
TEST_F(Writer, TheHostMayStopTheWriting) {
  vxtest::TempFolder reports;
  Style("Frame Page=1\r\nSeparate Files=PER_CHAPTER\r\n");
  strcpy(tables_->ReportPath, reports.file("site.htm").c_str());
  OwnTemplate("<BODY>first\n%%TopOfFile_A%%\nsecond %%NoSuchVariable%%\n%%TopOfFile_B%%\nthird %%NoSuchVariable%%\n"
              "%%NoSuchVariable%%\n</BODY>\n");
  // The callback is a plain function pointer and its lambda can capture nothing, so the counter
  // has to be static; it is set back before use.
  static int reports_seen;
  reports_seen = 0;
  ProgressHub_InstallSummary([](int percent) -> int {
    EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
    // The first three calls are answered 1 and the fourth 0. The later check for exactly 4 shows
    // that the writer asks no more once it has been stopped.
    return ++reports_seen < 4 ? 1 : 0;
  });
  bool cancelled = false;
  EXPECT_EQ(WriteHtmlReport(&session_, tables_, Status, &cancelled), 0u);
  ProgressHub_RestorePump();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(reports_seen, 4);
  EXPECT_EQ(SummaryError(), "Report cancelled by user.");
  // Covers each name the pages, the contents page and the frame set could have taken, whether or
  // not the writer had got that far.
  for (const char* page : {"site.htm", "site_00_b.htm", "site_01_b.htm", "site_02_b.htm", "site_t.htm"})
    EXPECT_FALSE(reports.exists(page)) << page;

  // Answered on, the same report is written.
  ProgressHub_InstallSummary([](int) -> int { return 1; });
  // cancelled is still true from the stopped run, so this also checks that the writer sets it back
  // to false.
  EXPECT_EQ(WriteHtmlReport(&session_, tables_, Status, &cancelled), 1u) << SummaryError();
  ProgressHub_RestorePump();
  EXPECT_FALSE(cancelled);
  EXPECT_TRUE(reports.exists("site.htm"));
}

// A chart server that draws nothing but saves a small bitmap, as the real
// one saves a chart.
ChartServerCalls BitmapServer() {
  // Entries of the same signature share one stub by chained assignment. Only save has an effect:
  // it writes a file to the path it is given, which is what the chart code needs to go on to a
  // picture.
  ChartServerCalls c{};
  c.start = [](const char*, const char*) -> int { return 0; };
  c.stop = c.attach = c.detach = c.refresh = []() -> int { return 0; };
  c.open = [](int, int, int, int, double, double, double, int, int, const char*) -> int { return 1; };
  c.close = c.frame = c.colours = [](int) -> int { return 0; };
  c.screenWidth = c.screenHeight = []() -> double { return 800.0; };
  c.save = [](int, int, int, int, int, int, int, int, int, int, const char* path) -> int {
    // 8 pixels of 3 bytes make 24 bytes a row, already a multiple of 4 as bitmap rows must be, so
    // no padding is needed.
    const int w = 8, h = 4, stride = 24;
    BITMAPFILEHEADER fh{};
    BITMAPINFOHEADER ih{};
    fh.bfType = 0x4D42;
    fh.bfOffBits = sizeof fh + sizeof ih;
    fh.bfSize = fh.bfOffBits + stride * h;
    ih.biSize = sizeof ih;
    ih.biWidth = w;
    ih.biHeight = h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    std::string bytes(reinterpret_cast<char*>(&fh), sizeof fh);
    bytes.append(reinterpret_cast<char*>(&ih), sizeof ih);
    bytes.append(static_cast<size_t>(stride) * h, '\x80');
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(f);
    return 0;
  };
  c.data = [](int, int, const double*) -> int { return 0; };
  c.labels = c.legends = [](int, const char* const*) -> int { return 0; };
  c.title = c.bottomTitle = c.leftTitle = [](const char*) -> int { return 0; };
  c.style = [](int, int, int) -> int { return 0; };
  c.textStyle = [](int, int, int, int) -> int { return 0; };
  c.legendStyle = [](int, int, int, int, int) -> int { return 0; };
  return c;
}

// A stopped report takes the charts it drew with its pages, and only those.
TEST_F(Writer, AStoppedReportLeavesNoCharts) {
  vxtest::TempFolder reports;
  Style("Frame Page=0\r\n");
  strcpy(tables_->ReportPath, reports.file("site.htm").c_str());
  // A picture the report did not draw, in the same folder and with the same extension. It has to
  // survive both runs, so the clean-up cannot simply go by the extension.
  reports.write("other.gif", "GIF89a");
  AddRow(Table(SECTION_TopDocuments), "/index.html", 5, 1);
  AddRow(Table(SECTION_TopDocuments), "/a.html", 3, 1);
  // The graph comes before four plain variables, so there is still something left to stop at once
  // the chart has been drawn.
  OwnTemplate("<BODY>%%TopDocumentsGraph[BARS, {T}, 3D, Items{x}, Hits{y}, 0-1]%%\n"
              "%%NoSuchVariable%% %%NoSuchVariable%% %%NoSuchVariable%% %%NoSuchVariable%%\n</BODY>\n");
  const ChartServerCalls server = BitmapServer();
  ChartServer_Override(&server);
  // The chart settings are shared through a reference, so they are put back to their defaults and
  // earlier tests cannot affect the result.
  ReportCharts() = ReportChartSettings{};
  static int reports_seen;
  static bool stopping;
  // Both runs use one folder, and the written report comes first. The stopped run therefore starts
  // with site00.gif and site.htm already there, and neither may be left when it ends.
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "written");
    reports_seen = 0;
    stopping = stop;
    // In the written run the counter is not touched and each answer is 1; in the stopped run the
    // third call answers 0.
    ProgressHub_InstallSummary([](int) -> int { return !stopping || ++reports_seen < 3 ? 1 : 0; });
    bool cancelled = false;
    EXPECT_EQ(WriteHtmlReport(&session_, tables_, Status, &cancelled), stop ? 0u : 1u) << SummaryError();
    ProgressHub_RestorePump();
    EXPECT_EQ(cancelled, stop);
    EXPECT_EQ(reports.exists("site00.gif"), !stop);
    EXPECT_EQ(reports.exists("site.htm"), !stop);
    EXPECT_TRUE(reports.exists("other.gif"));
  }
  // Takes the override back before the local server table goes out of scope.
  ChartServer_Override(nullptr);
}

// Without a background picture the page names none, not an empty one.
TEST_F(Writer, BackgroundOnlyWhenThereIsAPicture) {
  vxtest::TempFolder reports;
  strcpy(tables_->ReportPath, reports.file("site.htm").c_str());
  const struct {
    const char* style;
    const char* body;
  } cases[] = {
      {"Background Filename=\r\n", "<BODY BGCOLOR=\"#80FFFF\">x</BODY>"},
      {"Background Filename=vxlogoss.gif\r\n", "<BODY BGCOLOR=\"#80FFFF\" background=\"vxlogoss.gif\">x</BODY>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    Style(c.style);
    // Neither style sets a colour, so #80FFFF is the default. With an empty picture name the whole
    // background attribute has to go, not just its value.
    OwnTemplate("<BODY BGCOLOR=\"%%Style_BackgroundColor%%\" background=\"%%Style_BackgroundPicture%%\">x</BODY>\n");
    ASSERT_EQ(WriteHtmlReport(&session_, tables_, Status), 1u) << SummaryError();
    const std::string page = reports.read("site.htm");
    EXPECT_NE(page.find(c.body), std::string::npos) << page;
  }
}

TEST_F(Writer, FailuresCarryTheirText) {
  Style("Frame Page=1\r\n");
  ReportPath("site.htm");
  strcpy(tables_->TemplatePath, program_.file("missing.htm").c_str());
  // The status callback may be null; the error text is still set.
  EXPECT_EQ(WriteHtmlReport(&session_, tables_, nullptr), 0u);
  EXPECT_EQ(SummaryError(), "Failed to open " + program_.file("missing.htm"));

  // A frame set page that cannot be created fails the report.
  OwnTemplate("x\n%%TopOfFile_A%%\n%%TopOfFile_TableOfContents%%\ntoc\n");
  // A folder with the name of the frame set page makes creating that file fail, while the content
  // pages, which have other names, are not in its way.
  CreateDirectoryA(program_.file("r\\site.htm").c_str(), nullptr);
  EXPECT_EQ(WriteHtmlReport(&session_, tables_, nullptr), 0u);
  EXPECT_EQ(SummaryError(), "Failed to create " + program_.file("r\\site.htm"));

  // A working template the language pass cannot replace fails the report:
  // its pages would name the references instead of the language's texts.
  RemoveDirectoryA(program_.file("r\\site.htm").c_str());
  // Drops the frame setting of the first part, so the report is the single page site.htm.
  Style("");
  OwnTemplate("<P>LANG_STR<Report_Overview></P>\n");
  {
    vxtest::MessageBoxCatcher boxes;
    // Sharing for reading only lets the writer read the template but not open it for writing while
    // this handle is held.
    HANDLE held = CreateFileA(tables_->TemplatePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(WriteHtmlReport(&session_, tables_, nullptr), 0u);
    CloseHandle(held);
    EXPECT_EQ(SummaryError(), "Failed to write");
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Save");
  }
  // The failure came before any page was left behind under the report's name.
  EXPECT_EQ(GetFileAttributesA(program_.file("r\\site.htm").c_str()), INVALID_FILE_ATTRIBUTES);
  // Once it can, the page carries the text itself.
  EXPECT_EQ(WriteHtmlReport(&session_, tables_, nullptr), 1u);
  EXPECT_NE(Page("site.htm").find("<P>Overview</P>"), std::string::npos) << Page("site.htm");

  char buffer[kSummaryErrMsgSize];
  RIR_GetSummaryErrMsg(buffer);
  EXPECT_EQ(SummaryError(), buffer);
  // A null session is refused with 0, and its message replaces the one from the report before.
  EXPECT_EQ(RIR_DoSummary(nullptr, Peek, Status), 0u);
  RIR_GetSummaryErrMsg(buffer);
  EXPECT_STREQ(buffer, "Out of Memory");
}

TEST_F(Writer, VariablesAnswerFromTheTables) {
  Style("Table Columns=01\r\nLong Description=0\r\n");
  // No page is written in this test, so the style has to be read into the tables by hand before
  // variables depend on it.
  ReadReportStyle(tables_, "Test");
  SummaryTable* docs = Table(SECTION_TopDocuments);
  // The rows add up to 2468 + 1234 + 0 = 3702, the base of the percentages below: 1234 / 3702
  // gives 33.33% and 2468 / 3702 gives 66.66%, cut and not rounded.
  AddRow(docs, "/index.html", 2468, 10);
  AddRow(docs, "/a.html", 1234, 5);
  AddRow(docs, "/zero.html", 0, 0);
  // Time on a page: measured, measured under a second, never measured.
  docs->ItemArray[0]->vxTimeOnPages = 3725 * 2;
  docs->ItemArray[0]->vxTimeOnPagesCount = 2;
  docs->ItemArray[1]->vxTimeOnPagesCount = 1;
  session_.run->sections[SECTION_TopDocuments].Empty = 0;
  session_.run->sections[SECTION_TopDocuments].RowCount = 0;
  // The header total leaves out the failed hits: 3702 - 2 = 3,700. One domestic visit of three
  // gives 33.33%.
  tables_->Template.IntervalHits[0] = 3702;
  tables_->Template.IntervalFailedHits[0] = 2;
  tables_->Template.IntervalVisits[0] = 3;
  tables_->Template.IntervalDomesticVisits[0] = 1;
  tables_->Template.UserSessionsTime = 3725 * 2;
  tables_->Template.UserSessionsTimeCount = 2;
  // Names are matched without regard to case. Row 2 exists with no hits and answers "0" with flag
  // 0; row 7 does not exist and answers empty text with flag 1. An end marker answers the
  // instruction the page writer then carries out: keep, remove, or remove the column or chapter.
  struct {
    const char* name;
    const char* answer;
    int flag;
  } cases[] = {
      {"headertotalhits", "3,700", 0},
      {"HeaderUSAUsersPercent", "33.33%", 0},
      {"HeaderHomePageHits", "N/A", 0},
      {"HeaderAverageUsersTime", "01:02:05", 0},
      {"HeaderAverageHitsPerDay", "3,700", 0},
      {"TopDocumentsHits[0]", "2,468", 0},
      {"TopDocumentsAsPercent[1]", "33.33%", 0},
      {"TopDocumentsHits[2]", "0", 0},
      {"TopDocumentsHits[7]", "", 1},
      {"TopDocumentsTime[0]", "01:02:05", 0},
      {"TopDocumentsTime[1]", "00:00:00", 0},
      {"TopDocumentsTime[2]", "N/A", 0},
      {"TopDocumentsTime[7]", "", 1},
      {"TopDocumentsTotalHits", "2,468", 0},  // the template names row 0 only
      {"TopDocumentsTotalAsPercent", "66.66%", 0},
      {"TopBottomDesc[0]", "/zero.html", 0},
      {"TopDocumentsEndSection", "%%Keep%%", 1},
      {"TopFormsEndSection", "%%Remove%%", 1},
      {"TopDocumentsColour[1]", "", 0},
      {"ActivityStatsBeginChapter", "%%BookMarkChapter%%", 1},
      {"ActivityStatsHits[0]", "", 1},
      {"ColumnCount_HPU[3]", "2", 0},
      {"EndColumn_UserSessions", "%%RemoveColumn%%", 1},
      {"EndShortDescription", "", 0},
      {"EndLongDescription", "%%RemoveColumn%%", 1},
      {"ServerStatsEndChapter", "%%RemoveChapter%%", 1},
      {"Style_RepeatRowBackgroundColor[0]", "#C0C0C0", 0},
      {"Style_RepeatRowBackgroundColor[1]", "#FFFFFF", 0},
      {"Style_LogoFile", "vxlogoss.gif", 0},
      {"EndColumn_Logo", "", 0},
      {"MSWordAutoPrintOrNot", "", 1},
  };
  for (const auto& c : cases) {
    int flag = 0;
    EXPECT_EQ(Answer(c.name, &flag), c.answer) << c.name;
    EXPECT_EQ(flag, c.flag) << c.name;
  }
  // With this log format the user total takes its line away, while the hit total still answers.
  tables_->LogFormatCode = 7;
  int flag = 0;
  EXPECT_EQ(Answer("HeaderTotalUsers", &flag), "%%Remove%%");
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(Answer("HeaderTotalHits"), "3,700");
}

// The day averages and extremes as the analysis leaves them: weekends are
// counted in pairs of days, and no closed day with hits answers "N/A".
TEST_F(Writer, DaySummaryVariables) {
  TemplateTable& t = tables_->Template;
  // Averages are cut to whole numbers: 3001 / 3 gives 1,000 and 10 / 3 gives 3. The three weekend
  // days count as two weekends, so 10 / 2 gives 5 and 7 / 2 gives 3.
  t.WeekdayCount = 3;
  t.WeekdayHits = 3001;
  t.WeekdayVisits = 10;
  t.WeekendCount = 3;
  t.WeekendHits = 10;
  t.WeekendVisits = 7;
  strcpy(t.BusiestHitsDay, "March <05> 2024");
  t.BusiestHitsDayHits = 12345;
  // This value stands for no quietest day found yet: the day's name then answers empty and its
  // hits "N/A". Any real count, such as the 1 set further down, is shown as a number.
  t.QuietestHitsDayHits = 0xFFFFFFFF;
  SummaryTable* days = Table(SECTION_TopWeekdays);
  // Both extremes are tied: Mon and Tue have 9, Sun and Wed have 5. In each case the earlier row
  // wins, giving Mon and Sun.
  AddRow(days, "Sun", 5);
  AddRow(days, "Mon", 9);
  AddRow(days, "Tue", 9);
  AddRow(days, "Wed", 5);
  struct {
    const char* name;
    const char* answer;
  } cases[] = {
      {"SummaryByDayAvgHitsOnWeekdays", "1,000"},
      {"SummaryByDayAvgUsersOnWeekdays", "3"},
      {"SummaryByDayAvgHitsOnWeekends", "5"},  // three weekend days: two weekends
      {"SummaryByDayAvgUsersOnWeekends", "3"},
      {"SummaryByDayMostActiveDayOfWeek", "Mon"},
      {"SummaryByDayLeastActiveDayOfWeek", "Sun"},
      {"SummaryByDayMostActiveDayEver", "March &lt;05&gt; 2024"},
      {"SummaryByDayMostActiveDayEverHits", "12,345"},
      {"SummaryByDayLeastActiveDayEver", ""},
      {"SummaryByDayLeastActiveDayEverHits", "N/A"},
  };
  for (const auto& c : cases) EXPECT_EQ(Answer(c.name), c.answer) << c.name;
  // A single weekend day still counts as one weekend, so 10 / 1 gives 10. With no weekdays the
  // average answers "0" and does not divide.
  t.WeekendCount = 1;
  t.WeekdayCount = 0;
  EXPECT_EQ(Answer("SummaryByDayAvgHitsOnWeekends"), "10");
  EXPECT_EQ(Answer("SummaryByDayAvgHitsOnWeekdays"), "0");
  t.QuietestHitsDayHits = 1;
  EXPECT_EQ(Answer("SummaryByDayLeastActiveDayEverHits"), "1");
  tables_->LogFormatCode = 7;  // a referrer log has no days
  for (const auto& c : cases) {
    int flag = 0;
    EXPECT_EQ(Answer(c.name, &flag), "%%Remove%%") << c.name;
    EXPECT_EQ(flag, 1) << c.name;
  }
}

// A path names its pages by the rows they had before ordering; it ends at
// a page that is not known and before the text would pass 4090 characters.
TEST_F(Writer, PathTextsEndAtAnUnknownPageAndAreCapped) {
  const std::string longPage = "/" + std::string(2000, 'x');
  struct {
    SummaryTable* table;
    const char* label;
    uint32_t index;
  } pages[] = {{Table(SECTION_TopDocuments), "/a.html", 0},
               {Table(SECTION_TopDocuments), "/b.html", 1},
               {Table(SECTION_TopDocuments), longPage.c_str(), 2},
               {Table(SECTION_TopForms), "/form.cgi", 0}};
  // The index stands for the row's place before ordering, which is what the path codes refer to;
  // it is counted separately for each table.
  for (const auto& p : pages) AddRow(p.table, p.label, 1)->vxOriginalIndex = p.index;
  // A path takes at most 1023 characters of a page's label.
  const std::string long1023 = longPage.substr(0, 1023);
  // A code is 8 hex digits: the first four choose the table, 0000 for documents and 0001 for
  // forms, and the last four the original row. So 00010000 is form 0, "/form.cgi". For the cap,
  // three long labels with two line breaks make 3 * 1023 + 4 = 3073 characters; a fourth with its
  // break would make 4098.
  struct {
    const char* codes;
    std::string text;
  } cases[] = {
      {"000000000001000000000001", "/a.html\r\n/form.cgi\r\n/b.html"},
      {"0000000000000001abcd", "/a.html\r\n/b.html"},  // a rest shorter than a code is ignored
      {"000000000000006300000001", "/a.html"},          // page 0x63 is not known
      {"000000000001000500000001", "/a.html"},          // nor form 5
      {"000000020000000200000002000000020000000200000002",
       long1023 + "\r\n" + long1023 + "\r\n" + long1023},  // a fourth would pass 4090
  };
  for (const auto& c : cases) {
    NameTable row{};
    std::string label = c.codes;
    // The row only points into label, so the string has to stay alive and unchanged until
    // FormatPathText has returned.
    row.vxString = label.data();
    EXPECT_EQ(FormatPathText(tables_, &row), c.text) << c.codes;
  }
}

// Requests without an extension have a file-type row of their own, named
// from the report language; it counts in the total like any other.
TEST_F(Writer, FileTypeRowWithoutAnExtensionIsNamed) {
  SummaryTable* types = Table(SECTION_TopExtensions);
  AddRow(types, "html", 5);
  AddRow(types, "", 3);
  session_.run->sections[SECTION_TopExtensions].Empty = 0;
  // More rows than the table has, so the total covers both of them: 5 + 3 = 8.
  session_.run->sections[SECTION_TopExtensions].RowCount = 9;
  int flag = 0;
  EXPECT_EQ(Answer("TopExtensionsDesc[1]", &flag), "No Extension");
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Answer("TopExtensionsHits[1]"), "3");
  EXPECT_EQ(Answer("TopExtensionsTotalHits"), "8");
  EXPECT_EQ(Answer("TopExtensionsDesc[2]", &flag), "");  // no such row
  EXPECT_EQ(flag, 1);
}

// The standard template written as a framed report, one chapter a page,
// through the summary entry point.
TEST_F(Writer, StandardTemplateEscapesLogTextOnEveryPage) {
  Style("Frame Page=1\r\nSeparate Files=PER_CHAPTER\r\n");
  ReportPath("site.htm");
  StandardTemplate();
  AddRow(Table(SECTION_TopDocuments), "/index.html", 2468, 10);
  AddRow(Table(SECTION_TopDocuments), kHostile, 1234, 5);
  AddRow(Table(SECTION_TopReferers), "http://evil.example/<script>alert(1)</script>", 7, 1);
  AddRow(Table(SECTION_TopBrowsers), "Agent <script>alert(1)</script>", 9, 1);
  // Every other section keeps its Empty mark, and its chapter is expected to be missing from the
  // pages.
  for (uint32_t s : {SECTION_TopDocuments, SECTION_TopReferers, SECTION_TopBrowsers})
    session_.run->sections[s].Empty = 0;
  // Equals the hits of the two documents, 2468 + 1234, so the first one comes out at 66.66%.
  tables_->Template.IntervalHits[0] = 3702;

  ASSERT_NE(RIR_DoSummary(&session_, Peek, Status), 0u) << SummaryError();
  std::vector<std::string> pages;
  // Files that were only copied into the report folder are reported too; just the written pages
  // are read back below.
  for (const std::string& s : g_status)
    if (s.find("(copy)") == std::string::npos) pages.push_back(s);
  ASSERT_GE(pages.size(), 4u);
  // Content pages are reported first and the frame set last, as it names the pages written before
  // it.
  EXPECT_EQ(pages.front(), program_.file("r\\site_00_b.htm"));
  EXPECT_EQ(pages.back(), program_.file("r\\site.htm"));
  std::string all;
  for (const std::string& p : pages) {
    // read takes a path relative to the program folder, so the folder and the backslash after it
    // are cut off.
    std::string text = program_.read(p.substr(program_.path().size() + 1));
    EXPECT_EQ(text.find("<script>alert"), std::string::npos) << p;
    all += text;
  }
  EXPECT_NE(all.find("&lt;script&gt;alert(1)"), std::string::npos);
  EXPECT_NE(all.find("Agent &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
  EXPECT_NE(all.find(">2,468<"), std::string::npos);
  EXPECT_NE(all.find("66.66%"), std::string::npos);
  // Chapters without data are gone with their headings.
  EXPECT_EQ(all.find("%%"), std::string::npos);
  EXPECT_NE(Page("site_t.htm").find("ITEMS[1] = new anItem(\"site_00_b.htm#"), std::string::npos);
}

// The same report for the browser check: written into a folder of the
// build tree that the check opens afterwards.
TEST_F(Writer, ReportForTheBrowserCheck) {
  // The folder is set by the build and is not a temporary one, so the report is still there when
  // the test has ended.
  const std::string folder = VX_BROWSER_REPORT_DIR;
  CreateDirectoryA(folder.c_str(), nullptr);
  Style("Frame Page=1\r\nSeparate Files=PER_REPORT\r\n");
  // Set directly, because the ReportPath helper would put the page below the program folder.
  strcpy(tables_->ReportPath, (folder + "\\site.htm").c_str());
  StandardTemplate();
  AddRow(Table(SECTION_TopDocuments), "/index.html", 2468, 10);
  AddRow(Table(SECTION_TopDocuments), kHostile, 1234, 5);
  AddRow(Table(SECTION_TopBrowsers), "Agent <script>alert(1)</script>", 9, 1);
  for (uint32_t s : {SECTION_TopDocuments, SECTION_TopBrowsers}) session_.run->sections[s].Empty = 0;
  tables_->Template.IntervalHits[0] = 3702;
  ASSERT_NE(RIR_DoSummary(&session_, Peek, Status), 0u) << SummaryError();
}

// A report in the style "Old" that the style wizard's tests saved (skipped
// until they have run), for the browser to open.
TEST_F(Writer, ReportInAStyleTheWizardSaved) {
  const std::string folder = VX_WIZARD_STYLE_DIR;
  if (GetFileAttributesA((folder + "\\Style.ini").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "no style saved by the wizard";
  // Replaces the product's style file as a whole, so the report can only use what the wizard
  // saved. The style name set next has to be one that this file contains.
  ASSERT_TRUE(CopyFileA((folder + "\\Style.ini").c_str(), program_.file("style.ini").c_str(), FALSE));
  strcpy(session_.styleName, "Old");
  CreateDirectoryA((folder + "\\report").c_str(), nullptr);
  strcpy(tables_->ReportPath, (folder + "\\report\\site.htm").c_str());
  StandardTemplate();
  AddRow(Table(SECTION_TopDocuments), "/index.html", 2468, 10);
  AddRow(Table(SECTION_TopDocuments), "/about.html", 1234, 5);
  session_.run->sections[SECTION_TopDocuments].Empty = 0;
  tables_->Template.IntervalHits[0] = 3702;
  ASSERT_NE(RIR_DoSummary(&session_, Peek, Status), 0u) << SummaryError();
}

}  // namespace
