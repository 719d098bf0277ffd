/*
 * Runs the image library through its exported functions and checks what it writes with stb_image,
 * a separate decoder, as well as with the library's own loaders. Most tests paint a picture into
 * an Image, save it as GIF or JPEG in the output folder, decode the file and compare pixels. Files
 * left there are also listed in a manifest, with sample pixels or a JPEG quality for a later
 * check. The manifest is only ever appended to, so the environment at the end must delete the old
 * one before the first test runs. Damaged and mismatched input is tested for its exact error code
 * in nearly every case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <stb/stb_image.h>

#include "vic32.h"
#include "vx_testkit.h"

namespace {

// Owns one descriptor: the constructor allocates it and the destructor frees it, so an ASSERT that
// leaves a test early still releases the bitmap. The constructor uses EXPECT because ASSERT
// returns from the function, which a constructor does not allow. Pass it by reference, since a
// copy would share the same buffers.
struct Image {
  ImageDescriptor d{};
  Image(int w, int h, int bits) { EXPECT_EQ(allocimage(&d, w, h, bits), VIC_OK); }
  ~Image() { freeimage(&d); }
  // Pixel row y counted from the top.
  unsigned char* row(int y) { return d.ibuff + size_t(d.endy - y) * d.buffwidth; }
  // For images of 24 bits and up, where a pixel is whole bytes with blue first. The colours are
  // given in red, green, blue order.
  void set_rgb(int x, int y, int r, int g, int b) {
    int step = d.bmh->biBitCount / 8;
    row(y)[x * step] = (unsigned char)b;
    row(y)[x * step + 1] = (unsigned char)g;
    row(y)[x * step + 2] = (unsigned char)r;
  }
};

// The folder the decode-check fixture reads, with its manifest.
std::string out_dir() { return VIC32_OUT_DIR; }
// Opens in append mode and closes again on each call, so lines from different tests build up in
// one file.
void manifest(const std::string& line) {
  std::ofstream(out_dir() + "\\manifest.txt", std::ios::app) << line << "\n";
}

struct Decoded {
  int w = 0, h = 0;
  std::vector<unsigned char> rgb;
};
// Asks for three components whatever the file holds, giving red, green, blue with the top row
// first. When decoding fails rgb stays empty, so tests assert the width or height before they
// index into it.
Decoded stb_decode(const std::string& path) {
  Decoded out;
  int comps = 0;
  std::ifstream f(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), {});
  unsigned char* p = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()),
                                           &out.w, &out.h, &comps, 3);
  if (p) out.rgb.assign(p, p + size_t(out.w) * out.h * 3);
  stbi_image_free(p);
  return out;
}

// Six-colour picture with bands, a diagonal and a noisy block: long runs
// and short strings both reach the coder.
void paint_indexed(Image& img, int w, int h) {
  // RGBQUAD lists blue first, so entry 1, written {167, 121, 78}, is red 78, green 121, blue 167.
  static const RGBQUAD pal[6] = {{255, 255, 255, 0}, {167, 121, 78, 0}, {43, 142, 242, 0},
                                 {89, 87, 225, 0},   {79, 161, 89, 0},  {0, 0, 0, 0}};
  memcpy(img.d.palette, pal, sizeof pal);
  img.d.colors = 6;
  img.d.bmh->biClrUsed = 6;
  // A fixed seed paints the same picture on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Later rules override earlier ones. Bands are 10 rows high, so (0, 10) gets colour 1; the
      // diagonal puts 5 at (5, 5); the noise then replaces both in the lower right quarter.
      int v = (y / 10) % 5;
      if (x == y) v = 5;
      if (x > w / 2 && y > h / 2) v = int(rng() % 6);
      img.row(y)[x] = (unsigned char)v;
    }
}

TEST(Gif, IndexedImageRoundTripsExactlyThroughTwoDecoders) {
  const int w = 161, h = 97;
  Image img(w, h, 8);
  paint_indexed(img, w, h);
  std::string path = out_dir() + "\\indexed.gif";
  ASSERT_EQ(savegif(path.c_str(), &img.d), VIC_OK);

  Decoded s = stb_decode(path);
  ASSERT_EQ(s.w, w);
  ASSERT_EQ(s.h, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Compares colours, not indexes, so the encoder remains free to renumber the palette.
      RGBQUAD c = img.d.palette[img.row(y)[x]];
      const unsigned char* p = &s.rgb[(size_t(y) * w + x) * 3];
      ASSERT_EQ(p[0], c.rgbRed) << x << "," << y;
      ASSERT_EQ(p[1], c.rgbGreen);
      ASSERT_EQ(p[2], c.rgbBlue);
    }

  GifInfo info{};
  ASSERT_EQ(gifinfo(path.c_str(), &info), VIC_OK);
  EXPECT_EQ(info.width, w);
  EXPECT_EQ(info.height, h);
  // Six colours would fit in fewer bits, but the reported depth must be one that allocimage
  // accepts, as the next lines pass it straight on.
  EXPECT_EQ(info.bitcount, 8);
  Image back(info.width, info.height, info.bitcount);
  ASSERT_EQ(loadgif(path.c_str(), &back.d), VIC_OK);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      RGBQUAD a = img.d.palette[img.row(y)[x]], b = back.d.palette[back.row(y)[x]];
      // Three bytes cover blue, green and red; the reserved byte is left out of the comparison.
      ASSERT_EQ(memcmp(&a, &b, 3), 0) << x << "," << y;
    }
  // A line holds the kind, name, width and height, then groups of x, y, red, green, blue. Here (1,
  // 0) is white, (5, 5) is black on the diagonal and (0, 10) is the second band.
  manifest("gif indexed.gif 161 97 1 0 255 255 255 5 5 0 0 0 0 10 78 121 167");
}

// Noise over all 256 colours fills the 4096-entry code table many times,
// so clear codes and every code width occur.
TEST(Gif, FullCodeTablesAndWidthChangesDecode) {
  const int w = 300, h = 200;
  Image img(w, h, 8);
  // The blue value wraps at 256, so i = 40 gives 280 - 256 = 24. Red alone tells all 256 entries
  // apart, which is why the loop below compares only red.
  for (int i = 0; i < 256; ++i) img.d.palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
  img.d.colors = 256;
  std::mt19937 rng(11);
  // The first 20 rows repeat 0, 1, 2 and build long strings; the noise after them gives the coder
  // little to reuse.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.row(y)[x] = (unsigned char)(y < 20 ? x % 3 : rng() % 256);
  std::string path = out_dir() + "\\noise.gif";
  ASSERT_EQ(savegif(path.c_str(), &img.d), VIC_OK);
  Decoded s = stb_decode(path);
  ASSERT_EQ(s.w, w);
  ASSERT_EQ(s.h, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      RGBQUAD c = img.d.palette[img.row(y)[x]];
      ASSERT_EQ(s.rgb[(size_t(y) * w + x) * 3], c.rgbRed) << x << "," << y;
    }
  // This pixel lies in the noise, so its colour is looked up instead of being written out.
  RGBQUAD c = img.d.palette[img.row(150)[200]];
  manifest("gif noise.gif 300 200 200 150 " + std::to_string(c.rgbRed) + " " + std::to_string(c.rgbGreen) + " " +
           std::to_string(c.rgbBlue));
}

TEST(Gif, TrueColourImagesGetThePaletteTheyNeed) {
  // Few colours: kept exactly. A smooth gradient of 4096 colours: reduced
  // to 256 with a small error.
  const int w = 128, h = 64;
  // Neither image has a colour table, so savegif has to make one. The first holds 4 colours, two
  // reds by two greens. In the second no two pixels share both red and green, far more colours
  // than a GIF table's 256.
  Image few(w, h, 24), many(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      few.set_rgb(x, y, x < 64 ? 200 : 20, y < 32 ? 40 : 220, 90);
      many.set_rgb(x, y, x * 2, y * 4, (x + y) & 0xF0);
    }
  std::string pf = out_dir() + "\\few.gif", pm = out_dir() + "\\many.gif";
  ASSERT_EQ(savegif(pf.c_str(), &few.d), VIC_OK);
  ASSERT_EQ(savegif(pm.c_str(), &many.d), VIC_OK);
  Decoded f = stb_decode(pf), m = stb_decode(pm);
  ASSERT_EQ(f.w, w);
  ASSERT_EQ(m.h, h);
  EXPECT_EQ(f.rgb[0], 200);
  // The last pixel of the picture, (127, 63), where green must be exactly 220.
  EXPECT_EQ(f.rgb[(size_t(h - 1) * w + w - 1) * 3 + 1], 220);
  double err = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &m.rgb[(size_t(y) * w + x) * 3];
      err += abs(p[0] - x * 2) + abs(p[1] - y * 4) + abs(p[2] - ((x + y) & 0xF0));
    }
  // The mean difference per channel over 128 * 64 * 3 = 24576 samples, so single pixels may be
  // further off than 6.
  EXPECT_LT(err / (w * h * 3), 6.0);
  manifest("gif few.gif 128 64 0 0 200 40 90 127 63 20 220 90");
  manifest("gif many.gif 128 64");
}

TEST(Jpeg, WritesBaselineAtTheQualityAndReadsBack) {
  const int w = 120, h = 80;
  Image img(w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.set_rgb(x, y, x < 60 ? 230 : 30, 120, y < 40 ? 40 : 200);
  std::string p50 = out_dir() + "\\q50.jpg", p95 = out_dir() + "\\q95.jpg";
  ASSERT_EQ(savejpg(p50.c_str(), &img.d, 50), VIC_OK);
  ASSERT_EQ(savejpg(p95.c_str(), &img.d, 95), VIC_OK);
  // Quality 0 must be refused before the file is touched, since the checks below still read the
  // picture saved at 50.
  EXPECT_EQ(savejpg(p50.c_str(), &img.d, 0), VIC_BAD_ARGUMENT);

  Decoded d = stb_decode(p50);
  ASSERT_EQ(d.w, w);
  ASSERT_EQ(d.h, h);
  // (20, 20) is well away from the colour edges at x = 60 and y = 40, where compression blurs
  // most. The tolerance of 12 allows for the ordinary loss.
  const unsigned char* p = &d.rgb[(size_t(20) * w + 20) * 3];  // inside the red-ish block
  EXPECT_NEAR(p[0], 230, 12);
  EXPECT_NEAR(p[2], 40, 12);

  JpegInfo info{};
  ASSERT_EQ(jpeginfo(p50.c_str(), &info), VIC_OK);
  EXPECT_EQ(info.width, w);
  EXPECT_EQ(info.height, h);
  EXPECT_EQ(info.bitcount, 24);
  Image back(w, h, 24);
  ASSERT_EQ(loadjpg(p50.c_str(), &back.d), VIC_OK);
  EXPECT_NEAR(back.row(70)[100 * 3], 200, 12);  // blue of the lower right block
  // One column wider than the file: the loader must report the mismatch and not crop or stretch.
  Image wrong(w + 1, h, 24);
  EXPECT_EQ(loadjpg(p50.c_str(), &wrong.d), VIC_SIZE_MISMATCH);
  manifest("jpg q50.jpg 120 80 50");
  manifest("jpg q95.jpg 120 80 95");
}

// Builds a BMP in memory: a 14-byte file header, a 40-byte info header, the palette, then rows the
// caller has already padded to 4 bytes. A negative height marks top-down rows. Fields not set
// here, compression among them, stay zero.
std::string bmp_file(int w, int h, int bits, bool top_down, const std::vector<unsigned char>& palette_bgrx,
                     const std::vector<unsigned char>& rows) {
  std::string f(54, '\0');
  auto put32 = [&](size_t at, uint32_t v) { memcpy(&f[at], &v, 4); };
  f[0] = 'B';
  f[1] = 'M';
  // Where the pixels start: with a 3-entry table, 54 + 12 = 66.
  put32(10, uint32_t(54 + palette_bgrx.size()));
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(top_down ? -h : h));
  f[26] = 1;
  f[28] = char(bits);
  put32(46, uint32_t(palette_bgrx.size() / 4));
  f.append(palette_bgrx.begin(), palette_bgrx.end());
  f.append(rows.begin(), rows.end());
  // The total size is known only once the palette and rows have been appended.
  put32(2, uint32_t(f.size()));
  return f;
}

// What the report writer does with each chart: read the bitmap, write GIF
// and JPEG, free.
TEST(Bmp, ConvertsLikeTheReportWriterAndRejectsDamage) {
  vxtest::TempFolder tmp;
  // 3x2 top-down 8-bit picture (red green blue / blue green red) with a
  // 3-entry table; rows padded to 4 bytes.
  std::vector<unsigned char> pal = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  // Two rows of three indexes, each followed by one byte of padding.
  std::vector<unsigned char> rows = {0, 1, 2, 0, 2, 1, 0, 0};
  std::string bmp = tmp.write("c.bmp", bmp_file(3, 2, 8, true, pal, rows));

  BITMAPINFOHEADER h{};
  ASSERT_EQ(bmpinfo(bmp.c_str(), &h), VIC_OK);
  EXPECT_EQ(h.biWidth, 3);
  EXPECT_EQ(h.biHeight, 2);
  EXPECT_EQ(h.biBitCount, 8);
  Image img(h.biWidth, h.biHeight, h.biBitCount);
  ASSERT_EQ(loadbmp(bmp.c_str(), &img.d), VIC_OK);
  std::string gif = out_dir() + "\\from_bmp.gif";
  ASSERT_EQ(savegif(gif.c_str(), &img.d), VIC_OK);
  Decoded d = stb_decode(gif);
  ASSERT_EQ(d.w, 3);
  EXPECT_EQ(d.rgb[0], 255);                 // (0,0) red
  // Pixel (0, 1) is number 3 in a picture 3 wide, so its blue byte is at 3 * 3 + 2 = 11. Finding
  // blue here shows that the top-down rows were not flipped.
  EXPECT_EQ(d.rgb[(1 * 3 + 0) * 3 + 2], 255);  // (0,1) blue
  manifest("gif from_bmp.gif 3 2 0 0 255 0 0 1 0 0 255 0 0 1 0 0 255 2 1 255 0 0");

  // 24-bit bottom-up: 2x1, blue then green.
  std::string b24 = tmp.write("t.bmp", bmp_file(2, 1, 24, false, {}, {255, 0, 0, 0, 255, 0, 0, 0}));
  Image img24(2, 1, 24);
  ASSERT_EQ(loadbmp(b24.c_str(), &img24.d), VIC_OK);
  EXPECT_EQ(img24.row(0)[0], 255);
  // The second pixel takes bytes 3 to 5, so its green is byte 4.
  EXPECT_EQ(img24.row(0)[4], 255);

  std::string whole = bmp_file(3, 2, 8, true, pal, rows);
  // The whole file is 54 + 12 + 8 = 74 bytes; 71 leaves one byte of the last row.
  std::string cut = tmp.write("cut.bmp", whole.substr(0, whole.size() - 3));
  EXPECT_EQ(loadbmp(cut.c_str(), &img.d), VIC_BAD_FORMAT);
  std::string huge = whole;
  uint32_t big = 0x7FFFFFFF;
  // Offset 18 is the width. The value is far above any side the library takes, so the header must
  // be refused before sizes are computed from it.
  memcpy(&huge[18], &big, 4);
  EXPECT_EQ(bmpinfo(tmp.write("huge.bmp", huge).c_str(), &h), VIC_BAD_FORMAT);
  EXPECT_EQ(bmpinfo(tmp.file("none.bmp").c_str(), &h), VIC_OPEN_FAILED);
  Image small(2, 2, 8);
  EXPECT_EQ(loadbmp(bmp.c_str(), &small.d), VIC_SIZE_MISMATCH);
}

TEST(Gif, DamagedFilesFailCleanly) {
  vxtest::TempFolder tmp;
  Image img(40, 30, 8);
  paint_indexed(img, 40, 30);
  std::string good = tmp.file("g.gif");
  ASSERT_EQ(savegif(good.c_str(), &img.d), VIC_OK);
  std::string bytes = tmp.read("g.gif");
  Image back(40, 30, 8);
  // Cut inside the colour table, inside the image header, and a foreign file.
  for (size_t len : {size_t(20), size_t(13 + 24 + 5)}) {
    // The GIF header takes 13 bytes and an 8-entry table 24. Length 20 therefore ends in the
    // table, and 42 ends 5 bytes into the 10-byte image descriptor.
    std::string p = tmp.write("cut" + std::to_string(len) + ".gif", bytes.substr(0, len));
    EXPECT_EQ(loadgif(p.c_str(), &back.d), VIC_BAD_FORMAT) << len;
  }
  std::string junk = tmp.write("j.gif", "GIF89a\x10\0\x10\0\0\0\0\x2C");
  EXPECT_EQ(loadgif(junk.c_str(), &back.d), VIC_BAD_FORMAT);
  // A code past the table: the first code after clear must be a colour.
  std::string bad = bytes;
  size_t data = 13 + 3 * 8 + 10 + 2;  // first byte of the first LZW sub-block
  // With a minimum code size of 3, codes start 4 bits wide, so 0xFF reads as code 15 twice. The
  // starting table ends at 9: eight colours, clear and end. Any error code passes, as only success
  // would be wrong.
  bad[data] = char(0xFF);
  EXPECT_NE(loadgif(tmp.write("bad.gif", bad).c_str(), &back.d), VIC_OK);
}

TEST(Descriptor, AllocationCopyPaletteAndRelease) {
  ImageDescriptor d{};
  EXPECT_EQ(allocimage(&d, 0, 5, 8), VIC_BAD_ARGUMENT);
  EXPECT_EQ(allocimage(&d, 5, 5, 16), VIC_BAD_ARGUMENT);
  EXPECT_EQ(allocimage(&d, 100000, 100000, 24), VIC_BAD_ARGUMENT);
  ASSERT_EQ(allocimage(&d, 10, 4, 24), VIC_OK);
  EXPECT_EQ(d.endx - d.stx + 1, 10);
  EXPECT_EQ(d.endy - d.sty + 1, 4);
  EXPECT_EQ(d.bmh->biBitCount, 24);
  EXPECT_NE(d.hBitmap, nullptr);
  // Ten pixels of 3 bytes are 30, so the row has to be padded to a multiple of 4.
  EXPECT_EQ(d.buffwidth % 4, 0);

  // The bitmap handle draws what the buffer holds.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, d.hBitmap);
  SetPixel(dc, 2, 1, RGB(10, 20, 30));
  // GDI may hold drawing calls back in a batch, so the flush must come before copyimage reads the
  // buffer directly.
  GdiFlush();
  SelectObject(dc, old);
  DeleteDC(dc);
  ImageDescriptor e{};
  ASSERT_EQ(allocimage(&e, 10, 4, 8), VIC_OK);
  ASSERT_EQ(copyimage(&d, &e), VIC_OK);
  // Row 1 from the top in a bottom-up buffer: with 4 rows, endy - 1 is 2, the third row in memory.
  // The copy is 8-bit, so the byte is an index into e's own palette.
  unsigned char k = e.ibuff[size_t(e.endy - 1) * e.buffwidth + 2];
  EXPECT_EQ(e.palette[k].rgbRed, 10);
  EXPECT_EQ(e.palette[k].rgbBlue, 30);
  HPALETTE pal = nullptr;
  ASSERT_EQ(victowinpal(&e, &pal), VIC_OK);
  // With no buffer to fill, GetPaletteEntries returns the number of entries in the palette.
  EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), UINT(e.colors));
  DeleteObject(pal);

  freeimage(&d);
  EXPECT_EQ(d.hBitmap, nullptr);
  freeimage(&d);  // already empty
  EXPECT_EQ(savegif("x.gif", &d), VIC_NO_IMAGE);
  freeimage(&e);
}

TEST(Exports, TheProgramBindsEveryNameItUses) {
  // Loads the built DLL by path and looks up plain names, so a missing or decorated export fails
  // here and not when a program starts.
  HMODULE lib = LoadLibraryA((vxtest::product_dir() + "\\VIC32.DLL").c_str());
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"bmpinfo", "allocimage", "loadbmp", "savegif", "savejpg", "freeimage", "copyimage",
                           "gifinfo", "jpeginfo", "loadgif", "loadjpg", "victowinpal"})
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  FreeLibrary(lib);
}

}  // namespace

// Starts each run with an empty manifest for the decode check.
class OutputFolder : public testing::Environment {
  // Runs once before the first test. The results are ignored because the folder may already exist
  // and the manifest may not.
  void SetUp() override {
    CreateDirectoryA(VIC32_OUT_DIR, nullptr);
    DeleteFileA((std::string(VIC32_OUT_DIR) + "\\manifest.txt").c_str());
  }
};
// Initialising this variable registers the environment before main runs, so no main of our own is
// needed. GoogleTest takes ownership of the object and deletes it.
const auto* const output_folder = testing::AddGlobalTestEnvironment(new OutputFolder);
