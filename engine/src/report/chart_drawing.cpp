// Drawing one report chart through the chart server (see chart_drawing.h).
#include "chart_drawing.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "chart_server.h"
#include "engine_text_cache.h"
#include "graph_files.h"

namespace {

// The limit counts the terminator, so a label keeps at most 309 characters.
constexpr size_t kLegendSize = 310;

struct Style {
  int style, flags;
};

// 3-D and timeline usually act separately: kind 0 in 3-D over a timeline gives {4, 0x2008}. A kind
// 2 timeline takes {4, 0x408} whether 3-D is set or not.
Style chart_style(const ChartSpec& s) {
  bool d3 = s.threeD != 0, tl = s.timeline != 0;
  switch (s.graphKind) {
    case 0: return {d3 ? 4 : 3, tl ? 0x2008 : 8};
    case 2: return tl ? Style{4, 0x408} : Style{d3 ? 4 : 3, 8};
    case 3: return {d3 ? 2 : 1, 0x9800};
    case 4: return {d3 ? 14 : 8, 0xC};
    case 5: return d3 ? Style{13, 0xC} : Style{6, 0x200C};
    case 6: return {d3 ? 4 : 3, 0xA08};
    case 7: return {d3 ? 4 : 3, tl ? 0x2A08 : 0xA08};
    default: return {d3 ? 4 : 3, 8};  // 1, bars
  }
}

// The pointers borrow the strings' own storage, so the texts must stay alive and unchanged while
// the result is in use.
std::vector<const char*> pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> p;
  for (const std::string& t : texts) p.push_back(t.c_str());
  return p;
}

}  // namespace

void ChartScreenFactor(int screenWidth, double* widthDivisor, double* heightDivisor) {
  // A width between the listed ones keeps the first pair: 1100 gives 1.33 and 2.0, while 1600 is
  // clamped to 1280 and gives 2.0 and 3.0.
  int w = std::clamp(screenWidth, 640, 1280);
  double a = 1.33, b = 2.0;
  if (w == 1024) a = 1.5, b = 2.5;
  else if (w == 1152) a = 1.75, b = 2.75;
  else if (w == 1280) a = 2.0, b = 3.0;
  *widthDivisor = a;
  *heightDivisor = b;
}

void ReportChartError(unsigned id, const char* argument) {
  // The engine's own English text when the client has none, so that the
  // error still names the chart. Filled in, not used as a format.
  std::string text = EngineText(id);
  size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, argument);
  ReportChartSettings& settings = ReportCharts();
  snprintf(settings.lastError, sizeof settings.lastError, "%s", text.c_str());
  if (settings.reportError) settings.reportError(settings.lastError);
}

void FitChartLegends(std::vector<std::string>& legends) {
  // Whole labels go to the chart library, which wraps them: labels cut to a
  // width made two visitors' addresses read alike.
  for (std::string& legend : legends) {
    if (legend.size() > kLegendSize - 1) legend.resize(kLegendSize - 1);
    if (legend.empty()) legend = " ";
  }
}

void DrawReportChart(const ChartDrawing& chart, const char* bitmap, const char* image, const char* final) {
  const ReportChartSettings& settings = ReportCharts();
  const ChartSpec& spec = chart.spec;
  const ChartServerCalls* gsw = ChartServer();
  const int n = chart.series;
  int handle = 0;
  // Stays 1 when there is no server, so the save below counts as failed.
  int saved = 1;
  if (gsw) {
    double a, b;
    ChartScreenFactor(GetSystemMetrics(SM_CXSCREEN), &a, &b);
    double width = gsw->screenWidth() / a, height = gsw->screenHeight() / b;
    // Five percent is added before the chart's own percentage applies: 1330 / 1.33 is 1000, then
    // 1050, and a 50 percent chart opens 525 wide.
    width += width / 20;
    height += height / 20;
    handle = gsw->open(0, 0, 0, 0, width * spec.sizePercent / 100, height * spec.sizePercent / 100, 1000.0, 4595,
                       259, "");
    gsw->refresh();
    gsw->colours(15);
    gsw->frame(1);
    gsw->textStyle(2, 2, 0, 100);
    gsw->textStyle(3, 2, 0, 100);
    gsw->textStyle(0, 2, 32, 0);
    gsw->title(spec.title);

    if (!chart.pie && chart.points > 0) gsw->labels(chart.points, pointers(chart.labels).data());
    // A timeline must supply points times n values; an items chart sends one per point however
    // many rows it has.
    if (chart.points > 0 && n > 0) gsw->data(chart.points, chart.timeline ? n : 1, chart.values.data());
    // A single series gets a legend only if its text sorts after "!". The blank that
    // FitChartLegends puts for an empty legend sorts before it, so no legend is drawn.
    if (!chart.axisLabelsOnly && (n > 1 || (n == 1 && strcmp(chart.legends[0].c_str(), "!") > 0))) {
      gsw->legendStyle(0, 2, 100, 15, 2);
      gsw->legends(std::min(n, GSW_MAX_LEGENDS), pointers(chart.legends).data());
    }
    gsw->textStyle(1, 2, 0, 100);
    if (!chart.valueTitle.empty()) gsw->leftTitle(chart.valueTitle.c_str());
    if (!chart.categoryTitle.empty()) gsw->bottomTitle(chart.categoryTitle.c_str());
    Style st = chart_style(spec);
    gsw->style(st.style, st.flags, 0);
    int format = settings.graphFormat == kGraphMetafile ? GSW_FORMAT_METAFILE : GSW_FORMAT_BITMAP;
    saved = gsw->save(0, 0, 0, 0, 0, 0, 0, 0, format, 0, bitmap);
  }
  if (saved != 0) ReportChartError(5596, bitmap);
  // Runs even after a failed save, because the conversion also deletes the temporary files. If
  // both fail, the text of 5597 replaces that of 5596.
  if (!ConvertGraphImage(bitmap, image, final, settings.graphFormat)) ReportChartError(5597, final);
  if (gsw) {
    gsw->refresh();
    gsw->close(handle);
  }
}
