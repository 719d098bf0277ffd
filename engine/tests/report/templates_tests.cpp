// Report templates: section and item readers, the item writer, the
// trimming pass, language references and chart lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "chart_spec.h"
#include "language_vars.h"
#include "quillan_report_files.h"
#include "report_language_paths.h"
#include "report_templates.h"
#include "vx_testkit.h"

namespace {

// A small template: one chapter with a chart and a table of TopDocuments,
// one with a table of TopHours, one with a not-editable table, a debug
// section and a two-level repeat.
const char kTemplate[] =
    "<html><VXHDR>old</VXHDR><VXHDR>Head text</VXHDR>\r\n"
    "head line\r\n"
    "%%TopDocumentsBeginChapter%%\r\n"
    "<h2>Pages</h2>\r\n"
    "%%TopDocumentsBeginSection[GRAPH, {LANG_STR<DocGraph>}]%%\r\n"
    "%%TopDocumentsGraph[BARS, {Pages}, 3D, Items{Page}, Hits{Hits}, 0-4]%%\r\n"
    "%%TopDocumentsEndSection%%\r\n"
    "between sections\r\n"
    "%%TopDocumentsBeginSection[TABLE, {LANG_STR<DocTable>}]%%\r\n"
    "<table>\r\n"
    "%%%BeginRepeat%%%\r\n"
    "<tr><td>^</td><td>%%TopDocumentsTitle[~]%%</td></tr>\r\n"
    "%%%EndRepeat[1,3]%%\r\n"
    "</table>\r\n"
    "%%TopDocumentsEndSection%%\r\n"
    "chapter tail\r\n"
    "%%TopDocumentsEndChapter%%\r\n"
    "between chapters\r\n"
    "%%TopHoursBeginChapter%%\r\n"
    "hours head\r\n"
    "%%TopHoursBeginSection[TABLE, {Plain title}]%%\r\n"
    "%%%BeginRepeat%%%\r\n"
    "<tr>%%TopHoursHits[~]%%</tr>\r\n"
    "%%%EndRepeat[0,2,2]%%\r\n"
    "%%TopHoursEndSection%%\r\n"
    "%%TopHoursEndChapter%%\r\n"
    "%%TopPathsBeginChapter%%\r\n"
    "%%TopPathsBeginSection[NOEDITTABLE, {LANG_STR<Paths>}]%%\r\n"
    "%%%BeginRepeat%%%\r\n"
    "paths ~\r\n"
    "%%%EndRepeat[0,5]%%\r\n"
    "%%TopPathsEndSection%%\r\n"
    "%%TopSpidersBeginSection[NOEDITGRAPH, {LANG_STR<Spiders>}]%%\r\n"
    "%%TopSpidersEndSection%%\r\n"
    "%%DebugStatsBeginSection[TABLE, {Debug}]%%\r\n"
    "debug body\r\n"
    "%%DebugStatsEndSection%%\r\n"
    "%%TopPathsEndChapter%%\r\n"
    "%%Graph[x]%% tail of file\r\n";

// Copies the entries into a vector so the global block can be unlocked and freed here, leaving
// callers nothing to release. The count starts at 99 so a reader that never set it would show up
// as a wrong size. A null block gives an empty vector, which the callers test for.
std::vector<TemplateSectionEntry> read_sections(const std::string& path, std::string* header = nullptr) {
  uint16_t count = 99;
  HGLOBAL block = nullptr;
  char head[kTemplateHeaderSize] = "";
  EXPECT_EQ(RIR_ReadTemplateSectionList(path.c_str(), &count, &block, head), 1);
  std::vector<TemplateSectionEntry> out;
  if (block) {
    auto* e = static_cast<TemplateSectionEntry*>(GlobalLock(block));
    out.assign(e, e + count);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  if (header) *header = head;
  return out;
}

// With keep set, the block passes to the caller, who must GlobalFree it; otherwise it is freed
// here. The returned vector is a copy either way, so changing it has no effect on the block that
// is later written. A null user reads the base template alone.
std::vector<TemplateItem> read_items(const std::string& base, const char* user, HGLOBAL* keep = nullptr) {
  uint16_t count = 0;
  HGLOBAL block = nullptr;
  char head[kTemplateHeaderSize];
  EXPECT_EQ(RIR_ReadTemplateItemList(base.c_str(), user, &count, &block, head), 1);
  std::vector<TemplateItem> out;
  auto* e = static_cast<TemplateItem*>(GlobalLock(block));
  out.assign(e, e + count);
  GlobalUnlock(block);
  if (keep) *keep = block;
  else GlobalFree(block);
  return out;
}

TEST(TemplateSections, ListNamesKindsCountsAndHeader) {
  vxtest::TempFolder dir;
  std::string header;
  auto s = read_sections(dir.write("t.var", kTemplate), &header);
  EXPECT_EQ(header, "Head text");
  // ASSERT rather than EXPECT, because the lines below index up to s[4] and must not run on a
  // shorter list.
  ASSERT_EQ(s.size(), 5u);  // the debug section and the bare "Graph" are not listed
  EXPECT_STREQ(s[0].markerName, "TopDocumentsBeginSection");
  EXPECT_STREQ(s[0].titleKey, "DocGraph");
  EXPECT_EQ(s[0].kind, kSectionGraph);
  EXPECT_EQ(s[0].graphKind, 1);
  EXPECT_EQ(s[0].threeD, 1u);
  // For a chart, topCount is the last row of the range, so 0-4 gives 4. For a table it comes from
  // EndRepeat: [1,3] gives first row 1 and count 3, and [0,2,2] gives count 2 with an inner count
  // of 2.
  EXPECT_EQ(s[0].topCount, 4);
  EXPECT_EQ(s[1].kind, kSectionTable);
  EXPECT_EQ(s[1].repeatFirst, 1);
  EXPECT_EQ(s[1].topCount, 3);
  EXPECT_EQ(s[1].repeatInner, 0);
  // This section is titled with the plain text {Plain title}. Only a LANG_STR<...> title yields a
  // key, so the key is empty.
  EXPECT_STREQ(s[2].titleKey, "");
  EXPECT_EQ(s[2].topCount, 2);
  EXPECT_EQ(s[2].repeatInner, 2);
  EXPECT_EQ(s[3].kind, kSectionTableNoEdit);
  EXPECT_EQ(s[4].kind, kSectionNone);  // NOEDITGRAPH
  for (const auto& e : s) EXPECT_EQ(e.selected, 0u);

  // The count and the block start with non-zero values so the checks below prove that a failed
  // read clears both, and doesn't merely leave them alone.
  uint16_t count = 7;
  HGLOBAL block = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(RIR_ReadTemplateSectionList(dir.file("missing.var").c_str(), &count, &block, nullptr), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(block, nullptr);
}

TEST(TemplateItems, ReadMergeAndWriteBack) {
  vxtest::TempFolder dir;
  const std::string base = dir.write("t.var", kTemplate);
  auto items = read_items(base, nullptr);
  ASSERT_EQ(items.size(), 6u);  // the editor sees the debug section too
  EXPECT_EQ(items[0].included, 1u);
  EXPECT_EQ(items[5].included, 1u);
  EXPECT_EQ(items[3].included, 0u);  // not editable
  EXPECT_STREQ(items[0].title, "LANG_STR<DocGraph>");
  // start is an offset into the file and points at the section's begin marker. itemOffset counts
  // from start, not from the file's beginning, so both are added to reach the editable text.
  EXPECT_EQ(std::string(kTemplate + items[0].start, 10), "%%TopDocum");
  EXPECT_EQ(std::string(kTemplate + items[0].start + items[0].itemOffset, items[0].itemLength),
            "BARS, {Pages}, 3D, Items{Page}, Hits{Hits}, 0-4");
  // For a table the editable text is just the count inside EndRepeat: [1,3] gives "3", and the
  // first row stays outside it.
  EXPECT_EQ(std::string(kTemplate + items[1].start + items[1].itemOffset, items[1].itemLength), "3");
  // A table item keeps its row count in the first two bytes of the chart member, so it is copied
  // out as a 16-bit number and not read through a chart field. The edit of e[1] further down
  // stores its count the same way.
  uint16_t rows;
  memcpy(&rows, &items[1].chart, 2);
  EXPECT_EQ(rows, 3);

  // A user's template that has only the hours table.
  const std::string user = dir.write("user.var",
      "x\r\n%%TopHoursBeginSection[TABLE, {plain TITLE}]%%\r\n%%%EndRepeat[0,7]%%\r\n%%TopHoursEndSection%%\r\n");
  // The base still supplies the list and its order, while the user's file decides what is
  // included. Its hours section matches although its title is written {plain TITLE}, so letter
  // case doesn't count, and sourceFile then names the user's file as the place to take that
  // section from.
  auto merged = read_items(base, user.c_str());
  EXPECT_EQ(merged[0].included, 0u);
  EXPECT_EQ(merged[2].included, 1u);
  EXPECT_STREQ(merged[2].sourceFile, user.c_str());

  // Edit the chart and the first table, drop the hours, write with a new header.
  HGLOBAL block = nullptr;
  // The vector is ignored here; the call is made for the block, which is edited in place and
  // handed to the writer.
  read_items(base, nullptr, &block);
  auto* e = static_cast<TemplateItem*>(GlobalLock(block));
  // The edits to e[0] turn BARS into PIE, 3D into 2D and 0-4 into 0-9, and the total adds
  // ",ff0f:Total" with the colour in hexadecimal. The names in braces are carried over from the
  // source line.
  e[0].edited = 1;
  e[0].chart.graphKind = 3;
  e[0].chart.threeD = 0;
  e[0].chart.lastRow = 9;
  e[0].chart.total = 1;
  e[1].edited = 1;
  uint16_t ten = 10;
  memcpy(&e[1].chart, &ten, 2);
  // Clearing included is enough to drop a section: the writer leaves out its markers and body, as
  // the TopHours search below confirms.
  e[2].included = 0;
  GlobalUnlock(block);
  const std::string out = dir.file("out.var");
  ASSERT_EQ(RIR_WriteTemplateItemList(out.c_str(), 6, block, "New"), 1);
  GlobalFree(block);
  std::string written = dir.read("out.var");
  // The new header takes the place of the first VXHDR pair only; the second pair is ordinary text
  // and stays.
  EXPECT_NE(written.find("<VXHDR>New</VXHDR><VXHDR>Head text</VXHDR>"), std::string::npos);
  EXPECT_NE(written.find("%%TopDocumentsGraph[PIE, {Pages}, 2D, Items {Page}, Hits {Hits}, 0-9,ff0f:Total]%%"),
            std::string::npos);
  EXPECT_NE(written.find("%%%EndRepeat[1,10]%%"), std::string::npos);
  EXPECT_EQ(written.find("TopHoursBeginSection"), std::string::npos);
  EXPECT_EQ(written.find("between sections"), std::string::npos);  // text between sections is not kept
  EXPECT_NE(written.find("%%Graph[x]%% tail of file"), std::string::npos);

  // The written chart line reads back as written.
  auto again = read_sections(out);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0].graphKind, 3);
  EXPECT_EQ(again[0].topCount, 9);

  // A failed write leaves the old file.
  HGLOBAL bad = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TemplateItem));
  auto* b = static_cast<TemplateItem*>(GlobalLock(bad));
  strcpy(b->sourceFile, dir.file("gone.var").c_str());
  b->included = 1;
  GlobalUnlock(bad);
  EXPECT_EQ(RIR_WriteTemplateItemList(out.c_str(), 1, bad, nullptr), 0);
  EXPECT_EQ(dir.read("out.var"), written);
  // A count of zero is refused as well, even with a valid block.
  EXPECT_EQ(RIR_WriteTemplateItemList(out.c_str(), 0, bad, nullptr), 0);
  GlobalFree(bad);
}

