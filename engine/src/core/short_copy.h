// Copies of a few dozen bytes on the per-line path, inline: the CRT's
// memcpy is a call and a size dispatch under Wine for every one of them.
#pragma once

#include <cstddef>
#include <cstring>

namespace short_copy {

// Two moves of kSize bytes, at the start and at the end of n bytes (n from
// kSize to twice that): together they cover them all.
template <size_t kSize>
inline void CopyEnds(char* dst, const char* src, size_t n) {
  char first[kSize], last[kSize];
  memcpy(first, src, kSize);
  memcpy(last, src + n - kSize, kSize);
  memcpy(dst, first, kSize);
  memcpy(dst + n - kSize, last, kSize);
}

}  // namespace short_copy

// Copies exactly n bytes (n at most a few hundred) from src to dst, which do
// not overlap. Reads and writes nothing outside the two spans.
inline void ShortCopy(char* dst, const char* src, size_t n) {
  if (n >= 16) {
    for (; n > 32; dst += 16, src += 16, n -= 16) memcpy(dst, src, 16);
    short_copy::CopyEnds<16>(dst, src, n);
  } else if (n >= 8) {
    short_copy::CopyEnds<8>(dst, src, n);
  } else if (n >= 4) {
    short_copy::CopyEnds<4>(dst, src, n);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}
