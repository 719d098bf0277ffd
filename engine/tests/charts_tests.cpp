// Charts of report sections: the specification parser, the chart server
// binding, the image files and whole charts drawn through the real chart
// server and image library of the product folder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "chart_spec.h"
#include "vx_testkit.h"

namespace {

// A parse with the engine's tokenizer cutting a copy of the text.
int parse(const char* section, const std::string& text, ChartSpec* spec, uint16_t logFormat = 0) {
  // Parsing cuts the text in place, so it needs writable characters; the copy also lets callers
  // pass literals. The copy is gone when this returns, yet the tests read the titles afterwards,
  // so the spec has to hold its own characters.
  std::string copy = text;
  return ParseChartSpec(section, copy.data(), spec, logFormat);
}

TEST(ChartSpecText, TokensAreCutAtTheFirstDelimiterAndMayBeEmpty) {
  // Unlike strtok, two delimiters in a row yield an empty token, and a null first argument
  // continues where the last call stopped. The delimiter set may change between calls: "{," stops
  // at the brace after b, leaving "c", which no delimiter ends and which is therefore not
  // returned.
  char text[] = "a,,b{c";
  EXPECT_STREQ(NextToken(text, ","), "a");
  EXPECT_STREQ(NextToken(nullptr, ","), "");
  EXPECT_STREQ(NextToken(nullptr, "{,"), "b");
  EXPECT_EQ(NextToken(nullptr, ","), nullptr);  // "c" has no delimiter after it
  EXPECT_EQ(NextToken(nullptr, ","), nullptr);
  char blanks[] = " \t x y \t";
  EXPECT_STREQ(TrimBlanks(blanks), "x y");
  char none[] = "  ";
  EXPECT_STREQ(TrimBlanks(none), "");
}

TEST(ChartSpecText, ParsesEveryPartOfTheGrammar) {
  // A failed parse still leaves a defined spec: parts read before the fault keep their values and
  // later ones keep the defaults (graph 2, 3D, timeline, rows 0xFFFF, size 100, colour 0xFF0F).
  // With "Visits", for example, the graph is already 1 and timeline already 0, but both rows are
  // still 0xFFFF.
  struct Case {
    const char* text;
    // The size follows the graph word after "=": 60 is kept, 5 is raised to 25, and no number
    // means 100.
    int result, graph, value, threeD, timeline, first, last, total, size;
    // The colour is read as hex up to the first character that is not a hex digit, so "12zz" gives
    // 0x12. A blank field before a comma gives 0, while a field starting with ":" keeps the
    // default.
    unsigned colour;
    const char* title;
  } cases[] = {
      {"BARS, {T}, 3D, Items{Pages}, Hits{Hits}, 0-9]", 1, 1, 0, 1, 0, 0, 9, 0, 100, 0xFF0F, "T"},
      {"BAR=5, {T}, 2D, Timeline{x}, Users{u}, 2-4]", 1, 1, 2, 0, 1, 2, 4, 0, 25, 0xFF0F, "T"},
      {"PIE=60 , { Share of hits } ,3d,items{x},%{Share},0-9,Total]", 1, 3, 1, 1, 0, 0, 9, 1, 60, 0xFF0F,
       "Share of hits"},
      {"\tTAPE, {T}, 3D, Items{x}, Bytes{b}, 0-9:Total]", 1, 5, 3, 1, 0, 0, 9, 1, 100, 0xFF0F, "T"},
      {"LINES, {T}, 3D, Items{x}, Hits{b}, 0-9, FF0000:No Total]", 1, 5, 0, 1, 0, 0, 9, 0, 100, 0xFF0000, "T"},
      {"AREA, {T}, 3D, Items{x}, Hits{b}, 0-9, 12zz]", 1, 4, 0, 1, 0, 0, 9, 0, 100, 0x12, "T"},
      {"AREA, {T}, 3D, Items{x}, Hits{b}, 0-9, , Total]", 1, 4, 0, 1, 0, 0, 9, 0, 100, 0, "T"},  // read as a colour
      {"AREA, {T}, 3D, Items{x}, Hits{b}, 0-9,:Total]", 1, 4, 0, 1, 0, 0, 9, 1, 100, 0xFF0F, "T"},
      {"STACKEDBARS, {T}, 3D, Timeline{x}, Percent{b}, 3-7]", 1, 0, 1, 1, 1, 3, 7, 0, 100, 0xFF0F, "T"},
      {"ZBARS, {T}, 3D, Items{x}, Hits{b}, 0-9]", 1, 2, 0, 1, 0, 0, 9, 0, 100, 0xFF0F, "T"},
      {"SIDESTACKEDBARS, {T}, 3D, Items{x}, Hits{b}, 0-9]", 1, 7, 0, 1, 0, 0, 9, 0, 100, 0xFF0F, "T"},
      {"SIDEBARS, {T}, 3D, Items{x}, Hits{b}, 0-9]", 1, 6, 0, 1, 0, 0, 9, 0, 100, 0xFF0F, "T"},
      // Faults: no end after the rows, unknown words, a bad ending.
      {"BARS, {T}, 3D, Items{x}, Hits{b}, 0-9", 0, 1, 0, 1, 0, 0, 0, 0, 100, 0xFF0F, "T"},
      {"ROUND, {T}, 3D, Items{x}, Hits{b}, 0-9]", 0, 2, 0, 1, 1, 0xFFFF, 0xFFFF, 0, 100, 0xFF0F, ""},
      {"BARS, {T}, 4D, Items{x}, Hits{b}, 0-9]", 0, 1, 0, 1, 1, 0xFFFF, 0xFFFF, 0, 100, 0xFF0F, "T"},
      {"BARS, {T}, 3D, Rows{x}, Hits{b}, 0-9]", 0, 1, 0, 1, 1, 0xFFFF, 0xFFFF, 0, 100, 0xFF0F, "T"},
      {"BARS, {T}, 3D, Items{x}, Visits{b}, 0-9]", 0, 1, 0, 1, 0, 0xFFFF, 0xFFFF, 0, 100, 0xFF0F, "T"},
      {"BARS, {T}, 3D, Items{x}, Hits{b}, 0-9, 1F:Maybe]", 0, 1, 0, 1, 0, 0, 9, 0, 100, 0x1F, "T"},
      {"", 0, 2, 0, 1, 1, 0xFFFF, 0xFFFF, 0, 100, 0xFF0F, ""},
  };
  for (const Case& c : cases) {
    ChartSpec s;
    EXPECT_EQ(parse("TopDocuments", c.text, &s), c.result) << c.text;
    EXPECT_EQ(s.graphKind, c.graph) << c.text;
    EXPECT_EQ(s.valueKind, c.value) << c.text;
    EXPECT_EQ(s.threeD, static_cast<uint32_t>(c.threeD)) << c.text;
    EXPECT_EQ(s.timeline, static_cast<uint32_t>(c.timeline)) << c.text;
    EXPECT_EQ(s.firstRow, c.first) << c.text;
    EXPECT_EQ(s.lastRow, c.last) << c.text;
    EXPECT_EQ(s.total, static_cast<uint32_t>(c.total)) << c.text;
    EXPECT_EQ(s.sizePercent, static_cast<uint32_t>(c.size)) << c.text;
    EXPECT_EQ(s.colour, c.colour) << c.text;
    EXPECT_STREQ(s.title, c.title) << c.text;
    // The template readers' form reads the same and leaves the text alone.
    ChartSpec t;
    EXPECT_EQ(ParseSectionChartSpec(c.text, &t, 0), c.result) << c.text;
    // Comparing raw bytes also covers the fields not checked above and whatever follows the
    // terminator in each title, so both forms must fill the whole struct alike.
    EXPECT_EQ(memcmp(&s, &t, sizeof s), 0) << c.text;
  }
}

TEST(ChartSpecText, TitlesKeepAtMost99Characters) {
  std::string longTitle(150, 'x');
  ChartSpec s;
  // A result of 1 shows that the 51 surplus characters of each title are skipped and not taken for
  // the next field.
  ASSERT_EQ(parse("TopHours", "BARS, {" + longTitle + "}, 3D, Items{" + longTitle + "}, Hits{" + longTitle +
                                   "}, 0-9]",
                  &s),
            1);
  EXPECT_EQ(std::string(s.title), longTitle.substr(0, 99));
  EXPECT_EQ(std::string(s.categoryAxisTitle), longTitle.substr(0, 99));
  EXPECT_EQ(std::string(s.valueAxisTitle), longTitle.substr(0, 99));
}

TEST(ChartSpecText, ReferrerAndAgentLogsGetItemsBarsOfHitsOverTenRows) {
  // For these two formats the text is still parsed, but its choices are overridden: every value in
  // the specification below differs from what is expected, such as rows 5-30 becoming 0-9.
  for (uint16_t format : {7, 8}) {
    ChartSpec s;
    ASSERT_EQ(parse("TopReferers", "PIE, {T}, 3D, Timeline{x}, Users{u}, 5-30]", &s, format), 1);
    EXPECT_EQ(s.graphKind, 1);
    EXPECT_EQ(s.timeline, 0u);
    EXPECT_EQ(s.valueKind, 0);
    EXPECT_EQ(s.firstRow, 0);
    EXPECT_EQ(s.lastRow, 9);
  }
}

TEST(ChartSpecText, TheCurrentTemplateDecidesKindDepthAndLastRow) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * sizeof(TemplateSectionEntry));
  auto* e = static_cast<TemplateSectionEntry*>(GlobalLock(block));
  // An entry is found by the section name followed by "BeginSection", ignoring case. This first
  // entry must be passed over; taking it would give a last row of 5.
  strcpy(e[0].markerName, "TopHoursBeginSection");
  e[0].topCount = 5;
  strcpy(e[1].markerName, "topdocumentsbeginsection");
  e[1].graphKind = 0x0103;  // only the low byte counts
  e[1].threeD = 0;
  // The count becomes the last row unchanged, 20 and not 19.
  e[1].topCount = 20;
  GlobalUnlock(block);
  SetCurrentTemplateSections(block, 2);

  ChartSpec s;
  // The text asks for graph 1, 3D and last row 9, so each check below can pass only through the
  // template entry.
  ASSERT_EQ(parse("TopDocuments", "BARS, {T}, 3D, Items{x}, Hits{h}, 0-9]", &s), 1);
  EXPECT_EQ(s.graphKind, 3);
  EXPECT_EQ(s.threeD, 0u);
  EXPECT_EQ(s.lastRow, 20);
  // A later fault keeps what the template set.
  EXPECT_EQ(parse("TopDocuments", "BARS, {T}, 3D, Items{x}, Hits{h}, 0-9, 1:Maybe]", &s), 0);
  EXPECT_EQ(s.lastRow, 20);
  // Sections the template does not name, and the template readers' form,
  // keep the text's values.
  ASSERT_EQ(parse("TopExit", "BARS, {T}, 3D, Items{x}, Hits{h}, 0-9]", &s), 1);
  EXPECT_EQ(s.lastRow, 9);
  // This form takes no section name, so it has nothing to look up in the template table.
  ASSERT_EQ(ParseSectionChartSpec("BARS, {T}, 3D, Items{x}, Hits{h}, 0-9]", &s, 0), 1);
  EXPECT_EQ(s.graphKind, 1);
  EXPECT_EQ(s.lastRow, 9);

  // The table is shared by all parses, so it is detached before its block is freed; otherwise the
  // next lookup would use a freed handle.
  SetCurrentTemplateSections(nullptr, 0);
  GlobalFree(block);
  ASSERT_EQ(parse("TopDocuments", "BARS, {T}, 3D, Items{x}, Hits{h}, 0-9]", &s), 1);
  EXPECT_EQ(s.lastRow, 9);
}

}  // namespace
