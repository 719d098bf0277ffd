// Copying a text into a fixed char field of a record or session.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// At most N - 1 characters, always terminated; null copies "".
template <size_t N>
void CopyTextField(char (&field)[N], const char* text) {
  size_t len = strnlen(text ? text : "", N - 1);
  memcpy(field, text ? text : "", len);
  field[len] = '\0';
}

// The same for a text whose length is known (bytes after a zero included).
template <size_t N>
void CopyTextField(char (&field)[N], std::string_view text) {
  size_t len = text.size() < N - 1 ? text.size() : N - 1;
  memcpy(field, text.data(), len);
  field[len] = '\0';
}
