// The charts of a proxy report (see proxy_report_charts.h).
#include "proxy_report_charts.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "chart_drawing.h"
#include "chart_spec.h"
#include "company_names.h"
#include "engine_text_cache.h"
#include "graph_files.h"
#include "interval_texts.h"
#include "report_language.h"

namespace {

constexpr int kMaxRows = 50;
// Each value indexes both the language's legendTexts and kLegendDefaults, so a change here must
// keep those two tables in step. Positions 1 to 3 have no name here and an empty default.
enum Legend { kLegendTotal = 0, kLegendUsers = 4, kLegendPercent = 5, kLegendHits = 6, kLegendBytes = 7,
              kLegendTopItems = 8 };
const char* const kLegendDefaults[] = {"Total", "", "", "", "User Sessions", "Percent of Total Hits", "Total Hits",
                                       "Total K Bytes", "Top Items"};

bool Starts(const char* text, const char* prefix) { return _strnicmp(text, prefix, strlen(prefix)) == 0; }
bool StartsAny(const char* text, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (Starts(text, p)) return true;
  return false;
}

std::string LegendText(const ReportLanguage* lang, int id) {
  // A missing language, a null entry and an empty entry all fall back to the English default.
  if (lang && lang->legendTexts[id] && *lang->legendTexts[id]) return lang->legendTexts[id];
  return kLegendDefaults[id];
}

double Kilobytes(double bytes) { return bytes > 0 ? (bytes + 1023) / 1024 : 0.0; }

// The part after the last '\', '/' or ':'; the separator when it ends the label.
std::string LastPart(const std::string& label, bool keepEnd) {
  const size_t at = label.find_last_of("\\/:");
  if (at == std::string::npos) return label;
  // "/docs/" gives "/" with keepEnd and an empty text without it, while "/docs/a.htm" gives
  // "a.htm" either way.
  if (at + 1 == label.size()) return keepEnd ? label.substr(at) : "";
  return label.substr(at + 1);
}

// Section names are matched by prefix and without regard to case, so a longer name that starts the
// same way gets the same treatment. The two path lists differ: TopForms is shortened only on a
// timeline, TopDatabases only off one.
std::string RowLegend(const ReportLanguage* lang, const char* name, const std::string& label, bool timeline) {
  if (StartsAny(name, {"TopCountries", "TopVisitors"})) return LookupCountryName(lang, label.substr(0, 79).c_str());
  if (Starts(name, "TopStates")) return LookupUSStateName(lang, label.substr(0, 79).c_str());
  if (timeline) {
    if (StartsAny(name, {"TopDocuments", "TopBottom", "TopEntry", "TopExit", "TopSinglePage", "TopDownloads",
                         "TopDirectory", "TopForms"}))
      return LastPart(label, true);
    return label.substr(0, 296);
  }
  if (StartsAny(name, {"TopDocuments", "TopBottom", "TopEntry", "TopExit", "TopSinglePage", "TopDatabases",
                       "TopDownloads", "TopDirectory"}))
    return LastPart(label, false);
  return label;
}

}  // namespace

