// Copies of a few dozen bytes on the per-line path, inline: the CRT's
// memcpy is a call and a size dispatch under Wine for every one of them.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstring>
#include <utility>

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

// Clears exactly n bytes (n fixed, at least 16) by 16-byte stores, the last
// one overlapping. A memset of this size compiles to rep stos, whose start
// alone costs more than these few stores.
template <size_t n>
inline void ShortZero(char* dst) {
  static_assert(n >= 16, "ShortZero clears 16 bytes at least");
  const __m128i zero = _mm_setzero_si128();
  [&]<size_t... k>(std::index_sequence<k...>) {
    (_mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k * 16), zero), ...);
  }(std::make_index_sequence<n / 16>{});
  if constexpr (n % 16 != 0) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), zero);
}
