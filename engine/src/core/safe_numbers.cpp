// Bounded number readers for log fields and file texts (see safe_numbers.h).
#include "safe_numbers.h"

#include <cstdlib>
#include <cstring>

namespace {
long long bounded(const char* field) {
  if (!field) return 0;
  char buf[20];
  size_t n = strnlen(field, sizeof buf - 1);
  memcpy(buf, field, n);
  buf[n] = '\0';
  return strtoll(buf, nullptr, 10);
}
}  // namespace

extern "C" int SafeAtoi(const char* field) { return static_cast<int>(bounded(field)); }
extern "C" long SafeAtol(const char* field) { return static_cast<long>(bounded(field)); }
