// Charts of report sections: the chart-line parser, the chart server
// binding, the image files and whole charts drawn through the real chart
// server and image library of the product folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "chart_server.h"
#include "chart_spec.h"
#include "engine_text_cache.h"
#include "folders.h"
#include "graph_files.h"
#include "quillan_charts.h"
#include "quillan_register.h"
#include "report_language.h"
#include "section_charts.h"
#include "vic32.h"
#include "vx_testkit.h"


namespace {

// A parse with the engine's tokenizer cutting a copy of the text.
int parse(const char* section, const std::string& text, ChartSpec* spec, uint16_t logFormat = 0) {
  // The parser writes terminators into the text it is given, so it gets a copy that lives for this
  // call. The spec may therefore hold no pointers into the text; its titles have to be copies.
  std::string copy = text;
  return ParseChartSpec(section, copy.data(), spec, logFormat);
}

TEST(ChartSpecText, TokensAreCutAtTheFirstDelimiterAndMayBeEmpty) {
  // An array and not a pointer to a literal, because the tokenizer overwrites delimiters in place.
  // Called with null it goes on from where it stopped, and two delimiters in a row give an empty
  // token: a,,b{c yields a, an empty text and b.
  char text[] = "a,,b{c";
  EXPECT_STREQ(NextToken(text, ","), "a");
  EXPECT_STREQ(NextToken(nullptr, ","), "");
  // The delimiter set may change from call to call; here the brace ends the token.
  EXPECT_STREQ(NextToken(nullptr, "{,"), "b");
  EXPECT_EQ(NextToken(nullptr, ","), nullptr);  // "c" has no delimiter after it
  EXPECT_EQ(NextToken(nullptr, ","), nullptr);
  // Blanks and tabs go at both ends, while the blank between x and y stays.
  char blanks[] = " \t x y \t";
  EXPECT_STREQ(TrimBlanks(blanks), "x y");
  char none[] = "  ";
  EXPECT_STREQ(TrimBlanks(none), "");
}

TEST(ChartSpecText, ParsesEveryPartOfTheGrammar) {
  struct Case {
    // Parts that a faulty line never reaches keep their starting values, as the empty text shows:
    // kind 2, 3D, timeline, both rows 0xFFFF, size 100 and colour 0xFF0F. The line with 4D still
    // has the BARS kind and the title read before it. A size of 5 is raised to 25, and the colour
    // 12zz gives 0x12 because reading stops at the first character that is no hex digit.
    const char* text;
    int result, graph, value, threeD, timeline, first, last, total, size;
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
    // A fresh spec for every line, so that no value is left over from the line before.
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
    // A comparison of raw bytes covers padding and the unused ends of the titles too, so both
    // specs must be filled in full. The two forms agree just while no current template is set,
    // since a template changes what ParseChartSpec gives.
    EXPECT_EQ(memcmp(&s, &t, sizeof s), 0) << c.text;
  }
}

TEST(ChartSpecText, TitlesKeepAtMost99Characters) {
  // Longer than any of the three title fields. The cut must not lose the reader's place either:
  // the rows after the titles are still read and the answer is 1.
  std::string longTitle(150, 'x');
  ChartSpec s;
  ASSERT_EQ(parse("TopHours", "BARS, {" + longTitle + "}, 3D, Items{" + longTitle + "}, Hits{" + longTitle +
                                   "}, 0-9]",
                  &s),
            1);
  EXPECT_EQ(std::string(s.title), longTitle.substr(0, 99));
  EXPECT_EQ(std::string(s.categoryAxisTitle), longTitle.substr(0, 99));
  EXPECT_EQ(std::string(s.valueAxisTitle), longTitle.substr(0, 99));
}

TEST(ChartSpecText, ReferrerAndAgentLogsGetItemsBarsOfHitsOverTenRows) {
  // Every checked part of the line differs from what is expected: PIE becomes kind 1, Timeline and
  // Users become 0, and rows 5-30 become 0-9. Each check thus shows that the log format overrides
  // the text.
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
  // Zeroed memory, so the entry fields not set below are 0.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * sizeof(TemplateSectionEntry));
  // This pointer holds until GlobalUnlock; what the engine is given afterwards is the handle.
  auto* e = static_cast<TemplateSectionEntry*>(GlobalLock(block));
  // A first entry for another section shows that the entry is found by name and not by position.
  // The name looked for is the section name plus BeginSection, without regard to case.
  strcpy(e[0].markerName, "TopHoursBeginSection");
  e[0].topCount = 5;
  strcpy(e[1].markerName, "topdocumentsbeginsection");
  e[1].graphKind = 0x0103;  // only the low byte counts
  e[1].threeD = 0;
  e[1].topCount = 20;
  GlobalUnlock(block);
  SetCurrentTemplateSections(block, 2);

  ChartSpec s;
  ASSERT_EQ(parse("TopDocuments", "BARS, {T}, 3D, Items{x}, Hits{h}, 0-9]", &s), 1);
  EXPECT_EQ(s.graphKind, 3);
  EXPECT_EQ(s.threeD, 0u);
  // The template's topCount becomes the last row as it stands, 20 and not 19.
  EXPECT_EQ(s.lastRow, 20);
  // A later fault keeps what the template set.
  EXPECT_EQ(parse("TopDocuments", "BARS, {T}, 3D, Items{x}, Hits{h}, 0-9, 1:Maybe]", &s), 0);
  EXPECT_EQ(s.lastRow, 20);
  // Sections the template does not name, and the template readers' form,
  // keep the text's values.
  ASSERT_EQ(parse("TopExit", "BARS, {T}, 3D, Items{x}, Hits{h}, 0-9]", &s), 1);
  EXPECT_EQ(s.lastRow, 9);
  ASSERT_EQ(ParseSectionChartSpec("BARS, {T}, 3D, Items{x}, Hits{h}, 0-9]", &s, 0), 1);
  EXPECT_EQ(s.graphKind, 1);
  EXPECT_EQ(s.lastRow, 9);

  // The current template is global, so it is taken away before its memory is freed; later parses
  // would otherwise read the freed block. The parse that follows shows the line's own 0-9 in force
  // again.
  SetCurrentTemplateSections(nullptr, 0);
  GlobalFree(block);
  ASSERT_EQ(parse("TopDocuments", "BARS, {T}, 3D, Items{x}, Hits{h}, 0-9]", &s), 1);
  EXPECT_EQ(s.lastRow, 9);
}


// ---- Program folder, tables and a recording chart server -----------------

// A program folder holding the chart and image libraries, as installed.
const std::string& program_folder() {
  // Both statics are set up once, on the first call and in this order, and last until the process
  // ends. All tests thus share one folder, and a library loaded from it by one test is still there
  // for the next.
  static vxtest::TempFolder folder;
  static bool copied = [] {
    for (const char* f : {"GSWDLL32.DLL", "GSW32.exe", "VIC32.DLL"})
      CopyFileA(vxtest::product_file(f).c_str(), folder.file(f).c_str(), FALSE);
    return true;
  }();
  (void)copied;
  return folder.path();
}

struct Row {
  // Borrowed: the text must stay alive until a Table has copied it.
  const char* label;
  uint32_t hits, users;
  double bytes;
  // Hits per interval, starting with interval 0. It may be empty, and then no interval is set at
  // all.
  std::vector<uint32_t> slotHits;
};

// A section table of hand-filled rows.
class Table {
 public:
  explicit Table(const std::vector<Row>& rows) {
    // Sized once, since pointers_ keeps the addresses of these elements.
    items_.resize(rows.size());
    // Without the reserve a growing vector would move the strings. A short text lives inside its
    // string object, so the vxString pointers set for earlier rows would be left dangling.
    labels_.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      NameTable& n = items_[i];
      labels_.push_back(rows[i].label);
      n.vxString = labels_.back().data();
      n.vxTotalByHits = rows[i].hits;
      n.vxTotalByUsers = rows[i].users;
      n.vxTotalBytes = rows[i].bytes;
      for (size_t k = 0; k < rows[i].slotHits.size() && k < INTERVAL_SLOTS; ++k) {
        SetIntervalHits(&n, k, rows[i].slotHits[k]);
        // Users are half the hits in whole numbers: 3 hits give 1 user. Slots past INTERVAL_SLOTS
        // are dropped by the loop's condition.
        SetIntervalUsers(&n, k, rows[i].slotHits[k] / 2);
      }
      pointers_.push_back(&n);
    }
    table_.vxCount = static_cast<uint32_t>(rows.size());
    // An empty table is a count of 0 with a null array.
    table_.ItemArray = pointers_.empty() ? nullptr : pointers_.data();
  }
  ~Table() {
    // Interval data set through SetIntervalHits and SetIntervalUsers is given back item by item,
    // before the vector destroys the items.
    for (NameTable& n : items_) ReleaseIntervals(&n);
  }
  // The table inside a copy would still point at the items and labels of the original.
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  SummaryTable* get() { return &table_; }
  // Lets a test change a row after it was built. The table sees the change, since it points at the
  // same items.
  NameTable& item(size_t i) { return items_[i]; }

