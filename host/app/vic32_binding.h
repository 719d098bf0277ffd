// The image library as the program uses it: VIC32.DLL loaded from the
// program folder when an image is first needed, each function looked up by
// name on its first call. A missing library or function answers
// kVicMissing, so the style wizard works on without images.
#pragma once

#include <windows.h>

#include <string>

#include "vic32.h"

namespace vxh {

constexpr int kVicMissing = -4;

// Loads the library once (a failed load is tried again on the next call).
void Vic32Binding_Load();
// Frees the library and forgets every function (at exit; tests use it to
// bind again from another folder).
void Vic32Binding_Unload();

int vic_allocimage(ImageDescriptor* desc, int width, int height, int bitcount);
int vic_copyimage(ImageDescriptor* source, ImageDescriptor* target);
// Does nothing on an empty descriptor or without the library.
void vic_freeimage(ImageDescriptor* desc);
int vic_gifinfo(const char* path, GifInfo* info);
int vic_jpeginfo(const char* path, JpegInfo* info);
int vic_loadgif(const char* path, ImageDescriptor* desc);
int vic_loadjpg(const char* path, ImageDescriptor* desc);
int vic_victowinpal(ImageDescriptor* desc, HPALETTE* palette);

inline bool HoldsImage(const ImageDescriptor& d) { return d.hBitmap != nullptr; }

// 1 when desc now holds the file's image, 0 otherwise (desc is left empty).
int LoadJpegImage(HWND owner, const char* path, ImageDescriptor* desc);
int LoadGifImage(HWND owner, const char* path, ImageDescriptor* desc);
// Loads the file at path into held, the kind chosen by file_name (".jpg"
// JPEG, else ".gif" GIF, compared as given). 1 when held now holds it; on 0
// held keeps what it held.
int LoadStyleImage(HWND owner, const char* path, const char* file_name, ImageDescriptor* held);

}  // namespace vxh
