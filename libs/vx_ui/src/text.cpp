// Bounded text copies and file-name comparison.
#include <cctype>
#include <cstring>

#include "vx_ui.h"
#include "vx_win_barrier.h"

extern "C" {

// Copies text cut to fit, with "abcdef" becoming "abc" at a capacity of 4, and compares names
// without regard to case or slash direction.
void WINAPI VXUI_BufCopy(char* dst, const char* src, int capacity) try {
  if (!dst || capacity <= 0) return;
  if (!src) src = "";
  size_t n = strnlen(src, static_cast<size_t>(capacity) - 1);
  memmove(dst, src, n);
  dst[n] = '\0';
} VXW_BARRIER()

int WINAPI VXUI_stricmpf(const char* a, const char* b) try {
  if (!a) a = "";
  if (!b) b = "";
  for (;; ++a, ++b) {
    // Taken as unsigned because tolower does not accept negative values other than EOF.
    int ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca == '\\') ca = '/';
    if (cb == '\\') cb = '/';
    ca = tolower(ca);
    cb = tolower(cb);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
} VXW_BARRIER(0)

}  // extern "C"
