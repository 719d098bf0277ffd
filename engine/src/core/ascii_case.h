// Case-blind comparison of ASCII letters, as the CRT's in the "C" locale but
// without its locale look-up on every call (the per-hit paths call these
// millions of times).
#ifndef VEXLANE_ASCII_CASE_H
#define VEXLANE_ASCII_CASE_H

inline unsigned char AsciiLower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// <0, 0 or >0 as _stricmp.
inline int AsciiICompare(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int d = AsciiLower(static_cast<unsigned char>(*a)) - AsciiLower(static_cast<unsigned char>(*b));
    if (d || !*a) return d;
  }
}

inline bool AsciiIEquals(const char* a, const char* b) { return AsciiICompare(a, b) == 0; }

#endif
