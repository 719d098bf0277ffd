// The values, labels and legends of proxy section charts, as a recording
// chart library receives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_server.h"
#include "folders.h"
#include "graph_files.h"
#include "proxy_report_charts.h"
#include "proxy_tables.h"
#include "summary_error.h"
#include "vx_testkit.h"

namespace {

// Holds what the chart library was last handed. The callbacks below get no context argument, so
// they write to the one global g, which SetUp resets before each test and a test that draws twice
// resets in between. The -1 fields stand for a call that was not made, so a recorded 0 stays
// distinct from no call.
struct Recorded {
  std::vector<std::string> labels, legends;
  std::vector<double> values;
  int points = -1, series = -1, style = -1, labelCalls = 0;
} g;

int WINAPI Zero() { return 0; }
int WINAPI ZeroInt(int) { return 0; }
double WINAPI Screen() { return 1000.0; }
int WINAPI Open(int, int, int, int, double, double, double, int, int, const char*) { return 1; }
int WINAPI Save(int, int, int, int, int, int, int, int, int, int, const char*) { return 1; }  // refuses
int WINAPI Start(const char*, const char*) { return 0; }
// The numbers are copied because the pointer is the caller's and may not outlive the call. They
// arrive as one flat run of points * series doubles, so two points in one series give two values.
int WINAPI Data(int points, int series, const double* values) {
  g.points = points;
  g.series = series;
  g.values.assign(values, values + points * series);
  return 0;
}
int WINAPI Labels(int count, const char* const* texts) {
  ++g.labelCalls;
  g.labels.assign(texts, texts + count);
  return 0;
}
int WINAPI Legends(int count, const char* const* texts) {
  g.legends.assign(texts, texts + count);
  return 0;
}
int WINAPI Text(const char*) { return 0; }
int WINAPI Style(int style, int, int) {
  g.style = style;
  return 0;
}
int WINAPI TextStyle(int, int, int, int) { return 0; }
int WINAPI LegendStyle(int, int, int, int, int) { return 0; }

// Entries match the members of ChartServerCalls by position. Several share a signature, so
// swapping two of those would still compile and record the wrong thing.
const ChartServerCalls kRecorder = {Start, Zero,   Open,    ZeroInt, ZeroInt, ZeroInt, Screen,   Screen,  Save,
                                    Zero,  Zero,   Zero,    Data,    Labels,  Legends, Text,     Text,    Text,
                                    Style, TextStyle, LegendStyle};

class Charts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tables_, nullptr);
    Engine_SetProgramFolder(folder_.path() + "\\");
    ChartServer_Override(&kRecorder);
    g = Recorded{};
    run_.tables = tables_;
    // Sends chart errors to the summary error text, where the first test reads them back through
    // SummaryError().
    ReportCharts().reportError = [](const char* text) { SetSummaryError(text); };
    run_.outputPath = folder_.file("report.htm");
    tables_->IntervalCount = 4;
  }
  void TearDown() override {
    // The override is set for the whole process, so it is taken back here before another test can
    // draw through the recorder.
    ChartServer_Override(nullptr);
    ProxFreeAnalysisTables(tables_, 0);
  }
  // ProxAddTableItem answers a number counted from 1, with 0 for failure, hence the n - 1. The
  // total and the slots are set independently: a test that wants them to agree has to pass 3 with
  // {1, 2, 0, 0}. A failed ASSERT leaves only this helper, not the test.
  void Add(const char* label, uint32_t hits, std::vector<uint32_t> slots = {}) {
    SummaryTable* users = &tables_->Sections[PROX_TopUsers];
    const uint32_t n = ProxAddTableItem(users, label);
    ASSERT_GT(n, 0u);
    ProxNameTable* item = ProxItem(users, n - 1);
    item->vxTotalByHits = hits;
    for (size_t k = 0; k < slots.size(); ++k) SetIntervalHits(item, k, slots[k]);
  }
  std::string Draw(const char* spec, int* marker) {
    std::string out;
    ProxDrawSectionChart(run_, (std::string("TopUsersGraph[") + spec + "]").c_str(), "TopUsers",
                         &tables_->Sections[PROX_TopUsers], PROX_TopUsers, 0, out, marker);
    return out;
  }

  vxtest::TempFolder folder_;
  ProxAnalysisTables* tables_ = ProxAllocAnalysisTables();
  ProxReportRun run_;
};

