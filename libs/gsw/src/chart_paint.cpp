// Draws a laid-out chart with plain GDI calls that metafiles record too:
// no measuring, no alpha, polygons for every curved edge.
#include <algorithm>
#include <cmath>

#include "chart.h"

namespace gsw {
namespace {

// Replaces the colour of value and category labels when they are painted; titles and legend text
// keep the colour stored in the layout.
const COLORREF kSoftInk = RGB(0x59, 0x59, 0x59);
const COLORREF kAxis = RGB(0x9A, 0x9A, 0x9A);
const COLORREF kGrid = RGB(0xE3, 0xE3, 0xE3);
const COLORREF kWall = RGB(0xF6, 0xF6, 0xF6);
const COLORREF kFloor = RGB(0xEC, 0xEC, 0xEC);

// Selects a pen and brush for its lifetime.
class Tools {
 public:
  Tools(HDC dc, COLORREF fill, COLORREF line, int width = 1) : dc_(dc) {
    pen_ = CreatePen(PS_SOLID, width, line);
    brush_ = CreateSolidBrush(fill);
    old_pen_ = SelectObject(dc, pen_);
    old_brush_ = SelectObject(dc, brush_);
  }
  // The old objects go back first, because GDI does not delete a pen or brush that is still
  // selected. When two instances overlap on one device context, they must end in reverse order.
  ~Tools() {
    SelectObject(dc_, old_pen_);
    SelectObject(dc_, old_brush_);
    DeleteObject(pen_);
    DeleteObject(brush_);
  }

