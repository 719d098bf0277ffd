// The style wizard's live preview: a miniature report page drawn off-screen
// in the colours and fonts of CurrentStyle, and the 13-pixel colour strip
// every swatch and coloured area is stretched from.
#pragma once

#include <windows.h>

#include <string>

#include "style_settings.h"

namespace vxh {

// Where the parts of the preview go, in the drawing area's coordinates.
struct PreviewParts {
  RECT title, section, text, table;
};

// The sample rows A to D in the order the preview shows them for a sort
// column 0-3 (ascending by that column), as the letters ("CDAB").
std::string PreviewRowOrder(int sort_column);

// Draws the preview page of the given size into dc (an off-screen bitmap
// is the caller's), rebuilding the colour strip when it is stale.
void PaintStylePreview(HDC dc, int width, int height, const PreviewParts& parts, StyleSettings& s);
// WM_DRAWITEM of a page's preview control: draws off-screen, then copies.
void DrawStylePreview(HWND page, const DRAWITEMSTRUCT* item);
// A placeholder's rectangle in the preview control's client coordinates.
RECT GetPreviewPartRect(HWND page, int placeholder_id);

void FillWithStyleColor(HDC dc, StyleSettings& s, int slot, const RECT& rect);
void RebuildColorStrip(HDC dc, StyleSettings& s);
HBITMAP CreateColorStrip(HDC dc, const StyleSettings& s);

void DrawCellBorder3D(HDC dc, const RECT& rect, COLORREF grey, COLORREF white);
void DrawRectOutline(HDC dc, const RECT& rect, int width, COLORREF color);
// Draws an image's bitmap into rect, once from its top-left corner or tiled.
void DrawImageBitmap(HDC dc, const BITMAPINFOHEADER* header, HBITMAP bitmap, HPALETTE palette, const RECT& rect,
                     bool force_background, bool tile);

}  // namespace vxh
