// The SNMP Get monitor's probe: one variable fetched from an agent through
// the bound SNMP manager library and compared with the profile's value.
#pragma once
#include <cstdint>

namespace vxalrt {

// Comparison codes of a profile's SNMPCompareId.
enum SnmpCompare : int32_t {
  kSnmpEquals = 1,
  kSnmpNotEquals = 2,
  kSnmpLessThan = 3,
  kSnmpGreaterThan = 4,
  kSnmpContains = 5,
};

// Manager sessions wait this long for each answer and try this often again.
constexpr int kSnmpGetTimeoutMs = 6000;
constexpr int kSnmpGetRetries = 3;

// 1 when the agent answered the get of `oid` without error and the value
// meets the comparison; 0 for every failure (no SNMP binding, an identifier
// that does not convert, no answer, an error status, a type or code that
// does not compare). Opens and closes its own session.
int32_t CheckSnmpValue(const char* agent, const char* community, const char* oid, int32_t code,
                       const char* comparison);

}  // namespace vxalrt
