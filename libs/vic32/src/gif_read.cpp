// GIF reader: the logical screen with the first image drawn on it, as an
// 8-bit image with the image's colour table. Every length and code read
// from the file is checked; a damaged stream fails rather than overrun.
#include <cstring>

#include "raster.h"
#include "vx_win_barrier.h"

using namespace vic;

namespace {

// Reads a GIF in two stages. parse walks the headers as far as the first image and leaves in
// GifFile the screen size, the colour tables and the offset of the compressed data; lzw_decode
// then expands that data into one index per pixel, in stored order. gifinfo needs only the first
// stage. loadgif runs both, then paints the indexes onto a screen-sized Raster, undoing the
// interlacing and clipping whatever falls outside the screen.
struct GifFile {
  int width = 0, height = 0, background = 0, version = 89;
  std::vector<Rgb> global;
  // First image
  int left = 0, top = 0, iw = 0, ih = 0;
  bool interlaced = false;
  std::vector<Rgb> local;
  size_t data = 0;  // offset of the LZW minimum code size byte
};

int u16(const std::vector<uint8_t>& f, size_t at) { return f[at] | f[at + 1] << 8; }

// Skips a chain of data sub-blocks; false when it runs off the file.
bool skip_blocks(const std::vector<uint8_t>& f, size_t& at) {
  while (at < f.size()) {
    uint8_t n = f[at++];
    if (n == 0) return true;
    // May jump past the end of the file; the loop condition then ends the walk and the chain
    // counts as broken.
    at += n;
  }
  return false;
}

int parse(const std::vector<uint8_t>& f, GifFile& g) {
  if (f.size() < 13 || memcmp(f.data(), "GIF", 3) != 0) return VIC_BAD_FORMAT;
  if (memcmp(&f[3], "87a", 3) == 0) g.version = 87;
  else if (memcmp(&f[3], "89a", 3) != 0) return VIC_BAD_FORMAT;
  g.width = u16(f, 6);
  g.height = u16(f, 8);
  if (g.width < 1 || g.height < 1) return VIC_BAD_FORMAT;
  uint8_t flags = f[10];
  g.background = f[11];
  size_t at = 13;
  // Reads 2^bits entries at the shared position and moves it past them, so the tables must be read
  // in file order.
  auto read_table = [&](int bits, std::vector<Rgb>& table) {
    size_t n = size_t(1) << bits;
    if (at + n * 3 > f.size()) return false;
    for (size_t i = 0; i < n; ++i) table.push_back(Rgb{f[at + i * 3], f[at + i * 3 + 1], f[at + i * 3 + 2]});
    at += n * 3;
    return true;
  };
  // The low three bits hold the table size less one: 7 means 8 bits, so 256 entries and 768 bytes.
  if ((flags & 0x80) && !read_table((flags & 7) + 1, g.global)) return VIC_BAD_FORMAT;
  while (at < f.size()) {
    uint8_t kind = f[at++];
    if (kind == 0x21) {  // extension: label, then sub-blocks
      // The increment steps over the label. Extensions are skipped whole, so transparency and
      // timing settings have no effect on the result.
      if (++at > f.size() || !skip_blocks(f, at)) return VIC_BAD_FORMAT;
    } else if (kind == 0x2C) {
      if (at + 9 > f.size()) return VIC_BAD_FORMAT;
      g.left = u16(f, at);
      g.top = u16(f, at + 2);
      g.iw = u16(f, at + 4);
      g.ih = u16(f, at + 6);
      uint8_t iflags = f[at + 8];
      at += 9;
      g.interlaced = (iflags & 0x40) != 0;
      if ((iflags & 0x80) && !read_table((iflags & 7) + 1, g.local)) return VIC_BAD_FORMAT;
      // lzw_decode reads its first byte unchecked and relies on this test.
      if (at >= f.size()) return VIC_BAD_FORMAT;
      g.data = at;
      return VIC_OK;
    } else {
      return VIC_BAD_FORMAT;  // trailer or junk before any image
    }
  }
  return VIC_BAD_FORMAT;
}

// Decodes the image's LZW stream into at most `count` indexes.
int lzw_decode(const std::vector<uint8_t>& f, size_t at, size_t count, std::vector<uint8_t>& out) {
  int min_code_size = f[at++];
  if (min_code_size < 2 || min_code_size > 8) return VIC_BAD_FORMAT;
  // With a minimum code size of 8, clear is 256, end is 257 and the first free code is 258.
  const int clear = 1 << min_code_size, end = clear + 1;
  // Each string is stored as the code of its prefix plus one last byte; first caches its opening
  // byte, so that byte can be had without a walk.
  std::vector<uint16_t> prefix(4096);
  std::vector<uint8_t> suffix(4096), first(4096), stack;
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = uint8_t(i);
  int width = min_code_size + 1, next = end + 1, previous = -1;
  uint32_t acc = 0;
  int bits = 0;
  size_t block_left = 0;
  out.clear();
  while (out.size() < count) {
    // Codes may straddle sub-blocks, so bytes are gathered until one code is complete. At most 11
    // bits wait before a byte is added, which fits the 32-bit accumulator easily.
    while (bits < width) {
      if (block_left == 0) {
        // Pixels decoded so far are kept; loadgif leaves the rest in the fill colour.
        if (at >= f.size() || f[at] == 0) return out.empty() ? VIC_BAD_FORMAT : VIC_OK;  // short stream
        block_left = f[at++];
      }
      if (at >= f.size()) return VIC_BAD_FORMAT;
      acc |= uint32_t(f[at++]) << bits;
      bits += 8;
      --block_left;
    }
    int code = int(acc & ((1u << width) - 1));
    acc >>= width;
    bits -= width;
    if (code == clear) {
      width = min_code_size + 1;
      next = end + 1;
      previous = -1;
      continue;
    }
    if (code == end) break;
    // The first code after a clear must be a plain byte value, and it defines no entry because no
    // string precedes it.
    if (previous < 0) {
      if (code >= clear) return VIC_BAD_FORMAT;
      out.push_back(uint8_t(code));
      previous = code;
      continue;
    }
    if (code > next) return VIC_BAD_FORMAT;
    int walk = code;
    stack.clear();
    if (code == next) {  // the string being defined: previous + its first byte
      stack.push_back(first[previous]);
      walk = previous;
    }
    // Goes from the last byte back to the first, hence the reversed output below. A prefix is
    // smaller than the code it belongs to, so the walk ends.
    while (walk >= clear) {
      stack.push_back(suffix[walk]);
      walk = prefix[walk];
    }
    stack.push_back(uint8_t(walk));
    // Once all 4096 entries exist the table stays frozen, and decoding goes on with it until a
    // clear code.
    if (next < 4096) {
      prefix[next] = uint16_t(previous);
      suffix[next] = uint8_t(walk);
      first[next] = first[previous];
      ++next;
      // With a minimum code size of 2 the width starts at 3; adding entries 6 and 7 brings next to
      // 8, so the following code has 4 bits.
      if (next == (1 << width) && width < 12) ++width;
    }
    for (auto it = stack.rbegin(); it != stack.rend() && out.size() < count; ++it) out.push_back(*it);
    previous = code;
  }
  return VIC_OK;
}

int load(const char* file_name, GifFile& g, std::vector<uint8_t>& f) {
  if (!file_name) return VIC_BAD_ARGUMENT;
  if (!read_file(file_name, f)) return VIC_OPEN_FAILED;
  return parse(f, g);
}

}  // namespace

