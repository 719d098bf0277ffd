// 64-bit file positions and zero-filled heap blocks (see file64.h).
#include "file64.h"

int64_t SeekFile64(HANDLE file, DWORD offset_low, LONG offset_high, DWORD origin) {
  LONG high = offset_high;
  SetLastError(NO_ERROR);
  DWORD low = SetFilePointer(file, static_cast<LONG>(offset_low), &high, origin);
  // A low half of all ones is a valid position unless an error was set.
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return -1;
  return static_cast<int64_t>(static_cast<uint64_t>(static_cast<DWORD>(high)) << 32 | low);
}

int64_t GetFileSize64(HANDLE file) {
  // Callers rely on this odd value for a file that never opened.
  if (file == INVALID_HANDLE_VALUE) return 65535;
  DWORD high = 0;
  DWORD low = GetFileSize(file, &high);
  return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

void* AllocZeroed(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size); }