// Each test gets a fresh fixture, so its folder, template and section list are its own. The list
// starts with nothing selected; a test marks the entries it wants and then calls trim, which reads
// the list as it stands at that moment.
class Trimming : public ::testing::Test {
 protected:
  void SetUp() override {
    // TrimSections is given only the bare name t.var, so the program folder must be set first and
    // the template placed under vxm_log\template inside it.
    ReportFiles_SetProgramFolder(dir.path());
    dir.write("vxm_log\\template\\t.var", kTemplate);
    sections = read_sections(dir.file("vxm_log\\template\\t.var"));
  }
  // Builds a new block from the current list on every call, so one test can trim several times
  // with different styles. The block must stay allocated until TrimSections returns, because the
  // session holds only its handle.
  std::string trim(const std::string& style = "") {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sections.size() * sizeof(TemplateSectionEntry));
    memcpy(GlobalLock(block), sections.data(), sections.size() * sizeof(TemplateSectionEntry));
    GlobalUnlock(block);
    ReportTemplateSession s;
    s.sections = block;
    s.sectionCount = static_cast<uint16_t>(sections.size());
    s.styleName = style;
    std::string text;
    int ok = TrimSections(dir.file("work.htm").c_str(), s, "t.var",
                          [&text](std::string_view piece) { text.append(piece); });
    GlobalFree(block);
    if (!ok) return "FAILED";
    // The text handed back is the text written.
    EXPECT_EQ(text, dir.read("work.htm"));
    return text;
  }
  vxtest::TempFolder dir;
  std::vector<TemplateSectionEntry> sections;
};

