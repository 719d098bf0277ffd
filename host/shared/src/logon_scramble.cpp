// Each byte of the block is mixed with a key byte and with the byte before
// it, so equal characters do not give equal digits; the unused tail is
// filled from the key stream too, so short passwords do not show their
// length as a run of one value.
#include "vx_logon_scramble.h"

#include <cstdio>

namespace vxh {
namespace {
const unsigned char kKey[] = "Vexlane service logon block";

unsigned char key_at(int i) {
  return static_cast<unsigned char>(kKey[i % (sizeof kKey - 1)] + 31 * i);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

std::string scramble_logon_password(const std::string& password) {
  unsigned char plain[kLogonBlockSize] = {};
  size_t n = password.size() < kLogonBlockSize - 1 ? password.size() : kLogonBlockSize - 1;
  for (size_t i = 0; i < n; ++i) plain[i] = static_cast<unsigned char>(password[i]);
  std::string hex;
  unsigned char prev = 0x5A;
  for (int i = 0; i < kLogonBlockSize; ++i) {
    unsigned char c = static_cast<unsigned char>(plain[i] ^ key_at(i) ^ prev);
    prev = c;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02x", c);
    hex += digits;
  }
  return hex;
}

std::string unscramble_logon_password(const std::string& hex) {
  if (hex.size() != 2 * kLogonBlockSize) return {};
  std::string plain;
  unsigned char prev = 0x5A;
  bool ended = false;
  for (int i = 0; i < kLogonBlockSize; ++i) {
    int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return {};
    unsigned char c = static_cast<unsigned char>(hi << 4 | lo);
    unsigned char p = static_cast<unsigned char>(c ^ key_at(i) ^ prev);
    prev = c;
    if (p == 0) ended = true;
    if (!ended) plain += static_cast<char>(p);
  }
  return plain;
}

}  // namespace vxh
