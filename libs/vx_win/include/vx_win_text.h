// Bounded copies of zero-terminated text.
#pragma once

#include <cstddef>

namespace vxw {

// Copies source into the size-byte buffer, cut to fit and always
// zero-terminated (a null source gives ""). True when it fitted whole.
bool CopyBounded(char* buffer, size_t size, const char* source);
template <size_t N>
bool CopyBounded(char (&buffer)[N], const char* source) {
  return CopyBounded(buffer, N, source);
}

// A malloc'd copy of text, released with free(); null when text is null or
// memory runs out.
char* DuplicateText(const char* text);

}  // namespace vxw