// The repeat [1,3] writes its body for rows 1, 2 and 3, putting the row number in place of both ^
// and ~. Text between sections and between chapters goes, while the head, the tail and the chosen
// chapter's own text stay. The lone "\n" before </table> is what remains of the line end after the
// EndRepeat marker.
TEST_F(Trimming, OnlyChosenSectionsStayAndRepeatsExpand) {
  sections[1].selected = 1;  // the documents table only
  sections[3].selected = 1;  // not editable: never written
  std::string out = trim();
  EXPECT_EQ(out,
            "<html><VXHDR>old</VXHDR><VXHDR>Head text</VXHDR>\r\nhead line\r\n"
            "%%TopDocumentsBeginChapter%%\r\n<h2>Pages</h2>\r\n"
            "%%TopDocumentsBeginSection[TABLE, {LANG_STR<DocTable>}]%%\r\n<table>\r\n"
            "<tr><td>1</td><td>%%TopDocumentsTitle[1]%%</td></tr>\r\n"
            "<tr><td>2</td><td>%%TopDocumentsTitle[2]%%</td></tr>\r\n"
            "<tr><td>3</td><td>%%TopDocumentsTitle[3]%%</td></tr>\r\n"
            "\n</table>\r\n%%TopDocumentsEndSection%%\r\nchapter tail\r\n%%TopDocumentsEndChapter%%\r\n"
            "%%Graph[x]%% tail of file\r\n");
}