TEST_F(Charts, ItemsWithATotalAndPiesInProportion) {
  Add("alice", 30);
  Add("bob", 10);
  int marker = 0;
  // The two users sum to 40, which ":Total" puts in front as a row of its own. The legends number
  // that row too, so alice is "2." there, while the labels number only the users, where she is
  // "1.".
  EXPECT_EQ(Draw("BARS, {Users}, 3D, Items{}, Hits{}, 0-99:Total", &marker), "report00.gif");
  EXPECT_EQ(marker, 0);
  EXPECT_EQ(g.labels, (std::vector<std::string>{"Total", "1.", "2."}));
  EXPECT_EQ(g.values, (std::vector<double>{40, 30, 10}));
  EXPECT_EQ(g.legends, (std::vector<std::string>{"1. Total", "2. alice", "3. bob"}));
  // The library refused to write: the line keeps its image and the last
  // error text names the chart.
  EXPECT_NE(SummaryError().find("report00"), std::string::npos) << SummaryError();

  g = Recorded{};
  // The same run draws a second time, so the image number moves on from 00 to 01. Per{} asks for
  // shares: 30 of 40 is 75 and 10 of 40 is 25.
  EXPECT_EQ(Draw("PIES, {Users}, 2D, Items{}, Per{}, 0-9", &marker), "report01.gif");
  EXPECT_EQ(g.labelCalls, 0) << "pies have no category labels";
  EXPECT_EQ(g.values, (std::vector<double>{75, 25}));
  EXPECT_EQ(g.legends, (std::vector<std::string>{" alice", " bob"}));
}

TEST_F(Charts, TimelinesDropTrailingEmptyIntervals) {
  // Of four intervals the last two are empty, so two points remain.
  Add("alice", 3, {1, 2, 0, 0});
  int marker = 0;
  Draw("ZBARS, {Users}, 2D, Timeline{}, Hits{}, 0-9", &marker);
  EXPECT_EQ(g.points, 2);
  EXPECT_EQ(g.values, (std::vector<double>{1, 2}));
  EXPECT_EQ(g.style, 4) << "a timeline of z-bars is drawn in style 4, flat or not";
  // A report without intervals draws over one.
  tables_->IntervalCount = 0;
  g = Recorded{};
  Draw("BARS, {Users}, 3D, Timeline{}, Hits{}, 0-9", &marker);
  EXPECT_EQ(g.points, 1);
}

TEST_F(Charts, LinesWithoutAChartAreDropped) {
  int marker = 0;
  // This has to come before the first Add, while the table is still empty.
  EXPECT_EQ(Draw("BARS, {Users}, 3D, Items{}, Hits{}, 0-9", &marker), "");
  EXPECT_EQ(marker, 1) << "an empty table";
  Add("alice", 1);
  for (const char* spec : {"ROUND, {Users}, 3D, Items{}, Hits{}, 0-9", "BARS, {Users}, 4D, Items{}, Hits{}, 0-9"}) {
    // The marker is cleared for each spec, or the 1 left by the one before would satisfy the
    // check. Each spec has a single unknown word, ROUND or 4D.
    marker = 0;
    EXPECT_EQ(Draw(spec, &marker), "") << spec;
    EXPECT_EQ(marker, 1) << spec;
  }
  std::string out;
  marker = 0;
  // Called directly because Draw can only build names that start with "TopUsersGraph[". The table
  // holds alice by now, so emptiness can't be what drops this line.
  ProxDrawSectionChart(run_, "TopUsersNoeditGraph[BARS, {Users}, 3D, Items{}, Hits{}, 0-9]", "TopUsers",
                       &tables_->Sections[PROX_TopUsers], PROX_TopUsers, 0, out, &marker);
  EXPECT_EQ(marker, 1);
}

}  // namespace
