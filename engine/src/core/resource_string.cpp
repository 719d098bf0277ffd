// String-table texts read with the kernel's resource calls (see
// resource_string.h).
#include "resource_string.h"

#include <string>

int LoadStringResource(HINSTANCE module, UINT id, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  // Strings are kept sixteen to a block: block n + 1 holds ids 16n to
  // 16n + 15, each a length word followed by that many UTF-16 units.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW((LOWORD(id) >> 4) + 1), MAKEINTRESOURCEW(6));  // RT_STRING
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const WCHAR* p = loaded ? static_cast<const WCHAR*>(LockResource(loaded)) : nullptr;
  if (!p) return 0;
  const WCHAR* end = p + SizeofResource(module, found) / sizeof(WCHAR);
  for (UINT skip = id & 15; skip > 0 && p < end; --skip) p += *p + 1;
  if (p >= end) return 0;
  const WCHAR* text = p + 1;
  int length = *p;
  if (length > end - text) return 0;  // a damaged block
  if (length == 0 || size == 1) return 0;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return 0;
  if (bytes < size) {
    WideCharToMultiByte(CP_ACP, 0, text, length, buffer, bytes, nullptr, nullptr);
    buffer[bytes] = '\0';
    return bytes;
  }
  std::string whole(bytes, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, length, whole.data(), bytes, nullptr, nullptr);
  whole.copy(buffer, size - 1);
  buffer[size - 1] = '\0';
  return size - 1;
}