// Counts [0,2,2] mean two outer rows with two inner ones each, so ~ becomes 0,0 then 0,1 then 1,0
// then 1,1. The debug section isn't selected at all: it appears because the style name contains
// DebugStats.
TEST_F(Trimming, InnerCountsAndDebugSections) {
  sections[2].selected = 1;
  std::string out = trim("MyDebugStatsStyle");
  EXPECT_NE(out.find("<tr>%%TopHoursHits[0,0]%%</tr>\r\n<tr>%%TopHoursHits[0,1]%%</tr>\r\n"
                     "<tr>%%TopHoursHits[1,0]%%</tr>\r\n<tr>%%TopHoursHits[1,1]%%</tr>\r\n"),
            std::string::npos);
  EXPECT_EQ(out.find("Pages"), std::string::npos);  // a chapter with nothing chosen goes, head and all
  EXPECT_NE(out.find("debug body"), std::string::npos);
  // Its chapter's repeats take the counts of its last listed section (the not-editable
  // one), and the not-editable section itself is left out.
  EXPECT_EQ(out.find("paths"), std::string::npos);
  // The selection is unchanged from the call above; only the style name differs, which shows that
  // it alone decides about the debug section.
  EXPECT_EQ(trim("Plain").find("debug body"), std::string::npos);
}

// Without sections the trim fails silently, and with sections but no template it shows a message
// box. Exactly one box is therefore expected after both calls, and its 2 is the Windows code for a
// file not found.
TEST_F(Trimming, MissingTemplateOrSectionsFail) {
  vxtest::MessageBoxCatcher boxes;
  ReportTemplateSession none;
  EXPECT_EQ(TrimSections(dir.file("w.htm").c_str(), none, "t.var"), 0);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TemplateSectionEntry));
  ReportTemplateSession s;
  s.sections = block;
  s.sectionCount = 1;
  EXPECT_EQ(TrimSections(dir.file("w.htm").c_str(), s, "nothere.var"), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Can't load template file (err = 2)");
  EXPECT_EQ(boxes.boxes()[0].caption, "Load");
  GlobalFree(block);
}