 private:
  std::vector<NameTable> items_;
  std::vector<std::string> labels_;
  std::vector<NameTable*> pointers_;
  SummaryTable table_{};
};

std::vector<Row> numbered_rows(int count) {
  // A deque's push_back leaves its elements in place, so the c_str() pointers in earlier rows stay
  // valid. It is static because the rows outlive this call.
  static std::deque<std::string> names;  // labels stay where they are
  std::vector<Row> rows;
  for (int i = 0; i < count; ++i) {
    names.push_back("/dir/page" + std::to_string(i) + ".htm");
    // Row 0 has 100 hits, 50 users and 2048 bytes; each later row has one hit and one user less
    // and 2048 bytes more. More than 51 rows would turn the users into huge unsigned numbers.
    rows.push_back({names.back().c_str(), static_cast<uint32_t>(100 - i), static_cast<uint32_t>(50 - i),
                    2048.0 * (i + 1), {}});
  }
  return rows;
}

// What the chart server was asked to do, in order.
struct Recorder {
  // One text per call: the number that stands for it, followed in some calls by a colon and the
  // argument, such as 5:7 for closing chart 7.
  std::vector<std::string> calls;
  double width = 0, height = 0;
  std::vector<std::string> labels, legends;
  int points = 0, series = 0;
  std::vector<double> values;
  std::string title, left, bottom, savePath;
  // saveResult is the answer of start as well as of save, so one field makes either fail. The
  // object is global because the server's entries are plain function pointers, which cannot carry
  // state.
  int style = 0, flags = 0, format = 0, saveResult = 0;
} rec;

