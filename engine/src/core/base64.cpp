// Base64 of a text, for the Basic credentials of HTTP requests. Plain C++ with
// no other engine file behind it, so modules compile it too.
#include "base64.h"

#include <cstring>

void Base64Encode(const char* text, char* out) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
  size_t n = strlen(reinterpret_cast<const char*>(p));
  size_t i = 0;
  for (; i + 2 < n; i += 3) {
    unsigned v = p[i] << 16 | p[i + 1] << 8 | p[i + 2];
    *out++ = digits[v >> 18];
    *out++ = digits[(v >> 12) & 63];
    *out++ = digits[(v >> 6) & 63];
    *out++ = digits[v & 63];
  }
  if (i < n) {
    unsigned v = p[i] << 16 | (i + 1 < n ? p[i + 1] << 8 : 0);
    *out++ = digits[v >> 18];
    *out++ = digits[(v >> 12) & 63];
    *out++ = i + 1 < n ? digits[(v >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out = '\0';
}