TEST_F(Trimming, LanguageReferencesAreReplaced) {
  // The language variables outlive a test, so they are cleared before the new table is written and
  // again at the end. Otherwise words loaded by one test could answer lookups in another.
  LanguageVars_Reset();
  dir.write("vxm_log\\template\\ENGLISH.RPL", "<DocTable>{Most Requested Pages}<Mapped>{mapped text}");
  // Four cases in one line: a defined name is replaced, an unknown one becomes empty text, ToMap
  // goes through the mapper to Mapped and then to its text, and a reference without its closing
  // bracket stays as it is.
  std::string page = dir.write("page.htm", "a LANG_STR<DocTable> b LANG_STR<Nothing>c LANG_STR<ToMap> LANG_STR<open");
  ReportTemplateSession s;
  auto mapper = [](void*, const char* name, std::string& out) {
    out = strcmp(name, "ToMap") == 0 ? "Mapped" : name;
  };
  std::string replaced;
  ASSERT_EQ(ReplaceLanguageVar(page.c_str(), s, mapper, &replaced), 1);
  EXPECT_EQ(dir.read("page.htm"), "a Most Requested Pages b c mapped text LANG_STR<open");
  EXPECT_EQ(replaced, dir.read("page.htm"));
  LanguageVars_Reset();
}

TEST(TemplateItems, SectionOver64KBIsWrittenBackWhole) {
  vxtest::TempFolder dir;
  // 70000 is more than a 16-bit length can hold: it would wrap to 4464 (70000 - 65536) and cut the
  // section short.
  std::string body(70000, 'x');
  std::string text = "head\r\n%%TopPagesBeginSection[TABLE, {Pages}]%%\r\n" + body +
                     "\r\n%%%EndRepeat[0,5]%%\r\n%%TopPagesEndSection%%\r\ntail\r\n";
  const std::string path = dir.write("big.var", text);
  HGLOBAL block = nullptr;
  auto items = read_items(path, nullptr, &block);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_GT(items[0].length, 70000u);
  ASSERT_EQ(RIR_WriteTemplateItemList(dir.file("out.var").c_str(), 1, block, nullptr), 1);
  GlobalFree(block);
  // With a null header and no edits the output equals the input byte for byte, including the text
  // before and after the section.
  EXPECT_EQ(dir.read("out.var"), text);
}

