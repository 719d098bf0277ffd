// Chart files: a 24-bit Windows bitmap, or a placeable Windows metafile
// (the form word processors import). Both are written under a temporary
// name and renamed into place.
#include <cstring>
#include <string>
#include <vector>

#include "chart.h"
#include "vx_win_file.h"

namespace gsw {
namespace {

bool write_replacing(const char* path, const std::vector<uint8_t>& bytes) {
  return vxw::ReplaceFileWhole(path, bytes.data(), bytes.size());
}

template <typename T>
void append(std::vector<uint8_t>& out, const T& v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  out.insert(out.end(), p, p + sizeof v);
}

// Lays the chart out on a screen-compatible DC (metafile DCs cannot measure
// text) and paints it on dc.
void draw(const Chart& chart, HDC dc) {
  Fonts fonts(chart);
  HDC measure = CreateCompatibleDC(nullptr);
  Layout layout = layout_chart(chart, fonts, measure);
  DeleteDC(measure);
  paint_chart(chart, layout, fonts, dc);
}

#pragma pack(push, 1)
// Header that precedes a placeable metafile's records.
struct PlaceableHeader {
  uint32_t key;  // 0x9AC6CDD7
  uint16_t handle;
  int16_t left, top, right, bottom;  // picture frame in metafile units
  uint16_t units_per_inch;
  uint32_t reserved;
  uint16_t checksum;  // XOR of the ten words before it
};
#pragma pack(pop)
static_assert(sizeof(PlaceableHeader) == 22, "placeable metafile header is 22 bytes");

}  // namespace

HBITMAP render_bitmap(const Chart& chart, void** bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = chart.width;
  bi.bmiHeader.biHeight = chart.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
  if (!bitmap) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  draw(chart, dc);
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  return bitmap;
}

bool save_bitmap(const Chart& chart, const char* path) {
  void* bits = nullptr;
  HBITMAP bitmap = render_bitmap(chart, &bits);
  if (!bitmap) return false;
  uint32_t stride = ((uint32_t(chart.width) * 24 + 31) / 32) * 4;
  uint32_t image = stride * uint32_t(chart.height);
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  fh.bfSize = fh.bfOffBits + image;
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = chart.width;
  ih.biHeight = chart.height;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = image;
  ih.biXPelsPerMeter = ih.biYPelsPerMeter = 3780;  // 96 dots per inch
  std::vector<uint8_t> out;
  out.reserve(fh.bfSize);
  append(out, fh);
  append(out, ih);
  const auto* p = static_cast<const uint8_t*>(bits);
  out.insert(out.end(), p, p + image);
  DeleteObject(bitmap);
  return write_replacing(path, out);
}

bool save_metafile(const Chart& chart, const char* path) {
  HDC dc = CreateMetaFileA(nullptr);
  if (!dc) return false;
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetWindowExtEx(dc, chart.width, chart.height, nullptr);
  draw(chart, dc);
  HMETAFILE mf = CloseMetaFile(dc);
  if (!mf) return false;
  UINT size = GetMetaFileBitsEx(mf, 0, nullptr);
  std::vector<uint8_t> records(size);
  bool ok = size > 0 && GetMetaFileBitsEx(mf, size, records.data()) == size;
  DeleteMetaFile(mf);
  if (!ok) return false;
  PlaceableHeader h{};
  h.key = 0x9AC6CDD7;
  h.right = int16_t(chart.width);
  h.bottom = int16_t(chart.height);
  h.units_per_inch = 96;  // one unit per screen pixel
  const auto* words = reinterpret_cast<const uint16_t*>(&h);
  for (int i = 0; i < 10; ++i) h.checksum ^= words[i];
  std::vector<uint8_t> out;
  append(out, h);
  out.insert(out.end(), records.begin(), records.end());
  return write_replacing(path, out);
}

}  // namespace gsw