 private:
  HDC dc_;
  HPEN pen_;
  HBRUSH brush_;
  HGDIOBJ old_pen_, old_brush_;
};

// LineTo leaves out the end pixel, which is why callers add 1 where a line has to reach its last
// point.
void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF c, int width = 1) {
  HPEN pen = CreatePen(PS_SOLID, width, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

void polygon(HDC dc, const std::vector<POINT>& pts, COLORREF fill, COLORREF edge) {
  Tools t(dc, fill, edge);
  Polygon(dc, pts.data(), int(pts.size()));
}

void box(HDC dc, const RECT& r, COLORREF fill, COLORREF edge) {
  Tools t(dc, fill, edge);
  // Rectangle leaves out the right and bottom edges, so adding 1 makes the given box inclusive: 0
  // to 9 paints ten pixels.
  Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
}

void text(HDC dc, HFONT font, const Text& t, bool vertical = false) {
  if (t.text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, t.colour);
  // Alignment is set on each call, so the result does not depend on what the device context held
  // before.
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  // Vertical text reads upwards from the box's bottom edge.
  TextOutA(dc, t.box.left, vertical ? t.box.bottom : t.box.top, t.text.c_str(), int(t.text.size()));
  SelectObject(dc, old);
}

POINT add(POINT a, POINT b) { return POINT{a.x + b.x, a.y + b.y}; }

// A box with its top and right faces showing, offset (dx, -dy) to the back.
void box3d(HDC dc, const RECT& f, int dx, int dy, COLORREF c) {
  COLORREF edge = shade(c, 0.7);
  // The lighter top and darker right side suggest light from above. The front is painted last and
  // covers the edges it shares with both.
  polygon(dc, {{f.left, f.top}, {f.left + dx, f.top - dy}, {f.right + dx, f.top - dy}, {f.right, f.top}}, shade(c, 1.25), edge);
  polygon(dc, {{f.right, f.top}, {f.right + dx, f.top - dy}, {f.right + dx, f.bottom - dy}, {f.right, f.bottom}}, shade(c, 0.78), edge);
  box(dc, f, c, edge);
}

void paint_walls(const Chart& chart, const Layout& l, HDC dc) {
  const RECT& p = l.plot;
  int dx = l.depth_x, dy = l.depth_y;
  bool value_grid = chart.flags & GSW_FLAG_VALUE_GRID;
  if (dx || dy) {
    // Back wall, left wall and floor of the 3-D box.
    polygon(dc, {{p.left + dx, p.top - dy}, {p.right + dx, p.top - dy}, {p.right + dx, p.bottom - dy}, {p.left + dx, p.bottom - dy}}, kWall, kGrid);
    if (l.horizontal)
      polygon(dc, {{p.left, p.top}, {p.left + dx, p.top - dy}, {p.left + dx, p.bottom - dy}, {p.left, p.bottom}}, kFloor, kGrid);
    else
      polygon(dc, {{p.left, p.bottom}, {p.left + dx, p.bottom - dy}, {p.right + dx, p.bottom - dy}, {p.right, p.bottom}}, kFloor, kGrid);
  }
  for (double v : l.tick_values) {
    int at = l.value_pos(v);
    // The zero line is drawn even when the value grid is off.
    if (!value_grid && v != 0) continue;
    if (l.horizontal) {
      // In 3-D a grid line has two parts: a slanted one across the floor or left wall, then a
      // straight one on the back wall. With no depth only the second is drawn, and its offsets are
      // 0.
      if (dx || dy) line(dc, at, p.bottom, at + dx, p.bottom - dy, kGrid);
      line(dc, at + dx, p.top - dy, at + dx, p.bottom - dy, kGrid);
    } else {
      if (dx || dy) line(dc, p.left, at, p.left + dx, at - dy, kGrid);
      line(dc, p.left + dx, at - dy, p.right + dx, at - dy, kGrid);
    }
  }
  if (chart.flags & GSW_FLAG_CATEGORY_GRID) {
    // Counting from 1 draws only the borders between slots, so 4 slots get 3 lines.
    for (int k = 1; k < l.category_slots; ++k) {
      int at = int(std::lround((l.horizontal ? p.top : p.left) + k * l.slot_size()));
      if (l.horizontal) line(dc, p.left + dx, at - dy, p.right + dx, at - dy, kGrid);
      else line(dc, at + dx, p.top - dy, at + dx, p.bottom - dy, kGrid);
    }
  }
}

// Runs after the data is painted, so the axis and zero lines stay visible over bars and areas.
// Tick marks reach 4 pixels outwards from the plot.
void paint_axes(const Layout& l, HDC dc) {
  const RECT& p = l.plot;
  int zero = l.value_pos(0);
  if (l.horizontal) {
    line(dc, p.left, p.bottom, p.right + 1, p.bottom, kAxis);
    line(dc, zero, p.top, zero, p.bottom + 1, kAxis);
    for (double v : l.tick_values) line(dc, l.value_pos(v), p.bottom, l.value_pos(v), p.bottom + 4, kAxis);
  } else {
    line(dc, p.left, p.top, p.left, p.bottom + 1, kAxis);
    line(dc, p.left, zero, p.right + 1, zero, kAxis);
    for (double v : l.tick_values) line(dc, p.left - 4, l.value_pos(v), p.left, l.value_pos(v), kAxis);
  }
}

COLORREF series_colour(const Chart& chart, int point, int series) {
  return palette_colour(chart, chart.colour_by_point() ? point : series);
}

void paint_bars(const Chart& chart, const Layout& l, HDC dc) {
  int rows = std::max(l.rows, 1);
  // The whole depth is shared evenly among the rows. With a depth of 50 and 2 rows each row gets
  // 25, of which the bar takes 20 and the gap 5.
  int dx = chart.is_3d() ? l.depth_x / rows : 0, dy = chart.is_3d() ? l.depth_y / rows : 0;
  // Bars fill most of their row's depth; the rest is the gap between rows.
  if (rows > 1) dx = dx * 4 / 5, dy = dy * 4 / 5;
  // Bars are painted in the order bar_geometry returns them, and later ones cover earlier ones, so
  // that order decides which 3-D bar appears in front.
  for (const Bar& b : bar_geometry(chart, l)) {
    COLORREF c = series_colour(chart, b.point, b.series);
    POINT o = row_offset(l, b.row);
    RECT f{b.front.left + o.x, b.front.top + o.y, b.front.right + o.x, b.front.bottom + o.y};
    if (dx || dy) box3d(dc, f, dx, dy, c);
    else box(dc, f, c, shade(c, 0.8));
  }
}

// Gives the upper edge of a series: each point's value is added to its base, which is 0 unless the
// chart is stacked. The base needs an entry for each point.
std::vector<POINT> series_points(const Chart& chart, const Layout& l, int s, const std::vector<double>& base) {
  std::vector<POINT> pts;
  for (int p = 0; p < chart.points; ++p)
    pts.push_back(POINT{LONG(std::lround(l.slot_centre(p))), LONG(l.value_pos(base[p] + chart.value(p, s)))});
  return pts;
}

void paint_lines_and_areas(const Chart& chart, const Layout& l, HDC dc) {
  bool area = chart.style == GSW_STYLE_AREA || chart.style == GSW_STYLE_AREA_3D;
  bool ribbon = chart.style == GSW_STYLE_TAPE_3D || chart.style == GSW_STYLE_AREA_3D;
  int rows = std::max(l.rows, 1);
  int rdx = ribbon ? l.depth_x / rows * 4 / 5 : 0, rdy = ribbon ? l.depth_y / rows * 4 / 5 : 0;
  int zero = l.value_pos(0);

  // Areas that overlap are drawn largest first so smaller ones stay seen;
  // depth rows are drawn back to front.
  std::vector<int> order;
  for (int s = 0; s < chart.series; ++s) order.push_back(s);
  if (chart.depth_rows()) std::reverse(order.begin(), order.end());
  else if (area && !chart.stacked()) {
    // Series are compared by the sum of their values: totals of 10, 40 and 25 are drawn in the
    // order 1, 2, 0. Equal totals keep their series order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      double ta = 0, tb = 0;
      for (int p = 0; p < chart.points; ++p) ta += chart.value(p, a), tb += chart.value(p, b);
      return ta > tb;
    });
  }
  std::vector<double> base(chart.points, 0.0);
  // Each series stores the running total below it before adding its own values. Values 3, 4 and 5
  // at one point give bases 0, 3 and 7 and upper edges at 3, 7 and 12. Without stacking all bases
  // stay 0.
  std::vector<std::vector<double>> bases(chart.series, base);
  if (chart.stacked())
    for (int s = 0; s < chart.series; ++s) {
      bases[s] = base;
      for (int p = 0; p < chart.points; ++p) base[p] += chart.value(p, s);
    }
  int width = std::max(2, chart.height / 170);
  // Beyond 31 points the markers are left out unless the stacked flag is set. Only plain line
  // charts use them.
  bool markers = (chart.flags & GSW_FLAG_STACKED) || chart.points <= 31;
  for (int s : order) {
    COLORREF c = palette_colour(chart, s);
    POINT o = chart.depth_rows() ? row_offset(l, s) : POINT{0, 0};
    std::vector<POINT> pts = series_points(chart, l, s, bases[s]);
    for (POINT& p : pts) p = add(p, o);
    if (pts.size() == 1) {  // one point still shows as a short level line
      // The left end is inserted while the point is still at the slot centre; the original point
      // then moves right. A slot of 90 pixels gives a line reaching 30 to each side.
      pts.insert(pts.begin(), POINT{pts[0].x - LONG(l.slot_size() / 3), pts[0].y});
      pts.back().x += LONG(l.slot_size() / 3);
    }
    if (ribbon) {
      // Each pair of neighbouring points makes one four-sided piece running back by rdx and up by
      // rdy, so 4 points give 3 pieces. Writing i + 1 on the left keeps the test right for an
      // empty list, where size() - 1 would wrap.
      for (size_t i = 0; i + 1 < pts.size(); ++i)
        polygon(dc, {pts[i], pts[i + 1], add(pts[i + 1], {rdx, -rdy}), add(pts[i], {rdx, -rdy})}, area ? shade(c, 1.2) : c,
                shade(c, 0.75));
    }
    if (ribbon && !area) {  // the tape's front edge keeps flat stretches visible
      HPEN pen = CreatePen(PS_SOLID, 2, shade(c, 0.7));
      HGDIOBJ old = SelectObject(dc, pen);
      Polyline(dc, pts.data(), int(pts.size()));
      SelectObject(dc, old);
      DeleteObject(pen);
    }
    if (area) {
      // The outline follows the upper edge from left to right and then returns along the lower
      // edge from right to left, so that the polygon does not cross itself. In 3-D this front face
      // is painted over the ribbon.
      std::vector<POINT> poly = pts;
      std::vector<double> lower = bases[s];
      for (int p = int(pts.size()) - 1; p >= 0; --p) {
        int y = chart.stacked() && chart.points > 1 ? l.value_pos(lower[p]) + o.y : zero + o.y;
        poly.push_back(POINT{pts[p].x, y});
      }
      polygon(dc, poly, c, shade(c, 0.75));
    } else if (!ribbon) {
      HPEN pen = CreatePen(PS_SOLID, width, c);
      HGDIOBJ old = SelectObject(dc, pen);
      Polyline(dc, pts.data(), int(pts.size()));
      SelectObject(dc, old);
      DeleteObject(pen);
      if (markers) {
        int r = width + 1;
        // Markers come after the line so that their white centres cover it. One pen and brush
        // serve all of them.
        Tools t(dc, RGB(255, 255, 255), c, std::max(1, width - 1));
        // Ellipse leaves out its right and bottom edges, so the extra 1 centres the marker on its
        // point; r = 3 gives 7 pixels.
        for (const POINT& p : pts) Ellipse(dc, p.x - r, p.y - r, p.x + r + 1, p.y + r + 1);
      }
    }
  }
}

std::vector<POINT> arc(const RECT& box, double from, double to, int dy = 0) {
  std::vector<POINT> pts;
  int steps = std::max(1, int(std::ceil((to - from) / 1.0)));
  for (int i = 0; i <= steps; ++i) {
    POINT p = pie_point(box, from + (to - from) * i / steps);
    pts.push_back(POINT{p.x, p.y + dy});
  }
  return pts;
}

void paint_pie(const Chart& chart, const Layout& l, HDC dc) {
  std::vector<Slice> slices = pie_slices(chart);
  const RECT& b = l.pie;
  POINT centre{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
  if (slices.empty()) {  // nothing to share out: an empty outline
    Tools t(dc, RGB(0xF4, 0xF4, 0xF4), kAxis);
    Ellipse(dc, b.left, b.top, b.right, b.bottom);
    return;
  }
  if (l.pie_depth > 0) {
    // The rim: the front half (90 to 270 degrees) of each slice, lowered.
    for (const Slice& s : slices) {
      // Clips the slice to the visible front: 60 to 120 degrees leaves 90 to 120, while 300 to 360
      // leaves nothing and is skipped.
      double a = std::max(s.from, 90.0), z = std::min(s.to, 270.0);
      if (z <= a) continue;
      COLORREF c = palette_colour(chart, s.colour);
      std::vector<POINT> top = arc(b, a, z), bottom = arc(b, a, z, l.pie_depth);
      std::vector<POINT> poly(top.begin(), top.end());
      // The lower arc is added backwards so that the two arcs close into a band instead of
      // crossing.
      poly.insert(poly.end(), bottom.rbegin(), bottom.rend());
      polygon(dc, poly, shade(c, 0.72), shade(c, 0.6));
    }
  }
  // The top faces follow after all rims, so they cover the rims' upper edges.
  for (const Slice& s : slices) {
    COLORREF c = palette_colour(chart, s.colour);
    std::vector<POINT> poly = arc(b, s.from, s.to);
    // A lone slice is the full circle; adding the centre would draw a line from the rim to the
    // middle.
    if (slices.size() > 1) poly.push_back(centre);
    // White edges separate neighbouring slices.
    polygon(dc, poly, c, slices.size() > 1 ? RGB(255, 255, 255) : shade(c, 0.8));
  }
}

}  // namespace

// Later drawing covers earlier drawing, so the order matters: background, title and legend, then
// walls, data and axes, and last the labels and value texts. The layout is only read; positions
// come from it ready-made.
void paint_chart(const Chart& chart, const Layout& l, const Fonts& fonts, HDC dc) {
  // Without this, text would fill its background and blot out what lies beneath.
  SetBkMode(dc, TRANSPARENT);
  box(dc, RECT{0, 0, chart.width - 1, chart.height - 1}, RGB(255, 255, 255),
      chart.frame ? RGB(0xC8, 0xC8, 0xC8) : RGB(255, 255, 255));
  text(dc, fonts.get(GSW_TEXT_TITLE), l.title);
  for (const auto& e : l.legend) {
    COLORREF c = palette_colour(chart, e.colour);
    box(dc, e.swatch, c, shade(c, 0.75));
    // A wrapped entry holds its lines apart by line ends, one line height
    // (the font's and one pixel) below each other.
    Text line = e.text;
    // The test uses <= so that the last piece, which has no line end, is handled too. For "A\nB"
    // the first pass takes 0 to 1 and the second 2 to 3; from is then 4 and the loop stops.
    for (size_t from = 0, k = 0; from <= e.text.text.size(); ++k) {
      size_t end = std::min(e.text.text.find('\n', from), e.text.text.size());
      line.text = e.text.text.substr(from, end - from);
      // Only the top moves; the left edge and colour come from the copied entry. With a 12-pixel
      // font the third line starts 26 pixels below the first.
      line.box.top = e.text.box.top + int(k) * (fonts.height(GSW_TEXT_LEGEND) + 1);
      text(dc, fonts.get(GSW_TEXT_LEGEND), line);
      from = end + 1;
    }
  }
  if (chart.is_pie()) {
    paint_pie(chart, l, dc);
  } else {
    paint_walls(chart, l, dc);
    if (chart.style == GSW_STYLE_BAR || chart.style == GSW_STYLE_BAR_3D) paint_bars(chart, l, dc);
    else paint_lines_and_areas(chart, l, dc);
    paint_axes(l, dc);
    for (Text t : l.value_labels) {
      t.colour = kSoftInk;
      text(dc, fonts.get(GSW_TEXT_LABELS), t);
    }
    for (Text t : l.category_labels) {
      t.colour = kSoftInk;
      // The font and the drawing flag must agree: a turned font has to start at the bottom of its
      // box, an upright one at the top.
      text(dc, fonts.get(GSW_TEXT_LABELS, l.label_mode == LabelMode::Vertical && !l.horizontal), t,
           l.label_mode == LabelMode::Vertical && !l.horizontal);
    }
    text(dc, fonts.get(GSW_TEXT_AXIS_TITLES, true), l.left_title, true);
    text(dc, fonts.get(GSW_TEXT_AXIS_TITLES), l.bottom_title);
  }
  // Painted last and for pies too, so these texts lie on top of bars, lines and slices.
  for (const Text& t : l.value_texts) text(dc, fonts.get(GSW_TEXT_LABELS), t);
}

}  // namespace gsw
