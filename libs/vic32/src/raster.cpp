// Conversions between rasters and descriptors, and whole-file I/O.
#include "raster.h"

#include <cstring>

#include "vx_win_file.h"

namespace vic {

Rgb Raster::at(int x, int y) const {
  // Pixels run row by row with no padding, so in a raster 10 wide, (3, 2) is pixel 23. Neither
  // coordinate is range-checked here; callers keep them inside the raster.
  size_t i = size_t(y) * width + x;
  if (indexed) {
    uint8_t k = pixels[i];
    // An index beyond the colour table reads as black instead of running off the vector: with 3
    // entries, index 7 gives 0, 0, 0.
    return k < palette.size() ? palette[k] : Rgb{};
  }
  return Rgb{pixels[i * 3], pixels[i * 3 + 1], pixels[i * 3 + 2]};
}

bool image_holds(const ImageDescriptor* desc) {
  return desc && desc->hBitmap && desc->ibuff && desc->bmh;
}

int image_bitcount(const ImageDescriptor& desc) { return desc.bmh->biBitCount; }
int image_width(const ImageDescriptor& desc) { return desc.endx - desc.stx + 1; }
int image_height(const ImageDescriptor& desc) { return desc.endy - desc.sty + 1; }

// Start of row y (top row 0) of a bottom-up DIB.
static uint8_t* row_of(const ImageDescriptor& desc, int y) {
  // The last row comes first in memory. In an image 4 rows high, row 0 starts 3 * buffwidth bytes
  // in and row 3 starts at ibuff itself.
  return desc.ibuff + size_t(image_height(desc) - 1 - y) * desc.buffwidth;
}

Raster raster_from_image(const ImageDescriptor& desc) {
  Raster r;
  r.width = image_width(desc);
  r.height = image_height(desc);
  int bits = image_bitcount(desc);
  if (bits <= 8) {
    r.indexed = true;
    for (int i = 0; i < desc.colors; ++i)
      r.palette.push_back(Rgb{desc.palette[i].rgbRed, desc.palette[i].rgbGreen, desc.palette[i].rgbBlue});
    r.pixels.resize(size_t(r.width) * r.height);
    // Pixels are packed with the leftmost in the highest bits. At 4 bits there are two to a byte
    // and the mask is 15: x = 0 shifts by 4 and x = 1 by 0. At 1 bit, x = 10 is in byte 1, shifted
    // by 5.
    int per_byte = 8 / bits, mask = (1 << bits) - 1;
    for (int y = 0; y < r.height; ++y) {
      const uint8_t* row = row_of(desc, y);
      for (int x = 0; x < r.width; ++x) {
        int shift = (per_byte - 1 - x % per_byte) * bits;
        r.pixels[size_t(y) * r.width + x] = uint8_t((row[x / per_byte] >> shift) & mask);
      }
    }
  } else {
    int step = bits / 8;
    r.pixels.resize(size_t(r.width) * r.height * 3);
    for (int y = 0; y < r.height; ++y) {
      const uint8_t* row = row_of(desc, y);
      uint8_t* out = &r.pixels[size_t(y) * r.width * 3];
      for (int x = 0; x < r.width; ++x) {
        // The DIB stores blue first and the raster red first, so the outer two bytes swap. A
        // 32-bit source steps by 4 and its fourth byte is dropped.
        out[x * 3] = row[x * step + 2];
        out[x * 3 + 1] = row[x * step + 1];
        out[x * 3 + 2] = row[x * step];
      }
    }
  }
  return r;
}

int raster_to_image(const Raster& source, ImageDescriptor& desc) {
  if (!image_holds(&desc)) return VIC_NO_IMAGE;
  // The loops below run over the raster's size but write into the descriptor's buffer, so the two
  // must agree before anything is stored.
  if (source.width != image_width(desc) || source.height != image_height(desc)) return VIC_SIZE_MISMATCH;
  int bits = image_bitcount(desc);
  if (bits <= 8) {
    int room = 1 << bits;
    // An indexed raster whose table fits keeps its indexes unchanged. Anything else goes through
    // reduce_colours, with room for 16 colours at 4 bits or 256 at 8.
    Raster r = source.indexed && int(source.palette.size()) <= room ? source : reduce_colours(source, room);
    // Clears all the entries this depth can address, so no colours of an earlier, longer table
    // stay behind the new ones.
    memset(desc.palette, 0, sizeof(RGBQUAD) * room);
    for (size_t i = 0; i < r.palette.size(); ++i)
      desc.palette[i] = RGBQUAD{r.palette[i].b, r.palette[i].g, r.palette[i].r, 0};
    desc.colors = int(r.palette.size());
    desc.bmh->biClrUsed = desc.colors;
    int per_byte = 8 / bits;
    for (int y = 0; y < r.height; ++y) {
      uint8_t* row = row_of(desc, y);
      // Pixels are ORed into their bytes below, so old bits must go first. This also zeroes the
      // padding at the end of the row.
      memset(row, 0, desc.buffwidth);
      for (int x = 0; x < r.width; ++x) {
        int shift = (per_byte - 1 - x % per_byte) * bits;
        row[x / per_byte] |= uint8_t(r.pixels[size_t(y) * r.width + x] << shift);
      }
    }
  } else {
    int step = bits / 8;
    for (int y = 0; y < source.height; ++y) {
      uint8_t* row = row_of(desc, y);
      memset(row, 0, desc.buffwidth);
      for (int x = 0; x < source.width; ++x) {
        Rgb c = source.at(x, y);
        row[x * step] = c.b;
        row[x * step + 1] = c.g;
        row[x * step + 2] = c.r;
      }
    }
  }
  GdiFlush();
  return VIC_OK;
}

Raster to_rgb(const Raster& raster) {
  // An RGB raster comes back as a plain copy. An indexed one is looked up through at(), so an
  // index outside the table turns black.
  if (!raster.indexed) return raster;
  Raster r;
  r.width = raster.width;
  r.height = raster.height;
  r.pixels.resize(size_t(r.width) * r.height * 3);
  for (int y = 0; y < r.height; ++y)
    for (int x = 0; x < r.width; ++x) {
      Rgb c = raster.at(x, y);
      size_t i = (size_t(y) * r.width + x) * 3;
      r.pixels[i] = c.r;
      r.pixels[i + 1] = c.g;
      r.pixels[i + 2] = c.b;
    }
  return r;
}

bool read_file(const char* path, std::vector<uint8_t>& bytes) {
  vxw::FileHandle h(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!h) return false;
  LARGE_INTEGER size{};
  // A file of 1 GiB or more is refused, which keeps the size within the DWORD that ReadFile takes.
  bool ok = GetFileSizeEx(h.get(), &size) && size.QuadPart < (int64_t(1) << 30);
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read, and a read that returns fewer bytes than the size
    // counts as a failure. The vector has already been resized by then, so its contents mean
    // something only when the result is true.
    ok = bytes.empty() || (ReadFile(h.get(), bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size());
  }
  return ok;
}

bool write_file_replacing(const char* path, const std::vector<uint8_t>& bytes) {
  return vxw::ReplaceFileWhole(path, bytes.data(), bytes.size());
}

}  // namespace vic
