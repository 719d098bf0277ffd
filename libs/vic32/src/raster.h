// The library's working form of an image: top row first, either indexed
// (one byte per pixel and a colour table) or RGB (three bytes per pixel).
// Readers decode into it, writers encode from it, and the descriptor
// functions convert between it and the DIB section.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vic32.h"

namespace vic {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Raster {
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<Rgb> palette;     // indexed only, at most 256 entries
  std::vector<uint8_t> pixels;  // width*height indexes, or width*height*3 bytes

  Rgb at(int x, int y) const;
};

// Largest side we accept from a file or a caller (keeps sizes in 32 bits).
constexpr int kMaxSide = 32768;
constexpr int64_t kMaxPixels = int64_t(1) << 26;

bool image_holds(const ImageDescriptor* desc);
int image_bitcount(const ImageDescriptor& desc);
int image_width(const ImageDescriptor& desc);
int image_height(const ImageDescriptor& desc);

// The image's pixels (indexed at 8 bits or less).
Raster raster_from_image(const ImageDescriptor& desc);
// Stores a raster of the descriptor's size into it, converting as needed:
// colours are reduced for indexed images that cannot hold them all.
int raster_to_image(const Raster& raster, ImageDescriptor& desc);

Raster to_rgb(const Raster& raster);
// An indexed raster of at most max_colours colours: exact when the image
// has no more, else median cut over its colour histogram.
Raster reduce_colours(const Raster& raster, int max_colours);

// Whole-file read; false when the file cannot be opened or read.
bool read_file(const char* path, std::vector<uint8_t>& bytes);
// Writes to a temporary name beside the file and renames it into place.
bool write_file_replacing(const char* path, const std::vector<uint8_t>& bytes);

}  // namespace vic
