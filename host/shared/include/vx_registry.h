// Registry look-ups the host shares.
#pragma once

#include <windows.h>

#include <string>

namespace vxh {

// Reads a string value; true when it was found.
bool find_registry_string(HKEY root, const char* key, const char* value_name, std::string* out);

}  // namespace vxh
