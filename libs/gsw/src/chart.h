// A chart as the library's callers describe it, and the layout that places
// its parts. Layout measures text on a screen DC; painting then only draws,
// so the same layout serves bitmaps and metafiles (which cannot measure).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "gsw.h"

namespace gsw {

struct TextStyle {
  int family = 2;
  bool bold = false;
  int scale = 100;  // percent of the element's natural size
};

struct Chart {
  int width = 640;
  int height = 360;
  std::string title, left_title, bottom_title;
  std::vector<std::string> labels;
  int points = 0, series = 0;
  std::vector<double> values;  // point by point: values[p * series + s]
  std::vector<std::string> legends;
  int style = GSW_STYLE_BAR;
  int flags = GSW_FLAG_VALUE_GRID;
  int colours = 15;
  bool frame = true;
  int legend_scale = 100;
  TextStyle text[4];

  double value(int point, int s) const;
  bool is_pie() const { return style == GSW_STYLE_PIE || style == GSW_STYLE_PIE_3D; }
  bool is_3d() const;
  bool horizontal() const;  // bars grow to the right
  bool stacked() const;
  // Series drawn one behind another (3-D rows).
  bool depth_rows() const;
  // One colour per point: a single series whose legend names the points.
  bool colour_by_point() const;
  // Values of the pie's slices: the points of a single series, else each
  // series' total.
  std::vector<double> slices() const;
};

COLORREF palette_colour(const Chart& chart, int index);
COLORREF shade(COLORREF c, double factor);  // <1 darker, >1 lighter

// Value axis: from lo to hi in steps of step (lo and hi multiples of step).
struct Scale {
  double lo = 0, hi = 1, step = 1;
  int decimals = 0;
};
Scale nice_scale(double lo, double hi, int max_ticks);
std::string format_value(double v, int decimals);

// Fonts of one chart, created for the layout and the painter alike.
class Fonts {
 public:
  explicit Fonts(const Chart& chart);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;
  HFONT get(int element, bool vertical = false) const { return vertical ? vertical_[element] : fonts_[element]; }
  int height(int element) const { return heights_[element]; }
  // Shrinks the legend font (for legends that do not fit).
  void set_legend_height(int px);

 private:
  HFONT make(int element, int px, bool vertical) const;
  const Chart& chart_;
  HFONT fonts_[4] = {};
  HFONT vertical_[4] = {};
  int heights_[4] = {};
};

struct Text {
  std::string text;
  RECT box{};  // where the text lies, whatever its direction
  COLORREF colour = RGB(0x33, 0x33, 0x33);
};

enum class LabelMode { Horizontal, Vertical };

struct Layout {
  RECT picture{};
  Text title, left_title, bottom_title;
  RECT plot{};  // the front plane of the value area
  bool horizontal = false;  // categories down the left side
  int category_slots = 1;
  int depth_x = 0, depth_y = 0;  // 3-D offset of the back plane
  int rows = 1;                  // depth rows
  Scale scale;
  std::vector<Text> value_labels;     // at value ticks
  std::vector<double> tick_values;
  LabelMode label_mode = LabelMode::Horizontal;
  std::vector<Text> category_labels;  // only those shown
  std::vector<int> category_label_points;
  struct LegendEntry {
    RECT swatch{};
    Text text;  // a wrapped entry's lines joined by '\n'; the box holds them all
    int colour = 0;
  };
  std::vector<LegendEntry> legend;
  RECT pie{};     // bounding box of the pie's top face
  int pie_depth = 0;
  std::vector<Text> value_texts;  // values on bars or slices, where they fit

  // Centre of category slot p along the category axis.
  double slot_centre(int p) const;
  double slot_size() const;
  int value_pos(double v) const;  // pixel along the value axis
};

// Front face of each bar, in drawing order (back rows first).
struct Bar {
  RECT front{};
  int point = 0, series = 0, row = 0;
  double value = 0;
};
std::vector<Bar> bar_geometry(const Chart& chart, const Layout& layout);
// Offset of depth row r (0 = front).
POINT row_offset(const Layout& layout, int row);

// Slices as clockwise angles in degrees from twelve o'clock.
struct Slice {
  double from = 0, to = 0, share = 0;
  int colour = 0;
};
std::vector<Slice> pie_slices(const Chart& chart);
POINT pie_point(const RECT& box, double degrees, double radius_factor = 1.0);

Layout layout_chart(const Chart& chart, Fonts& fonts, HDC measure);
void paint_chart(const Chart& chart, const Layout& layout, const Fonts& fonts, HDC dc);

// Draws and writes the chart; answers true when the file was written.
bool save_bitmap(const Chart& chart, const char* path);
bool save_metafile(const Chart& chart, const char* path);
// The chart drawn into a 24-bit DIB section (for tests and the savers).
HBITMAP render_bitmap(const Chart& chart, void** bits);

}  // namespace gsw
