// GIF writer: GIF89a, one image, the global colour table taken from the
// image (reduced to 256 colours when it has more), LZW-compressed with the
// variable code width and clear codes of the format.
#include <algorithm>
#include <cstring>

#include "raster.h"
#include "vx_win_barrier.h"

using namespace vic;

namespace {

// Packs codes least significant bit first into 255-byte data sub-blocks.
class CodeWriter {
 public:
  explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}
  void put(int code, int width) {
    acc_ |= uint32_t(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      byte(uint8_t(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  void finish() {
    if (bits_ > 0) byte(uint8_t(acc_));
    if (!block_.empty()) flush();
    out_.push_back(0);  // block terminator
  }

 private:
  void byte(uint8_t b) {
    block_.push_back(b);
    if (block_.size() == 255) flush();
  }
  void flush() {
    out_.push_back(uint8_t(block_.size()));
    out_.insert(out_.end(), block_.begin(), block_.end());
    block_.clear();
  }
  std::vector<uint8_t>& out_;
  std::vector<uint8_t> block_;
  uint32_t acc_ = 0;
  int bits_ = 0;
};

void lzw_encode(const std::vector<uint8_t>& pixels, int min_code_size, std::vector<uint8_t>& out) {
  const int clear = 1 << min_code_size, end = clear + 1;
  const int kMaxCode = 4095;
  // Child table: code * 256 + next byte -> code of the longer string.
  std::vector<int16_t> next_of(4096 * 256, -1);
  std::vector<int> used;  // entries to reset on a clear
  CodeWriter w(out);
  int width = min_code_size + 1, next = end + 1;
  auto reset = [&] {
    for (int i : used) next_of[i] = -1;
    used.clear();
    width = min_code_size + 1;
    next = end + 1;
  };
  w.put(clear, width);
  if (pixels.empty()) {
    w.put(end, width);
    w.finish();
    return;
  }
  int current = pixels[0];
  for (size_t i = 1; i < pixels.size(); ++i) {
    int k = pixels[i];
    int slot = current * 256 + k;
    if (next_of[slot] >= 0) {
      current = next_of[slot];
      continue;
    }
    w.put(current, width);
    // The decoder learns each entry one code late, so the width grows once
    // the entry just made no longer fits the current width.
    if (next >= (1 << width) && width < 12) ++width;
    if (next < kMaxCode) {
      next_of[slot] = int16_t(next++);
      used.push_back(slot);
    } else {
      w.put(clear, width);
      reset();
    }
    current = k;
  }
  w.put(current, width);
  w.put(end, width);
  w.finish();
}

void put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

}  // namespace

extern "C" VIC32_API int WINAPI savegif(const char* file_name, ImageDescriptor* desc) try {
  if (!file_name) return VIC_BAD_ARGUMENT;
  if (!image_holds(desc)) return VIC_NO_IMAGE;
  Raster r = raster_from_image(*desc);
  if (!r.indexed || r.palette.size() > 256) r = reduce_colours(r, 256);
  if (r.palette.empty()) r.palette.push_back(Rgb{});

  int table_bits = 1;  // the table holds 2^table_bits entries, at least 2
  while ((1u << table_bits) < r.palette.size()) ++table_bits;
  int min_code_size = std::max(2, table_bits);

  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  put16(out, r.width);
  put16(out, r.height);
  out.push_back(uint8_t(0x80 | (table_bits - 1) << 4 | (table_bits - 1)));
  out.push_back(0);  // background index
  out.push_back(0);  // no aspect ratio
  for (int i = 0; i < (1 << table_bits); ++i) {
    Rgb c = i < int(r.palette.size()) ? r.palette[i] : Rgb{};
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
  out.push_back(0x2C);  // image descriptor
  put16(out, 0);
  put16(out, 0);
  put16(out, r.width);
  put16(out, r.height);
  out.push_back(0);  // no local table, not interlaced
  out.push_back(uint8_t(min_code_size));
  lzw_encode(r.pixels, min_code_size, out);
  out.push_back(0x3B);
  return write_file_replacing(file_name, out) ? VIC_OK : VIC_WRITE_FAILED;
} VXW_BARRIER(VIC_NO_MEMORY)