// A 24-bit bitmap of w x h grey pixels, as the server would save one.
void write_bmp(const char* path, int w, int h) {
  // Bitmap rows are padded to a multiple of four bytes: 33 pixels take 99 bytes and are stored as
  // 100.
  int stride = (w * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  // The letters BM in little-endian order, the mark at the start of a Windows bitmap file.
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
}

ChartServerCalls recording_server() {
  // Lambdas without captures convert to the plain function pointers of this table. Each one notes
  // its call before it answers, so the order is kept even where the answer is a failure.
  ChartServerCalls c{};
  c.start = [](const char*, const char*) -> int { return rec.calls.push_back("1"), rec.saveResult; };
  c.stop = []() -> int { return rec.calls.push_back("2"), 0; };
  c.open = [](int, int, int, int, double w, double h, double, int, int, const char*) -> int {
    rec.calls.push_back("4");
    rec.width = w, rec.height = h;
    // The handle that close must get back.
    return 7;
  };
  c.close = [](int h) -> int { return rec.calls.push_back("5:" + std::to_string(h)), 0; };
  c.frame = [](int v) -> int { return rec.calls.push_back("11:" + std::to_string(v)), 0; };
  c.colours = [](int v) -> int { return rec.calls.push_back("15:" + std::to_string(v)), 0; };
  // A fixed screen of 1024 by 768 for the size arithmetic. The divisors applied to it still depend
  // on the width of the real screen.
  c.screenWidth = []() -> double { return rec.calls.push_back("17"), 1024.0; };
  c.screenHeight = []() -> double { return rec.calls.push_back("18"), 768.0; };
  c.save = [](int, int, int, int, int, int, int, int, int format, int, const char* path) -> int {
    rec.calls.push_back("99");
    rec.format = format;
    rec.savePath = path;
    // A real bitmap has to lie at the path, since the image library converts it afterwards; its 40
    // by 30 pixels do not depend on the size asked for. A failed save leaves no file.
    if (rec.saveResult == 0) write_bmp(path, 40, 30);
    return rec.saveResult;
  };
  c.attach = []() -> int { return rec.calls.push_back("124"), 0; };
  c.detach = []() -> int { return rec.calls.push_back("125"), 0; };
  c.refresh = []() -> int { return rec.calls.push_back("126"), 0; };
  c.data = [](int points, int series, const double* v) -> int {
    rec.calls.push_back("127");
    rec.points = points, rec.series = series;
    // The values are copied because the array belongs to the caller. They come point by point,
    // each point with one value per series.
    rec.values.assign(v, v + points * series);
    return 0;
  };
  c.labels = [](int n, const char* const* t) -> int {
    rec.calls.push_back("133");
    rec.labels.assign(t, t + n);
    return 0;
  };
  c.legends = [](int n, const char* const* t) -> int {
    rec.calls.push_back("134");
    rec.legends.assign(t, t + n);
    return 0;
  };
  c.title = [](const char* t) -> int { return rec.calls.push_back("135"), rec.title = t, 0; };
  c.bottomTitle = [](const char* t) -> int { return rec.calls.push_back("136"), rec.bottom = t, 0; };
  c.leftTitle = [](const char* t) -> int { return rec.calls.push_back("137"), rec.left = t, 0; };
  c.style = [](int s, int f, int) -> int {
    rec.calls.push_back("138");
    rec.style = s, rec.flags = f;
    return 0;
  };
  c.textStyle = [](int e, int, int, int) -> int { return rec.calls.push_back("199:" + std::to_string(e)), 0; };
  c.legendStyle = [](int, int, int, int, int) -> int { return rec.calls.push_back("200"), 0; };
  return c;
}

std::vector<std::string> g_status;
int WINAPI record_status(int flag, const char* text, int kind) {
  // Flag, text and kind are joined by bars, so that a whole sequence of calls can be compared at
  // once.
  g_status.push_back(std::to_string(flag) + "|" + text + "|" + std::to_string(kind));
  return 0;
}
std::vector<std::string> g_errors;
void record_error(const char* text) { g_errors.push_back(text); }

// Charts of a report under the test program folder; the recording server
// stands in for the chart library unless a test starts the real one.
class Charts : public testing::Test {
 protected:
  void SetUp() override {
    Engine_SetProgramFolder(program_folder());
    Engine_SetResourceInstance(GetModuleHandleA(nullptr));
    tables_ = std::make_unique<AnalysisTables>();
    snprintf(tables_->ReportPath, sizeof tables_->ReportPath, "%s", out_.file("site.htm").c_str());
    // The settings are global. A fresh object puts the chart counter back to 0 and drops what an
    // earlier test chose, so the first chart of each test is number 00.
    ReportCharts() = ReportChartSettings{};
    ReportCharts().reportError = record_error;
    rec = Recorder{};
    g_status.clear();
    g_errors.clear();
    server_ = recording_server();
    // The engine gets the address of a fixture member, so it has to be taken back before the
    // fixture is destroyed; TearDown does that.
    ChartServer_Override(&server_);
  }
  void TearDown() override { ChartServer_Override(nullptr); }

  std::string draw(const char* name, const char* section, Table& table, int* flag = nullptr,
                   uint16_t sectionNumber = 7, uint32_t firstRow = 0) {
    // The old text must be replaced even where no chart is drawn and the answer is empty.
    std::string out = "junk";
    int marker = 0;
    EXPECT_EQ(DrawSectionChart(nullptr, tables_.get(), out, name, section, table.get(), sectionNumber, firstRow,
                               &marker, record_status),
              0);
    // The marker stays 0 when a chart was drawn and becomes 1 when there is none.
    if (flag) *flag = marker;
    return out;
  }
  std::string temp_graph_folder() const { return program_folder() + "\\reports\\Web Analysis\\TempGraphFiles"; }
  bool temp_folder_empty() const {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((temp_graph_folder() + "\\*").c_str(), &fd);
    bool empty = true;
    // A folder that cannot be listed, such as one not created yet, counts as empty.
    if (h == INVALID_HANDLE_VALUE) return true;
    do
      if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, "..")) empty = false;
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return empty;
  }

  vxtest::TempFolder out_;
  std::unique_ptr<AnalysisTables> tables_;
  ChartServerCalls server_{};
};

TEST(ChartLayout, ScreenFactorsAndLegendWidths) {
  struct {
    int width;
    double a, b;
  } screens[] = {{640, 1.33, 2.0},  {800, 1.33, 2.0},  {1024, 1.5, 2.5}, {1152, 1.75, 2.75},
                 {1280, 2.0, 3.0},  {1600, 2.0, 3.0},  {600, 1.33, 2.0}, {1100, 1.33, 2.0}};
  // A width has to match exactly: 1100 lies between 1024 and 1152 and yet gets the factors of 640,
  // as does 600.
  for (const auto& s : screens) {
    double a = 0, b = 0;
    ChartScreenFactor(s.width, &a, &b);
    EXPECT_EQ(a, s.a) << s.width;
    EXPECT_EQ(b, s.b) << s.width;
  }
}

TEST_F(Charts, GraphFileNamesFollowTheReportPath) {
  struct {
    // The counter takes at least two digits and more when needed: 7 gives 07, and 100 stays 100.
    // An extension is looked for in the last part of the path alone, so the dot in
    // C:\my.reports\site is kept. A format without an extension, here 9, leaves the name ending in
    // a dot.
    const char* report;
    uint16_t counter;
    int format;
    const char* final;
    const char* image;  // in the temporary folder; the bitmap is base + "bmp"
  } cases[] = {
      {"C:\\Reports\\site.htm", 0, kGraphGif, "C:\\Reports\\site00.gif", "site00.gif"},
      {"C:\\Reports\\site.htm", 1, kGraphJpeg, "C:\\Reports\\site01.jpg", "site01.jpg"},
      {"C:\\Reports\\site.doc", 7, kGraphMetafile, "C:\\Reports\\site07.wmf", "site07.wmf"},
      {"C:\\r\\site", 0, kGraphGif, "C:\\r\\site00.gif", "site00.gif"},
      {"C:\\r\\site.htm", 100, kGraphGif, "C:\\r\\site100.gif", "site100.gif"},
      {"C:\\my.reports\\site", 3, kGraphGif, "C:\\my.reports\\site03.gif", "site03.gif"},
      {"site.htm", 2, kGraphGif, "site02.gif", "site02.gif"},
      {"C:site.htm", 2, 9, "C:site02.", "site02."},
  };
  std::string temp = temp_graph_folder() + "\\";
  for (const auto& c : cases) {
    snprintf(tables_->ReportPath, sizeof tables_->ReportPath, "%s", c.report);
    ReportCharts().chartCounter = c.counter;
    char bitmap[kGraphPathSize], image[kGraphPathSize], final[kGraphPathSize];
    // Making the names uses one number up, so the counter is one higher afterwards. The call also
    // creates the temporary folder, which the check after the loop relies on.
    MakeGraphFileNames(tables_->ReportPath, ReportCharts().chartCounter, bitmap, image, final, c.format);
    EXPECT_STREQ(final, c.final) << c.report;
    EXPECT_EQ(image, temp + c.image) << c.report;
    std::string base = c.image;
    // Cuts after the last dot and keeps it, so site00.gif becomes site00.bmp once the new ending
    // is added.
    base.resize(base.rfind('.') + 1);
    EXPECT_EQ(bitmap, temp + base + "bmp") << c.report;
    EXPECT_EQ(ReportCharts().chartCounter, c.counter + 1);
  }
  EXPECT_NE(GetFileAttributesA(temp_graph_folder().c_str()), INVALID_FILE_ATTRIBUTES);

  // Old files of the three names go.
  snprintf(tables_->ReportPath, sizeof tables_->ReportPath, "%s", out_.file("old.htm").c_str());
  ReportCharts().chartCounter = 0;
  // One leftover lies beside the report and the other in the temporary folder. The counter was put
  // back to 0 so that the new names meet them.
  out_.write("old00.gif", "stale");
  write_bmp((temp + "old00.bmp").c_str(), 2, 2);
  char bitmap[kGraphPathSize], image[kGraphPathSize], final[kGraphPathSize];
  MakeGraphFileNames(tables_->ReportPath, ReportCharts().chartCounter, bitmap, image, final, kGraphGif);
  EXPECT_FALSE(out_.exists("old00.gif"));
  EXPECT_EQ(GetFileAttributesA(bitmap), INVALID_FILE_ATTRIBUTES);

  // A path too long for the buffers is cut, never overrun.
  std::string deep = "C:\\" + std::string(250, 'd') + "\\site.htm";
  snprintf(tables_->ReportPath, sizeof tables_->ReportPath, "%s", deep.c_str());
  MakeGraphFileNames(tables_->ReportPath, ReportCharts().chartCounter, bitmap, image, final, kGraphGif);
  // The path has 262 characters even before the number goes in: 3 for the drive, 250 for the
  // folder and 9 for the file. The result fills the buffer up to its last place, which holds the
  // terminator.
  EXPECT_EQ(strlen(final), static_cast<size_t>(kGraphPathSize - 1));
}

