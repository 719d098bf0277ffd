// Copying a text into a fixed char field of a record or session.
#pragma once

#include <cstddef>
#include <cstring>

// At most N - 1 characters, always terminated; null copies "".
template <size_t N>
void CopyTextField(char (&field)[N], const char* text) {
  size_t len = strnlen(text ? text : "", N - 1);
  memcpy(field, text ? text : "", len);
  field[len] = '\0';
}
