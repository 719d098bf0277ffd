// Shared by the module's tests: the shipped protocol table loaded once, and
// INI files compared key by key.
#pragma once
#include <windows.h>

#include <string>
#include <tuple>
#include <vector>

#include "protocol_table.h"

namespace alerttest {

inline std::string ShippedProtocolTable() { return std::string(VX_PRODUCT_DIR) + "\\vxm_alrt\\ipmon.ini"; }

inline void LoadShippedProtocols() { vxalrt::LoadProtocolTable(ShippedProtocolTable().c_str()); }

struct IniKey {
  std::string section, key, value;
  bool operator==(const IniKey& o) const {
    return std::tie(section, key, value) == std::tie(o.section, o.key, o.value);
  }
};

// Every key of the file in file order, sections in file order.
inline std::vector<IniKey> ReadAllKeys(const std::string& file) {
  std::vector<IniKey> keys;
  std::vector<char> sections(65536);
  DWORD n = GetPrivateProfileSectionNamesA(sections.data(), static_cast<DWORD>(sections.size()), file.c_str());
  for (const char* s = sections.data(); s < sections.data() + n && *s; s += strlen(s) + 1) {
    std::vector<char> body(65536);
    DWORD m = GetPrivateProfileSectionA(s, body.data(), static_cast<DWORD>(body.size()), file.c_str());
    for (const char* line = body.data(); line < body.data() + m && *line; line += strlen(line) + 1) {
      std::string l = line;
      size_t eq = l.find('=');
      keys.push_back({s, l.substr(0, eq), eq == std::string::npos ? "" : l.substr(eq + 1)});
    }
  }
  return keys;
}

}  // namespace alerttest
