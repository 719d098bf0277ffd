// 64-bit file positions and zero-filled heap blocks.
#pragma once

#include <windows.h>

#include <cstdint>

// Moves the file pointer (origin as for SetFilePointer); the new position,
// or -1 when the move failed.
int64_t SeekFile64(HANDLE file, DWORD offset_low, LONG offset_high, DWORD origin);
// The file's size; 65535 for INVALID_HANDLE_VALUE, without asking the system.
int64_t GetFileSize64(HANDLE file);
// A zero-filled block from the process heap (free with HeapFree), or null.
void* AllocZeroed(size_t size);
