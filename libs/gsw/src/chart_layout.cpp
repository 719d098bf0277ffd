// Places a chart's parts: title on top, legend on the right, axis titles,
// value and category labels, and the plot or pie in what remains. Legend
// entries wrap to show whole labels; other text that does not fit is
// shortened with "..."; category labels that cannot
// stand side by side turn vertical, and only every k-th is shown when even
// that is too tight. No two texts overlap.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart.h"

namespace gsw {
namespace {

// Works out where each part of a chart goes, measuring text on dc and drawing nothing.
// layout_chart keeps a rectangle of free space that shrinks as the title, the legend and the axis
// titles take their strips, so the order of these steps decides who gets room first. A pie then
// fills the rest, while an axis chart repeats its plot calculation a few times because tick texts,
// label direction and plot size depend on each other. Value texts come after the pie or plot is
// placed, since they are positioned from its final geometry. place_legend may shrink the legend
// font held in fonts, so the painter needs that same object.
int text_width(HDC dc, HFONT font, const std::string& s) {
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

// The text, shortened with "..." until it is at most max_w wide.
std::string fit(HDC dc, HFONT font, const std::string& s, int max_w) {
  if (text_width(dc, font, s) <= max_w) return s;
  size_t lo = 0, hi = s.size();
  while (lo < hi) {  // longest prefix that fits with the ellipsis
    // Rounding up makes the search advance when lo and hi are neighbours: for 3 and 4 it tests 4,
    // where rounding down would test 3 for ever.
    size_t mid = (lo + hi + 1) / 2;
    if (text_width(dc, font, s.substr(0, mid) + "...") <= max_w) lo = mid;
    else hi = mid - 1;
  }
  // With no room for a single character the result is the bare dots, or an empty text when even
  // these are too wide.
  if (lo == 0) return text_width(dc, font, "...") <= max_w ? "..." : "";
  std::string cut = s.substr(0, lo);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut + "...";
}

// An empty text counts as blank too. Blank titles take no room in the layout, and blank category
// labels are dropped.
bool blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Where a legend line may break: after a blank or a separator of paths,
// names and numbers.
bool breaks_after(char c) { return std::strchr(" /\\.-_?&=,;:", c) != nullptr; }

// The text in lines at most max_w wide, broken after a separator where one
// lies in the line, else where the width ends. A blank at a break is not
// shown.
std::vector<std::string> wrap(HDC dc, HFONT font, const std::string& s, int max_w) {
  std::vector<std::string> lines;
  size_t i = 0;
  while (i < s.size()) {
    size_t lo = i + 1, hi = s.size();  // longest piece from i that fits, at least one character
    while (lo < hi) {
      size_t mid = (lo + hi + 1) / 2;
      // A single character is accepted without measuring, so each round consumes something and the
      // loop ends even when max_w is narrower than one letter.
      if (text_width(dc, font, s.substr(i, mid - i)) <= max_w) lo = mid;
      else hi = mid - 1;
    }
    size_t end = lo;
    if (end < s.size()) {
      // Searches back from the width limit for the nearest separator, which stays at the end of
      // its line. If eight characters of "North/South" fit, the lines are "North/" and "South".
      // Without a separator the cut stays at the width limit.
      for (size_t k = end; k > i + 1; --k)
        if (breaks_after(s[k - 1])) {
          end = k;
          break;
        }
    }
    std::string line = s.substr(i, end - i);
    if (line.size() > 1 && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    i = end;
    // Handles a blank just past the cut: "ab cd" with room for two characters gives "ab" and "cd",
    // not a second line that starts with a space.
    if (i < s.size() && s[i] == ' ' && i + 1 < s.size()) ++i;
  }
  // An empty text still gives one line, so its legend entry keeps a row and a swatch.
  if (lines.empty()) lines.push_back(s);
  return lines;
}

// place_legend compares this form to find labels that read alike, and stores it as the entry's
// text.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The text shortened in its middle ("head...tail") until it wraps into at
// most max_lines; tail_share of the kept characters come from its end.
std::vector<std::string> shorten(HDC dc, HFONT font, const std::string& s, int max_w, int max_lines,
                                 double tail_share) {
  // The tail is rounded and the head gets the rest: keeping 5 of "abcdefgh" with a share of 0.5
  // gives "ab...fgh". A share of 1.0 keeps just the end, 0.0 just the beginning.
  auto cut = [&](size_t keep) {
    size_t tail = std::min(keep, size_t(std::lround(keep * tail_share)));
    return s.substr(0, keep - tail) + "..." + s.substr(s.size() - tail);
  };
  // At most all but one character is kept, so the dots stand for at least one that was left out.
  size_t lo = 0, hi = s.size() ? s.size() - 1 : 0;
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (int(wrap(dc, font, cut(mid), max_w).size()) <= max_lines) lo = mid;
    else hi = mid - 1;
  }
  return wrap(dc, font, cut(lo), max_w);
}

// The text shortened to a piece around position at ("...piece..."), as
// long as it wraps into at most max_lines.
std::vector<std::string> shorten_around(HDC dc, HFONT font, const std::string& s, size_t at, int max_w,
                                        int max_lines) {
  // A window of keep characters centred on at and pushed back inside the text. For 20 characters
  // and keep 6, at 10 starts at 7 with dots on both sides; at 19 starts at 14 and has no dots
  // after it; at 2 starts at 0 and has none before it.
  auto piece = [&](size_t keep) {
    size_t start = at > keep / 2 ? std::min(at - keep / 2, s.size() - std::min(keep, s.size())) : 0;
    return (start ? "..." : "") + s.substr(start, keep) + (start + keep < s.size() ? "..." : "");
  };
  size_t lo = 1, hi = s.size();
  while (lo < hi) {
    size_t mid = (lo + hi + 1) / 2;
    if (int(wrap(dc, font, piece(mid), max_w).size()) <= max_lines) lo = mid;
    else hi = mid - 1;
  }
  return wrap(dc, font, piece(lo), max_w);
}

// Fills out.legend and takes the legend's width off the right side of area, which the caller goes
// on using for the plot. Without legends area is left as it was. Texts beyond GSW_MAX_LEGENDS are
// ignored.
void place_legend(const Chart& chart, Fonts& fonts, HDC dc, RECT& area, int pad, Layout& out) {
  int count = std::min<int>(int(chart.legends.size()), GSW_MAX_LEGENDS);
  if (count == 0) return;
  int avail_h = area.bottom - area.top;
  // The text column gets about a third of the picture, 217 pixels of 640, but no less than 40.
  int max_text = std::max(40, int(chart.width * 0.34));
  // An entry of n lines is n line heights and the gap to the next entry;
  // an entry of one line is one row as before.
  auto line_of = [](int px) { return px + 1; };
  auto gap_of = [](int px) { return std::max(2, px * 3 / 10) - 1; };
  // At a font height of 12 a line takes 13 pixels and the gap 2, so an entry of three lines needs
  // 41.
  auto height_of = [&](const std::vector<std::vector<std::string>>& texts, int px, int n) {
    int total = 0;
    for (int i = 0; i < n; ++i) total += int(texts[i].size()) * line_of(px) + gap_of(px);
    return total;
  };
  // Whole labels first: wrapped, at a smaller font while they do not fit,
  // down to 8 pixels.
  std::vector<std::vector<std::string>> texts(count);
  int h = fonts.height(GSW_TEXT_LEGEND), text_w = max_text;
  // The height drops one pixel per round, and the font is fetched again each time because the size
  // has changed. The column width is measured anew as well, since a smaller font may need less
  // than the maximum. The loop also ends at 8 pixels with entries that still do not fit, which the
  // next step shortens.
  for (;; fonts.set_legend_height(--h)) {
    HFONT font = fonts.get(GSW_TEXT_LEGEND);
    int widest = 0;
    for (int i = 0; i < count; ++i) widest = std::max(widest, text_width(dc, font, chart.legends[i]));
    text_w = std::min(widest, max_text);
    for (int i = 0; i < count; ++i) texts[i] = wrap(dc, font, chart.legends[i], text_w);
    if (h <= 8 || height_of(texts, h, count) <= avail_h) break;
  }
  HFONT font = fonts.get(GSW_TEXT_LEGEND);
  if (height_of(texts, h, count) > avail_h) {
    // Too many for whole labels: each gets an equal share of lines and is
    // shortened in its middle, keeping the end where names differ most.
    int lines = std::max(1, (avail_h / count - gap_of(h)) / line_of(h));
    // With 200 pixels for 10 entries at height 8, each has 20; less the gap of 1 and divided by 9
    // per line, that allows 2 lines. Entries within their share stay whole.
    for (int i = 0; i < count; ++i)
      if (int(texts[i].size()) > lines) texts[i] = shorten(dc, font, chart.legends[i], text_w, lines, 0.5);
    // Two different labels never read the same: such a pair shows its
    // end, or else its beginning, or else where the two differ.
    for (int pass = 0; pass < 3; ++pass) {
      // Changing one pair can make it read like a third label, so the pairs are checked again, up
      // to three times, until a pass finds none alike.
      bool alike = false;
      for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j) {
          const std::string &a = chart.legends[i], &b = chart.legends[j];
          // Labels that are equal in full are left alone, as no way of shortening could tell them
          // apart.
          if (a == b || joined(texts[i]) != joined(texts[j])) continue;
          alike = true;
          // Index of the first difference: 9 for "Sales 2021" and "Sales 2022". If one label
          // begins with the other, it is the shorter one's length.
          size_t differ = 0;
          while (differ < a.size() && differ < b.size() && a[differ] == b[differ]) ++differ;
          for (int way = 0; way < 3; ++way) {
            auto x = way < 2 ? shorten(dc, font, a, text_w, lines, way == 0 ? 1.0 : 0.0)
                             : shorten_around(dc, font, a, differ, text_w, lines);
            auto y = way < 2 ? shorten(dc, font, b, text_w, lines, way == 0 ? 1.0 : 0.0)
                             : shorten_around(dc, font, b, differ, text_w, lines);
            // Both labels are shortened the same way, and the next way is tried while they still
            // match. If all three fail, the pair keeps the texts it had.
            if (joined(x) == joined(y)) continue;
            texts[i] = x;
            texts[j] = y;
            break;
          }
        }
      if (!alike) break;
    }
  }
  int shown = 0;
  for (int used = 0; shown < count; ++shown) {
    int next = used + int(texts[shown].size()) * line_of(h) + gap_of(h);
    // Entries that would run past the area's bottom are left out, but the first is kept even when
    // it is too tall itself.
    if (shown > 0 && next > avail_h) break;
    used = next;
  }
  int sw = std::max(8, h * 3 / 4), gap = std::max(5, h / 2);
  // The common column width sets the left edge, so all swatches line up whatever the length of
  // their own texts.
  int left = area.right - (sw + gap + text_w);
  // Centres the legend in the height, but never lets it start above the area, where the title
  // lies.
  int y = area.top + std::max(0, (avail_h - height_of(texts, h, shown)) / 2);
  for (int i = 0; i < shown; ++i) {
    Layout::LegendEntry e;
    int lines = int(texts[i].size());
    // Middle of the entry's first line, so the swatch of a wrapped entry sits beside its first
    // line and not halfway down.
    int first_mid = y + (line_of(h) + gap_of(h)) / 2;
    e.swatch = RECT{left, first_mid - sw / 2, left + sw, first_mid - sw / 2 + sw};
    e.text.text = joined(texts[i]);
    int widest = 0;
    for (const std::string& line : texts[i]) widest = std::max(widest, text_width(dc, font, line));
    int top = first_mid - h / 2 - 1;
    // One spare pixel above and below the lines: three lines at height 12 make a box of 2 * 13 +
    // 12 + 2 = 40.
    e.text.box = RECT{left + sw + gap, top, left + sw + gap + widest, top + (lines - 1) * line_of(h) + h + 2};
    e.colour = i;
    out.legend.push_back(e);
    y += lines * line_of(h) + gap_of(h);
  }
  area.right = left - pad * 3 / 2;
}

void place_pie(const Chart& chart, const RECT& area, Layout& out) {
  int w = area.right - area.left, h = area.bottom - area.top;
  if (chart.style == GSW_STYLE_PIE_3D) {
    // Seen from above at an angle: the top face is an ellipse and the
    // rim shows below it.
    double d = std::min<double>(w, h / 0.72) * 0.94;
    // Face and rim take 0.6 and 0.12 of the width, together the 0.72 by which the height was
    // divided, so both fit. An area of 400 by 360 gives d = 376, a face 376 by 225 and a rim of
    // 45.
    int dw = int(d), dh = int(d * 0.6), depth = int(d * 0.12);
    int x = area.left + (w - dw) / 2, y = area.top + (h - dh - depth) / 2;
    out.pie = RECT{x, y, x + dw, y + dh};
    out.pie_depth = depth;
  } else {
    int d = int(std::min(w, h) * 0.94);
    int x = area.left + (w - d) / 2, y = area.top + (h - d) / 2;
    out.pie = RECT{x, y, x + d, y + d};
  }
}

// Both ends start at zero, so the range includes the line bars grow from. For one point with 3, -2
// and 4 it is -2 to 7 when stacked and -2 to 4 otherwise. Without points both ends stay zero.
void value_range(const Chart& chart, double& lo, double& hi) {
  lo = 0;
  hi = 0;
  for (int p = 0; p < chart.points; ++p) {
    double pos = 0, neg = 0;
    for (int s = 0; s < chart.series; ++s) {
      double v = chart.value(p, s);
      if (chart.stacked()) (v >= 0 ? pos : neg) += v;
      else pos = std::max(pos, v), neg = std::min(neg, v);
    }
    hi = std::max(hi, pos);
    lo = std::min(lo, neg);
  }
}

std::vector<std::string> tick_texts(const Scale& s, std::vector<double>& ticks) {
  std::vector<std::string> out;
  ticks.clear();
  // Rounded, because a quotient such as 2.9999999 would otherwise lose the last tick.
  int n = int(std::round((s.hi - s.lo) / s.step));
  for (int i = 0; i <= n && i <= 100; ++i) {
    double v = s.lo + i * s.step;
    // Removes the rounding residue near zero, which could otherwise be formatted as a negative
    // zero.
    if (std::fabs(v) < s.step * 1e-9) v = 0;
    ticks.push_back(v);
    out.push_back(format_value(v, s.decimals));
  }
  return out;
}

// Dark text on light colours, white on dark ones.
COLORREF text_on(COLORREF fill) {
  // Brightness from 0 to 255, with green weighing most. Pure yellow gives 225 and gets dark text;
  // pure red gives 76 and gets white.
  int lum = (GetRValue(fill) * 299 + GetGValue(fill) * 587 + GetBValue(fill) * 114) / 1000;
  return lum > 150 ? RGB(0x22, 0x22, 0x22) : RGB(0xFF, 0xFF, 0xFF);
}

// A slice gets its share written inside it when the text fits between its
// edges at two thirds of the radius.
void pie_value_texts(const Chart& chart, Fonts& fonts, HDC dc, Layout& out) {
  HFONT f = fonts.get(GSW_TEXT_LABELS);
  int h = fonts.height(GSW_TEXT_LABELS);
  // Uses the shorter axis, so on the flattened face of a 3-D pie the room for a text is judged by
  // the tighter direction.
  double r = std::min(out.pie.right - out.pie.left, out.pie.bottom - out.pie.top) / 2.0 * 0.64;
  for (const Slice& s : pie_slices(chart)) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.0f%%", s.share * 100);
    std::string t = chart.flags & GSW_FLAG_PERCENTS ? std::string(buf)
                                                    : format_value(chart.slices()[s.colour], 0);
    int w = text_width(dc, f, t);
    double span = (s.to - s.from) * std::numbers::pi / 180.0;
    // Compares the arc at that radius with the text. For r = 64 and a text 30 wide, a 25% slice
    // has an arc of about 100 pixels and passes, while a 5% slice has 20 and stays unlabelled.
    // Slices over half the circle skip the test.
    if (span <= std::numbers::pi && (r * span < w + 6 || r * span < h + 4)) continue;
    POINT c = pie_point(out.pie, (s.from + s.to) / 2, 0.64);
    Text v{t, RECT{c.x - w / 2, c.y - h / 2 - 1, c.x - w / 2 + w, c.y - h / 2 - 1 + h + 2}};
    v.colour = text_on(palette_colour(chart, s.colour));
    out.value_texts.push_back(v);
  }
}

// Values above (or beside) bars, where the bar is wide enough for them.
void bar_value_texts(const Chart& chart, Fonts& fonts, HDC dc, Layout& out) {
  if (chart.style != GSW_STYLE_BAR && chart.style != GSW_STYLE_BAR_3D) return;
  HFONT f = fonts.get(GSW_TEXT_LABELS);
  int h = fonts.height(GSW_TEXT_LABELS);
  for (const Bar& b : bar_geometry(chart, out)) {
    if (chart.stacked()) break;  // totals of stacks would overlap the segments
    std::string t = format_value(b.value, out.scale.decimals);
    int w = text_width(dc, f, t);
    // bar_geometry leaves out the row's shift, so it is added here to put the text at the bar's
    // real place.
    POINT o = row_offset(out, b.row);
    // One row's share of the whole depth, by which the text moves outwards to clear the side of a
    // 3-D bar.
    int dx = chart.is_3d() ? out.depth_x / std::max(out.rows, 1) : 0;
    RECT box;
    if (out.horizontal) {
      // A bar thinner than the text gets none, or the values of neighbouring bars would run into
      // each other.
      if (b.front.bottom - b.front.top < h) continue;
      int cy = (b.front.top + b.front.bottom) / 2 + o.y;
      box = RECT{b.front.right + o.x + dx + 4, cy - h / 2 - 1, b.front.right + o.x + dx + 4 + w, cy - h / 2 + h + 1};
      if (box.right > out.picture.right - 2) continue;
    } else {
      if (b.front.right - b.front.left + 4 < w) continue;
      int cx = (b.front.left + b.front.right) / 2 + o.x;
      int top = b.front.top + o.y - (chart.is_3d() ? out.depth_y / std::max(out.rows, 1) : 0);
      box = RECT{cx - w / 2, top - h - 3, cx - w / 2 + w, top - 1};
      if (box.top < out.picture.top + 2) continue;
    }
    out.value_texts.push_back(Text{t, box});
  }
}

}  // namespace

