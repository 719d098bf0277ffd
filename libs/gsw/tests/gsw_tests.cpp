#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "chart.h"
#include "vx_testkit.h"

using namespace gsw;

namespace {

// A drawn chart whose pixels can be read, top row 0.
struct Picture {
  HBITMAP bitmap = nullptr;
  void* bits = nullptr;
  int w, h;
  explicit Picture(const Chart& c) : w(c.width), h(c.height) { bitmap = render_bitmap(c, &bits); }
  ~Picture() { DeleteObject(bitmap); }
  COLORREF at(int x, int y) const {
    int stride = ((w * 24 + 31) / 32) * 4;
    const auto* p = static_cast<const unsigned char*>(bits) + size_t(h - 1 - y) * stride + x * 3;
    return RGB(p[2], p[1], p[0]);
  }
};

Layout lay_out(const Chart& c) {
  Fonts fonts(c);
  HDC dc = CreateCompatibleDC(nullptr);
  Layout l = layout_chart(c, fonts, dc);
  DeleteDC(dc);
  return l;
}

bool overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
bool inside(const RECT& a, const RECT& outer) {
  return a.left >= outer.left && a.top >= outer.top && a.right <= outer.right && a.bottom <= outer.bottom;
}

Chart timeline(int points, int series) {
  Chart c;
  c.width = 672;
  c.height = 358;
  c.points = points;
  c.series = series;
  for (int p = 0; p < points; ++p)
    for (int s = 0; s < series; ++s) c.values.push_back(100.0 + 40 * std::sin(p * 0.7 + s) * (s + 1) + s * 30);
  for (int p = 0; p < points; ++p) c.labels.push_back("Day " + std::to_string(p + 1));
  for (int s = 0; s < series; ++s) c.legends.push_back(std::to_string(s + 1) + ". /section/page" + std::to_string(s) + ".html");
  c.title = "Most Requested Pages";
  c.left_title = "Hits";
  c.bottom_title = "Report period";
  return c;
}

}  // namespace

// A pie of 25 and 75 starts at twelve o'clock and turns clockwise: around a
// circle at half the radius a quarter of the samples are the first colour,
// all between twelve and three o'clock.
TEST(Pie, SlicesAreDrawnInProportion) {
  for (int style : {GSW_STYLE_PIE, GSW_STYLE_PIE_3D}) {
    Chart c;
    c.width = c.height = 300;
    c.style = style;
    c.flags = 0x9800;
    c.points = 2;
    c.series = 1;
    c.values = {25, 75};
    c.legends = {" /a", " /b"};
    Picture pic(c);
    Layout l = lay_out(c);
    COLORREF first = palette_colour(c, 0), second = palette_colour(c, 1);
    int n_first = 0, n_second = 0, samples = 720;
    for (int i = 0; i < samples; ++i) {
      double deg = i * 360.0 / samples;
      // Clear of the slice edges and the value texts at 0.64 of the radius.
      POINT p = pie_point(l.pie, deg, 0.4);
      COLORREF px = pic.at(p.x, p.y);
      if (px == first) {
        ++n_first;
        EXPECT_LT(deg, 91.0) << style;
      } else if (px == second) {
        ++n_second;
      }
    }
    EXPECT_NEAR(double(n_first) / samples, 0.25, 0.015) << style;
    EXPECT_NEAR(double(n_second) / samples, 0.75, 0.03) << style;  // a few samples fall on the text
  }
}

TEST(Pie, ShareTextsSitInsideTheirSlices) {
  Chart c;
  c.width = 400;
  c.height = 300;
  c.style = GSW_STYLE_PIE;
  c.flags = 0x9800;
  c.points = 4;
  c.series = 1;
  c.values = {50, 30, 19.5, 0.5};  // the last slice is too thin for its text
  Layout l = lay_out(c);
  ASSERT_EQ(l.value_texts.size(), 3u);
  EXPECT_EQ(l.value_texts[0].text, "50%");
  for (const Text& t : l.value_texts) EXPECT_TRUE(inside(t.box, l.pie)) << t.text;
}

