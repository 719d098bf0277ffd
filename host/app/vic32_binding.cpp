// The by-name binding of VIC32.DLL and the program's two loaders on it.
#include "vic32_binding.h"

#include <cstring>

#include "vx_program_folder.h"

namespace vxh {
namespace {

// Calls VIC32.DLL through pointers looked up by name, and builds the image loaders on them. Each
// vic_ wrapper asks bound for its function, which loads the library if needed and keeps the
// pointer in one shared Vic32Binding. The loaders read the file's dimensions, allocate an image of
// that size and then decode into it, freeing it again when decoding fails.
enum Fn { kAlloc, kCopy, kFree, kGifInfo, kJpegInfo, kLoadGif, kLoadJpg, kToWinPal, kFnCount };
// In the order of Fn, which indexes it: kLoadJpg must find "loadjpg". A new function goes into
// both at the same place.
const char* const kNames[kFnCount] = {"allocimage", "copyimage", "freeimage", "gifinfo",
                                      "jpeginfo",   "loadgif",   "loadjpg",   "victowinpal"};

// The pointers lead into module, so they are valid only while it stays loaded.
struct Vic32Binding {
  HMODULE module = nullptr;
  FARPROC functions[kFnCount] = {};
};

Vic32Binding& binding() {
  static Vic32Binding b;
  return b;
}

// The function typed by its declaration in vic32.h, or null.
template <typename T>
T bound(Fn fn, T) {
  // The unnamed argument only gives T its type. A failed lookup stays null and is tried again on
  // the next call.
  Vic32Binding& b = binding();
  if (!b.functions[fn]) {
    Vic32Binding_Load();
    if (b.module) b.functions[fn] = GetProcAddress(b.module, kNames[fn]);
  }
  return reinterpret_cast<T>(reinterpret_cast<void*>(b.functions[fn]));
}

}  // namespace

void Vic32Binding_Load() {
  Vic32Binding& b = binding();
  if (!b.module) b.module = load_program_library("VIC32.DLL");
}

void Vic32Binding_Unload() {
  Vic32Binding& b = binding();
  if (b.module) FreeLibrary(b.module);
  // Drops the pointers with the library; the next wrapper call binds afresh.
  b = Vic32Binding{};
}

int vic_allocimage(ImageDescriptor* desc, int width, int height, int bitcount) {
  auto f = bound(kAlloc, &::allocimage);
  return f ? f(desc, width, height, bitcount) : kVicMissing;
}

int vic_copyimage(ImageDescriptor* source, ImageDescriptor* target) {
  auto f = bound(kCopy, &::copyimage);
  return f ? f(source, target) : kVicMissing;
}

void vic_freeimage(ImageDescriptor* desc) {
  // Tested before bound, so freeing an empty descriptor does not load the library.
  if (!desc || !desc->hBitmap) return;
  if (auto f = bound(kFree, &::freeimage)) f(desc);
  desc->hBitmap = nullptr;  // empty from here on, whatever the library did
}

int vic_gifinfo(const char* path, GifInfo* info) {
  auto f = bound(kGifInfo, &::gifinfo);
  return f ? f(path, info) : kVicMissing;
}

int vic_jpeginfo(const char* path, JpegInfo* info) {
  auto f = bound(kJpegInfo, &::jpeginfo);
  return f ? f(path, info) : kVicMissing;
}

int vic_loadgif(const char* path, ImageDescriptor* desc) {
  auto f = bound(kLoadGif, &::loadgif);
  return f ? f(path, desc) : kVicMissing;
}

int vic_loadjpg(const char* path, ImageDescriptor* desc) {
  auto f = bound(kLoadJpg, &::loadjpg);
  return f ? f(path, desc) : kVicMissing;
}

int vic_victowinpal(ImageDescriptor* desc, HPALETTE* palette) {
  auto f = bound(kToWinPal, &::victowinpal);
  return f ? f(desc, palette) : kVicMissing;
}

int LoadJpegImage(HWND, const char* path, ImageDescriptor* desc) {
  JpegInfo info = {};
  // A missing library ends here too, as kVicMissing is not 0.
  if (vic_jpeginfo(path, &info) != 0) return 0;
  if (vic_allocimage(desc, info.width, info.height, info.bitcount) != 0) return 0;
  if (vic_loadjpg(path, desc) != 0) {
    vic_freeimage(desc);
    return 0;
  }
  return 1;
}

int LoadGifImage(HWND, const char* path, ImageDescriptor* desc) {
  GifInfo info = {};
  if (vic_gifinfo(path, &info) != 0) return 0;
  if (vic_allocimage(desc, info.width, info.height, info.bitcount) != 0) return 0;
  // The image is already allocated by now, so a failed decode must free it to leave desc empty.
  if (vic_loadgif(path, desc) != 0) {
    vic_freeimage(desc);
    return 0;
  }
  return 1;
}

int LoadStyleImage(HWND owner, const char* path, const char* file_name, ImageDescriptor* held) {
  // Decoding goes into a separate descriptor, so an unreadable file leaves held untouched.
  ImageDescriptor loaded = {};
  int ok = 0;
  if (std::strstr(file_name, ".jpg"))
    ok = LoadJpegImage(owner, path, &loaded);
  else if (std::strstr(file_name, ".gif"))
    ok = LoadGifImage(owner, path, &loaded);
  if (!ok) return 0;
  vic_freeimage(held);
  *held = {};
  // Both corners belong to the image: stx 0 and endx 99 make a width of 100.
  int width = loaded.endx - loaded.stx + 1, height = loaded.endy - loaded.sty + 1;
  int bits = loaded.bmh ? loaded.bmh->biBitCount : 24;
  ok = vic_allocimage(held, width, height, bits) == 0;
  if (ok) vic_copyimage(&loaded, held);
  vic_freeimage(&loaded);
  return ok ? 1 : 0;
}

}  // namespace vxh
