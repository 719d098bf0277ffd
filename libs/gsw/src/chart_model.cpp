// Chart data helpers, the palette, value scales and fonts.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "chart.h"

namespace gsw {

// Values lie point by point, with all series of one point side by side: with 3 series, point 2 of
// series 1 is at index 2 * 3 + 1 = 7. An index outside the chart or past the end of a short array
// reads as 0, and so do NaN and infinity, so callers can add results up without checks.
double Chart::value(int point, int s) const {
  size_t i = size_t(point) * series + s;
  if (point < 0 || s < 0 || point >= points || s >= series || i >= values.size()) return 0.0;
  double v = values[i];
  return std::isfinite(v) ? v : 0.0;
}

bool Chart::is_3d() const {
  return style == GSW_STYLE_PIE_3D || style == GSW_STYLE_BAR_3D || style == GSW_STYLE_TAPE_3D ||
         style == GSW_STYLE_AREA_3D;
}
bool Chart::horizontal() const {
  return (style == GSW_STYLE_BAR || style == GSW_STYLE_BAR_3D) && (flags & GSW_FLAG_HORIZONTAL);
}
// Depth rows win over stacking, so the two never hold together, and the painter can treat them as
// separate cases.
bool Chart::stacked() const {
  return (flags & GSW_FLAG_STACKED) && style != GSW_STYLE_LINE && style != GSW_STYLE_TAPE_3D && !depth_rows();
}
bool Chart::depth_rows() const {
  if (series < 2) return false;
  return style == GSW_STYLE_TAPE_3D || style == GSW_STYLE_AREA_3D ||
         (style == GSW_STYLE_BAR_3D && (flags & GSW_FLAG_DEPTH_ROWS));
}
bool Chart::colour_by_point() const {
  return series == 1 && points > 1 && legends.size() > 1 && (style == GSW_STYLE_BAR || style == GSW_STYLE_BAR_3D);
}

// With one series each point is a slice; with several, each series is one slice holding its total.
// Negative values count as 0 before they are added, so 5 and -3 give 5.
std::vector<double> Chart::slices() const {
  std::vector<double> out;
  if (series == 1) {
    for (int p = 0; p < points; ++p) out.push_back(std::max(0.0, value(p, 0)));
  } else {
    for (int s = 0; s < series; ++s) {
      double sum = 0;
      for (int p = 0; p < points; ++p) sum += std::max(0.0, value(p, s));
      out.push_back(sum);
    }
  }
  return out;
}

// Fifteen hues that stay apart from each other in print and for the
// common forms of colour blindness; muted enough for large areas.
static const COLORREF kPalette[15] = {
    RGB(0x4E, 0x79, 0xA7), RGB(0xF2, 0x8E, 0x2B), RGB(0xE1, 0x57, 0x59), RGB(0x76, 0xB7, 0xB2),
    RGB(0x59, 0xA1, 0x4F), RGB(0xED, 0xC9, 0x48), RGB(0xB0, 0x7A, 0xA1), RGB(0xFF, 0x9D, 0xA7),
    RGB(0x9C, 0x75, 0x5F), RGB(0xBA, 0xB0, 0xAC), RGB(0x2F, 0x4B, 0x7C), RGB(0xA0, 0x51, 0x95),
    RGB(0x8C, 0xD1, 0x7D), RGB(0x49, 0x98, 0x94), RGB(0xD3, 0x72, 0x95)};

COLORREF palette_colour(const Chart& chart, int index) {
  int n = std::clamp(chart.colours, 1, 15);
  // The double remainder also brings a negative index into range: with 15 colours, -1 gives 14.
  // With 4 colours, index 5 wraps to 1.
  return kPalette[((index % n) + n) % n];
}

// Up to 1 the factor scales towards black; above 1 it blends towards white, which is reached at 2.
// A channel of 100 becomes 139 at 1.25.
COLORREF shade(COLORREF c, double f) {
  auto ch = [f](int v) {
    double x = f <= 1 ? v * f : v + (255 - v) * (f - 1);
    return std::clamp(int(x + 0.5), 0, 255);
  };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

// Picks the smallest round step that covers the range in max_ticks parts, then widens both ends to
// whole steps. For 0 to 87 with 5 ticks, raw is 17.4 and mag 10, so step is 20 and hi becomes 100.
// Zero is pulled into the range first, and widening both ends can add a part beyond max_ticks.
Scale nice_scale(double lo, double hi, int max_ticks) {
  Scale s;
  lo = std::min(lo, 0.0);
  hi = std::max(hi, 0.0);
  // An all-zero chart would otherwise pass 0 to log10.
  if (hi - lo < 1e-12) hi = lo + 1;
  max_ticks = std::max(max_ticks, 2);
  double raw = (hi - lo) / max_ticks;
  double mag = std::pow(10.0, std::floor(std::log10(raw)));
  double step = mag;
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
    if (m == 2.5 && mag < 10) continue;  // 2.5 and 0.25 would need another decimal
    step = m * mag;
    if (step >= raw) break;
  }
  // Counts cannot be fractional; a scale of 0 to 3 hits ticks at whole hits.
  if (hi <= 5 && lo >= 0 && step < 1 && std::floor(hi) == hi) step = 1;
  s.step = step;
  // The tiny nudge keeps rounding noise from adding an empty step when the limit is already a
  // multiple of step.
  s.lo = std::floor(lo / step + 1e-9) * step;
  s.hi = std::ceil(hi / step - 1e-9) * step;
  if (s.hi <= s.lo) s.hi = s.lo + step;
  s.decimals = step >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
  if (step < 1 && std::fabs(step * std::pow(10.0, s.decimals) - std::round(step * std::pow(10.0, s.decimals))) > 1e-6)
    ++s.decimals;
  return s;
}

std::string format_value(double v, int decimals) {
  char buf[64];
  double a = std::fabs(v);
  // Large values keep the axis narrow with a unit letter.
  if (a >= 1e9) snprintf(buf, sizeof buf, "%gG", std::round(v / 1e7) / 100);
  else if (a >= 1e7) snprintf(buf, sizeof buf, "%gM", std::round(v / 1e4) / 100);
  else {
    snprintf(buf, sizeof buf, "%.*f", decimals, a);
    std::string digits = buf, frac;
    size_t dot = digits.find('.');
    if (dot != std::string::npos) frac = digits.substr(dot), digits.resize(dot);
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
      if (i && (digits.size() - i) % 3 == 0) grouped += ',';
      grouped += digits[i];
    }
    // The minus sign is dropped when the rounded digits are all zero, so -0.04 with one decimal
    // prints as 0.0.
    bool negative = v < 0 && std::round(a * std::pow(10.0, decimals)) != 0;
    return (negative ? "-" : "") + grouped + frac;
  }
  return buf;
}

