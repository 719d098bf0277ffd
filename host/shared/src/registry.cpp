/*
 * Looks up one registry string through a 1024-byte buffer and leaves *out alone when the lookup
 * fails.
 */
#include "vx_registry.h"

#include "vx_ui.h"

namespace vxh {

bool find_registry_string(HKEY root, const char* key, const char* value_name, std::string* out) {
  char buf[1024] = {};
  if (!VXUI_FindRegistryStringData(root, key, value_name, buf, sizeof buf)) return false;
  *out = buf;
  return true;
}

}  // namespace vxh
