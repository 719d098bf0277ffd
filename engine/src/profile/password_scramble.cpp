// The key table of the profile-file scrambling, built once at first use.
// Every key byte has its high bit set, so a plain ASCII character never
// turns into NUL, CR or LF.
#include "password_scramble.h"

#include <array>
#include <cstdint>

namespace {

constexpr size_t kKeyLength = 64;

const std::array<unsigned char, kKeyLength>& KeyTable() {
  static const std::array<unsigned char, kKeyLength> table = [] {
    std::array<unsigned char, kKeyLength> t{};
    uint32_t state = 0x5EED1E55u;
    for (auto& b : t) {
      state = state * 1103515245u + 12345u;
      b = static_cast<unsigned char>(0x80 | ((state >> 16) & 0x7F));
    }
    return t;
  }();
  return table;
}

}  // namespace

void ScrambleProfileString(char* text) {
  if (!text) return;
  const auto& key = KeyTable();
  for (size_t i = 0; text[i]; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    auto mixed = static_cast<unsigned char>(c ^ key[i % kKeyLength]);
    // Left alone, such a character reads back unchanged on the second pass too.
    if (mixed == 0 || mixed == '\r' || mixed == '\n') continue;
    text[i] = static_cast<char>(mixed);
  }
}

namespace {

size_t HighBytes(const std::string& text) {
  size_t n = 0;
  for (char c : text) n += static_cast<unsigned char>(c) >= 0x80;
  return n;
}

}  // namespace

bool StartsWithKeyword(const std::string& text) {
  auto keyword = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
  };
  size_t i = 0;
  while (i < text.size() && keyword(text[i])) ++i;
  return i > 0 && i < text.size() && text[i] == '=';
}

bool LooksScrambled(const std::string& stored) {
  std::string other = stored;
  ScrambleProfileString(other.data());
  const bool clear = StartsWithKeyword(stored), scrambled = StartsWithKeyword(other);
  if (clear != scrambled) return scrambled;
  return HighBytes(other) < HighBytes(stored);
}

std::string ReadScrambledOrClear(std::string stored) {
  if (LooksScrambled(stored)) ScrambleProfileString(stored.data());
  return stored;
}
