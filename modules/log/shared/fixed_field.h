// Copies into the fixed-size text fields of the module's records.
#pragma once

#include <windows.h>

#include <cstddef>

namespace vxlog {

// Copies text into a fixed field, cut to fit and terminated.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  lstrcpynA(field, text ? text : "", static_cast<int>(N));
}

}  // namespace vxlog