// Failing lines are checked too, because the parser leaves what it had read so far. With "4D" the
// graph is already BARS, while the timeline is still 1 and the rows 0xFFFF. Among the good lines,
// a size of 5 comes back as 25 but 60 stays, and "No Total" sets a colour without a total.
TEST(ChartLines, ParseAsTheGrammarSays) {
  struct Case {
    const char* text;
    int result, graph, value, threeD, timeline, first, last, total, size;
    unsigned colour;
  } cases[] = {
      {"BARS, {T}, 3D, Items{Pages}, Hits{Hits}, 0-9]", 1, 1, 0, 1, 0, 0, 9, 0, 100, 0xFF0F},
      {"BAR=5, {T}, 2D, Timeline{x}, Users{u}, 2-4]", 1, 1, 2, 0, 1, 2, 4, 0, 25, 0xFF0F},
      {"PIE=60, {T}, 3D, Items{x}, %{Share}, 0-9, Total]", 1, 3, 1, 1, 0, 0, 9, 1, 60, 0xFF0F},
      {"TAPE, {T}, 3D, Items{x}, Bytes{b}, 0-9:Total]", 1, 5, 3, 1, 0, 0, 9, 1, 100, 0xFF0F},
      {"LINES, {T}, 3D, Items{x}, Hits{b}, 0-9, FF0000:No Total]", 1, 5, 0, 1, 0, 0, 9, 0, 100, 0xFF0000},
      {"SIDESTACKEDBARS, {T}, 3D, Items{x}, Hits{b}, 0-9]", 1, 7, 0, 1, 0, 0, 9, 0, 100, 0xFF0F},
      {"SIDEBARS, {T}, 3D, Items{x}, Hits{b}, 0-9]", 1, 6, 0, 1, 0, 0, 9, 0, 100, 0xFF0F},
      {"BARS, {T}, 3D, Items{x}, Hits{b}, 0-9", 0, 1, 0, 1, 0, 0, 0, 0, 100, 0xFF0F},
      {"ROUND, {T}, 3D, Items{x}, Hits{b}, 0-9]", 0, 2, 0, 1, 1, 0xFFFF, 0xFFFF, 0, 100, 0xFF0F},
      {"BARS, {T}, 4D, Items{x}, Hits{b}, 0-9]", 0, 1, 0, 1, 1, 0xFFFF, 0xFFFF, 0, 100, 0xFF0F},
  };
  for (const Case& c : cases) {
    ChartSpec s;
    EXPECT_EQ(ParseSectionChartSpec(c.text, &s, 0), c.result) << c.text;
    EXPECT_EQ(s.graphKind, c.graph) << c.text;
    EXPECT_EQ(s.valueKind, c.value) << c.text;
    EXPECT_EQ(s.threeD, static_cast<uint32_t>(c.threeD)) << c.text;
    EXPECT_EQ(s.timeline, static_cast<uint32_t>(c.timeline)) << c.text;
    EXPECT_EQ(s.firstRow, c.first) << c.text;
    // The last row is compared only for lines that parse, so the value listed for a failing line
    // isn't checked.
    if (c.result) {
      EXPECT_EQ(s.lastRow, c.last) << c.text;
    }
    EXPECT_EQ(s.total, static_cast<uint32_t>(c.total)) << c.text;
    EXPECT_EQ(s.sizePercent, static_cast<uint32_t>(c.size)) << c.text;
    EXPECT_EQ(s.colour, c.colour) << c.text;
  }
  ChartSpec s;
  // A third argument of 7 overrides what the line says: PIE comes back as graph kind 1, the
  // timeline is off, the Users value becomes 0 and rows 5-30 become 0-9. The table above passes 0,
  // where the text decides.
  ASSERT_EQ(ParseSectionChartSpec("PIE, {T}, 3D, Timeline{x}, Users{u}, 5-30]", &s, 7), 1);
  EXPECT_EQ(s.graphKind, 1);
  EXPECT_EQ(s.timeline, 0u);
  EXPECT_EQ(s.valueKind, 0);
  EXPECT_EQ(s.firstRow, 0);
  EXPECT_EQ(s.lastRow, 9);
}

}  // namespace

// The templates the product ships.
namespace {

// The size is written out, so a removed name needs the 45 lowered too: missing entries would be
// null pointers, which the loops below turn into std::string.
const char* const kReportSections[45] = {
    "TopWeekdays", "TopHours", "TopExtensions", "TopSuffixes", "TopCountries", "TopForms", "TopDownloads",
    "TopDocuments", "TopDirectory", "TopCompanies", "TopUsers", "TopReferers", "TopBrowsers", "TopPlatforms",
    "TopCities", "TopStates", "TopVisitors", "TopServerErrors", "TopClientErrors", "TopFormErrors",
    "GeneralStats", "TechnicalStats", "ActivityStats", "TopReferingSites", "TopBottom", "TopEntry", "TopExit",
    "TopSinglePage", "ObsoleteTopPaths", "TopAds", "TopAdClicks", "TopAdViews", "TopSpiders", "TopNetscape",
    "TopExplorer", "TopUploads", "TopAuthUsers", "TopBandwidth", "TopPaths", "TopSearchEngines",
    "TopSearchKeywords", "Top404Errors", "TopDatabases", "TopSearchKeyPhrases", "TopSearchPhraseEngines"};

// Reads the bytes unchanged, keeping \r\n, so offsets and exact comparisons hold. A file that
// can't be opened gives an empty string, and callers check for that where it matters.
std::string product_text(const std::string& rel) {
  std::string path = vxtest::product_file(rel), text;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(f);
  return text;
}

// Loads the shipped English words before each test and clears them afterwards, since they are
// shared by the whole process. If loading fails, the ASSERT in SetUp keeps the test body from
// running.
class ShippedTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    LanguageVars_Reset();
    char rpl[MAX_PATH];
    strcpy(rpl, vxtest::product_file("vxm_log\\template\\english.rpl").c_str());
    ASSERT_TRUE(LanguageVars_Load(rpl));
  }
  void TearDown() override { LanguageVars_Reset(); }
  static bool known(const std::string& name) {
    std::string v;
    return LanguageVars_Get(name, v);
  }
};

