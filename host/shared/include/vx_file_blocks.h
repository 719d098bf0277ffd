// Whole files read and written in blocks, and movable global memory for
// large texts. A text block is 63 bytes longer than asked and zero-filled, so
// the text read into it is always terminated.
#pragma once

#include <windows.h>

namespace vxh {

// Copies in blocks of 2048 bytes; a short read or write deletes the
// destination and answers false, as does a file that will not open.
bool CopyFileBlockwise(const char* source, const char* destination);
// Writes the data in blocks of 32000 bytes; false when the file cannot be
// opened or a block is not written whole.
bool WriteFileBlockwise(const char* file_name, const void* data, DWORD size);
// The whole file in a locked text block (*memory its handle, *size its
// length), or null: when the file does not exist, cannot be opened (with
// `warn`, string 10032 says so) or cannot be read whole. `share` is the
// share mode of the open.
char* ReadWholeFile(const char* file_name, HGLOBAL* memory, bool warn, DWORD share, DWORD* size);

// A locked zero-filled block of size + 63 bytes; null (after string 10018
// or 10019) when it cannot be had.
char* AllocGlobalText(HGLOBAL* memory, SIZE_T size);
// Unlocks and frees the block and clears the handle.
void FreeGlobalText(HGLOBAL* memory);
// Resizes the block to size + 63 bytes (the new part zero-filled) and locks
// it; null (after string 10022 or 10019) on failure, the old block kept.
char* ReallocGlobalText(HGLOBAL* memory, SIZE_T size);

// Size of the files' blocks, for tests.
constexpr DWORD kCopyBlock = 2048;
constexpr DWORD kWriteBlock = 32000;
constexpr SIZE_T kTextSlack = 63;

}  // namespace vxh