TEST_F(Charts, ConversionCopiesOrConvertsAndAlwaysCleansUp) {
  std::string temp = temp_graph_folder() + "\\";
  char bitmap[kGraphPathSize], image[kGraphPathSize], final[kGraphPathSize];

  // A metafile is saved under the bitmap's name and copied as it is.
  MakeGraphFileNames(tables_->ReportPath, ReportCharts().chartCounter, bitmap, image, final, kGraphMetafile);
  out_.write("unused", "");
  {
    HANDLE f = CreateFileA(bitmap, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD done;
    // Four marker bytes and nine characters make 13. The length is given in the comparison too, so
    // the content is checked as bytes and not as a C string.
    WriteFile(f, "\xD7\xCD\xC6\x9A-metafile", 13, &done, nullptr);
    CloseHandle(f);
  }
  EXPECT_EQ(ConvertGraphImage(bitmap, image, final, kGraphMetafile), 1);
  EXPECT_EQ(out_.read("site00.wmf"), std::string("\xD7\xCD\xC6\x9A-metafile", 13));
  EXPECT_TRUE(temp_folder_empty());

  // A JPEG through the image library.
  MakeGraphFileNames(tables_->ReportPath, ReportCharts().chartCounter, bitmap, image, final, kGraphJpeg);
  // An odd width, so that each row carries a padding byte which the image library has to skip.
  write_bmp(bitmap, 33, 21);
  EXPECT_EQ(ConvertGraphImage(bitmap, image, final, kGraphJpeg), 1);
  // FF D8 is the marker that opens a JPEG file.
  EXPECT_EQ(out_.read("site01.jpg").substr(0, 2), "\xFF\xD8");
  EXPECT_TRUE(temp_folder_empty());

  // No bitmap: nothing comes out and nothing stays behind.
  MakeGraphFileNames(tables_->ReportPath, ReportCharts().chartCounter, bitmap, image, final, kGraphGif);
  EXPECT_EQ(ConvertGraphImage(bitmap, image, final, kGraphGif), 0);
  EXPECT_FALSE(out_.exists("site02.gif"));
  // A damaged bitmap likewise.
  MakeGraphFileNames(tables_->ReportPath, ReportCharts().chartCounter, bitmap, image, final, kGraphGif);
  HANDLE f = CreateFileA(bitmap, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done;
  // Begins like a bitmap but ends after 4 of the 14 bytes of the file header.
  WriteFile(f, "BM\x10\x00", 4, &done, nullptr);
  CloseHandle(f);
  EXPECT_EQ(ConvertGraphImage(bitmap, image, final, kGraphGif), 0);
  EXPECT_FALSE(out_.exists("site03.gif"));
  EXPECT_TRUE(temp_folder_empty());
}

TEST_F(Charts, ItemsChartOfTheTopRowsWithATotal) {
  // Two rows more than the chart draws, so that a total over all rows differs from one over the
  // drawn rows.
  Table table(numbered_rows(12));
  // The chart line follows the opening bracket inside the name. Items and Hits have empty titles
  // here, which brings in the default axis titles checked below.
  const char* name = "TopDocumentsGraph[BARS=50, {Most Requested Pages}, 3D, Items{}, Hits{}, 0-9, Total]";
  int flag = 0;
  EXPECT_EQ(draw(name, "TopDocuments", table, &flag), "site00.gif");
  EXPECT_EQ(flag, 0);

  // The whole sequence counts: the chart is opened before anything is set, saved after its titles,
  // data and style are in place, and closed last with the handle that the recording open gave.
  std::vector<std::string> order = {"17", "18", "4", "126", "15:15", "11:1", "199:2", "199:3", "199:0", "135",
                                    "133", "127", "200", "134", "199:1", "137", "136", "138", "99", "126", "5:7"};
  EXPECT_EQ(rec.calls, order);
  double a, b;
  ChartScreenFactor(GetSystemMetrics(SM_CXSCREEN), &a, &b);
  // The screen is divided by the factor, a twentieth is added, and the size percentage comes last.
  // With the factors 1.5 and 2.5 the width goes from 682.67 to 716.8 to 358.4 and the height from
  // 307.2 to 322.56 to 161.28.
  EXPECT_DOUBLE_EQ(rec.width, (1024.0 / a + 1024.0 / a / 20) * 50 / 100);
  EXPECT_DOUBLE_EQ(rec.height, (768.0 / b + 768.0 / b / 20) * 50 / 100);
  EXPECT_EQ(rec.title, "Most Requested Pages");

  ASSERT_EQ(rec.labels.size(), 11u);
  // The total takes point 0 and is not numbered on the axis, so row 0 is number 1 there. The
  // legend numbers the total as well, so the same row is number 2 in it.
  EXPECT_EQ(rec.labels[0], "Total");
  EXPECT_EQ(rec.labels[1], "1.");
  EXPECT_EQ(rec.labels[10], "10.");
  ASSERT_EQ(rec.points, 11);
  EXPECT_EQ(rec.series, 1);
  double all = 0;
  // 100 down to 89 make 1134; the ten drawn rows alone would give 955.
  for (int i = 0; i < 12; ++i) all += 100 - i;  // every row counts in the total
  EXPECT_EQ(rec.values[0], all);
  EXPECT_EQ(rec.values[1], 100);
  EXPECT_EQ(rec.values[10], 91);
  ASSERT_EQ(rec.legends.size(), 11u);
  EXPECT_EQ(rec.legends[0], "1. Total");
  EXPECT_EQ(rec.legends[1], "2. page0.htm");
  EXPECT_EQ(rec.left, "Total Hits");
  EXPECT_EQ(rec.bottom, "Top Items");
  EXPECT_EQ(rec.style, 4);
  EXPECT_EQ(rec.flags, 8);
  EXPECT_EQ(rec.format, GSW_FORMAT_BITMAP);

  std::string final = out_.file("site00.gif");
  // Three calls in this order: the file by its full path, the progress line, and an empty text
  // that clears it.
  EXPECT_EQ(g_status, (std::vector<std::string>{"1|" + final + "|0",
                                                "0|Creating TopDocuments Graph -> site00.gif|0", "0||0"}));
  EXPECT_TRUE(g_errors.empty());
  // The recording server saves just a bitmap, so a GIF here shows that the image library of the
  // program folder did the conversion.
  EXPECT_TRUE(out_.exists("site00.gif"));
  EXPECT_TRUE(temp_folder_empty());
}

TEST_F(Charts, ValuesByKindAndTheRowsDrawn) {
  Table table(numbered_rows(3));
  // A row without bytes must give 0 and not the 1023 / 1024 that the rounding addend would make of
  // it.
  table.item(1).vxTotalBytes = 0;
  struct {
    // Percentages are taken of all three rows, 100 + 99 + 98 = 297, even where two are drawn.
    // Bytes become kilobytes as (bytes + 1023) / 1024 with the fraction kept, so 2048 gives about
    // 2.999.
    const char* spec;
    std::vector<double> values;
    std::vector<std::string> legends;
  } cases[] = {
      // One row with a total draws the row alone.
      {"BARS, {T}, 3D, Items{x}, Hits{y}, 1-1, Total]", {99}, {"1. page1.htm"}},
      {"BARS, {T}, 3D, Items{x}, %{y}, 0-1]", {100 * 100.0 / 297, 99 * 100.0 / 297}, {"1. page0.htm", "2. page1.htm"}},
      {"BARS, {T}, 3D, Items{x}, %{y}, 0-1, Total]", {100, 100 * 100.0 / 297, 99 * 100.0 / 297},
       {"1. Total", "2. page0.htm", "3. page1.htm"}},
      {"BARS, {T}, 3D, Items{x}, Users{y}, 0-9]", {50, 49, 48}, {"1. page0.htm", "2. page1.htm", "3. page2.htm"}},
      {"BARS, {T}, 3D, Items{x}, Bytes{y}, 0-2]", {(2048 + 1023) / 1024.0, 0, (6144 + 1023) / 1024.0},
       {"1. page0.htm", "2. page1.htm", "3. page2.htm"}},
      // Rows beyond the table draw nothing.
      {"BARS, {T}, 3D, Items{x}, Hits{y}, 2-40]", {98}, {"1. page2.htm"}},
  };
  for (const auto& c : cases) {
    // Without this, a line that draws nothing could pass on the values and legends of the line
    // before.
    rec = Recorder{};
    std::string name = std::string("TopDocumentsGraph[") + c.spec;
    draw(name.c_str(), "TopDocuments", table);
    ASSERT_EQ(rec.values.size(), c.values.size()) << c.spec;
    for (size_t i = 0; i < c.values.size(); ++i) EXPECT_DOUBLE_EQ(rec.values[i], c.values[i]) << c.spec << i;
    EXPECT_EQ(rec.legends, c.legends) << c.spec;
  }
}

TEST_F(Charts, PiesHorizontalBarsAndLegends) {
  std::vector<Row> rows = {{"ABCDEFGHIJKLMNOP", 30, 3, 0, {}}, {"Firm Of Example", 10, 1, 0, {}}};
  Table table(rows);
  // A pie's legend entries stand without numbers and with a leading blank, unlike those of the bar
  // charts below.
  draw("TopUsersGraph[PIE, {T}, 2D, Items{x}, Hits{y}, 0-1]", "TopUsers", table);
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "133"), 0);  // no point labels
  // Legends go whole to the chart library (which wraps them).
  EXPECT_EQ(rec.legends, (std::vector<std::string>{" ABCDEFGHIJKLMNOP", " Firm Of Example"}));
  EXPECT_EQ(rec.style, 1);
  EXPECT_EQ(rec.flags, 0x9800);
  rec = Recorder{};
  Table visitors({{"198.51.100.2", 30, 3, 0, {}}, {"198.51.100.21", 10, 1, 0, {}}});
  draw("TopUsersGraph[BARS, {T}, 3D, Items{x}, Hits{y}, 0-1]", "TopUsers", visitors);
  EXPECT_EQ(rec.legends, (std::vector<std::string>{"1. 198.51.100.2", "2. 198.51.100.21"}));

  rec = Recorder{};
  draw("TopCompaniesGraph[SIDEBARS, {T}, 3D, Items{Firms}, Hits{Count}, 0-1]", "TopCompanies", table);
  EXPECT_EQ(rec.legends, (std::vector<std::string>{"1. ABCDEFGHIJKLMNOP", "2. Firm Of Example"}));
  EXPECT_EQ(rec.left, "Firms");  // horizontal bars swap the axis titles
  EXPECT_EQ(rec.bottom, "Count");
  EXPECT_EQ(rec.style, 4);
  // Upright bars of the same kind have the flags 8; lying on their side they get 0xA00 on top of
  // that.
  EXPECT_EQ(rec.flags, 0xA08);

  // First row 1 ("TopCompanies" keeps its row 0 out) numbers from 1.
  rec = Recorder{};
  draw("TopCompaniesGraph[BARS, {T}, 3D, Items{x}, Hits{y}, 1-1]", "TopCompanies", table, nullptr, 9, 1);
  EXPECT_EQ(rec.labels, (std::vector<std::string>{"1."}));

  // A single blank legend is left out.
  std::vector<Row> blank = {{"", 5, 1, 0, {}}};
  Table one(blank);
  rec = Recorder{};
  draw("TopUsersGraph[PIE, {T}, 2D, Items{x}, Hits{y}, 0-0]", "TopUsers", one);
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "134"), 0);

  // Styles by kind, depth and arrangement.
  struct {
    // Just the beginning of a chart line; the loop adds the value part and the rows. The depth
    // changes the style, AREAS being 14 in 3D and 8 in 2D, and so does the arrangement: flat ZBARS
    // are 4 with 0x408 on a timeline and 3 with 8 on items.
    const char* spec;
    int style, flags;
  } styles[] = {
      {"STACKEDBARS, {T}, 3D, Timeline{x}", 4, 0x2008}, {"STACKEDBARS, {T}, 2D, Items{x}", 3, 8},
      {"ZBARS, {T}, 2D, Timeline{x}", 4, 0x408},        {"ZBARS, {T}, 2D, Items{x}", 3, 8},
      {"AREAS, {T}, 3D, Items{x}", 14, 0xC},            {"AREAS, {T}, 2D, Items{x}", 8, 0xC},
      {"LINES, {T}, 3D, Items{x}", 13, 0xC},            {"TAPE, {T}, 2D, Items{x}", 6, 0x200C},
      {"SIDESTACKEDBARS, {T}, 2D, Timeline{x}", 3, 0x2A08}, {"PIE, {T}, 3D, Timeline{x}", 2, 0x9800},
  };
  // The timeline entries of the list are drawn over two intervals.
  tables_->IntervalCount = 2;
  for (const auto& s : styles) {
    rec = Recorder{};
    std::string name = std::string("TopUsersGraph[") + s.spec + ", Hits{y}, 0-1]";
    draw(name.c_str(), "TopUsers", table);
    EXPECT_EQ(rec.style, s.style) << s.spec;
    EXPECT_EQ(rec.flags, s.flags) << s.spec;
  }
}

