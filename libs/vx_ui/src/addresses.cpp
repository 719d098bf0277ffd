// IPv4 address ranges and subnets in their text forms.
#include <cstdio>
#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
bool parse_dotted(const std::string& s, UINT32* out) {
  UINT32 value = 0;
  int parts = 0;
  size_t i = 0;
  while (parts < 4) {
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    unsigned part = 0;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      part = part * 10 + static_cast<unsigned>(s[i] - '0');
      // Tested after each digit, so part never grows far enough to overflow: "256" fails on its
      // value, "0001" on its fourth digit. Leading zeros are read as decimal, so "010" is 10.
      if (++digits > 3 || part > 255) return false;
      ++i;
    }
    value = (value << 8) | part;
    ++parts;
    if (parts < 4) {
      if (i >= s.size() || s[i] != '.') return false;
      ++i;
    }
  }
  // Anything after the fourth part, as in "1.2.3.4.5", makes the whole text invalid.
  if (i != s.size()) return false;
  *out = value;
  return true;
}

std::string trim(const char* text) {
  std::string s = text ? text : "";
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  // A null, empty or blank text has no first character to keep and comes back as "".
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool is_contiguous_mask(UINT32 mask) { return (~mask & (~mask + 1)) == 0; }

bool parse_range(const char* text, VXUI_ADDRESS_PAIR* r) {
  std::string s = trim(text);
  size_t dash = s.find('-');
  if (dash == std::string::npos) return false;
  UINT32 a, b;
  if (!parse_dotted(trim(s.substr(0, dash).c_str()), &a) || !parse_dotted(trim(s.substr(dash + 1).c_str()), &b))
    return false;
  // Equal ends are a valid range of one address; reversed ends are refused, not swapped.
  if (a > b) return false;
  if (r) *r = {a, b};
  return true;
}

bool parse_subnet(const char* text, VXUI_ADDRESS_PAIR* r) {
  std::string s = trim(text);
  size_t slash = s.find('/');
  if (slash == std::string::npos) return false;
  UINT32 net, mask;
  if (!parse_dotted(trim(s.substr(0, slash).c_str()), &net)) return false;
  std::string m = trim(s.substr(slash + 1).c_str());
  if (m.find('.') != std::string::npos) {
    if (!parse_dotted(m, &mask) || !is_contiguous_mask(mask)) return false;
  } else {
    // At most two characters, all digits, so std::stoi below can neither throw nor overflow.
    if (m.empty() || m.size() > 2 || m.find_first_not_of("0123456789") != std::string::npos) return false;
    int bits = std::stoi(m);
    if (bits > 32) return false;
    // Shifting a 32-bit value by 32 is undefined, hence the separate case for /0. For /24 the
    // shift is 8, giving 0xFFFFFF00.
    mask = bits == 0 ? 0 : 0xFFFFFFFFu << (32 - bits);
  }
  if (r) *r = {net & mask, mask};
  return true;
}

void dotted(UINT32 a, char* out, size_t cap) {
  snprintf(out, cap, "%u.%u.%u.%u", (a >> 24) & 255, (a >> 16) & 255, (a >> 8) & 255, a & 255);
}
}  // namespace

extern "C" {

BOOL WINAPI VXUI_ParseDottedAddress(const char* text, UINT32* address) try {
  UINT32 a;
  if (!parse_dotted(trim(text), &a)) return FALSE;
  if (address) *address = a;
  return TRUE;
} VXW_BARRIER(0)

BOOL WINAPI VXUI_IsAddressRangeString(const char* text) try { return parse_range(text, nullptr); } VXW_BARRIER(0)
BOOL WINAPI VXUI_IsSubnetString(const char* text) try { return parse_subnet(text, nullptr); } VXW_BARRIER(0)
BOOL WINAPI VXUI_ParseAddressRangeString(const char* text, VXUI_ADDRESS_PAIR* range) try {
  return range && parse_range(text, range);
} VXW_BARRIER(0)
BOOL WINAPI VXUI_ParseSubnetString(const char* text, VXUI_ADDRESS_PAIR* subnet) try {
  return subnet && parse_subnet(text, subnet);
} VXW_BARRIER(0)

void WINAPI VXUI_AddressRangeToString(const VXUI_ADDRESS_PAIR* range, char* out) try {
  if (!out) return;
  out[0] = '\0';
  if (!range) return;
  char a[16], b[16];
  dotted(range->first, a, sizeof a);
  dotted(range->second, b, sizeof b);
  // The caller's buffer must hold 32 bytes: two addresses of up to 15 characters, the separator
  // and the terminator.
  snprintf(out, 32, "%s-%s", a, b);
} VXW_BARRIER()

void WINAPI VXUI_SubnetToString(const VXUI_ADDRESS_PAIR* subnet, char* out) try {
  if (!out) return;
  out[0] = '\0';
  if (!subnet) return;
  char a[16], m[16];
  dotted(subnet->first, a, sizeof a);
  dotted(subnet->second, m, sizeof m);
  snprintf(out, 32, "%s/%s", a, m);
} VXW_BARRIER()

BOOL WINAPI VXUI_IsAddressInSubnet(UINT32 address, const VXUI_ADDRESS_PAIR* subnet) try {
  // Both sides are masked, so a pair filled in by hand may still carry host bits in first.
  return subnet && (address & subnet->second) == (subnet->first & subnet->second);
} VXW_BARRIER(0)

BOOL WINAPI VXUI_IsAddressStringInSubnet(const char* address, const VXUI_ADDRESS_PAIR* subnet) try {
  UINT32 a;
  return VXUI_ParseDottedAddress(address, &a) && VXUI_IsAddressInSubnet(a, subnet);
} VXW_BARRIER(0)

BOOL WINAPI VXUI_IsAddressStringInAddressRange(const char* address, const VXUI_ADDRESS_PAIR* range) try {
  UINT32 a;
  // Both ends belong to the range. The order of the tests matters: a is read only after parsing
  // has set it.
  return range && VXUI_ParseDottedAddress(address, &a) && range->first <= a && a <= range->second;
} VXW_BARRIER(0)

}  // extern "C"
