// Object identifiers as dotted text and as numbers, for the agent and the
// service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxsnmp {

inline constexpr size_t kMaxOidParts = 128;

// "1.3.6" -> {1, 3, 6}; false for an empty part, a non-digit, a part over
// 32 bits or more than kMaxOidParts parts. "" gives {}.
inline bool ParseOidText(const std::string& text, std::vector<uint32_t>* parts) {
  parts->clear();
  if (text.empty()) return true;
  uint64_t n = 0;
  bool digits = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (!digits || parts->size() >= kMaxOidParts) return false;
      parts->push_back(static_cast<uint32_t>(n));
      n = 0;
      digits = false;
    } else if (text[i] >= '0' && text[i] <= '9') {
      n = n * 10 + static_cast<unsigned>(text[i] - '0');
      if (n > 0xFFFFFFFFu) return false;
      digits = true;
    } else {
      return false;
    }
  }
  return true;
}

inline std::string OidText(const uint32_t* parts, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i) text += '.';
    text += std::to_string(parts[i]);
  }
  return text;
}

// <0, 0 or >0 in the order of SNMP's walk.
inline int CompareOids(const uint32_t* a, size_t na, const uint32_t* b, size_t nb) {
  for (size_t i = 0; i < na && i < nb; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

inline bool OidStartsWith(const uint32_t* a, size_t na, const uint32_t* prefix, size_t np) {
  return na >= np && CompareOids(a, np, prefix, np) == 0;
}

}  // namespace vxsnmp