// Every chart kind the report writer asks for, as items and as timeline.
TEST(Render, EveryKindDrawsAtTheRequestedSize) {
  struct Kind {
    int style, flags;
  };
  const Kind kinds[] = {{4, 0x2008}, {3, 0x2008}, {4, 8},      {3, 8},      {4, 0x408}, {2, 0x9800},
                        {1, 0x9800}, {14, 0xC},   {8, 0xC},    {13, 0xC},   {6, 0x200C}, {4, 0xA08},
                        {3, 0xA08},  {4, 0x2A08}, {3, 0x2A08}, {4, 0x808}};
  vxtest::TempFolder tmp;
  for (const Kind& k : kinds) {
    for (int series : {1, 5}) {
      Chart c = timeline(series == 1 ? 10 : 12, series);
      c.style = k.style;
      c.flags = k.flags;
      c.width = 500 + series;
      c.height = 260;
      std::string name = std::to_string(k.style) + "_" + std::to_string(k.flags) + "_" + std::to_string(series);
      std::string bmp = tmp.file(name + ".bmp"), wmf = tmp.file(name + ".wmf");
      ASSERT_TRUE(save_bitmap(c, bmp.c_str())) << name;
      ASSERT_TRUE(save_metafile(c, wmf.c_str())) << name;
      std::string b = tmp.read(name + ".bmp");
      ASSERT_GT(b.size(), 54u);
      BITMAPINFOHEADER h;
      memcpy(&h, b.data() + 14, sizeof h);
      EXPECT_EQ(h.biWidth, c.width) << name;
      EXPECT_EQ(h.biHeight, c.height) << name;
      EXPECT_EQ(b.size(), 54u + size_t(((c.width * 3 + 3) / 4) * 4) * c.height) << name;
      std::string m = tmp.read(name + ".wmf");
      uint32_t key;
      memcpy(&key, m.data(), 4);
      EXPECT_EQ(key, 0x9AC6CDD7u) << name;

      // The first series' colour shows somewhere: the data was drawn.
      Picture pic(c);
      COLORREF want = palette_colour(c, 0);
      bool seen = false;
      Layout l = lay_out(c);
      for (int y = 0; y < c.height && !seen; ++y)
        for (int x = 0; x < c.width && !seen; ++x) {
          POINT pt{x, y};
          bool in_legend = !l.legend.empty() && PtInRect(&l.legend[0].swatch, pt);
          seen = !in_legend && pic.at(x, y) == want;
        }
      EXPECT_TRUE(seen) << name;
    }
  }
}

// Legends show whole labels: a long one wraps, and two labels that differ
// only at their end still read apart.
TEST(Legend, ShowsWholeLabelsWrappedWhereTheyAreLong) {
  Chart c = timeline(12, 3);
  c.legends = {"1. 198.51.100.2", "2. 198.51.100.21",
               "3. http://www.example.com/a/rather/long/path/to/the/page/that/was/asked/for.html"};
  Layout l = lay_out(c);
  ASSERT_EQ(l.legend.size(), 3u);
  for (size_t i = 0; i < l.legend.size(); ++i) {
    std::string shown = l.legend[i].text.text;
    // Lines break after a separator (a blank there is not shown), so the
    // whole label is the lines put together.
    auto letters = [](const std::string& text) {
      std::string kept;
      for (char ch : text)
        if (ch != '\n' && ch != ' ') kept += ch;
      return kept;
    };
    EXPECT_EQ(letters(shown), letters(c.legends[i])) << shown;
    EXPECT_TRUE(inside(l.legend[i].text.box, l.picture)) << i;
    EXPECT_FALSE(overlap(l.legend[i].text.box, l.plot)) << i;
    if (i) {
      EXPECT_FALSE(overlap(l.legend[i].text.box, l.legend[i - 1].text.box)) << i;
    }
  }
  EXPECT_NE(l.legend[2].text.text.find('\n'), std::string::npos);
  EXPECT_LE(l.legend[2].text.box.right - l.legend[2].swatch.left, c.width * 0.4);
}

