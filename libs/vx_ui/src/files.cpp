// File look-ups, caller-owned blocks, and whole-file reads.
#include <cstdlib>
#include <string>

#include "vx_ui.h"
#include "whole_file.h"

extern "C" {

// Answers simple questions about files on disk, hands out zeroed memory blocks and reads whole
// files into strings, with folders not counted as files. A block from VXUI_MyAlloc goes back
// through VXUI_MyFree, so that the same C runtime allocates and frees it.
BOOL WINAPI VXUI_FindFile(const char* path) {
  if (!path || !*path) return FALSE;
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

int WINAPI VXUI_CountFiles(const char* folder, const char* pattern) {
  char spec[VXUI_PATH_LEN];
  // A null or empty pattern counts every file in the folder.
  VXUI_ConstructFullFilename(folder, pattern && *pattern ? pattern : "*", spec);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(spec, &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  int n = 0;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++n;
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return n;
}

void* WINAPI VXUI_MyAlloc(size_t size) { return size ? calloc(1, size) : nullptr; }
void WINAPI VXUI_MyFree(void* block) { free(block); }

}  // extern "C"

namespace vxui {
bool read_whole_file(const char* path, std::string* out, long long limit) {
  HANDLE f = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size;
  // The size is checked before the string grows, so a file over the limit costs no memory; one of
  // exactly the limit is accepted.
  bool ok = GetFileSizeEx(f, &size) && size.QuadPart <= limit;
  if (ok) {
    out->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    // An empty file succeeds without a read. Fewer bytes than the size promised count as failure,
    // and the string may then hold part of the file.
    ok = out->empty() ||
         (ReadFile(f, &(*out)[0], static_cast<DWORD>(out->size()), &got, nullptr) && got == out->size());
  }
  CloseHandle(f);
  return ok;
}
}  // namespace vxui