double Layout::slot_size() const {
  // At least one slot, which keeps the divisions below from dividing by zero.
  int n = std::max<int>(1, int(category_slots));
  return horizontal ? double(plot.bottom - plot.top) / n : double(plot.right - plot.left) / n;
}

double Layout::slot_centre(int p) const {
  // With a plot from 100 to 500 and four slots, slot 0 is centred at 150 and slot 3 at 450.
  return horizontal ? plot.top + (p + 0.5) * slot_size() : plot.left + (p + 0.5) * slot_size();
}

// On a scale from 0 to 50 and a plot from 300 up to 100, the value 20 lands at 220. Values outside
// the scale are held at the plot's edge. The scale's two ends must differ.
int Layout::value_pos(double v) const {
  double f = (v - scale.lo) / (scale.hi - scale.lo);
  f = std::clamp(f, 0.0, 1.0);
  return horizontal ? int(std::lround(plot.left + f * (plot.right - plot.left)))
                    : int(std::lround(plot.bottom - f * (plot.bottom - plot.top)));
}

Layout layout_chart(const Chart& chart, Fonts& fonts, HDC dc) {
  Layout out;
  out.picture = RECT{0, 0, chart.width, chart.height};
  // Margin that grows with the picture: 10 pixels at a height of 360, and between 6 and 14 at any
  // height.
  int pad = std::clamp(chart.height / 36, 6, 14);
  RECT area{pad, pad, chart.width - pad, chart.height - pad};

  if (!blank(chart.title)) {
    HFONT f = fonts.get(GSW_TEXT_TITLE);
    int h = fonts.height(GSW_TEXT_TITLE);
    out.title.text = fit(dc, f, chart.title, area.right - area.left);
    int w = text_width(dc, f, out.title.text);
    int x = (area.left + area.right - w) / 2;
    out.title.box = RECT{x, area.top, x + w, area.top + h + 2};
    area.top += h + 2 + pad;
  }
  // Must come before the pie and the axes, because it narrows area. The title has already been
  // placed across the full width.
  place_legend(chart, fonts, dc, area, pad, out);
  if (chart.is_pie()) {
    place_pie(chart, area, out);
    // Either flag alone brings the texts; which one is set decides between shares and values.
    if (chart.flags & (GSW_FLAG_VALUE_LABELS | GSW_FLAG_PERCENTS)) pie_value_texts(chart, fonts, dc, out);
    return out;
  }

  out.horizontal = chart.horizontal();
  out.category_slots = std::max(chart.points, 1);
  HFONT axis_font = fonts.get(GSW_TEXT_AXIS_TITLES), axis_vfont = fonts.get(GSW_TEXT_AXIS_TITLES, true);
  int ah = fonts.height(GSW_TEXT_AXIS_TITLES);
  if (!blank(chart.left_title)) {
    out.left_title.text = fit(dc, axis_vfont, chart.left_title, area.bottom - area.top);
    int w = text_width(dc, axis_font, out.left_title.text);
    int y = (area.top + area.bottom - w) / 2;
    // The title runs vertically, so its length w is the box's height and the font height its
    // width.
    out.left_title.box = RECT{area.left, y, area.left + ah + 2, y + w};
    area.left += ah + 2 + pad / 2 + 2;
  }
  if (!blank(chart.bottom_title)) {
    out.bottom_title.text = fit(dc, axis_font, chart.bottom_title, area.right - area.left);
    int w = text_width(dc, axis_font, out.bottom_title.text);
    out.bottom_title.box = RECT{0, area.bottom - ah - 2, w, area.bottom};  // x set once the plot is known
    area.bottom -= ah + 2 + pad / 2 + 2;
  }

  HFONT lf = fonts.get(GSW_TEXT_LABELS), lvf = fonts.get(GSW_TEXT_LABELS, true);
  int lh = fonts.height(GSW_TEXT_LABELS);
  double lo, hi;
  value_range(chart, lo, hi);
  int rows = chart.depth_rows() ? chart.series : 1;
  out.rows = rows;

  // One entry per point, with 0 where the caller gave no label, so that it can be indexed by
  // point.
  std::vector<int> label_w;
  for (int p = 0; p < chart.points; ++p)
    label_w.push_back(p < int(chart.labels.size()) ? text_width(dc, lf, chart.labels[p]) : 0);
  int widest_label = label_w.empty() ? 0 : *std::max_element(label_w.begin(), label_w.end());
  std::vector<std::string> ticks;

  if (!out.horizontal) {
    int label_h = lh + 4;
    // Tick texts set the plot's left edge, which sets the slot width, which decides the label
    // direction, which changes the plot's height and so the ticks. The first pass assumes a single
    // row of labels and later ones correct it.
    for (int pass = 0; pass < 3; ++pass) {
      int plot_h = std::max(20, int(area.bottom - area.top) - label_h - 6);
      // Allows about one tick per three label heights: 270 pixels at a label height of 12 give 7.
      out.scale = nice_scale(lo, hi, std::max(2, plot_h / (lh * 3)));
      ticks = tick_texts(out.scale, out.tick_values);
      int vw = 0;
      for (auto& t : ticks) vw = std::max(vw, text_width(dc, lf, t));
      out.plot.left = area.left + vw + 8;
      int plot_w = std::max(20, int(area.right - out.plot.left));
      if (chart.is_3d()) {
        double slot = double(plot_w) / out.category_slots;
        // Each row is 35% of a slot deep, held between 3 and 14 pixels. Slots of 30 with three
        // rows give 10 each, so depth_x is 30 and depth_y 22, unless that passes 30% of the plot's
        // width.
        int per_row = std::clamp(int(slot * 0.35), 3, 14);
        out.depth_x = std::min(per_row * rows, plot_w * 3 / 10);
        out.depth_y = out.depth_x * 3 / 4;
      }
      out.plot.right = area.right - out.depth_x;
      double slot = double(out.plot.right - out.plot.left) / out.category_slots;
      // The widest label decides for all, and 6 pixels are kept free between neighbours.
      if (widest_label <= slot - 6) {
        out.label_mode = LabelMode::Horizontal;
        label_h = lh + 4;
      } else {
        out.label_mode = LabelMode::Vertical;
        // Vertical labels may take up to 30% of the free height; longer ones are cut by fit below.
        label_h = std::min(widest_label, int((area.bottom - area.top) * 0.3)) + 6;
      }
      // Leaves room above the front plane for the shifted back plane and for the upper half of the
      // top tick's text.
      out.plot.top = area.top + out.depth_y + lh / 2 + 1;
      out.plot.bottom = area.bottom - label_h - 2;
    }
    double slot = out.slot_size();
    // Vertical labels need their font height plus 3 pixels each: at height 12 and slots of 5
    // pixels every third one is shown.
    int every = out.label_mode == LabelMode::Vertical ? std::max(1, int(std::ceil((lh + 3) / std::max(slot, 1.0)))) : 1;
    // What remains under the plot after the 4 pixels above the text and 2 below it.
    int max_len = out.plot.bottom >= area.bottom ? 0 : int(area.bottom - out.plot.bottom) - 6;
    for (int p = 0; p < chart.points && p < int(chart.labels.size()); p += every) {
      Text t;
      int c = int(std::lround(out.slot_centre(p)));
      if (out.label_mode == LabelMode::Horizontal) {
        t.text = chart.labels[p];
        int w = label_w[p];
        t.box = RECT{c - w / 2, out.plot.bottom + 4, c - w / 2 + w, out.plot.bottom + 4 + lh + 2};
      } else {
        t.text = fit(dc, lvf, chart.labels[p], max_len);
        int w = text_width(dc, lf, t.text);
        t.box = RECT{c - (lh + 2) / 2, out.plot.bottom + 4, c - (lh + 2) / 2 + lh + 2, out.plot.bottom + 4 + w};
      }
      if (!blank(t.text)) {
        out.category_labels.push_back(t);
        // Kept in step with category_labels, because skipped and blank labels break the match
        // between a label's index and its point.
        out.category_label_points.push_back(p);
      }
    }
    for (size_t i = 0; i < ticks.size(); ++i) {
      int y = out.value_pos(out.tick_values[i]);
      int w = text_width(dc, lf, ticks[i]);
      out.value_labels.push_back(Text{ticks[i], RECT{out.plot.left - 8 - w, y - lh / 2 - 1, out.plot.left - 8, y - lh / 2 - 1 + lh + 2}});
    }
  } else {
    // Labels on the left may take 28% of the picture's width, 179 pixels of 640, before they are
    // shortened.
    int cat_w = std::min(widest_label, int(chart.width * 0.28));
    out.plot.left = area.left + cat_w + 8;
    out.plot.bottom = area.bottom - lh - 6;
    out.plot.top = area.top;
    int plot_w = std::max(20, int(area.right - out.plot.left));
    out.scale = nice_scale(lo, hi, 5);
    // The number of ticks depends on the width of their texts, and that width on the chosen steps,
    // so a first guess of 5 is refined. A plot of 400 with texts 26 wide allows 400 / 50 = 8.
    for (int pass = 0; pass < 3; ++pass) {
      ticks = tick_texts(out.scale, out.tick_values);
      int vw = 0;
      for (auto& t : ticks) vw = std::max(vw, text_width(dc, lf, t));
      out.scale = nice_scale(lo, hi, std::max(2, plot_w / (vw + 24)));
    }
    // The loop ends by choosing a scale, so the ticks must be made once more, or texts and
    // positions would belong to the scale before it.
    ticks = tick_texts(out.scale, out.tick_values);
    int last_w = ticks.empty() ? 0 : text_width(dc, lf, ticks.back());
    if (chart.is_3d()) {
      double slot = double(out.plot.bottom - out.plot.top) / out.category_slots;
      int per_row = std::clamp(int(slot * 0.35), 3, 14);
      // Slots run down the page here, so the vertical depth is derived first and the horizontal
      // one follows from it.
      out.depth_y = std::min(per_row * rows, int(out.plot.bottom - out.plot.top) * 3 / 10);
      out.depth_x = out.depth_y * 4 / 3;
    }
    out.plot.top = area.top + out.depth_y;
    // The last tick's text is centred on the plot's right edge, so half of it needs room there
    // unless the depth already gives more.
    out.plot.right = area.right - std::max(out.depth_x, last_w / 2 + 2);
    double slot = out.slot_size();
    int every = std::max(1, int(std::ceil((lh + 3) / std::max(slot, 1.0))));
    for (int p = 0; p < chart.points && p < int(chart.labels.size()); p += every) {
      Text t;
      t.text = fit(dc, lf, chart.labels[p], cat_w);
      int w = text_width(dc, lf, t.text);
      int c = int(std::lround(out.slot_centre(p)));
      t.box = RECT{out.plot.left - 8 - w, c - lh / 2 - 1, out.plot.left - 8, c - lh / 2 - 1 + lh + 2};
      if (!blank(t.text)) {
        out.category_labels.push_back(t);
        out.category_label_points.push_back(p);
      }
    }
    for (size_t i = 0; i < ticks.size(); ++i) {
      int x = out.value_pos(out.tick_values[i]);
      int w = text_width(dc, lf, ticks[i]);
      out.value_labels.push_back(Text{ticks[i], RECT{x - w / 2, out.plot.bottom + 4, x - w / 2 + w, out.plot.bottom + 4 + lh + 2}});
    }
  }
  // Needs the final plot, scale and depth, since bar_geometry computes the bars from them.
  if (chart.flags & GSW_FLAG_VALUE_LABELS) bar_value_texts(chart, fonts, dc, out);
  if (!out.bottom_title.text.empty()) {
    // Until here the box's right edge has held the title's width, as its left edge was 0.
    int w = out.bottom_title.box.right;
    int x = (out.plot.left + out.plot.right + out.depth_x - w) / 2;
    // Keeps a title wider than the plot inside the margins. The inner max keeps the upper limit
    // from falling below the lower one, which clamp does not allow.
    x = std::clamp(x, pad, std::max(pad, chart.width - pad - w));
    out.bottom_title.box.left = x;
    out.bottom_title.box.right = x + w;
  }
  return out;
}

}  // namespace gsw
