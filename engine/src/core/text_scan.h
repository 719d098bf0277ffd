// Byte scanning for the parsing path: the first of a few stop bytes in a
// counted span or in a zero-terminated text, 16 bytes a step. The CRT's
// memchr and strlen go byte by byte under Wine, and the parsers look for
// sets of bytes, which they have not.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace textscan {

// Bit k set where byte k of v equals one of the stops.
template <typename... C>
inline unsigned StopMask(__m128i v, C... stops) {
  __m128i hit = _mm_setzero_si128();
  ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(stops))))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

inline unsigned StopMaskAt(const char* p, auto... stops) {
  return StopMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), stops...);
}

// Offset of the first byte of [p, p + n) that is one of the stops; n when
// none is. Reads nothing outside the span.
template <typename... C>
inline size_t FirstOf(const char* p, size_t n, C... stops) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16)
    if (const unsigned mask = StopMaskAt(p + i, stops...)) return i + static_cast<size_t>(__builtin_ctz(mask));
  for (; i < n; ++i)
    if (((p[i] == static_cast<char>(stops)) || ...)) return i;
  return n;
}

// Offset of the last byte of [p, p + n) that is c; n when none is. Reads
// nothing outside the span.
inline size_t LastOf(const char* p, size_t n, char c) {
  size_t i = n;
  for (; i >= 16; i -= 16)
    if (const unsigned mask = StopMaskAt(p + i - 16, c)) return i - 16 + static_cast<size_t>(31 - __builtin_clz(mask));
  while (i-- > 0)
    if (p[i] == c) return i;
  return n;
}

// Offset of the terminating zero of text, or of an earlier stop; max when
// neither lies below max. Reads aligned blocks, which never reach a page
// that the text does not, so it may look past the zero but not fault.
template <typename... C>
inline size_t FirstOfTerminated(const char* text, size_t max, C... stops) {
  const uintptr_t misalign = reinterpret_cast<uintptr_t>(text) & 15;
  const char* block = text - misalign;
  auto at = [&](const char* b) {
    return StopMask(_mm_load_si128(reinterpret_cast<const __m128i*>(b)), '\0', stops...);
  };
  unsigned mask = at(block) >> misalign;
  size_t offset = 0;  // of the block searched, from text
  while (!mask) {
    block += 16;
    offset = static_cast<size_t>(block - text);
    if (offset >= max) return max;
    mask = at(block);
  }
  offset += static_cast<size_t>(__builtin_ctz(mask));
  return offset < max ? offset : max;
}

// Offset of the first of two consecutive bytes c in a terminated text, or
// of its terminating zero when no such pair comes first. One pass however
// many single c the text holds; reads as FirstOfTerminated.
inline size_t FirstPairOfTerminated(const char* text, char c) {
  const uintptr_t misalign = reinterpret_cast<uintptr_t>(text) & 15;
  const char* block = text - misalign;
  unsigned from = ~((1u << misalign) - 1);  // the bytes of the text in the block
  bool lastWasC = false;                    // the byte before the block
  for (;; block += 16, from = 0xFFFF) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    const unsigned cs = StopMask(v, c) & from;
    const unsigned zeros = StopMask(v, '\0') & from;
    // A pair across the blocks starts before anything in this one; the
    // block before held no zero.
    if (lastWasC && (cs & 1)) return static_cast<size_t>(block - 1 - text);
    const unsigned stop = (cs & (cs >> 1)) | zeros;
    if (stop) return static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(stop));
    lastWasC = (cs >> 15) & 1;
  }
}

// The bytes equal to c in a terminated text, one aligned block of 16 read
// at a time and only as far as asked: Next(p) answers the first one at or
// after p, or null when the text ends first. Bytes may be changed once the
// search has passed them (a block is read once). Reads as FirstOfTerminated.
class Stops {
 public:
  Stops(const char* text, char c) : c_(c) {
    const uintptr_t misalign = reinterpret_cast<uintptr_t>(text) & 15;
    block_ = text - misalign;
    Load(~((1u << misalign) - 1));
  }
  const char* Next(const char* p) {
    unsigned mask = mask_;
    if (p >= block_ + 16) {
      if (ended_) return nullptr;
      while (p >= block_ + 32) block_ += 16;  // blocks before p hold nothing asked for
      block_ += 16;
      Load(~0u);
      mask = mask_;
    }
    if (p > block_) mask &= ~0u << (p - block_);
    while (!mask) {
      if (ended_) return nullptr;
      block_ += 16;
      Load(~0u);
      mask = mask_;
    }
    return block_ + __builtin_ctz(mask);
  }

 private:
  // The stops of the block at block_ before the terminator, among `keep`.
  void Load(unsigned keep) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block_));
    unsigned hits = StopMask(v, c_) & keep;
    const unsigned zero = StopMask(v, '\0') & keep;
    if (zero) hits &= (zero & (0u - zero)) - 1;
    ended_ = zero != 0;
    mask_ = hits;
  }
  const char* block_;
  unsigned mask_ = 0;
  bool ended_ = false;
  char c_;
};

// Offsets of the first `wanted` bytes equal to c before the terminating zero
// of text, in order, into at; how many there are. Reads aligned blocks, as
// FirstOfTerminated does.
inline int Positions(const char* text, char c, size_t* at, int wanted) {
  const uintptr_t misalign = reinterpret_cast<uintptr_t>(text) & 15;
  const char* block = text - misalign;
  unsigned before = (1u << misalign) - 1;  // bytes of the first block ahead of text
  int found = 0;
  for (;;) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    unsigned hits = StopMask(v, c) & ~before;
    const unsigned zero = StopMask(v, '\0') & ~before;
    if (zero) hits &= (zero & (0u - zero)) - 1;
    for (; hits && found < wanted; hits &= hits - 1)
      at[found++] = static_cast<size_t>(block - text) + static_cast<size_t>(__builtin_ctz(hits));
    if (zero || found == wanted) return found;
    block += 16;
    before = 0;
  }
}

// Bits 0..n-1 (n below 16) for the bytes of [p, p + n) that are ASCII
// digits, into *digits, and for those equal to c, into *hits. Reads the
// aligned blocks that hold the span, never a page the span does not reach.
inline void ShortSpanClasses(const char* p, size_t n, char c, unsigned* digits, unsigned* hits) {
  const uintptr_t misalign = reinterpret_cast<uintptr_t>(p) & 15;
  const char* block = p - misalign;
  auto classes = [c](const char* b, uint32_t* d, uint32_t* h) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8('0'));  // a digit is 0..9 now, unsigned
    *d = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(9)), x)));
    *h = StopMask(v, c);
  };
  uint32_t d, h;
  classes(block, &d, &h);
  if (misalign + n > 16) {
    uint32_t d2, h2;
    classes(block + 16, &d2, &h2);
    d |= d2 << 16;
    h |= h2 << 16;
  }
  const uint32_t want = (1u << n) - 1;
  *digits = (d >> misalign) & want;
  *hits = (h >> misalign) & want;
}

// Whether [a, a + n) and [b, b + n) hold the same bytes: the CRT's memcmp
// goes byte by byte under Wine. Reads nothing outside the spans.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) != 0xFFFF) return false;
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace textscan
