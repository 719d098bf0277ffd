// Drawing one report chart through the chart server, for either engine:
// the engine picks the rows, values, labels, legends and axis titles; this
// sets the size for the screen, the legends' limit and the chart style,
// saves the bitmap or metafile and turns it into the report's image.
#pragma once

#include <string>
#include <vector>

#include "quillan_report_files.h"

// What the chart shows. Items charts have one value per point; timelines
// have `series` values per point (one per row, point by point).
struct ChartDrawing {
  ChartSpec spec{};
  bool timeline = false;
  bool pie = false;
  bool axisLabelsOnly = false;  // points named on the axis, no legend (the hours)
  int points = 0;
  int series = 0;
  std::vector<std::string> labels;   // one per point
  std::vector<double> values;
  std::vector<std::string> legends;  // one per series (items: per row)
  std::string valueTitle, categoryTitle;
};

// Divisors of the chart server's base width and height for a screen width.
void ChartScreenFactor(int screenWidth, double* widthDivisor, double* heightDivisor);

// Puts the report writer's last error text: the module's string id filled
// with one argument.
void ReportChartError(unsigned id, const char* argument);

// The legends as the chart server takes them: cut to the legend size, an
// empty one a blank.
void FitChartLegends(std::vector<std::string>& legends);

// Draws the chart and leaves the image at `final` (names from
// MakeGraphFileNames). A save or conversion failure goes to the last error
// text (ids 5596 and 5597); without a chart server nothing is drawn and the
// conversion reports the failure.
void DrawReportChart(const ChartDrawing& chart, const char* bitmap, const char* image, const char* final);