Fonts::Fonts(const Chart& chart) : chart_(chart) {
  // Natural sizes follow the picture's height: a chart of about 360 pixels
  // gets 12-pixel labels.
  int base = std::clamp(chart.height / 30, 10, 18);
  const int natural[4] = {base * 3 / 2, base + 1, base, base};
  for (int e = 0; e < 4; ++e) {
    heights_[e] = std::max(8, natural[e] * std::clamp(chart.text[e].scale, 50, 200) / 100);
    // The legend is scaled twice, by its own text scale and then by legend_scale. A 12-pixel font
    // at 50 percent would come to 6 and is held at 8.
    if (e == GSW_TEXT_LEGEND) heights_[e] = std::max(8, heights_[e] * std::clamp(chart.legend_scale, 50, 200) / 100);
    fonts_[e] = make(e, heights_[e], false);
    vertical_[e] = make(e, heights_[e], true);
  }
}

Fonts::~Fonts() {
  for (int e = 0; e < 4; ++e) {
    DeleteObject(fonts_[e]);
    DeleteObject(vertical_[e]);
  }
}

// Both legend fonts are replaced, so handles to the old ones become invalid and must not be
// selected in a device context at this point. The height is taken as given, without the limits the
// constructor applies.
void Fonts::set_legend_height(int px) {
  int e = GSW_TEXT_LEGEND;
  DeleteObject(fonts_[e]);
  DeleteObject(vertical_[e]);
  heights_[e] = px;
  fonts_[e] = make(e, px, false);
  vertical_[e] = make(e, px, true);
}

HFONT Fonts::make(int element, int px, bool vertical) const {
  LOGFONTA lf{};
  // A negative height asks GDI for the character height without internal leading.
  lf.lfHeight = -px;
  lf.lfWeight = chart_.text[element].bold || element == GSW_TEXT_TITLE ? FW_BOLD : FW_NORMAL;
  // Angles are in tenths of a degree, so 900 turns the text to read upwards.
  lf.lfEscapement = lf.lfOrientation = vertical ? 900 : 0;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = ANTIALIASED_QUALITY;
  // Family 1 asks for a serif face; every other value the sans face.
  lf.lfPitchAndFamily = VARIABLE_PITCH | (chart_.text[element].family == 1 ? FF_ROMAN : FF_SWISS);
  lstrcpynA(lf.lfFaceName, chart_.text[element].family == 1 ? "Times New Roman" : "Tahoma", LF_FACESIZE);
  return CreateFontIndirectA(&lf);
}

}  // namespace gsw
