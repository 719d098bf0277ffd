// Labels read eight bytes at a time: the words that hash and compare them in
// a table's label index, and numbers made from their first sixteen bytes
// that order as CompareItemLabels (top_lists.h) does, so that a sort
// compares numbers and reads the labels only where those tie.
#pragma once

#include <stdint.h>
#include <string.h>

#include "ascii_case.h"

namespace label_keys {

constexpr uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;

// Eight bytes of a text from p, zeros after its end; *length: the bytes
// before the end, 8 when it lies further. A load that would cross into
// the next page is made byte by byte, so nothing past the terminator's
// page is touched.
inline uint64_t Chunk(const unsigned char* p, int* length) {
  uint64_t w = 0;
  if ((reinterpret_cast<uintptr_t>(p) & 4095) <= 4096 - 8) {
    memcpy(&w, p, 8);
  } else {
    for (int i = 0; i < 8 && (i == 0 || p[i - 1]); ++i) w |= static_cast<uint64_t>(p[i]) << (8 * i);
  }
  uint64_t zero = (w - kOnes) & ~w & kHighs;
  if (!zero) {
    *length = 8;
    return w;
  }
  int bytes = __builtin_ctzll(zero) / 8;
  *length = bytes;
  return bytes ? w & (~0ull >> (64 - 8 * bytes)) : 0;
}

// ASCII capitals to small letters, eight at a time.
inline uint64_t Fold(uint64_t w) {
  uint64_t low = w & ~kHighs;
  uint64_t capitals = (low + 0x3F3F3F3F3F3F3F3Full) & ~(low + 0x2525252525252525ull) & ~w & kHighs;
  return w | (capitals >> 2);
}

// The first eight bytes of a label as a number that orders as
// CompareItemLabels does: the first byte folded to upper case and taken as
// signed, the rest folded to lower case, zeros after the end. Equal keys
// leave the order to the rest of the labels.
inline uint64_t OrderKey(const char* text) {
  int length = 0;
  uint64_t w = Fold(Chunk(reinterpret_cast<const unsigned char*>(text), &length));
  auto first = static_cast<unsigned char>(w);
  if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - ('a' - 'A'));
  w = (w & ~0xFFull) | static_cast<unsigned char>(first ^ 0x80);
  return __builtin_bswap64(w);
}

// Bytes 8 to 15 of a label of at least eight bytes as a number that
// orders as CompareItemLabels does there (folded to lower case, zeros
// after the end).
inline uint64_t NextOrderKey(const char* text) {
  int length = 0;
  return __builtin_bswap64(Fold(Chunk(reinterpret_cast<const unsigned char*>(text) + 8, &length)));
}

// CompareItemLabels past the first byte, where only the folding to lower
// case applies.
inline int CompareFoldedRest(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    unsigned char ca = AsciiLower(static_cast<unsigned char>(a[i]));
    unsigned char cb = AsciiLower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
    if (!ca) return 0;
  }
}

// The order of two labels from their keys (OrderKey, then NextOrderKey
// where the first key's last byte is not 0, else 0), as CompareItemLabels
// gives it. The labels, a pair that `labels` answers, are read only where
// sixteen bytes tie.
template <typename Labels>
int CompareKeyedLabels(uint64_t key, uint64_t next, uint64_t otherKey, uint64_t otherNext, Labels labels) {
  if (key != otherKey) return key < otherKey ? -1 : 1;
  if (next != otherNext) return next < otherNext ? -1 : 1;
  // A last key byte of 0 means both labels ended within the keys, alike.
  if (!(next & 0xFF)) return 0;
  auto [label, other] = labels();
  return CompareFoldedRest(label + 16, other + 16);
}

}  // namespace label_keys