// Twenty-four hours do not fit a legend of fifteen: the bars carry their
// hour on the axis instead, and the chart has no legend.
TEST_F(Charts, TheHoursChartNamesAllItsHoursOnTheAxis) {
  // The rows keep pointers to these labels, and a deque does not move its elements when it grows
  // at the end.
  static std::deque<std::string> names;
  std::vector<Row> rows;
  for (int h = 0; h < 24; ++h) {
    char label[16];
    // Hour 5 becomes 05:00-05:59, eleven characters, of which the axis shows the first two.
    snprintf(label, sizeof label, "%02d:00-%02d:59", h, h);
    names.push_back(label);
    rows.push_back({names.back().c_str(), static_cast<uint32_t>(h + 1), 1, 0, {}});
  }
  Table table(rows);
  draw("TopHoursGraph[BARS, {Hours}, 3D, Items{Hours}, Hits{Hits}, 0-23]", "TopHours", table, nullptr, 1);
  ASSERT_EQ(rec.labels.size(), 24u);
  EXPECT_EQ(rec.labels[0], "00");
  EXPECT_EQ(rec.labels[15], "15");
  EXPECT_EQ(rec.labels[23], "23");
  EXPECT_EQ(rec.points, 24);
  EXPECT_EQ(rec.values[23], 24);
  // Neither the legend texts nor the legend style may be sent to the server.
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "134"), 0);
  EXPECT_EQ(std::count(rec.calls.begin(), rec.calls.end(), "200"), 0);
}

