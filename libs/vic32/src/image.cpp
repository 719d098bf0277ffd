// Descriptor lifetime: allocation as a DIB section, release, copy, palette.
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "raster.h"
#include "vx_win_barrier.h"

using namespace vic;

// Creates and releases the two resources behind a descriptor, a heap block with the header and
// colour table and a DIB section with the pixels. allocimage writes the descriptor only once both
// exist, so a failed call leaves it untouched. copyimage and victowinpal take an image that is
// already allocated and read it through a Raster, never changing the one they read from.
extern "C" VIC32_API int WINAPI allocimage(ImageDescriptor* desc, int width, int height, int bitcount) try {
  if (!desc) return VIC_BAD_ARGUMENT;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels)
    return VIC_BAD_ARGUMENT;
  if (bitcount != 1 && bitcount != 4 && bitcount != 8 && bitcount != 24 && bitcount != 32) return VIC_BAD_ARGUMENT;

  int entries = bitcount <= 8 ? 1 << bitcount : 0;
  // Room for 256 colours is reserved at any depth, directly behind the header as BITMAPINFO lays
  // it out.
  auto* bmh = static_cast<BITMAPINFOHEADER*>(calloc(1, sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * 256));
  if (!bmh) return VIC_NO_MEMORY;
  bmh->biSize = sizeof(BITMAPINFOHEADER);
  bmh->biWidth = width;
  bmh->biHeight = height;
  bmh->biPlanes = 1;
  bmh->biBitCount = WORD(bitcount);
  bmh->biCompression = BI_RGB;
  bmh->biClrUsed = entries;
  auto* table = reinterpret_cast<RGBQUAD*>(bmh + 1);
  for (int i = 0; i < entries; ++i) {
    // An even grey ramp: at 4 bits, entry 3 becomes 3 * 255 / 15 = 51. The smallest table has two
    // entries, so the divisor is not zero.
    BYTE v = BYTE(i * 255 / (entries - 1));
    table[i] = RGBQUAD{v, v, v, 0};
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(bmh), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    free(bmh);
    return VIC_NO_MEMORY;
  }
  // Must match the row size of the DIB section: 5 pixels at 24 bits give (120 + 31) / 32 = 4
  // words, so 16 bytes.
  int stride = ((width * bitcount + 31) / 32) * 4;
  memset(bits, 0, size_t(stride) * height);
  *desc = ImageDescriptor{};
  desc->ibuff = static_cast<unsigned char*>(bits);
  desc->endx = width - 1;
  desc->endy = height - 1;
  desc->buffwidth = stride;
  desc->palette = entries ? table : nullptr;
  desc->colors = entries;
  desc->bmh = bmh;
  desc->hBitmap = bitmap;
  return VIC_OK;
} VXW_BARRIER(VIC_NO_MEMORY)

extern "C" VIC32_API void WINAPI freeimage(ImageDescriptor* desc) try {
  if (!desc) return;
  if (desc->hBitmap) DeleteObject(desc->hBitmap);
  // The palette pointer leads into this block, so it must not be freed separately.
  free(desc->bmh);
  *desc = ImageDescriptor{};
} VXW_BARRIER()

extern "C" VIC32_API int WINAPI copyimage(ImageDescriptor* src, ImageDescriptor* dst) try {
  if (!image_holds(src) || !image_holds(dst)) return VIC_NO_IMAGE;
  return raster_to_image(raster_from_image(*src), *dst);
} VXW_BARRIER(VIC_NO_MEMORY)

extern "C" VIC32_API int WINAPI victowinpal(ImageDescriptor* desc, HPALETTE* palette) try {
  if (!palette) return VIC_BAD_ARGUMENT;
  *palette = nullptr;
  if (!image_holds(desc)) return VIC_NO_IMAGE;
  Raster r = raster_from_image(*desc);
  if (!r.indexed) r = reduce_colours(r, 256);
  // An empty colour table still gives one entry, black because the block starts zeroed.
  size_t n = std::max<size_t>(r.palette.size(), 1);
  std::vector<uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * n);
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(n);
  for (size_t i = 0; i < r.palette.size(); ++i)
    lp->palPalEntry[i] = PALETTEENTRY{r.palette[i].r, r.palette[i].g, r.palette[i].b, 0};
  *palette = CreatePalette(lp);
  return *palette ? VIC_OK : VIC_NO_MEMORY;
} VXW_BARRIER(VIC_NO_MEMORY)
