// Where bars and slices go; shared by the layout (for value texts) and the
// painter.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "chart.h"

namespace gsw {

// Turns a chart's data into shapes without drawing them. bar_geometry reads the plot, slots and
// scale that the layout has already settled, and returns front faces as if all stood in the front
// row; its users add row_offset to move a face to its depth row. pie_slices turns values into
// angles, and pie_point maps an angle to a pixel on the pie's ellipse.
POINT row_offset(const Layout& layout, int row) {
  int rows = std::max(layout.rows, 1);
  return POINT{layout.depth_x * row / rows, -layout.depth_y * row / rows};
}

std::vector<Bar> bar_geometry(const Chart& chart, const Layout& l) {
  std::vector<Bar> bars;
  if (chart.points < 1 || chart.series < 1) return bars;
  double slot = l.slot_size();
  bool rows = chart.depth_rows(), stacked = chart.stacked();
  int lanes = rows || stacked ? 1 : chart.series;
  // In a slot of 100 pixels, three clustered series share a group of 78, so each lane is 26 wide.
  double group = slot * (lanes == 1 ? 0.62 : 0.78);
  double lane = group / lanes;
  int zero = l.value_pos(0);
  for (int ri = (rows ? chart.series - 1 : 0); ri >= 0; --ri) {
    // Horizontal 3-D bars are drawn bottom up so upper bars' faces stay in front.
    for (int k = 0; k < chart.points; ++k) {
      int p = l.horizontal && chart.is_3d() ? chart.points - 1 - k : k;
      double pos_sum = 0, neg_sum = 0;
      for (int s = 0; s < chart.series; ++s) {
        if (rows && s != ri) continue;
        double v = chart.value(p, s);
        double from = 0, to = v;
        if (stacked) {
          // Positive and negative values pile up separately from zero: 3, -2, 4 give the segments
          // 0 to 3, 0 to -2 and 3 to 7.
          double& sum = v >= 0 ? pos_sum : neg_sum;
          from = sum;
          sum += v;
          to = sum;
        }
        int l_ = stacked || rows ? 0 : s;
        double a = l.slot_centre(p) - group / 2 + l_ * lane;
        double b = a + lane;
        // A thin gap between neighbouring lanes keeps clustered bars apart.
        if (lanes > 1 && lane >= 5) b -= 1;
        int va = stacked ? l.value_pos(from) : zero, vb = l.value_pos(to);
        Bar bar;
        bar.point = p;
        bar.series = s;
        bar.row = rows ? s : 0;
        bar.value = v;
        // A bar stays at least one pixel thick, however narrow its lane.
        int lo = int(std::lround(a)), hi = std::max(int(std::lround(b)), int(std::lround(a)) + 1);
        if (l.horizontal) bar.front = RECT{std::min(va, vb), lo, std::max(va, vb), hi};
        else bar.front = RECT{lo, std::min(va, vb), hi, std::max(va, vb)};
        bars.push_back(bar);
      }
    }
  }
  return bars;
}

std::vector<Slice> pie_slices(const Chart& chart) {
  std::vector<Slice> out;
  std::vector<double> v = chart.slices();
  double total = 0;
  for (double x : v) total += x;
  if (total <= 0) return out;
  double at = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] <= 0) continue;
    Slice s;
    s.share = v[i] / total;
    s.from = at;
    at += s.share * 360.0;
    s.to = at;
    // The index counts skipped values too, so it still finds the slice's value in slices().
    s.colour = int(i);
    out.push_back(s);
  }
  // Closes the circle exactly, whatever rounding the sum of shares has gathered.
  if (!out.empty()) out.back().to = 360.0;
  return out;
}

POINT pie_point(const RECT& box, double degrees, double f) {
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  double rx = (box.right - box.left) / 2.0 * f, ry = (box.bottom - box.top) / 2.0 * f;
  double t = degrees * std::numbers::pi / 180.0;
  return POINT{LONG(std::lround(cx + rx * std::sin(t))), LONG(std::lround(cy - ry * std::cos(t)))};
}

}  // namespace gsw
