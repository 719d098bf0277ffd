// Reading a whole file into memory, for the library's own uses.
#pragma once

#include <string>

namespace vxui {
// The file's bytes (files above `limit` bytes are refused); false when it
// cannot be read whole.
bool read_whole_file(const char* path, std::string* out, long long limit);
}  // namespace vxui