TEST_F(ShippedTemplates, StandardTemplateNamesEveryReportSection) {
  auto sections = read_sections(vxtest::product_file("vxm_log\\template\\template.var"));
  for (const char* name : kReportSections) {
    const std::string marker = std::string(name) + "BeginSection";
    int tables = 0;
    for (const auto& e : sections) {
      if (marker != e.markerName) continue;
      EXPECT_TRUE(known(e.titleKey)) << name << ": " << e.titleKey;
      if (e.kind == kSectionTable || e.kind == kSectionTableNoEdit) ++tables;
      if (e.kind == kSectionGraph) {
        EXPECT_GT(e.topCount, 0) << name;
      }
    }
    // Exactly one table per name, editable or not: zero means the template lost the section, two
    // means it is listed twice. Charts are optional, but one that is present needs a last row
    // above 0.
    EXPECT_EQ(tables, 1) << name;
  }
  EXPECT_EQ(RIR_GetTemplateFilename(), std::string("template.var"));
}

TEST_F(ShippedTemplates, EveryLanguageReferenceIsDefined) {
  for (const char* file : {"template.var", "referlog.var", "agentlog.var"}) {
    std::string text = product_text(std::string("vxm_log\\template\\") + file);
    ASSERT_FALSE(text.empty()) << file;
    // The C++ literal is a backslash followed by the letter n, two characters in the template, not
    // a line end.
    EXPECT_EQ(text.find("\\n"), std::string::npos) << file;  // the page writer would make it a line end
    for (size_t at = text.find("LANG_STR<"); at != std::string::npos; at = text.find("LANG_STR<", at + 1)) {
      size_t end = text.find('>', at);
      ASSERT_NE(end, std::string::npos);
      // 9 is the length of "LANG_STR<". In LANG_STR<Paths> at offset 0 the bracket is at 14, so 14
      // - 0 - 9 = 5 characters are taken. The ASSERT above keeps a missing bracket from making
      // this subtraction meaningless.
      std::string name = text.substr(at + 9, end - at - 9);
      EXPECT_TRUE(known(name)) << file << ": " << name;
    }
    EXPECT_FALSE(read_sections(vxtest::product_file(std::string("vxm_log\\template\\") + file)).empty()) << file;
  }
}

TEST_F(ShippedTemplates, AllSectionsChosenMakeACompleteWorkingTemplate) {
  vxtest::TempFolder dir;
  ReportFiles_SetProgramFolder(vxtest::product_dir());
  auto sections = read_sections(vxtest::product_file("vxm_log\\template\\template.var"));
  for (auto& e : sections) e.selected = 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sections.size() * sizeof(TemplateSectionEntry));
  memcpy(GlobalLock(block), sections.data(), sections.size() * sizeof(TemplateSectionEntry));
  GlobalUnlock(block);
  ReportTemplateSession s;
  s.sections = block;
  s.sectionCount = static_cast<uint16_t>(sections.size());
  s.languageName = "english";
  const std::string work = dir.file("TEMP1.HTM");
  std::string handed;
  int pieces = 0;
  ASSERT_EQ(TrimSections(work.c_str(), s, "template.var",
                         [&](std::string_view piece) { handed.append(piece), ++pieces; }),
            1);
  GlobalFree(block);
  // Long enough to go out in several pieces, and handed over as written.
  EXPECT_GT(pieces, 1);
  // This comparison has to come before ReplaceLanguageVar, which rewrites the same file in place.
  EXPECT_EQ(handed, dir.read("TEMP1.HTM"));
  ASSERT_EQ(ReplaceLanguageVar(work.c_str(), s, nullptr), 1);
  std::string text = dir.read("TEMP1.HTM");
  EXPECT_EQ(text.find("%%%BeginRepeat"), std::string::npos);
  EXPECT_EQ(text.find("%%%EndRepeat"), std::string::npos);
  EXPECT_EQ(text.find("LANG_STR<"), std::string::npos);
  // A tilde left anywhere would be a row placeholder that no repeat filled in.
  EXPECT_EQ(text.find("~"), std::string::npos);
  for (const char* name : kReportSections) {
    // It was selected with the others, yet it must be absent from the output, so the chapter check
    // below is skipped for it.
    if (std::string(name) == "ObsoleteTopPaths") {
      EXPECT_EQ(text.find("ObsoleteTopPathsBeginSection"), std::string::npos);  // never written
      continue;
    }
    EXPECT_NE(text.find(std::string("%%") + name + "BeginChapter%%"), std::string::npos) << name;
  }
  // These pin the edges of the expansion: ten document rows end at 9, the hours reach 23, and the
  // nested search table reaches inner row 4 of outer row 9.
  EXPECT_NE(text.find("%%TopDocumentsHits[9]%%"), std::string::npos);
  EXPECT_EQ(text.find("%%TopDocumentsHits[10]%%"), std::string::npos);
  EXPECT_NE(text.find("%%TopHoursDesc[23]%%"), std::string::npos);
  EXPECT_NE(text.find("%%TopSearchEnginesKeywordDetailKeywordName[9,4]%%"), std::string::npos);
  EXPECT_NE(text.find("<!--Pages and Files::Most Requested Pages-->"), std::string::npos);
  EXPECT_NE(text.find("%%TopOfFile_TableOfContents%%"), std::string::npos);
}

