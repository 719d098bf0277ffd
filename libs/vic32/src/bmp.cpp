// Windows bitmap files: uncompressed 1, 4, 8, 24 and 32 bits per pixel,
// bottom-up or top-down. Every size read from the file is checked against
// the file's length before use.
#include <algorithm>
#include <cstring>

#include "raster.h"
#include "vx_win_barrier.h"

using namespace vic;

namespace {

// Reads the whole file into memory, turns it into a Raster with the top row first, and passes that
// to raster_to_image to fill the descriptor. Both entry points go through parse_header: bmpinfo
// stops there, while loadbmp goes on to the colour table and rows, relying on the size and depth
// limits already enforced. The little-endian readers u32 and u16 check no bounds, so each caller
// must first prove that the bytes exist.
uint32_t u32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Checks the file and header; fills the header with the height made
// positive. Answers 0 or a VIC_ code.
int parse_header(const std::vector<uint8_t>& f, BITMAPINFOHEADER& h, bool& top_down) {
  // 14 bytes of file header plus a 40-byte info header; this covers the fixed offsets read below,
  // up to byte 53.
  if (f.size() < 14 + 40 || f[0] != 'B' || f[1] != 'M') return VIC_BAD_FORMAT;
  uint32_t header_size = u32(&f[14]);
  // Added in 64 bits, because a header size near 2^32 would wrap round and pass.
  if (header_size < 40 || 14 + uint64_t(header_size) > f.size()) return VIC_BAD_FORMAT;
  memset(&h, 0, sizeof h);
  h.biSize = sizeof h;
  h.biWidth = LONG(u32(&f[18]));
  LONG height = LONG(u32(&f[22]));
  h.biPlanes = u16(&f[26]);
  h.biBitCount = u16(&f[28]);
  h.biCompression = u32(&f[30]);
  h.biSizeImage = u32(&f[34]);
  h.biXPelsPerMeter = LONG(u32(&f[38]));
  h.biYPelsPerMeter = LONG(u32(&f[42]));
  h.biClrUsed = u32(&f[46]);
  h.biClrImportant = u32(&f[50]);
  top_down = height < 0;
  // INT32_MIN has no positive counterpart, so it must be refused before the negation.
  if (height == INT32_MIN) return VIC_BAD_FORMAT;
  h.biHeight = top_down ? -height : height;
  if (h.biWidth < 1 || h.biHeight < 1 || h.biWidth > kMaxSide || h.biHeight > kMaxSide ||
      int64_t(h.biWidth) * h.biHeight > kMaxPixels)
    return VIC_BAD_FORMAT;
  int b = h.biBitCount;
  if (b != 1 && b != 4 && b != 8 && b != 24 && b != 32) return VIC_UNSUPPORTED;
  // With a 40-byte header the three masks follow it at offset 54, hence the 66 bytes demanded
  // below.
  bool bitfields32 = b == 32 && h.biCompression == BI_BITFIELDS;
  if (h.biCompression != BI_RGB && !bitfields32) return VIC_UNSUPPORTED;
  // Only the usual masks (blue in the low byte) read as plain 32 bits.
  if (bitfields32 && (f.size() < 66 || u32(&f[54]) != 0xFF0000 || u32(&f[58]) != 0xFF00 || u32(&f[62]) != 0xFF))
    return VIC_UNSUPPORTED;
  return VIC_OK;
}

}  // namespace

extern "C" VIC32_API int WINAPI bmpinfo(const char* file_name, BITMAPINFOHEADER* header) try {
  if (!file_name || !header) return VIC_BAD_ARGUMENT;
  std::vector<uint8_t> f;
  if (!read_file(file_name, f)) return VIC_OPEN_FAILED;
  bool top_down = false;
  return parse_header(f, *header, top_down);
} VXW_BARRIER(VIC_NO_MEMORY)

extern "C" VIC32_API int WINAPI loadbmp(const char* file_name, ImageDescriptor* desc) try {
  if (!file_name) return VIC_BAD_ARGUMENT;
  if (!image_holds(desc)) return VIC_NO_IMAGE;
  std::vector<uint8_t> f;
  if (!read_file(file_name, f)) return VIC_OPEN_FAILED;
  BITMAPINFOHEADER h;
  bool top_down = false;
  if (int rc = parse_header(f, h, top_down)) return rc;

  Raster r;
  r.width = h.biWidth;
  r.height = h.biHeight;
  int bits = h.biBitCount;
  // Rows are padded to 4 bytes: 10 pixels at 4 bits give (40 + 31) / 32 = 2 words, so 8 bytes.
  uint64_t stride = ((uint64_t(r.width) * bits + 31) / 32) * 4;
  uint64_t pixel_offset = u32(&f[10]);
  // This one test keeps all the row pointers below inside the file.
  if (pixel_offset + stride * r.height > f.size()) return VIC_BAD_FORMAT;

  if (bits <= 8) {
    r.indexed = true;
    uint32_t entries = h.biClrUsed ? h.biClrUsed : 1u << bits;
    if (entries > (1u << bits)) return VIC_BAD_FORMAT;
    uint64_t table = 14 + uint64_t(u32(&f[14]));
    // The colour table starts after the header's own stated size and must end before the pixels
    // begin.
    if (table + entries * 4 > pixel_offset) return VIC_BAD_FORMAT;
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* q = &f[table + i * 4];
      r.palette.push_back(Rgb{q[2], q[1], q[0]});
    }
    r.pixels.resize(size_t(r.width) * r.height);
  } else {
    r.pixels.resize(size_t(r.width) * r.height * 3);
  }
  int per_byte = bits <= 8 ? 8 / bits : 1, mask = (1 << std::min(bits, 8)) - 1;
  for (int y = 0; y < r.height; ++y) {
    const uint8_t* row = &f[pixel_offset + stride * (top_down ? y : r.height - 1 - y)];
    for (int x = 0; x < r.width; ++x) {
      size_t i = size_t(y) * r.width + x;
      if (bits <= 8) {
        // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 reads byte 1 with shift 7
        // - 2 = 5.
        int shift = (per_byte - 1 - x % per_byte) * bits;
        uint8_t k = uint8_t((row[x / per_byte] >> shift) & mask);
        // An index past a short colour table reads as the first colour.
        r.pixels[i] = k < r.palette.size() ? k : 0;
      } else {
        // Stored as blue, green, red; at 32 bits the fourth byte is skipped.
        const uint8_t* p = row + x * (bits / 8);
        r.pixels[i * 3] = p[2];
        r.pixels[i * 3 + 1] = p[1];
        r.pixels[i * 3 + 2] = p[0];
      }
    }
  }
  return raster_to_image(r, *desc);
} VXW_BARRIER(VIC_NO_MEMORY)