// The file-type row of requests without an extension has no label of its
// own; its slice is named all the same.
TEST_F(Charts, TheFileTypeWithoutAnExtensionIsNamedInTheLegend) {
  // Just the label is empty; the row takes part with its 10 hits like the other.
  std::vector<Row> rows = {{"html", 30, 3, 0, {}}, {"", 10, 1, 0, {}}};
  Table table(rows);
  draw("TopExtensionsGraph[PIE, {T}, 3D, Items{x}, Percent{y}, 0-9]", "TopExtensions", table, nullptr, 2);
  EXPECT_EQ(rec.legends, (std::vector<std::string>{" html", " No Extension"}));
}

TEST_F(Charts, TimelineChartsDropEmptyIntervalsAtTheEnd) {
  std::vector<Row> rows = {{"us", 10, 5, 4096, {1, 2, 3, 4, 0, 0, 0, 0, 0, 0}},
                           {"de", 6, 3, 1024, {2, 2, 0, 1, 0, 0, 0, 0, 0, 0}}};
  Table table(rows);
  // Ten intervals are given, but the last one with hits is interval 3, where us has 4 and de has
  // 1, so four points remain.
  tables_->IntervalCount = 10;
  draw("TopCountriesGraph[LINES, {T}, 3D, Timeline{Days}, Hits{y}, 0-1, Total]", "TopCountries", table, nullptr, 4);
  ASSERT_EQ(rec.points, 4);
  ASSERT_EQ(rec.series, 3);
  // Point by point, the total first: 1 + 2 = 3 in interval 0, then 2 + 2 = 4, 3 + 0 = 3 and 4 + 1
  // = 5. A row without hits in a drawn interval, like de in interval 2, still has its 0, or the
  // later values would shift.
  EXPECT_EQ(rec.values, (std::vector<double>{3, 1, 2, 4, 2, 2, 3, 3, 0, 5, 4, 1}));
  EXPECT_EQ(rec.labels.size(), 4u);
  EXPECT_EQ(rec.legends, (std::vector<std::string>{"Total", "us", "de"}));
  EXPECT_EQ(rec.bottom, "Days");

  rec = Recorder{};
  draw("TopCountriesGraph[LINES, {T}, 3D, Timeline{Days}, %{y}, 0-1]", "TopCountries", table, nullptr, 4);
  ASSERT_EQ(rec.values.size(), 8u);
  // Percentages are taken within an interval and not over the table: us has 1 of the 3 hits in
  // interval 0. Index 5 is the second row in interval 2, which has no hits.
  EXPECT_DOUBLE_EQ(rec.values[0], 100.0 / 3);
  EXPECT_DOUBLE_EQ(rec.values[5], 0);

  // Bytes outside the bandwidth section: all in interval 0, two intervals.
  rec = Recorder{};
  draw("TopCountriesGraph[LINES, {T}, 3D, Timeline{Days}, Bytes{y}, 0-1]", "TopCountries", table, nullptr, 4);
  ASSERT_EQ(rec.points, 2);
  EXPECT_EQ(rec.values, (std::vector<double>{(4096 + 1023) / 1024.0, (1024 + 1023) / 1024.0, 0, 0}));

  // Months of a real-time range label the points.
  ReportLanguage lang{};
  // Just two month names are set. The others stay null, and the chart shows a blank in their
  // place.
  char jan[] = "January", feb[] = "February";
  lang.longMonths[0] = jan;
  lang.longMonths[1] = feb;
  tables_->Language = &lang;
  tables_->IntervalKind = 17;
  tables_->IntervalCount = 13;
  rec = Recorder{};
  draw("TopCountriesGraph[LINES, {T}, 3D, Timeline{x}, Users{y}, 0-1]", "TopCountries", table, nullptr, 4);
  // Users are half the hits rounded down, 0 1 1 2 for us and 1 1 0 0 for de, so interval 3 is
  // still in use and four points are labelled although thirteen intervals are set.
  EXPECT_EQ(rec.labels, (std::vector<std::string>{"January", "February", " ", " "}));
  // lang ends with this function while the tables belong to the fixture, so the pointer is taken
  // back.
  tables_->Language = nullptr;
}