extern "C" VIC32_API int WINAPI gifinfo(const char* file_name, GifInfo* info) try {
  if (!info) return VIC_BAD_ARGUMENT;
  GifFile g;
  std::vector<uint8_t> f;
  if (int rc = load(file_name, g, f)) return rc;
  *info = GifInfo{};
  info->width = g.width;
  info->height = g.height;
  info->background = g.background;
  info->colors = int(g.global.size());
  info->interlaced = g.interlaced;
  info->left = g.left;
  info->top = g.top;
  info->version = g.version;
  info->bitcount = 8;
  return VIC_OK;
} VXW_BARRIER(VIC_NO_MEMORY)

extern "C" VIC32_API int WINAPI loadgif(const char* file_name, ImageDescriptor* desc) try {
  if (!image_holds(desc)) return VIC_NO_IMAGE;
  GifFile g;
  std::vector<uint8_t> f;
  if (int rc = load(file_name, g, f)) return rc;
  std::vector<uint8_t> indexes;
  if (int rc = lzw_decode(f, g.data, size_t(g.iw) * g.ih, indexes)) return rc;

  Raster r;
  r.width = g.width;
  r.height = g.height;
  r.indexed = true;
  r.palette = g.local.empty() ? g.global : g.local;
  if (r.palette.empty()) r.palette = {Rgb{0, 0, 0}, Rgb{255, 255, 255}};
  // A background index outside the chosen table falls back to entry 0.
  uint8_t fill = g.background < int(r.palette.size()) ? uint8_t(g.background) : 0;
  r.pixels.assign(size_t(r.width) * r.height, fill);
  // Interlaced rows come in four passes: every 8th from 0, every 8th from
  // 4, every 4th from 2, every 2nd from 1.
  std::vector<int> row_order;
  // A 10-row image arrives in the order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  if (g.interlaced) {
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p)
      for (int y = starts[p]; y < g.ih; y += steps[p]) row_order.push_back(y);
  } else {
    for (int y = 0; y < g.ih; ++y) row_order.push_back(y);
  }
  for (size_t i = 0; i < indexes.size(); ++i) {
    // lzw_decode yields at most iw * ih indexes, so the row lookup stays in range; with a zero
    // width there are none, and the division is not reached.
    int y = g.top + row_order[i / g.iw], x = g.left + int(i % g.iw);
    if (x < r.width && y < r.height) r.pixels[size_t(y) * r.width + x] = indexes[i] < r.palette.size() ? indexes[i] : fill;
  }
  return raster_to_image(r, *desc);
} VXW_BARRIER(VIC_NO_MEMORY)
