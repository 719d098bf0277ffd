// Whole files in and out of memory, copies, and decimal INI values. Writes
// replace the target whole, so a failed write leaves the old file.
#include <cstdio>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_file.h"
#include "vx_win_handle.h"

extern "C" {

// Moves whole files between disk and memory, copies them in blocks and stores integers in INI
// files as decimal text. A successful read leaves its memory block with the caller through handle;
// size counts the file's bytes without the zero added after them. On failure the outputs are left
// at null and 0.
void* WINAPI VXUI_ReadEntireFile(const char* path, HGLOBAL* handle, DWORD* size) try {
  if (handle) *handle = nullptr;
  if (size) *size = 0;
  if (!path || !handle) return nullptr;
  vxw::FileHandle file(
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return nullptr;
  LARGE_INTEGER length;
  // The block's size and the caller's count are 32-bit words.
  if (!GetFileSizeEx(file.get(), &length) || length.QuadPart >= 0x7FFFFFFF) return nullptr;
  DWORD want = static_cast<DWORD>(length.QuadPart);
  // The extra byte holds the zero set below, so the data can be used as a C string. It also means
  // that an empty file yields a block of one byte and not a null result.
  char* data = static_cast<char*>(VXUI_AllocAndLock(handle, static_cast<size_t>(want) + 1));
  if (!data) return nullptr;
  DWORD got = 0;
  // An empty file needs no read. A short read, as when the file shrank after its length was taken,
  // counts as failure.
  if (want && (!ReadFile(file.get(), data, want, &got, nullptr) || got != want)) {
    VXUI_UnlockAndFree(handle);
    return nullptr;
  }
  data[want] = 0;
  if (size) *size = want;
  return data;
} VXW_BARRIER(nullptr)

BOOL WINAPI VXUI_WriteEntireFile(const char* path, const void* data, DWORD size) try {
  if (!path || (!data && size)) return FALSE;
  return vxw::ReplaceFileWhole(path, data, size);
} VXW_BARRIER(FALSE)

BOOL WINAPI VXUI_MyCopyFile(const char* from, const char* to) try {
  if (!from || !to) return FALSE;
  vxw::FileHandle source(
      CreateFileA(from, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!source) return FALSE;
  vxw::TempFile target;
  if (!target.Create(to)) return FALSE;
  static constexpr DWORD kBlock = 64 * 1024;
  std::string block(kBlock, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source.get(), &block[0], kBlock, &got, nullptr)) return FALSE;
    // A successful read of 0 bytes marks the end of the file.
    if (!got) break;
    if (!vxw::WriteAll(target.handle(), block.data(), got)) return FALSE;
  }
  // Reached only after each block was written; the failing paths above return without committing.
  return target.Commit();
} VXW_BARRIER(FALSE)

BOOL WINAPI VXUI_WritePrivateProfileInt(const char* section, const char* key, int value, const char* file) try {
  // The longest value, -2147483648, takes 11 characters and a zero.
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return WritePrivateProfileStringA(section, key, text, file);
} VXW_BARRIER(FALSE)

}  // extern "C"