TEST_F(Charts, NoChartForNoeditBadSpecsOrEmptyTables) {
  Table table(numbered_rows(2));
  Table empty({});
  struct {
    // Five ways to get no chart: Noedit in the name, no opening bracket, no end after the rows, a
    // table without rows, and a first row of 2 where the rows are 0 and 1. The tables are held by
    // pointer because a Table cannot be copied.
    const char* name;
    Table* table;
    uint32_t firstRow;
  } cases[] = {
      {"TopDocumentsNoeditGraph[BARS, {T}, 3D, Items{x}, Hits{y}, 0-9]", &table, 0},
      {"TopDocumentsGraph BARS, {T}, 3D, Items{x}, Hits{y}, 0-9]", &table, 0},
      {"TopDocumentsGraph[BARS, {T}, 3D, Items{x}, Hits{y}, 0-9", &table, 0},
      {"TopDocumentsGraph[BARS, {T}, 3D, Items{x}, Hits{y}, 0-9]", &empty, 0},
      {"TopDocumentsGraph[BARS, {T}, 3D, Items{x}, Hits{y}, 0-9]", &table, 2},
  };
  for (const auto& c : cases) {
    int flag = 0;
    EXPECT_EQ(draw(c.name, "TopDocuments", *c.table, &flag, 7, c.firstRow), "") << c.name;
    EXPECT_EQ(flag, 1) << c.name;
  }
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_TRUE(g_status.empty());
  // The number is not used up, so the next chart that is drawn leaves no gap in the file names.
  EXPECT_EQ(ReportCharts().chartCounter, 0);
}

TEST_F(Charts, FailuresGoToTheLastErrorAndTheAnswerStays) {
  Table table(numbered_rows(2));
  // The failed save also leaves no bitmap for the conversion, so this one setting brings about
  // both errors checked below.
  rec.saveResult = 1;
  ReportCharts().fullPaths = 1;
  ReportCharts().notHtml = 1;
  std::string out = draw("TopDocumentsGraph[BARS, {T}, 3D, Items{x}, Hits{y}, 0-9]", "TopDocuments", table);
  // The file name is answered although no image was made; with fullPaths set it is the whole path.
  EXPECT_EQ(out, out_.file("site00.gif"));
  ASSERT_EQ(g_errors.size(), 2u);
  EXPECT_EQ(g_errors[0], "Failed to create " + temp_graph_folder() + "\\site00.bmp");
  EXPECT_EQ(g_errors[1], "Error converting " + out_.file("site00.gif") + " to .GIF");
  EXPECT_STREQ(ReportCharts().lastError, g_errors[1].c_str());
  EXPECT_EQ(g_status.front(), "0|Creating TopDocuments Graph -> " + out_.file("site00.gif") + "|0");  // no file call
  EXPECT_TRUE(temp_folder_empty());
}

TEST_F(Charts, AFailedServerStartIsShownOnce) {
  // Static so that the lambda without captures can reach it. It is cleared because it would keep
  // its texts if the test ran again in the same process.
  static std::vector<std::string> shown;
  shown.clear();
  glpfnDisplayReportError = [](HWND, const char* caption, const char* text, UINT, UINT, BOOL) {
    shown.push_back(std::string(caption) + "|" + text);
  };
  rec.saveResult = 1;  // the recording server's start answers this
  InitGSWLibrary(0, nullptr);  // a report's start does nothing on this system
  EXPECT_TRUE(rec.calls.empty());
  InitGSWLibrary(1, nullptr);
  // The display pointer is global, so the test's own function is taken out again before the
  // checks.
  glpfnDisplayReportError = nullptr;
  // The start is tried once and nothing follows it: after a failure there is no attach, and the
  // later free must not add a detach or a stop either.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"1"}));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 9), "Vexlanes|");
  EXPECT_NE(shown[0].find("\"GSW32.exe\""), std::string::npos);
  EXPECT_EQ(ChartServerStarted(), 0);
  FreeGSWLibrary(1);  // nothing to stop
  EXPECT_EQ(rec.calls.size(), 1u);
}

// The server is started once however often the start is asked for, and
// a process may start and stop it as often as it likes.
TEST_F(Charts, StartAndStopAsOftenAsWanted) {
  rec.saveResult = 0;
  InitGSWLibrary(1, nullptr);
  InitGSWLibrary(1, nullptr);  // already started
  FreeGSWLibrary(1);
  InitGSWLibrary(1, nullptr);
  FreeGSWLibrary(1);
  FreeGSWLibrary(1);  // nothing left to stop
  // A start is 1 and then 124, a stop is 125 and then 2. Three of each are asked for, but the
  // second start and the last stop find nothing to do and leave no trace.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"1", "124", "125", "2", "1", "124", "125", "2"}));
  EXPECT_EQ(ChartServerStarted(), 0);
}

TEST(ChartExports, BindByName) {
  HMODULE dll = LoadLibraryA(vxtest::product_file("Quillan.dll").c_str());
  ASSERT_NE(dll, nullptr);
  EXPECT_NE(GetProcAddress(dll, "InitGSWLibrary"), nullptr);
  EXPECT_NE(GetProcAddress(dll, "FreeGSWLibrary"), nullptr);
  FreeLibrary(dll);
}

// ---- The real chart server and image library -----------------------------

class RealCharts : public Charts {
 protected:
  void SetUp() override {
    // The base puts the recording server in, so it has to run before the override is removed. The
    // report path is moved away from the temporary folder so that the images outlast the test.
    Charts::SetUp();
    ChartServer_Override(nullptr);
    CreateDirectoryA(CHART_IMAGES_DIR, nullptr);
    snprintf(tables_->ReportPath, sizeof tables_->ReportPath, "%s\\site.htm", CHART_IMAGES_DIR);
  }
  static std::string image(const std::string& name) { return std::string(CHART_IMAGES_DIR) + "\\" + name; }
  // The size the chart server gives a chart of size percent S.
  static std::pair<long, long> expected_size(int percent) {
    // The same steps as for the recorded chart, but from the screen size that the real server
    // reports, rounded to whole pixels. It asks the server, so the test calls it after the start.
    double a, b;
    ChartScreenFactor(GetSystemMetrics(SM_CXSCREEN), &a, &b);
    double w = ChartServer()->screenWidth() / a, h = ChartServer()->screenHeight() / b;
    w += w / 20;
    h += h / 20;
    return {std::lround(w * percent / 100), std::lround(h * percent / 100)};
  }
};

