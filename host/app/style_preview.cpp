// The preview of the style wizard's pages. Everything is drawn into a
// memory bitmap and copied in one piece, so editing does not flicker.
#include "style_preview.h"

#include <algorithm>
#include <cstdlib>

#include "option_dialog_ids.h"
#include "vx_ui.h"

namespace vxh {
namespace {

// Draws a sample report page from the style record: background, title, section bar, description,
// then a table of one title band, one header row and four sorted sample rows. DrawStylePreview
// answers the owner-draw message, asks the dialog's placeholder controls where each part goes, and
// has PaintStylePreview paint into a memory bitmap that is copied to the screen. Filled areas are
// stretched from a strip with one pixel per colour slot, cached in the record, while text colours
// come straight from the colour array. Code that changes a colour must therefore mark the strip
// stale, or fills keep the old colour.
const char* const kHeader[4] = {"Hits", "Hits%", "User", "User%"};
// The four rows are known as A to D. The cells stay text because they are drawn as they are;
// sorting reads their leading number.
const char* const kSample[4][4] = {
    {"128", "75%", "32", "42%"}, {"187", "12%", "79", "46%"}, {"2887", "26%", "13", "71%"}, {"5987", "66%", "17", "3%"}};

// Slots as indexes 0-12.
enum {
  // These values index both the colour array and the strip's pixels, so the order must match
  // kColorKeys and kResetColors in the settings code.
  kPageBack, kPageText, kSectionBack, kSectionText, kTitleBack, kTitleText, kSubBack, kSubText,
  kOddBack, kOddText, kEvenBack, kEvenText, kFrame
};
// Same order as kFontKeys and kResetFonts.
enum { kFontStandard, kFontSection, kFontTitle, kFontSubTitle, kFontTable };

// Holds a font selected into a device context for the lifetime of the object. The context must
// outlive it, and nested objects must end in reverse order, which block scope ensures.
class Font {
 public:
  Font(HDC dc, const std::string& face, int points, int weight) {
    // Points to pixels; the minus sign asks for character height rather than cell height. 9 points
    // at 96 dots per inch give -12.
    int height = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font_ = CreateFontA(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                        CLIP_DEFAULT_PRECIS, PROOF_QUALITY, FF_ROMAN, face.c_str());
    dc_ = dc;
    // If no font could be made, the context keeps the one it has and the destructor has nothing to
    // undo.
    old_ = font_ ? SelectObject(dc, font_) : nullptr;
  }
  ~Font() {
    // The old font goes back first, because a font must not be deleted while it is selected.
    if (old_) SelectObject(dc_, old_);
    if (font_) DeleteObject(font_);
  }
  // A copy would delete the same font twice.
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

// The meaning of x and y depends on align, which stays set in the context; drawing all text
// through here means no call inherits another's alignment.
void text_at(HDC dc, int x, int y, UINT align, const char* text) {
  SetTextAlign(dc, align);
  TextOutA(dc, x, y, text, lstrlenA(text));
}

// Steps in past the border lines: {0, 0, 50, 20} becomes {2, 2, 49, 19}.
RECT inside_cell(RECT r) { return {r.left + 2, r.top + 2, r.right - 1, r.bottom - 1}; }

// One row of the sample table: 1 the header, 2-5 the sample rows in order.
void DrawPreviewTableRow(HDC dc, StyleSettings& s, const RECT& table, int row, int height, const std::string& order) {
  const int W = s.frame_width;
  // Each band starts one pixel above its row, so neighbours overlap by one line. With the table at
  // top 10 and height 20, row 1 spans 29 to 50 and row 2 spans 49 to 70.
  RECT band = {table.left, table.top + row * height - 1, table.right, table.top + row * height + height};
  const bool header = row == 1;
  const bool odd = row == 2 || row == 4;
  int fill = header ? kSubBack : odd ? kOddBack : kEvenBack;
  int ink = header ? kSubText : odd ? kOddText : kEvenText;
  Font font(dc, header ? s.fonts[kFontSubTitle] : s.fonts[kFontTable], header ? 10 : 9, header ? FW_BOLD : FW_NORMAL);
  if (W != 0) {
    DrawCellBorder3D(dc, band, RGB(0x80, 0x80, 0x80), RGB(0xFF, 0xFF, 0xFF));
    band = inside_cell(band);
  }
  FillWithStyleColor(dc, s, fill, band);
  SetTextColor(dc, s.colors[ink]);
  // A fifth of the band per column leaves room for the row label even when all four columns are
  // shown.
  const int C = (band.right - band.left) / 5;
  int n = 0;
  for (bool shown : s.column_shown) n += shown ? 1 : 0;
  int k = 0;
  for (int column = 0; column < kStyleColumnCount; ++column) {
    if (!s.column_shown[column]) continue;
    // Columns are packed to the right edge. In a band from 0 to 200 with three shown, C is 40 and
    // the left edges are 80, 120 and 160.
    int left = band.right - (n - k) * C;
    ++k;
    if (W != 0) {
      // Each cell reaches to the band's right edge and the next one is painted over its right
      // part, so the cells must be drawn from left to right.
      RECT cell = {left, band.top, band.right, band.bottom};
      DrawCellBorder3D(dc, cell, RGB(0x80, 0x80, 0x80), RGB(0xFF, 0xFF, 0xFF));
      cell = inside_cell(cell);
      FillWithStyleColor(dc, s, fill, cell);
    }
    // The order letter picks the sample row: with order "BCDA", table row 2 shows sample B, index
    // 1. The header takes the first branch, so row - 2 is never used as an index for it.
    const char* text = header ? kHeader[column] : kSample[order[row - 2] - 'A'][column];
    const int y = band.bottom - 1;
    if (header || s.alignment == kAlignCenter)
      text_at(dc, left + C / 2 + 1, y, TA_CENTER | TA_BOTTOM, text);
    else if (s.alignment == kAlignLeft)
      text_at(dc, left + 1, y, TA_LEFT | TA_BOTTOM, text);
    else
      text_at(dc, left + C - 1, y, TA_RIGHT | TA_BOTTOM, text);
  }
  text_at(dc, table.left + 3, band.bottom - 1, TA_LEFT | TA_BOTTOM, header ? "Sub Title" : odd ? "Odd Row" : "EvenRow");
}

}  // namespace

// For column 1 the numbers are 75, 12, 26 and 66, which gives "BCDA". A column outside 0 to 3
// keeps the stored order, and equal values would keep theirs because the sort is stable.
std::string PreviewRowOrder(int sort_column) {
  std::string order = "ABCD";
  if (sort_column < 0 || sort_column > 3) return order;
  std::stable_sort(order.begin(), order.end(), [&](char a, char b) {
    // atoi stops at the percent sign, so "75%" compares as 75.
    return std::atoi(kSample[a - 'A'][sort_column]) < std::atoi(kSample[b - 'A'][sort_column]);
  });
  return order;
}

// Makes a bitmap one pixel high in which pixel i has colour i. The caller owns it; the result is
// null when it cannot be created.
HBITMAP CreateColorStrip(HDC dc, const StyleSettings& s) {
  // 32 bits a pixel, so the swatches show the exact colours written.
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kStyleColorCount;
  info.bmiHeader.biHeight = 1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP strip = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!strip || !bits) return strip;
  auto* pixels = static_cast<DWORD*>(bits);
  for (int i = 0; i < kStyleColorCount; ++i) {
    COLORREF c = s.colors[i];
    // A COLORREF keeps red in its lowest byte, a 32-bit pixel keeps blue there, so red and blue
    // change places.
    pixels[i] = (static_cast<DWORD>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  GdiFlush();
  return strip;
}

// The record owns the strip, so the old one is deleted before it is replaced. If creation fails,
// the null handle makes the next fill try again.
void RebuildColorStrip(HDC dc, StyleSettings& s) {
  if (s.color_strip) DeleteObject(s.color_strip);
  s.color_strip = CreateColorStrip(dc, s);
  s.strip_stale = false;
}

void FillWithStyleColor(HDC dc, StyleSettings& s, int slot, const RECT& r) {
  if (s.strip_stale || !s.color_strip) RebuildColorStrip(dc, s);
  // An empty rectangle, such as a tiny cell after its border is taken off, draws nothing.
  if (!s.color_strip || r.right <= r.left || r.bottom <= r.top) return;
  // Stretches the single pixel at x = slot, y = 0 over the whole rectangle.
  VXUI_Stretch256ColorBitmapWithOffsets(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, s.color_strip, slot, 0,
                                        1, 1, SRCCOPY);
}

void DrawCellBorder3D(HDC dc, const RECT& r, COLORREF grey, COLORREF white) {
  HPEN grey_pen = CreatePen(PS_SOLID, 1, grey), white_pen = CreatePen(PS_SOLID, 1, white);
  HGDIOBJ old = SelectObject(dc, white_pen);
  auto line = [&](int x1, int y1, int x2, int y2) {
    // LineTo leaves out the end point, so each line covers its start but not its last pixel.
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
  };
  // The rectangle's right and bottom are exclusive; the last pixels inside it are one less.
  const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
  // Left and top: white outside, grey inside.
  line(l, b, l, t);
  line(l, t, rr, t);
  SelectObject(dc, grey_pen);
  line(l + 1, b - 1, l + 1, t + 1);
  line(l + 1, t + 1, rr - 1, t + 1);
  // Right and bottom: grey outside, white inside.
  line(rr, t, rr, b);
  // One further to the right, so that the corner pixel is drawn too.
  line(l, b, rr + 1, b);
  SelectObject(dc, white_pen);
  line(rr - 1, t + 1, rr - 1, b - 1);
  line(l + 1, b - 1, rr, b - 1);
  // Both pens must be out of the context before they are deleted.
  SelectObject(dc, old);
  DeleteObject(grey_pen);
  DeleteObject(white_pen);
}

void DrawRectOutline(HDC dc, const RECT& r, int width, COLORREF color) {
  // A pen of width 0 would still draw one pixel, so no outline has to be handled here.
  if (width <= 0) return;
  // PS_INSIDEFRAME keeps a thick line within the rectangle, and the null brush leaves the inside
  // untouched.
  HPEN pen = CreatePen(PS_INSIDEFRAME, width, color);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

void DrawImageBitmap(HDC dc, const BITMAPINFOHEADER* header, HBITMAP bitmap, HPALETTE palette, const RECT& r,
                     bool force_background, bool tile) {
  if (!bitmap || !header) return;
  HDC mem = CreateCompatibleDC(dc);
  if (!mem) return;
  HPALETTE old_palette = nullptr;
  if (palette) {
    old_palette = SelectPalette(dc, palette, force_background);
    RealizePalette(dc);
  }
  HGDIOBJ old = SelectObject(mem, bitmap);
  // A negative height only marks a top-down bitmap; the tiling step needs the size.
  const int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  // A zero width or height would make the tiling loops endless.
  if (tile && w > 0 && h > 0) {
    // Tiles start at the top-left corner and may run past the edge: a width of 250 with 100-pixel
    // tiles starts them at 0, 100 and 200.
    for (int y = r.top; y < r.bottom; y += h)
      for (int x = r.left; x < r.right; x += w) BitBlt(dc, x, y, w, h, mem, 0, 0, SRCCOPY);
  } else {
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, SRCCOPY);
  }
  // A bitmap can be selected into only one context at a time, so it is released for the next
  // drawing.
  SelectObject(mem, old);
  if (old_palette) SelectPalette(dc, old_palette, TRUE);
  DeleteDC(mem);
}

void PaintStylePreview(HDC dc, int width, int height, const PreviewParts& p, StyleSettings& s) {
  if (s.strip_stale || !s.color_strip) RebuildColorStrip(dc, s);
  RECT all = {0, 0, width, height};
  // Without a loaded picture the page falls back to its background colour, even when the style
  // names an image.
  if (s.use_background_image && HoldsImage(s.background))
    DrawImageBitmap(dc, s.background.bmh, s.background.hBitmap, nullptr, all, false, true);
  else
    FillWithStyleColor(dc, s, kPageBack, all);
  // Text must not paint its own background over the fills and the image.
  SetBkMode(dc, TRANSPARENT);
  {
    Font f(dc, s.fonts[kFontStandard], 16, FW_BOLD);
    SetTextColor(dc, s.colors[kPageText]);
    text_at(dc, (p.title.left + p.title.right) / 2, p.title.top, TA_CENTER | TA_TOP, "Vexlanes Report");
  }
  {
    FillWithStyleColor(dc, s, kSectionBack, p.section);
    DrawRectOutline(dc, p.section, 1, RGB(0, 0, 0));
    Font f(dc, s.fonts[kFontSection], 17, FW_BOLD);
    SetTextColor(dc, s.colors[kSectionText]);
    text_at(dc, p.section.left + 2, p.section.top + 2, TA_LEFT | TA_TOP, "Section Title");
  }
  {
    Font f(dc, s.fonts[kFontStandard], 9, FW_NORMAL);
    SetTextColor(dc, s.colors[kPageText]);
    text_at(dc, p.text.left, p.text.top, TA_LEFT | TA_TOP, "Some Description Text Here...");
  }
  const RECT& t = p.table;
  // A sixth each for the title band and the five rows: 120 pixels give 20 per row, and row 5 ends
  // at the table's bottom.
  const int W = s.frame_width, H = (t.bottom - t.top) / 6;
  // Width 0 draws no borders, 1 only the cell borders, and from 2 an outer frame is added around
  // the table.
  if (W > 1) {
    RECT outer = {t.left - W, t.top - W - 4, t.right + W, t.bottom + W - 2};
    VXUI_DrawKarstPolygons(dc, &outer, W, RGB(0xFF, 0xFF, 0xFF), RGB(0x80, 0x80, 0x80), TRUE);
  }
  RECT band = {t.left, t.top - 4, t.right, t.top + H};
  if (W != 0) {
    DrawCellBorder3D(dc, band, RGB(0x80, 0x80, 0x80), RGB(0xFF, 0xFF, 0xFF));
    band = inside_cell(band);
  }
  FillWithStyleColor(dc, s, kTitleBack, band);
  {
    Font f(dc, s.fonts[kFontTitle], 14, FW_BOLD);
    SetTextColor(dc, s.colors[kTitleText]);
    text_at(dc, (band.left + band.right) / 2, band.bottom - 1, TA_CENTER | TA_BOTTOM, "Table Title");
  }
  const std::string order = PreviewRowOrder(s.sort_column);
  for (int row = 1; row <= 5; ++row) DrawPreviewTableRow(dc, s, t, row, H, order);
}

RECT GetPreviewPartRect(HWND page, int placeholder_id) {
  RECT r = {};
  HWND part = GetDlgItem(page, placeholder_id);
  if (!part) return r;
  GetWindowRect(part, &r);
  // Maps the rectangle's two corners together from screen coordinates. A placeholder that does not
  // exist gives an empty rectangle.
  MapWindowPoints(nullptr, GetDlgItem(page, IDC_STYLE_PREVIEW), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void DrawStylePreview(HWND page, const DRAWITEMSTRUCT* item) {
  const int w = item->rcItem.right - item->rcItem.left, h = item->rcItem.bottom - item->rcItem.top;
  HDC mem = CreateCompatibleDC(item->hDC);
  if (!mem) return;
  HBITMAP bitmap = VXUI_GetCompatibleBitmap(item->hDC, w, h);
  if (!bitmap) {
    DeleteDC(mem);
    return;
  }
  HGDIOBJ old = SelectObject(mem, bitmap);
  PreviewParts parts = {GetPreviewPartRect(page, IDC_STYLE_PREVIEW_TITLE),
                        GetPreviewPartRect(page, IDC_STYLE_PREVIEW_SECTION),
                        GetPreviewPartRect(page, IDC_STYLE_PREVIEW_TEXT),
                        GetPreviewPartRect(page, IDC_STYLE_PREVIEW_TABLE)};
  // The memory bitmap starts at 0, 0 like the placeholder rectangles; the item's own offset is
  // applied only in the copy below.
  PaintStylePreview(mem, w, h, parts, CurrentStyle());
  BitBlt(item->hDC, item->rcItem.left, item->rcItem.top, w, h, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteObject(bitmap);
  DeleteDC(mem);
}

}  // namespace vxh
