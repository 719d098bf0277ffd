// Copies of a few dozen bytes on the per-line path, inline: the CRT's
// memcpy is a call and a size dispatch under Wine for every one of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Copies exactly n bytes (n at most a few hundred) from src to dst, which do
// not overlap. Reads and writes nothing outside the two spans.
inline void ShortCopy(char* dst, const char* src, size_t n) {
  // Fixed-size moves, the last one overlapping its neighbour.
  if (n >= 16) {
    char block[16];
    for (size_t i = 0; i + 16 < n; i += 16) {
      memcpy(block, src + i, 16);
      memcpy(dst + i, block, 16);
    }
    memcpy(block, src + n - 16, 16);
    memcpy(dst + n - 16, block, 16);
  } else if (n >= 8) {
    uint64_t a, b;
    memcpy(&a, src, 8);
    memcpy(&b, src + n - 8, 8);
    memcpy(dst, &a, 8);
    memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    memcpy(&a, src, 4);
    memcpy(&b, src + n - 4, 4);
    memcpy(dst, &a, 4);
    memcpy(dst + n - 4, &b, 4);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  }
}
