// JPEG: baseline writer and reader over the public-domain stb codecs.
#include <cstring>

#include "raster.h"
#include "vx_win_barrier.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

using namespace vic;

namespace {

// Connects JPEG files with descriptors through the stb codecs, which are built without file access
// of their own, so reading goes through read_file and writing through write_file_replacing.
// read_jpeg loads the file and checks its header for jpeginfo and loadjpg alike; only loadjpg
// decodes pixels. savejpg flattens the image to RGB and lets stb deliver its output in pieces to
// append, so the complete file exists in memory before it is written.
void append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* p = static_cast<uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}

int read_jpeg(const char* file_name, std::vector<uint8_t>& f, int& w, int& h, int& comps) {
  if (!file_name) return VIC_BAD_ARGUMENT;
  if (!read_file(file_name, f)) return VIC_OPEN_FAILED;
  if (f.size() < 4 || f[0] != 0xFF || f[1] != 0xD8) return VIC_BAD_FORMAT;
  // stb takes the length as an int, so the size test must come before the cast. Only the header is
  // read here.
  if (f.size() > INT32_MAX || !stbi_info_from_memory(f.data(), int(f.size()), &w, &h, &comps)) return VIC_BAD_FORMAT;
  // Tested before any decoding, so a header with huge dimensions costs no pixel buffer.
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || int64_t(w) * h > kMaxPixels) return VIC_BAD_FORMAT;
  return VIC_OK;
}

}  // namespace

extern "C" VIC32_API int WINAPI jpeginfo(const char* file_name, JpegInfo* info) try {
  if (!info) return VIC_BAD_ARGUMENT;
  std::vector<uint8_t> f;
  int w = 0, h = 0, comps = 0;
  if (int rc = read_jpeg(file_name, f, w, h, comps)) return rc;
  *info = JpegInfo{};
  // read_jpeg has refused anything above INT32_MAX, so the cast keeps the value.
  info->length = INT32(f.size());
  info->width = w;
  info->height = h;
  info->comps = comps;
  info->bitcount = comps == 1 ? 8 : 24;
  return VIC_OK;
} VXW_BARRIER(VIC_NO_MEMORY)

extern "C" VIC32_API int WINAPI loadjpg(const char* file_name, ImageDescriptor* desc) try {
  if (!image_holds(desc)) return VIC_NO_IMAGE;
  std::vector<uint8_t> f;
  int w = 0, h = 0, comps = 0;
  if (int rc = read_jpeg(file_name, f, w, h, comps)) return rc;
  if (w != image_width(*desc) || h != image_height(*desc)) return VIC_SIZE_MISMATCH;
  int got = 0;
  // The final 3 asks for RGB whatever the file holds, so grey samples arrive as three equal bytes.
  stbi_uc* pixels = stbi_load_from_memory(f.data(), int(f.size()), &w, &h, &got, 3);
  if (!pixels) return VIC_BAD_FORMAT;
  Raster r;
  r.width = w;
  r.height = h;
  // A grey file loaded into a descriptor of another depth takes the RGB path instead.
  if (comps == 1 && image_bitcount(*desc) == 8) {
    // Greyscale keeps its 256 levels exactly.
    r.indexed = true;
    // Entry i is grey level i, so a sample can serve directly as its index.
    for (int i = 0; i < 256; ++i) r.palette.push_back(Rgb{uint8_t(i), uint8_t(i), uint8_t(i)});
    r.pixels.resize(size_t(w) * h);
    for (size_t i = 0; i < r.pixels.size(); ++i) r.pixels[i] = pixels[i * 3];
  } else {
    r.pixels.assign(pixels, pixels + size_t(w) * h * 3);
  }
  // The buffer belongs to stb; the raster has its own copy by now.
  stbi_image_free(pixels);
  return raster_to_image(r, *desc);
} VXW_BARRIER(VIC_NO_MEMORY)

extern "C" VIC32_API int WINAPI savejpg(const char* file_name, ImageDescriptor* desc, int quality) try {
  if (!file_name || quality < 1 || quality > 100) return VIC_BAD_ARGUMENT;
  if (!image_holds(desc)) return VIC_NO_IMAGE;
  Raster r = to_rgb(raster_from_image(*desc));
  std::vector<uint8_t> out;
  if (!stbi_write_jpg_to_func(append, &out, r.width, r.height, 3, r.pixels.data(), quality)) return VIC_WRITE_FAILED;
  return write_file_replacing(file_name, out) ? VIC_OK : VIC_WRITE_FAILED;
} VXW_BARRIER(VIC_NO_MEMORY)
