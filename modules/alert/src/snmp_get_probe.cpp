// The SNMP Get probe (snmp_get_probe.h).
#include "snmp_get_probe.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "system_bindings.h"

namespace vxalrt {
namespace {

// A copy of a text in the SNMP library's memory, as its calls expect.
char* SnmpCopy(const SnmpBinding& api, const char* text) {
  // The text must not be null. The copy includes the terminating zero, and the caller releases it
  // with SnmpUtilMemFree; null means the allocation failed.
  const size_t n = std::strlen(text);
  char* copy = static_cast<char*>(api.SnmpUtilMemAlloc(static_cast<UINT>(n + 1)));
  if (copy != nullptr) std::memcpy(copy, text, n + 1);
  return copy;
}

// Codes outside 1 to 4 give 0, kSnmpContains among them, so callers deal with that one before they
// come here.
template <typename T>
int32_t Order(int32_t code, const T& value, const T& other) {
  switch (code) {
    case kSnmpEquals:
      return value == other;
    case kSnmpNotEquals:
      return value != other;
    case kSnmpLessThan:
      return value < other;
    case kSnmpGreaterThan:
      return value > other;
    default:
      return 0;
  }
}

int32_t Contains(const std::string& value, const std::string& part) {
  // An empty part counts as contained in everything, an empty value included, so this test has to
  // come before the one on the value.
  if (part.empty()) return 1;
  if (value.empty()) return 0;
  return value.find(part) != std::string::npos;
}

// Texts compare by their bytes taken unsigned, as strcmp does.
int32_t CompareText(int32_t code, const std::string& value, const char* comparison) {
  if (code == kSnmpContains) return Contains(value, comparison);
  const int c = std::strcmp(value.c_str(), comparison);
  // The sign of strcmp stands for the order: "10" against "9" gives a negative c, so kSnmpLessThan
  // holds, although 10 is the larger number.
  return Order(code, c, 0);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

int32_t CompareOid(const SnmpBinding& api, int32_t code, AsnObjectIdentifier* value, const char* comparison) {
  if (code == kSnmpContains) {
    if (*comparison == '\0') return 1;
    std::string name;
    LPSTR text = nullptr;
    if (api.SnmpMgrOidToStr(value, &text) && text != nullptr) {
      name = text;
      api.SnmpUtilMemFree(text);
    }
    std::string dotted;
    // Each number gets a leading dot: 1, 3, 6 becomes ".1.3.6", in which both "1.3" and ".1.3" are
    // found.
    for (UINT i = 0; value->ids != nullptr && i < value->idLength; ++i) dotted += "." + std::to_string(value->ids[i]);
    // Just the first 256 characters of the comparison are searched for. Upper-casing both sides
    // makes the name search ignore case and leaves digits and dots as they are.
    const std::string part = Upper(std::string(comparison).substr(0, 256));
    return Contains(Upper(name), part) || Contains(dotted, part);
  }
  // Unknown codes leave here, before anything is allocated or converted.
  if (code < kSnmpEquals || code > kSnmpGreaterThan) return 0;
  char* copy = SnmpCopy(api, comparison);
  if (copy == nullptr) return 0;
  AsnObjectIdentifier other{0, nullptr};
  int32_t holds = 0;
  if (api.SnmpMgrStrToOid(copy, &other)) {
    // SnmpUtilOidCmp gives a negative, zero or positive result, which is ordered against 0 just as
    // CompareText does with strcmp.
    holds = Order(code, api.SnmpUtilOidCmp(value, &other), 0);
    api.SnmpUtilOidFree(&other);
  }
  api.SnmpUtilMemFree(copy);
  return holds;
}

int32_t CompareValue(const SnmpBinding& api, int32_t code, AsnAny& value, const char* comparison) {
  char number[32];
  switch (value.asnType) {
    case ASN_INTEGER:
      if (code == kSnmpContains) {
        std::snprintf(number, sizeof number, "%ld", static_cast<long>(value.asnValue.number));
        return Contains(number, comparison);
      }
      // Both sides are widened to 64 bits, so a comparison of 3000000000 stays above every 32-bit
      // value instead of wrapping to a negative one.
      return Order<int64_t>(code, value.asnValue.number, std::strtoll(comparison, nullptr, 10));
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
      if (code == kSnmpContains) {
        std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(value.asnValue.unsigned32));
        return Contains(number, comparison);
      }
      // Unsigned here, so a counter at 4294967295 is the largest value and not -1.
      return Order<uint64_t>(code, value.asnValue.unsigned32, std::strtoull(comparison, nullptr, 10));
    case ASN_OCTETSTRING: {
      const AsnOctetString& s = value.asnValue.string;
      std::string text;
      // The stream carries its own length and need not end in a zero, so it is copied by length; a
      // null stream leaves the text empty.
      if (s.stream != nullptr) text.assign(reinterpret_cast<const char*>(s.stream), s.length);
      // The value is a C text to the comparison: it ends at a zero byte.
      text.resize(std::strlen(text.c_str()));
      return CompareText(code, text, comparison);
    }
    case ASN_IPADDRESS: {
      const AsnOctetString& s = value.asnValue.address;
      // Four bytes are read below, so a shorter address compares as false for every code,
      // kSnmpNotEquals included.
      if (s.stream == nullptr || s.length < 4) return 0;
      std::snprintf(number, sizeof number, "%u.%u.%u.%u", s.stream[0], s.stream[1], s.stream[2], s.stream[3]);
      return CompareText(code, number, comparison);
    }
    case ASN_OBJECTIDENTIFIER:
      return CompareOid(api, code, &value.asnValue.object, comparison);
    default:
      return 0;
  }
}

}  // namespace

// Every path after the binding check runs down to the one clean-up block at the end, with holds
// still 0 unless the comparison was reached and met.
int32_t CheckSnmpValue(const char* agent, const char* community, const char* oid, int32_t code,
                       const char* comparison) {
  if (!SnmpApiLoaded()) return 0;
  const SnmpBinding& api = Snmp();
  char* agent_copy = SnmpCopy(api, agent);
  char* community_copy = SnmpCopy(api, community);
  char* oid_copy = SnmpCopy(api, oid);
  // Starts empty so that the clean-up can free the list even when no variable was ever put into
  // it.
  SnmpVarBindList list{nullptr, 0};
  LPSNMP_MGR_SESSION session = nullptr;
  int32_t holds = 0;
  AsnObjectIdentifier name{0, nullptr};
  if (agent_copy != nullptr && community_copy != nullptr && oid_copy != nullptr &&
      api.SnmpMgrStrToOid(oid_copy, &name)) {
    list.list = static_cast<SnmpVarBind*>(api.SnmpUtilMemAlloc(sizeof(SnmpVarBind)));
    if (list.list == nullptr) {
      // With no list entry to take it over, the converted identifier has to be freed here.
      api.SnmpUtilOidFree(&name);
    } else {
      list.len = 1;
      // The list owns the identifier's memory from here on; freeing name as well would release it
      // twice.
      list.list[0].name = name;
      list.list[0].value.asnType = ASN_NULL;
      session = api.SnmpMgrOpen(agent_copy, community_copy, kSnmpGetTimeoutMs, kSnmpGetRetries);
    }
  }
  if (session != nullptr) {
    AsnInteger status = 0, index = 0;
    // Two results must both be good: the call itself must not fail, and the agent's error status
    // must be 0. The answer arrives in the same list that carried the question.
    if (api.SnmpMgrRequest(session, SNMP_PDU_GET, &list, &status, &index) != SNMPAPI_ERROR && status == 0 &&
        list.len >= 1 && list.list != nullptr)
      holds = CompareValue(api, code, list.list[0].value, comparison) ? 1 : 0;
    api.SnmpMgrClose(session);
  }
  // Frees the entry, its name and the fetched value together, so it must come after CompareValue
  // has read the value.
  api.SnmpUtilVarBindListFree(&list);
  api.SnmpUtilMemFree(oid_copy);
  api.SnmpUtilMemFree(community_copy);
  api.SnmpUtilMemFree(agent_copy);
  return holds;
}

}  // namespace vxalrt
