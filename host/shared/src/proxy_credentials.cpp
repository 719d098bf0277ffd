// The HTTP proxy's credentials in VEXLANE.INI (vx_proxy_credentials.h).
#include "vx_proxy_credentials.h"

#include <windows.h>

#include <vector>

#include "vx_base_settings.h"
#include "vx_ui.h"

namespace vxh {

std::string ReadProxyCredentials() {
  std::string stored = read_ini_text(keys::HTTPProxyAuth);
  std::vector<char> plain(stored.size() + 1, '\0');
  // Text that cannot be decrypted reads as no credentials.
  if (!VXUI_DecryptPassword(stored.c_str(), plain.data(), static_cast<int>(plain.size()))) plain[0] = '\0';
  std::string result = plain.data();
  // Wipes the working buffer with a call the compiler may not drop; the returned string still
  // holds the plain text.
  SecureZeroMemory(plain.data(), plain.size());
  return result;
}

bool WriteProxyCredentials(const std::string& value) {
  if (value.empty()) return write_ini_text(keys::HTTPProxyAuth, "");
  char stored[keys::HTTPProxyAuth.limit] = "";
  // On failure nothing is written, so the earlier entry stays.
  if (!VXUI_EncryptPassword(value.c_str(), stored, sizeof stored)) return false;
  return write_ini_text(keys::HTTPProxyAuth, stored);
}

}  // namespace vxh
