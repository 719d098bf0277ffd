/*
 * Turns a password into a fixed-length string of hex digits and back. The text, a zero byte and
 * random printable filler make up a block in which each byte is xored with the one after it.
 * Reading undoes this from the last byte, which is stored as it is. Text past kMailPasswordMax is
 * dropped, and malformed hex reads as an empty string.
 */
#include "vx_mail_password.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace vxh {
namespace {
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string scramble_mail_password(const std::string& password) {
  unsigned char block[kMailPasswordBlock];
  srand(static_cast<unsigned>(time(nullptr)));
  for (unsigned char& b : block) b = static_cast<unsigned char>(rand() % 95 + ' ');
  const size_t n = password.size() < static_cast<size_t>(kMailPasswordMax) ? password.size() : kMailPasswordMax;
  for (size_t i = 0; i < n; ++i) block[i] = static_cast<unsigned char>(password[i]);
  block[n] = 0;
  for (int i = 0; i < kMailPasswordBlock - 1; ++i) block[i] ^= block[i + 1];
  std::string hex;
  for (unsigned char b : block) {
    char digits[3];
    snprintf(digits, sizeof digits, "%02x", b);
    hex += digits;
  }
  return hex;
}

std::string unscramble_mail_password(const std::string& hex) {
  if (hex.size() != 2 * kMailPasswordBlock) return {};
  unsigned char block[kMailPasswordBlock];
  for (int i = 0; i < kMailPasswordBlock; ++i) {
    const int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return {};
    block[i] = static_cast<unsigned char>(hi << 4 | lo);
  }
  // Backwards, because each byte needs its right neighbour restored first: stored 41 20 20 gives
  // 00 for the middle byte, then 41 for the first.
  for (int i = kMailPasswordBlock - 2; i >= 0; --i) block[i] ^= block[i + 1];
  std::string plain;
  for (int i = 0; i < kMailPasswordBlock && block[i]; ++i) plain += static_cast<char>(block[i]);
  return plain;
}

}  // namespace vxh
