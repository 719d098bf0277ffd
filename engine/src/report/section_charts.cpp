// Section charts: which rows, points, labels, legends and titles a chart
// shows, and the order in which the chart server is driven for it.
#include "section_charts.h"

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
#include "report_frame.h"
#include "report_language.h"
#include "table_memory.h"

namespace {

// Limits the table rows drawn; a total comes on top, so a chart can have 51 series.
constexpr int kMaxRows = 50;
constexpr uint16_t kBandwidthSection = 37;  // rows hold bytes per interval

// The values index both the language's legendTexts and the built-in kLegendRows, so they must stay
// in step with both.
enum Legend { kLegendTotal = 0, kLegendUsers = 4, kLegendPercent = 5, kLegendHits = 6, kLegendBytes = 7,
              kLegendTopItems = 8 };

bool has_prefix(const char* text, const char* prefix) { return _strnicmp(text, prefix, strlen(prefix)) == 0; }

bool has_any_prefix(const char* text, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (has_prefix(text, p)) return true;
  return false;
}

// A missing language or an unset text falls back to the built-in one. The id is not range checked.
const char* legend_text(const AnalysisTables* tables, int id) {
  const ReportLanguage* lang = tables->Language;
  if (lang && lang->legendTexts[id]) return lang->legendTexts[id];
  return kLegendRows[id].text;
}

// Rows as the section driver addresses them: "TopBottom" counts from the
// end. A row that does not exist reads as zeros and an empty label.
class Rows {
 public:
  Rows(const SummaryTable* table, bool bottom) : table_(table), bottom_(bottom) {}
  uint32_t count() const { return table_ && table_->ItemArray ? table_->vxCount : 0; }
  const NameTable* at(int row) const {
    if (row < 0 || static_cast<uint32_t>(row) >= count()) return nullptr;
    // With 10 rows and bottom set, row 0 reads index 9 and row 9 reads index 0.
    uint32_t index = bottom_ ? count() - 1 - row : row;
    return table_->ItemArray[index];
  }
  uint32_t hits(int row) const { return at(row) ? at(row)->vxTotalByHits : 0; }
  uint32_t users(int row) const { return at(row) ? at(row)->vxTotalByUsers : 0; }
  uint32_t slot_hits(int row, int k) const { return IntervalHits(at(row), k); }
  uint32_t slot_users(int row, int k) const { return IntervalUsers(at(row), k); }
  // Reads vxTopNames as an array of doubles, one per interval. That layout belongs to the
  // bandwidth section, so callers check the section number before they come here.
  double slot_bytes(int row, int k) const {
    const NameTable* item = TableItemsHaveDetails(table_) ? at(row) : nullptr;
    return item && item->vxTopNames ? static_cast<const double*>(item->vxTopNames)[k] : 0.0;
  }
  double bytes(int row, uint16_t section) const {
    // Bandwidth rows are summed over their interval slots; other sections use the row's stored
    // byte total.
    if (section != kBandwidthSection) return at(row) ? at(row)->vxTotalBytes : 0.0;
    double sum = 0;
    for (int k = 0; k < INTERVAL_SLOTS; ++k) sum += slot_bytes(row, k);
    return sum;
  }
  std::string label(int row) const {
    const NameTable* item = at(row);
    return item && item->vxString ? item->vxString : "";
  }

