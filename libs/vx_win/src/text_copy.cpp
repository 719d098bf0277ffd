// Bounded copies of zero-terminated text.
#include "vx_win_text.h"

#include <cstdlib>
#include <cstring>

namespace vxw {

bool CopyBounded(char* buffer, size_t size, const char* source) {
  if (!buffer || size == 0) return false;
  if (!source) source = "";
  // Looks at no more than size bytes. A result equal to size means there is no room for the
  // terminator: "abcde" into 5 bytes gives 5 and is cut to "abcd".
  size_t n = strnlen(source, size);
  const bool fits = n < size;
  if (!fits) n = size - 1;
  memcpy(buffer, source, n);
  buffer[n] = '\0';
  return fits;
}

char* DuplicateText(const char* text) {
  if (!text) return nullptr;
  size_t size = strlen(text) + 1;
  auto* copy = static_cast<char*>(malloc(size));
  if (copy) memcpy(copy, text, size);
  return copy;
}

}  // namespace vxw