TEST_F(RealCharts, AReportsChartsAreWrittenBesideItsPages) {
  InitGSWLibrary(1, nullptr);
  ASSERT_EQ(ChartServerStarted(), 1);

  Table pages(numbered_rows(12));
  std::vector<Row> share = {{"big", 300, 30, 0, {}}, {"small", 100, 10, 0, {}}};
  Table pie(share);
  // Gathers one line per GIF and JPEG with the kind, file name, width and height, and for the JPEG
  // its quality; it is written to manifest.txt beside the images.
  std::string manifest;

  // GIF charts numbered in report order.
  EXPECT_EQ(draw("TopDocumentsGraph[BARS=80, {Most Requested Pages}, 3D, Items{Pages}, Hits{Hits}, 0-9]",
                 "TopDocuments", pages),
            "site00.gif");
  // The first chart waited for the server that the start launched.
  EXPECT_NE(FindWindowA("GS_Server", "Graphics Server"), nullptr);
  EXPECT_EQ(draw("TopUsersGraph[PIE, {Share}, 2D, Items{x}, Hits{y}, 0-1]", "TopUsers", pie), "site01.gif");
  auto s80 = expected_size(80), s100 = expected_size(100);
  manifest += "gif site00.gif " + std::to_string(s80.first) + " " + std::to_string(s80.second) + "\n";
  manifest += "gif site01.gif " + std::to_string(s100.first) + " " + std::to_string(s100.second) + "\n";

  // JPEG at quality 50.
  ReportCharts().graphFormat = kGraphJpeg;
  EXPECT_EQ(draw("TopDocumentsGraph[AREAS=60, {Pages}, 3D, Items{x}, Users{y}, 0-4, Total]", "TopDocuments", pages),
            "site02.jpg");
  auto s60 = expected_size(60);
  manifest += "jpg site02.jpg " + std::to_string(s60.first) + " " + std::to_string(s60.second) + " 50\n";

  // A Word report: a placeable metafile, named with its full path.
  snprintf(tables_->ReportPath, sizeof tables_->ReportPath, "%s\\word.doc", CHART_IMAGES_DIR);
  ReportCharts().graphFormat = kGraphMetafile;
  ReportCharts().fullPaths = 1;
  // The counter runs on when the report path changes, so this fourth chart is number 03.
  EXPECT_EQ(draw("TopDocumentsGraph[ZBARS, {Pages}, 3D, Items{x}, Hits{y}, 0-9]", "TopDocuments", pages),
            image("word03.wmf"));
  HANDLE f = CreateFileA(image("word03.wmf").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  char magic[4] = {};
  DWORD got = 0;
  ReadFile(f, magic, 4, &got, nullptr);
  CloseHandle(f);
  // The key with which a placeable metafile begins. The length comes from got, so a short read
  // fails the comparison.
  EXPECT_EQ(std::string(magic, got), std::string("\xD7\xCD\xC6\x9A", 4));

  std::string manifestPath = image("manifest.txt");
  HANDLE m = CreateFileA(manifestPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD done = 0;
  WriteFile(m, manifest.data(), static_cast<DWORD>(manifest.size()), &done, nullptr);
  CloseHandle(m);
  // The condition keeps the message from reading the first element of an empty list.
  EXPECT_TRUE(g_errors.empty()) << (g_errors.empty() ? "" : g_errors[0]);
  EXPECT_TRUE(temp_folder_empty());
  FreeGSWLibrary(1);
  EXPECT_EQ(ChartServerStarted(), 0);
  // The server's window does not have to be gone when the free returns, so the test handles
  // messages for up to five seconds until it is.
  vxtest::pump_messages(5000, [] { return FindWindowA("GS_Server", "Graphics Server") == nullptr; });

  // The pie's slices are in proportion to its values (3 to 1).
  HMODULE vic = LoadLibraryA((program_folder() + "\\VIC32.DLL").c_str());
  // The types come from the declarations in vic32.h while the addresses come from the copy in the
  // program folder. All four pointers are checked before the first one is used.
  auto loadgif = reinterpret_cast<decltype(&::loadgif)>(reinterpret_cast<void*>(GetProcAddress(vic, "loadgif")));
  auto freeimage =
      reinterpret_cast<decltype(&::freeimage)>(reinterpret_cast<void*>(GetProcAddress(vic, "freeimage")));
  auto gifinfo = reinterpret_cast<decltype(&::gifinfo)>(reinterpret_cast<void*>(GetProcAddress(vic, "gifinfo")));
  auto allocimage =
      reinterpret_cast<decltype(&::allocimage)>(reinterpret_cast<void*>(GetProcAddress(vic, "allocimage")));
  ASSERT_TRUE(loadgif && freeimage && gifinfo && allocimage);
  GifInfo info{};
  // Gives the width and height with which the buffer has to be allocated before the GIF can be
  // loaded into it.
  ASSERT_EQ(gifinfo(image("site01.gif").c_str(), &info), 0);
  ImageDescriptor img{};
  // Eight bits a pixel, so that the buffer holds palette indexes, which the loop below turns into
  // colours.
  ASSERT_EQ(allocimage(&img, info.width, info.height, 8), 0);
  ASSERT_EQ(loadgif(image("site01.gif").c_str(), &img), 0);
  ASSERT_EQ(img.bmh->biBitCount, 8);
  // A tolerance of 6 per channel allows for small shifts of colour. Pixels further off, such as
  // blended edges, count for neither slice.
  auto close_to = [](const RGBQUAD& q, int r, int g, int b) {
    return std::abs(q.rgbRed - r) <= 6 && std::abs(q.rgbGreen - g) <= 6 && std::abs(q.rgbBlue - b) <= 6;
  };
  long first = 0, second = 0;
  for (int y = img.sty; y <= img.endy; ++y)
    for (int x = img.stx; x <= img.endx; ++x) {
      // Rows lie buffwidth bytes apart, which can be more than the image width because of padding,
      // so the width itself would not do as the step. The end coordinates are inclusive, hence the
      // <= in both loops.
      const RGBQUAD& q = img.palette[img.ibuff[y * img.buffwidth + x]];
      if (close_to(q, 0x4E, 0x79, 0xA7)) ++first;
      if (close_to(q, 0xF2, 0x8E, 0x2B)) ++second;
    }
  freeimage(&img);
  // Has to be an assertion that stops the test, since the next line divides by this count.
  ASSERT_GT(second, 0);
  // 300 hits to 100 make 3. Anything from 2.65 to 3.35 passes, which leaves room for the pixels at
  // the edges that were not counted.
  EXPECT_NEAR(static_cast<double>(first) / second, 3.0, 0.35) << first << " / " << second;

}

}  // namespace