 private:
  const SummaryTable* table_;
  bool bottom_;
};

// Kilobytes, not truncated; nothing stays nothing.
double kilobytes(double bytes) { return bytes > 0 ? (bytes + 1023) / 1024 : 0.0; }

// The part after the last '\', '/' or ':' that has a character after it.
std::string last_part(const std::string& label) {
  // The search starts at the last character but one, so a closing separator is not taken as the
  // cut: "/a/b/" gives "b/". Shorter labels return early because size() - 2 would wrap around.
  if (label.size() < 2) return label;
  size_t at = label.find_last_of("\\/:", label.size() - 2);
  return at == std::string::npos ? label : label.substr(at + 1);
}

std::string cut(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

// The order of the tests matters: country and state names are looked up before any shortening, for
// both chart forms. The two lists of path sections differ: TopForms is cut to its last part only
// in a timeline, TopDatabases only outside one.
std::string row_legend(const AnalysisTables* tables, const char* name, const std::string& label, bool timeline) {
  const ReportLanguage* lang = tables->Language;
  // The file-type row of requests without an extension has no label.
  if (label.empty() && has_prefix(name, "TopExtensions")) return LanguageGenericText(lang, kGenericNoExtension);
  if (has_any_prefix(name, {"TopCountries", "TopVisitors"})) return LookupCountryName(lang, cut(label, 79).c_str());
  if (has_prefix(name, "TopStates")) return LookupUSStateName(lang, cut(label, 79).c_str());
  if (timeline) {
    if (has_any_prefix(name, {"TopDocuments", "TopBottom", "TopEntry", "TopExit", "TopSinglePage", "TopDownloads",
                              "TopDirectory", "TopForms"}))
      return last_part(cut(label, 299));
    return cut(label, 296);
  }
  if (has_any_prefix(name, {"TopDocuments", "TopBottom", "TopEntry", "TopExit", "TopSinglePage", "TopDownloads",
                            "TopDirectory", "TopDatabases"}))
    return last_part(cut(label, 299));
  // Keeps the text before the first tab; without a tab find gives npos and the whole label stays.
  if (has_prefix(name, "Top404Errors")) return label.substr(0, label.find('\t'));
  return label;
}

}  // namespace

// Parses the chart's spec from the name, settles file names and row range, fills labels, values
// and legends, then draws. The return value is 0 on each path; the answer is in out, the image's
// name, or in an empty out with the marker flag set.
int DrawSectionChart(ReportSession*, AnalysisTables* tables, std::string& out, const char* name,
                     const char* section, SummaryTable* table, uint16_t sectionNumber, uint32_t firstRow,
                     int* markerFlag, ChartStatusCallback status) {
  out.clear();
  // An empty answer with the flag set is a layout marker that keeps the block, so a missing chart
  // does not remove its surroundings.
  auto no_chart = [&] {
    if (markerFlag) *markerFlag = 1;
    return 0;
  };
  if (!tables || !name || !section || !table || table->vxCount <= firstRow) return no_chart();
  size_t sectionLength = strlen(section);
  if (strlen(name) < sectionLength) return no_chart();
  const char* suffix = name + sectionLength;
  // suffix[5] is read only after "Graph" has matched, so at worst it is the terminator. The spec
  // text starts behind the six characters of "Graph[".
  if (!has_prefix(suffix, "Graph") || suffix[5] != '[') return no_chart();  // also every "NoeditGraph"
  // ParseChartSpec gets a writable copy, so the caller's name stays untouched.
  std::string text = suffix + 6;
  ChartSpec spec;
  if (!ParseChartSpec(section, text.data(), &spec, tables->LogFormatCode)) return no_chart();

  ReportChartSettings& settings = ReportCharts();
  const bool timeline = spec.timeline != 0;
  const bool pie = spec.graphKind == 3;
  bool total = spec.total != 0;
  int f = spec.firstRow, l = spec.lastRow;
  // Row i goes to position i - d. With a total, position 0 is taken by it: for f = 0, d is -1 and
  // row 0 lands at position 1.
  int d = total ? f - 1 : f;

  char bitmap[kGraphPathSize], image[kGraphPathSize], final[kGraphPathSize];
  const std::string reportPath(tables->ReportPath, strnlen(tables->ReportPath, TABLES_PATH_LEN));
  MakeGraphFileNames(reportPath.c_str(), settings.chartCounter, bitmap, image, final, settings.graphFormat);
  // A report that is stopped takes its charts with its pages.
  if (ReportRun* run = CurrentReportRun()) run->chartFiles.push_back(final);
  const char* fileName = final;
  for (const char* p = final; *p; ++p)
    if (*p == '\\') fileName = p + 1;
  // Covers a path with a drive but no backslash, such as "C:chart.gif".
  if (fileName == final)
    if (const char* colon = strrchr(final, ':')) fileName = colon + 1;
  out = settings.fullPaths ? final : fileName;
  if (status) {
    if (!settings.notHtml) status(1, final, 0);
    // The text comes from the module's resources: filled in, never used as
    // a format.
    std::string line = LoadEngineString(5599);
    size_t at = line.find("%s");
    if (at != std::string::npos) {
      line.replace(at, 2, section);
      // The search resumes behind the inserted section name, so a "%s" within that name is not
      // filled in by mistake.
      at = line.find("%s", at + strlen(section));
      if (at != std::string::npos) line.replace(at, 2, out);
    }
    status(0, line.c_str(), 0);
  }

  Rows rows(table, has_prefix(name, "TopBottom"));
  int count = static_cast<int>(rows.count());
  if (l - f + 1 > count) l = f + count - 1;
  if (l > count - 1) l = count - 1;  // rows past the table's end are not drawn as empty bars
  if (l - f + 1 > kMaxRows) l = f + kMaxRows - 1;
  if (l < f) l = f - 1;  // a range written backwards draws no rows
  int n = l - f + 1 + (total ? 1 : 0);
  // A total beside a single row is dropped. d must then go back to f, or the row would be written
  // to position 1 of a one-element array.
  if (n == 2 && total) {
    n = 1;
    total = false;
    d = f;
  }

  // The hours chart names its bars by their hour on the axis and has no
  // legend: a legend holds at most GSW_MAX_LEGENDS of its 24 hours.
  const bool hours = !timeline && !pie && has_prefix(name, "TopHours");

  std::string categoryTitle = spec.categoryAxisTitle;
  std::vector<std::string> labels;
  std::vector<double> values;
  int points = 0;
  if (!timeline) {
    if (categoryTitle.empty()) categoryTitle = legend_text(tables, kLegendTopItems);
    // Outside a timeline each bar is a point with one value, so values has n entries, not points
    // times series.
    points = n;
    labels.assign(n, std::string());
    values.assign(n, 0.0);
    if (total) labels[0] = legend_text(tables, kLegendTotal);
    // The sums cover the whole table, not just the rows drawn. With hits of 30, 10 and 60, the
    // first bar is 30 percent even when it is drawn alone.
    double all = 0, allUsers = 0, allKb = 0;
    for (int i = 0; i < count; ++i) {
      all += rows.hits(i);
      allUsers += rows.users(i);
      allKb += kilobytes(rows.bytes(i, sectionNumber));
    }
    for (int i = f; i <= l; ++i) {
      // The rank counts from firstRow, so the row at firstRow is "1.".
      labels[i - d] = std::to_string(static_cast<long long>(i) + 1 - firstRow) + ".";
      if (hours) {
        // A label such as "13:00" becomes "13". An empty label keeps the rank number.
        std::string hour = rows.label(i).substr(0, rows.label(i).find(':'));
        if (!hour.empty()) labels[i - d] = hour;
      }
      double v = 0;
      switch (spec.valueKind) {
        case 0: v = rows.hits(i); break;
        case 1: v = all > 0 ? rows.hits(i) * 100.0 / all : 0.0; break;
        case 2: v = rows.users(i); break;
        default: v = kilobytes(rows.bytes(i, sectionNumber)); break;
      }
      values[i - d] = v;
    }
    // The total bar measures all rows in the chart's own unit.
    if (total) {
      // Ordered by value kind: hits, percent, users, kilobytes. The percent total is 0 when the
      // table has no hits.
      const double totals[] = {all, all > 0 ? 100.0 : 0.0, allUsers, allKb};
      values[0] = totals[spec.valueKind < 4 ? spec.valueKind : 0];
    }
  } else {
    if (categoryTitle.empty()) {
      char period[kReportPeriodSize] = "";
      FormatReportPeriod(tables, period);
      // The period is also stored in the spec, because the chart takes a copy of that below.
      // Reading the title back keeps both texts the same if the buffer cuts it.
      snprintf(spec.categoryAxisTitle, sizeof spec.categoryAxisTitle, "%s", period);
      categoryTitle = spec.categoryAxisTitle;
    }
    int K = std::min<int>(tables->IntervalCount, INTERVAL_SLOTS);
    // Drops empty intervals from the end until one of the drawn rows has data. With 24 intervals
    // and the last data in slot 4, K ends at 5. Slots 0 and 1 are not tested, so two points remain
    // even without data.
    for (int k = K - 1; k >= 2; --k) {
      bool data = false;
      for (int i = f; i <= l && !data; ++i) {
        switch (spec.valueKind) {
          case 0:
          case 1: data = rows.slot_hits(i, k) > 0; break;
          case 2: data = rows.slot_users(i, k) > 0; break;
          // Other sections have no bytes per interval, so their byte timelines shrink to at most
          // two points.
          default: data = sectionNumber == kBandwidthSection && rows.slot_bytes(i, k) > 0; break;
        }
      }
      if (data) break;
      --K;
    }
    points = K;
    const bool months = tables->IntervalKind == 17 || tables->IntervalKind == 18;
    for (int k = 0; k < K; ++k) {
      std::string label;
      if (months) {
        // Slots past the twelfth start the month names again: slot 12 shows the name of slot 0.
        const char* month = tables->Language ? tables->Language->longMonths[k % 12] : nullptr;
        label = month ? month : "";
      } else {
        char start[kIntervalTextSize] = "";
        if (FormatIntervalStart(tables, k, start)) label = start;
      }
      labels.push_back(label.empty() ? " " : label);
    }
    // Laid out point by point: the value of series s at point k is at k * n + s.
    values.assign(static_cast<size_t>(K) * std::max(n, 0), 0.0);
    for (int k = 0; k < K; ++k) {
      // Unlike the bars above, the percentage here is of the drawn rows within one interval. Hits
      // of 30 and 10 give 75 and 25, and a total of 100.
      double sum = 0;
      for (int i = f; i <= l; ++i) sum += rows.slot_hits(i, k);
      double* v = values.data() + static_cast<size_t>(k) * n;
      for (int i = f; i <= l; ++i) {
        double x = 0;
        switch (spec.valueKind) {
          case 0: x = rows.slot_hits(i, k); break;
          case 1: x = sum > 0 ? rows.slot_hits(i, k) * 100.0 / sum : 0.0; break;
          case 2: x = rows.slot_users(i, k); break;
          default:
            // Without bytes per interval, the row's whole byte total is put at the first point and
            // the others stay 0.
            x = sectionNumber == kBandwidthSection ? kilobytes(rows.slot_bytes(i, k))
                : k == 0                           ? kilobytes(rows.bytes(i, sectionNumber))
                                                   : 0.0;
            break;
        }
        v[i - d] = x;
        // The total series adds up the drawn rows only. Rows start at position 1 when there is a
        // total, so v[0] is not overwritten by one.
        if (total) v[0] += x;
      }
    }
  }

  std::vector<std::string> legends(std::max(n, 0));
  if (total) legends[0] = timeline ? legend_text(tables, kLegendTotal) : std::string("1. ") + legend_text(tables, kLegendTotal);
  for (int i = f; i <= l; ++i) {
    // The number is the position in the chart, with the total counted as 1, so the first row then
    // gets "2. ". Timelines carry no numbers and pies only a leading space.
    std::string prefix = timeline ? "" : pie ? " " : std::to_string(i - d + 1) + ". ";
    legends[i - d] = prefix + row_legend(tables, name, rows.label(i), timeline);
  }
  FitChartLegends(legends);

  std::string valueTitle = spec.valueAxisTitle;
  if (valueTitle.empty()) {
    const int byKind[] = {kLegendHits, kLegendPercent, kLegendUsers, kLegendBytes};
    valueTitle = legend_text(tables, byKind[spec.valueKind < 4 ? spec.valueKind : 0]);
  }
  // These two kinds exchange their axis titles. It is done after both defaults are filled in, so
  // default titles change places too.
  if (spec.graphKind == 6 || spec.graphKind == 7) std::swap(valueTitle, categoryTitle);

  ChartDrawing chart;
  chart.spec = spec;
  chart.timeline = timeline;
  chart.pie = pie;
  chart.axisLabelsOnly = hours;
  chart.points = points;
  chart.series = n;
  chart.labels = std::move(labels);
  chart.values = std::move(values);
  chart.legends = std::move(legends);
  chart.valueTitle = std::move(valueTitle);
  chart.categoryTitle = std::move(categoryTitle);
  DrawReportChart(chart, bitmap, image, final);
  if (status) status(0, "", 0);
  // In debug mode the bitmap stays on disk. Otherwise a metafile is renamed to the image name,
  // since that file is itself the result, and for the other formats the bitmap was only a step and
  // is deleted. Both must follow the drawing.
  if (!settings.debug) {
    if (settings.graphFormat == kGraphMetafile) MoveFileA(bitmap, image);
    else DeleteFileA(bitmap);
  }
  return 0;
}