// Draws one chart for a name of the form section + "Graph[" + chart text, so name must begin with
// section. The return value is 1 whether or not a chart was drawn; a caller tells the cases apart
// by out, which stays empty without a chart, and by *markerFlag, which is then set to 1.
int ProxDrawSectionChart(const ProxReportRun& run, const char* name, const char* section, SummaryTable* table,
                         uint16_t index, uint16_t firstRow, std::string& out, int* markerFlag) {
  out.clear();
  auto no_chart = [&] {
    if (markerFlag) *markerFlag = 1;
    return 1;
  };
  const ProxAnalysisTables* tables = run.tables;
  const uint32_t count = table && table->ItemArray ? table->vxCount : 0;
  // A null table or one without items counts as zero rows, so it ends here even when firstRow is
  // 0.
  if (count <= firstRow) return no_chart();
  const char* suffix = name + strlen(section);
  if (!Starts(suffix, "Graph") || suffix[5] != '[') return no_chart();  // also every "NoeditGraph"
  // A copy, because the parser is handed a writable pointer and name is const.
  std::string text = suffix + 6;
  ChartDrawing chart;
  ChartSpec& spec = chart.spec;
  // The web's referrer and agent formats are no proxy formats: no log
  // format goes to the grammar.
  if (!ParseChartSpec(section, text.data(), &spec, 0)) return no_chart();

  ReportChartSettings& settings = ReportCharts();
  char bitmap[kGraphPathSize], image[kGraphPathSize], final[kGraphPathSize];
  MakeGraphFileNames(run.outputPath.c_str(), settings.chartCounter, bitmap, image, final, settings.graphFormat);
  const char* fileName = final;
  if (const char* slash = strrchr(final, '\\')) fileName = slash + 1;
  else if (const char* colon = strrchr(final, ':')) fileName = colon + 1;
  out = settings.fullPaths ? final : fileName;
  if (run.status) {
    if (!run.wordExcel) run.status(1, final, 0);
    std::string line = LoadEngineString(5599);  // filled in, never used as a format
    size_t at = line.find("%s");
    if (at != std::string::npos) {
      line.replace(at, 2, section);
      // The search resumes behind the inserted section name, so a "%s" within that name is not
      // mistaken for the file name's place.
      at = line.find("%s", at + strlen(section));
      if (at != std::string::npos) line.replace(at, 2, fileName);
    }
    run.status(0, line.c_str(), 0);
  }

  const ReportLanguage* lang = tables->Language;
  const bool bandwidth = index == PROX_TopBandwidth;
  const bool timeline = spec.timeline != 0;
  chart.timeline = timeline;
  chart.pie = spec.graphKind == 3;
  const bool total = spec.total != 0;
  int f = spec.firstRow, l = spec.lastRow;
  // This limits how many rows are drawn, not where they end. With f = 5, l = 14 and 8 items, l
  // becomes 12, and rows 8 to 12 have no item behind them; the item and label helpers answer those
  // with null and an empty text.
  if (l - f + 1 > static_cast<int>(count)) l = f + static_cast<int>(count) - 1;
  if (l - f + 1 > kMaxRows) l = f + kMaxRows - 1;
  // A reversed range becomes exactly empty, so n below is 0, or 1 with a total, and never
  // negative.
  if (l < f) l = f - 1;
  auto item = [&](int r) -> const NameTable* {
    return r >= 0 && static_cast<uint32_t>(r) < count ? table->ItemArray[r] : nullptr;
  };
  auto label = [&](int r) { return item(r) && item(r)->vxString ? std::string(item(r)->vxString) : std::string(); };
  const int n = l - f + 1 + (total ? 1 : 0);
  // The total, when asked for, takes slot 0 and moves the rows up by one: rows 0 to 9 with a total
  // give n = 11, with row 9 in slot 10.
  const int shift = total ? 1 : 0;  // row r goes to slot r - f + shift
  chart.series = n;
  double allHits = 0;
  // Adds up the whole table rather than the drawn rows, so percentages stay shares of everything:
  // with hits of 50, 30 and 20 and two rows drawn, the chart shows 50 and 30.
  for (uint32_t i = 0; i < count; ++i) allHits += table->ItemArray[i]->vxTotalByHits;

  std::string categoryTitle = spec.categoryAxisTitle;
  if (!timeline) {
    if (categoryTitle.empty()) categoryTitle = LegendText(lang, kLegendTopItems);
    chart.points = n;
    chart.labels.assign(std::max(n, 0), std::string());
    chart.values.assign(std::max(n, 0), 0.0);
    if (total) {
      chart.labels[0] = LegendText(lang, kLegendTotal);
      chart.values[0] = allHits;
    }
    for (int r = f; r <= l; ++r) {
      const NameTable* it = item(r);
      // Numbers count from the section's first row: with firstRow 1, row 1 is labelled "1.".
      chart.labels[r - f + shift] = std::to_string(r + 1 - firstRow) + ".";
      double v = 0;
      switch (spec.valueKind) {
        case 0: v = it ? it->vxTotalByHits : 0; break;
        case 1: v = allHits > 0 && it ? it->vxTotalByHits * 100.0 / allHits : 0.0; break;
        case 2: v = it ? it->vxTotalByUsers : 0; break;
        default:
          // For the bandwidth section a row number is also an interval number, so the bytes come
          // from the interval array, and rows beyond INTERVAL_SLOTS must not index it.
          v = bandwidth ? (r < INTERVAL_SLOTS ? Kilobytes(tables->Template.InternetBytes[r]) : 0.0)
                        : Kilobytes(it ? it->vxTotalBytes : 0);
          break;
      }
      chart.values[r - f + shift] = v;
    }
  } else {
    if (categoryTitle.empty()) {
      char period[kReportPeriodSize] = "";
      FormatReportPeriod(tables, period);
      categoryTitle = period;
    }
    // A report always has at least one interval to draw over.
    int slots = std::clamp<int>(tables->IntervalCount, 1, INTERVAL_SLOTS);
    const int keep = std::min(slots, 2);
    auto hasValue = [&](int k) {
      // Row byte totals are not split by interval; the whole total is plotted in interval 0, so
      // only that one counts as filled. Bandwidth does have bytes for each interval.
      if (spec.valueKind == 3) return bandwidth ? tables->Template.InternetBytes[k] > 0 : k == 0;
      for (int r = f; r <= l; ++r)
        if (const NameTable* it = item(r))
          if ((spec.valueKind == 2 ? IntervalUsers(it, k) : IntervalHits(it, k)) > 0) return true;
      return false;
    };
    while (slots > keep && !hasValue(slots - 1)) --slots;
    chart.points = slots;
    const int periods = run.realtimePeriods;
    for (int k = 0; k < slots; ++k) {
      std::string text;
      if (periods == 12 || periods == 24) {
        // With 24 periods the month names wrap: interval 13 uses entry 1 again.
        const char* month = lang ? lang->shortMonths[k % 12] : nullptr;
        text = month ? month : "";
      } else {
        char start[kIntervalTextSize] = "";
        if (FormatIntervalStart(tables, k, start)) text = start;
      }
      chart.labels.push_back(text.empty() ? " " : text);
    }
    // Values are stored interval by interval, n to each: with n = 3, interval 2 starts at index 6.
    // The zero fill matters too, since the total is accumulated in place.
    chart.values.assign(static_cast<size_t>(slots) * std::max(n, 0), 0.0);
    for (int k = 0; k < slots; ++k) {
      double sum = 0;
      // Unlike the chart without a timeline, percentages here are shares of the drawn rows' hits
      // within the same interval, so they add up to 100 wherever there are hits.
      for (int r = f; r <= l; ++r) sum += IntervalHits(item(r), k);
      double* v = chart.values.data() + static_cast<size_t>(k) * n;
      for (int r = f; r <= l; ++r) {
        const NameTable* it = item(r);
        double x = 0;
        switch (spec.valueKind) {
          case 0: x = IntervalHits(it, k); break;
          case 1: x = sum > 0 && it ? IntervalHits(it, k) * 100.0 / sum : 0.0; break;
          case 2: x = IntervalUsers(it, k); break;
          default:
            x = bandwidth ? tables->Template.InternetBytes[k] / 1024 : k == 0 ? Kilobytes(it ? it->vxTotalBytes : 0) : 0;
            break;
        }
        v[r - f + shift] = x;
        // With a total, shift is 1, so v[0] belongs to no row and can gather the drawn rows'
        // values in whatever measure was chosen.
        if (total) v[0] += x;
      }
    }
  }

  chart.legends.assign(std::max(n, 0), std::string());
  if (total) chart.legends[0] = timeline ? LegendText(lang, kLegendTotal) : "1. " + LegendText(lang, kLegendTotal);
  for (int r = f; r <= l; ++r) {
    const int slot = r - f + shift;
    const std::string prefix = timeline ? "" : chart.pie ? " " : std::to_string(slot + 1) + ". ";
    chart.legends[slot] = prefix + RowLegend(lang, name, label(r), timeline);
  }
  FitChartLegends(chart.legends);

  std::string valueTitle = spec.valueAxisTitle;
  if (valueTitle.empty()) {
    const int byKind[] = {kLegendHits, kLegendPercent, kLegendUsers, kLegendBytes};
    valueTitle = LegendText(lang, byKind[spec.valueKind < 4 ? spec.valueKind : 0]);
  }
  // For these two kinds the titles trade places. This has to follow the filling in of default
  // titles, so that defaults are swapped as well.
  if (spec.graphKind == 6 || spec.graphKind == 7) std::swap(valueTitle, categoryTitle);
  chart.valueTitle = valueTitle;
  chart.categoryTitle = categoryTitle;
  DrawReportChart(chart, bitmap, image, final);
  if (run.status) run.status(0, "", 0);
  if (!settings.debug) {
    // For a metafile the bitmap name holds the result and is renamed to the image name; for other
    // formats it is deleted. The debug setting leaves it in place.
    if (settings.graphFormat == kGraphMetafile) MoveFileA(bitmap, image);
    else DeleteFileA(bitmap);
  }
  return 1;
}