TEST(Legend, KeepsFifteenEntriesApartAndShortensLongOnes) {
  Chart c = timeline(12, 20);
  c.height = 200;  // too low for fifteen rows at the natural size
  c.legends.clear();
  for (int i = 0; i < 20; ++i)
    c.legends.push_back(std::to_string(i + 1) + ". http://www.example.com/a/very/long/path/to/some/page/number" +
                        std::to_string(i) + ".html");
  Layout l = lay_out(c);
  ASSERT_EQ(l.legend.size(), 15u);
  for (size_t i = 0; i < l.legend.size(); ++i) {
    EXPECT_TRUE(inside(l.legend[i].text.box, l.picture)) << i;
    EXPECT_FALSE(overlap(l.legend[i].text.box, l.plot)) << i;
    // Too many to show whole: shortened in the middle, never reading like another.
    EXPECT_NE(l.legend[i].text.text.find("..."), std::string::npos) << l.legend[i].text.text;
    if (i) {
      EXPECT_FALSE(overlap(l.legend[i].text.box, l.legend[i - 1].text.box)) << i;
    }
    for (size_t j = 0; j < i; ++j) EXPECT_NE(l.legend[i].text.text, l.legend[j].text.text) << i << " " << j;
  }
  // Labels that differ only in their middle still read apart.
  c.legends.clear();
  for (int i = 0; i < 15; ++i)
    c.legends.push_back("http://www.example.com/a/very/long/path/" + std::to_string(100 + i) +
                        "/to/some/page/number/on/the/site/index.html");
  l = lay_out(c);
  ASSERT_EQ(l.legend.size(), 15u);
  for (size_t i = 0; i < l.legend.size(); ++i)
    for (size_t j = 0; j < i; ++j) EXPECT_NE(l.legend[i].text.text, l.legend[j].text.text) << i << " " << j;
  EXPECT_LE(l.legend[0].text.box.right - l.legend[0].swatch.left, c.width * 0.4);
}

// Long or many category labels turn vertical, shorten, and thin out; none
// touches another text or the plot.
TEST(Labels, NeverOverlap) {
  struct Case {
    int points, style, flags;
    const char* label;
  };
  const Case cases[] = {
      {7, 3, 8, "Mon"},                                         // fits side by side
      {31, 3, 8, "Saturday 31 December 2024"},                  // vertical
      {50, 4, 0x2008, "http://www.example.com/a/long/path/x"},  // vertical and thinned
      {50, 3, 0xA08, "http://www.example.com/a/long/path/y"},   // horizontal bars
      {12, 4, 0x2A08, "A fairly long category name here"},
  };
  for (const Case& k : cases) {
    Chart c = timeline(k.points, 3);
    c.style = k.style;
    c.flags = k.flags;
    c.labels.clear();
    for (int p = 0; p < k.points; ++p) c.labels.push_back(std::string(k.label) + std::to_string(p));
    Layout l = lay_out(c);
    ASSERT_FALSE(l.category_labels.empty()) << k.points;
    std::vector<RECT> texts;
    for (auto& t : l.category_labels) texts.push_back(t.box);
    for (auto& t : l.value_labels) texts.push_back(t.box);
    for (auto& e : l.legend) texts.push_back(e.text.box);
    texts.push_back(l.title.box);
    texts.push_back(l.left_title.box);
    texts.push_back(l.bottom_title.box);
    for (size_t i = 0; i < texts.size(); ++i) {
      if (IsRectEmpty(&texts[i])) continue;
      EXPECT_TRUE(inside(texts[i], l.picture)) << k.points << " text " << i;
      for (size_t j = i + 1; j < texts.size(); ++j)
        EXPECT_FALSE(overlap(texts[i], texts[j])) << k.points << " texts " << i << " and " << j;
    }
    for (auto& t : l.category_labels) EXPECT_FALSE(overlap(t.box, l.plot)) << k.points;
    if (k.points == 7) {
      EXPECT_EQ(l.label_mode, LabelMode::Horizontal);
      EXPECT_EQ(l.category_labels.size(), 7u);
    }
    if (k.points == 31 && k.flags == 8) {
      EXPECT_EQ(l.label_mode, LabelMode::Vertical);
    }
  }
}

TEST(Scale, TicksAndNumbersReadWell) {
  Scale s = nice_scale(0, 87, 5);
  EXPECT_EQ(s.step, 20);
  EXPECT_EQ(s.hi, 100);
  s = nice_scale(0, 3, 8);  // whole hits only
  EXPECT_EQ(s.step, 1);
  s = nice_scale(0, 0.37, 4);
  EXPECT_DOUBLE_EQ(s.step, 0.1);
  EXPECT_EQ(s.decimals, 1);
  EXPECT_EQ(nice_scale(0, 10, 4).step, 5);  // not 2.5: ticks stay whole numbers
  EXPECT_EQ(nice_scale(0, 1000, 4).step, 250);
  EXPECT_EQ(format_value(1234567, 0), "1,234,567");
  EXPECT_EQ(format_value(-1234.5, 1), "-1,234.5");
  EXPECT_EQ(format_value(25000000, 0), "25M");
  EXPECT_EQ(format_value(0, 2), "0.00");
}
