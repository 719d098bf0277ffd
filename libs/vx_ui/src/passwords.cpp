// Stored form of passwords: not secret against a determined reader, but never
// the clear text in a profile or settings file. The form is "~" followed by
// two hex digits per character of the password, each character mixed with a
// position-dependent key byte.
#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
const char kMarker = '~';
const unsigned kSeed = 0x5A17u;  // shared by every deliverable's stored files

unsigned char KeyByte(size_t i) {
  unsigned x = kSeed + static_cast<unsigned>(i) * 0x9E37u;
  x ^= x >> 7;
  x *= 0x2F6Bu;
  return static_cast<unsigned char>(x >> 5);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Decode(const char* stored, std::string& plain) {
  if (!stored || stored[0] != kMarker) return false;
  size_t n = strlen(stored + 1);
  if (n % 2) return false;
  plain.clear();
  for (size_t i = 0; i < n / 2; ++i) {
    int hi = HexValue(stored[1 + 2 * i]), lo = HexValue(stored[2 + 2 * i]);
    if (hi < 0 || lo < 0) return false;
    plain += static_cast<char>((hi << 4 | lo) ^ KeyByte(i));
  }
  return plain.find('\0') == std::string::npos;
}

BOOL Put(const std::string& text, char* out, int size) {
  if (!out || size <= 0) return FALSE;
  if (text.size() >= static_cast<size_t>(size)) {
    out[0] = '\0';
    return FALSE;
  }
  memcpy(out, text.c_str(), text.size() + 1);
  return TRUE;
}
}  // namespace

extern "C" {

BOOL WINAPI VXUI_EncryptPassword(const char* plain, char* out, int size) try {
  static const char kHex[] = "0123456789ABCDEF";
  std::string stored(1, kMarker);
  for (size_t i = 0; plain && plain[i]; ++i) {
    unsigned char b = static_cast<unsigned char>(plain[i]) ^ KeyByte(i);
    stored += kHex[b >> 4];
    stored += kHex[b & 15];
  }
  return Put(stored, out, size);
} VXW_BARRIER(0)

BOOL WINAPI VXUI_DecryptPassword(const char* stored, char* out, int size) try {
  std::string plain;
  // Not our form: a password written in the clear by an older file.
  if (!Decode(stored, plain)) plain = stored ? stored : "";
  return Put(plain, out, size);
} VXW_BARRIER(0)

}  // extern "C"
