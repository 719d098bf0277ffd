// File look-ups and caller-owned blocks.
#include <cstdlib>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"

extern "C" {

BOOL WINAPI VXUI_FindFile(const char* path) try {
  if (!path || !*path) return FALSE;
  DWORD a = GetFileAttributesA(path);
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
} VXW_BARRIER(0)

int WINAPI VXUI_CountFiles(const char* folder, const char* pattern) try {
  char spec[VXUI_PATH_LEN];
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
} VXW_BARRIER(0)

void* WINAPI VXUI_MyAlloc(size_t size) try { return size ? calloc(1, size) : nullptr; } VXW_BARRIER(nullptr)
void WINAPI VXUI_MyFree(void* block) try { free(block); } VXW_BARRIER()

}  // extern "C"
