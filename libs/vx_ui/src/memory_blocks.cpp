// Caller-owned heap blocks and movable global blocks held by handle.
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "vx_ui.h"
#include "vx_win_barrier.h"

extern "C" {

// Resizes heap blocks and runs movable global blocks through a lock, resize and free cycle.
// VXUI_AllocAndLock gives the handle and a locked pointer, VXUI_UnlockAndReAlloc swaps both for a
// larger or smaller block, and VXUI_UnlockAndFree ends the cycle and clears the handle. A
// successful resize may move the data, so earlier pointers must be dropped.
void* WINAPI VXUI_MyRealloc(void* block, size_t size) try {
  if (!block) return VXUI_MyAlloc(size);
  if (!size) return nullptr;
  size_t old = _msize(block);
  void* grown = realloc(block, size);
  if (grown && size > old) memset(static_cast<char*>(grown) + old, 0, size - old);
  return grown;
} VXW_BARRIER(nullptr)

void WINAPI VXUI_MyFree2(void** block) try {
  if (!block) return;
  free(*block);
  *block = nullptr;
} VXW_BARRIER()

void* WINAPI VXUI_AllocAndLock(HGLOBAL* handle, size_t size) try {
  if (!handle) return nullptr;
  *handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
  if (!*handle) return nullptr;
  void* p = GlobalLock(*handle);
  if (!p) {
    GlobalFree(*handle);
    *handle = nullptr;
  }
  return p;
} VXW_BARRIER(nullptr)

void* WINAPI VXUI_UnlockAndReAlloc(HGLOBAL* handle, size_t size) try {
  if (!handle || !*handle) return VXUI_AllocAndLock(handle, size);
  GlobalUnlock(*handle);
  // Zero bytes would leave a discarded block that GlobalLock cannot lock, so one byte is the
  // least.
  HGLOBAL grown = GlobalReAlloc(*handle, size ? size : 1, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!grown) {
    GlobalLock(*handle);  // the caller keeps the old block as it was
    return nullptr;
  }
  *handle = grown;
  return GlobalLock(grown);
} VXW_BARRIER(nullptr)

void WINAPI VXUI_UnlockAndFree(HGLOBAL* handle) try {
  if (!handle || !*handle) return;
  GlobalUnlock(*handle);
  GlobalFree(*handle);
  *handle = nullptr;
} VXW_BARRIER()

}  // extern "C"