// What the report pages are built from: one body per page, closed before
// the contents page starts; images only through the chart and style
// variables, whose default files the product holds; and the organisations
// table from row 1, since row 0 collects the organisations beyond the top
// list.
TEST_F(ShippedTemplates, PagesImagesAndTheOrganisationsOverflowRow) {
  for (const char* file : {"template.var", "referlog.var", "agentlog.var"}) {
    SCOPED_TRACE(file);
    std::string text = product_text(std::string("vxm_log\\template\\") + file);
    size_t toc = text.find("%%TopOfFile_TableOfContents%%");
    ASSERT_NE(toc, std::string::npos);
    // Counts matches that start inside [from, to). When nothing more is found, find returns npos,
    // which is never below to, so the loop ends there too.
    auto count = [&](const char* tag, size_t from, size_t to) {
      int n = 0;
      for (size_t at = text.find(tag, from); at < to; at = text.find(tag, at + 1)) ++n;
      return n;
    };
    EXPECT_EQ(count("<BODY", 0, toc), 1);
    EXPECT_EQ(count("<BODY", toc, text.size()), 1);
    // "</FONT></BODY>\r\n" is 7 + 7 + 2 = 16 characters, so the closing tags must end exactly
    // where the contents marker starts.
    EXPECT_EQ(text.rfind("</FONT></BODY>\r\n", toc), toc - 16);
    EXPECT_EQ(count("</BODY>", toc, text.size()), 1);
    for (const char* attribute : {"SRC=\"", "BACKGROUND=\""}) {
      for (size_t at = text.find(attribute); at != std::string::npos; at = text.find(attribute, at + 1)) {
        std::string value = text.substr(at + strlen(attribute), 40);
        // rfind with position 0 can match only at the start, so it serves as a "starts with" test.
        // A chart reference must begin with %% and have Graph[ within the 40 characters taken.
        bool named = value.rfind("%%Style_LogoFile%%", 0) == 0 || value.rfind("%%Style_BackgroundPicture%%", 0) == 0 ||
                     (value.rfind("%%", 0) == 0 && value.find("Graph[") != std::string::npos);
        EXPECT_TRUE(named) << value;
      }
    }
  }
  EXPECT_FALSE(product_text("Base\\Images\\vxlogoss.gif").empty());
  EXPECT_FALSE(product_text("vxm_log\\images\\loganlz.gif").empty());

  // Records that the table was found at all; without it, a template lacking the section would skip
  // the checks in the loop and pass.
  bool companies = false;
  for (const auto& e : read_sections(vxtest::product_file("vxm_log\\template\\template.var"))) {
    if (std::string(e.markerName) != "TopCompaniesBeginSection") continue;
    if (e.kind == kSectionTable) {
      EXPECT_EQ(e.repeatFirst, 1);
      EXPECT_EQ(e.topCount, 10);
      companies = true;
    }
  }
  EXPECT_TRUE(companies);
  const std::string standard = product_text("vxm_log\\template\\template.var");
  size_t chart = standard.find("%%TopCompaniesGraph[");
  ASSERT_NE(chart, std::string::npos);
  // Takes the 6 characters before the closing "]%%" plus those 3, so the chart must end in exactly
  // ", 1-10]%%" and cover the same rows 1 to 10 as the table.
  EXPECT_EQ(standard.substr(standard.find("]%%", chart) - 6, 9), ", 1-10]%%");
}

}  // namespace
