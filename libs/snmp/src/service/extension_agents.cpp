// Loading the extension agents and passing variables to them
// (extension_agents.h). Values cross to an agent in snmpapi.dll's memory,
// as the extension-agent contract has it.
#include "extension_agents.h"

#include <algorithm>
#include <cstring>

#include "oid_text.h"
#include "snmp_api.h"

namespace vxsnmp {

namespace {

// Copies the parts into an array from snmpapi.dll's allocator, which the receiver of the
// identifier then owns. An empty identifier succeeds with null ids and length 0; false means only
// that the allocation failed, and out is then left in the same empty state.
bool ToAsnOid(const std::vector<uint32_t>& parts, AsnObjectIdentifier* out) {
  const SnmpApi& api = SystemSnmpApi();
  out->idLength = 0;
  out->ids = nullptr;
  if (parts.empty()) return true;
  out->ids = static_cast<UINT*>(api.mem_alloc(static_cast<UINT>(parts.size() * sizeof(UINT))));
  if (!out->ids) return false;
  std::copy(parts.begin(), parts.end(), out->ids);
  out->idLength = static_cast<UINT>(parts.size());
  return true;
}

// Makes a copy and frees nothing, so the caller still owns the agent's array. Null ids give an
// empty vector whatever idLength says, and a longer identifier is cut at kMaxOidLength.
std::vector<uint32_t> FromAsnOid(const AsnObjectIdentifier& oid) {
  if (!oid.ids) return {};
  const size_t n = std::min<size_t>(oid.idLength, kMaxOidLength);
  return std::vector<uint32_t>(oid.ids, oid.ids + n);
}

bool ToAsnAny(const Value& v, AsnAny* out) {
  // Zeroing first means that a failed allocation below leaves a null pointer with length 0, not
  // stray bits.
  std::memset(out, 0, sizeof *out);
  out->asnType = v.tag;
  switch (v.tag) {
    case kTagInteger:
      out->asnValue.number = static_cast<AsnInteger32>(v.number);
      return true;
    case kTagCounter32:
    case kTagGauge32:
    case kTagTimeTicks:
      out->asnValue.unsigned32 = static_cast<AsnUnsigned32>(v.number);
      return true;
    case kTagCounter64:
      // Value keeps a 64-bit counter in a signed field; the cast restores the bit pattern, so a
      // stored -1 crosses as 18446744073709551615.
      out->asnValue.counter64.QuadPart = static_cast<ULONGLONG>(v.number);
      return true;
    case kTagOid:
      return ToAsnOid(v.oid, &out->asnValue.object);
    case kTagOctetString:
    case kTagOpaque:
    case kTagIpAddress: {
      AsnOctetString& s = out->asnValue.string;
      // The extra byte keeps the request above zero for an empty string; it is not counted in the
      // length.
      s.stream = static_cast<BYTE*>(SystemSnmpApi().mem_alloc(static_cast<UINT>(v.bytes.size() + 1)));
      if (!s.stream) return false;
      std::memcpy(s.stream, v.bytes.data(), v.bytes.size());
      s.length = static_cast<UINT>(v.bytes.size());
      s.dynamic = TRUE;
      return true;
    }
    default:
      out->asnType = ASN_NULL;
      return true;
  }
}

// The reverse of ToAsnAny: strings and identifiers are copied out, so the result outlives the
// agent's list.
Value FromAsnAny(const AsnAny& a) {
  Value v;
  v.tag = a.asnType;
  switch (a.asnType) {
    case ASN_INTEGER:
      v.number = a.asnValue.number;
      break;
    case ASN_COUNTER32:
    case ASN_GAUGE32:
    case ASN_TIMETICKS:
      v.number = a.asnValue.unsigned32;
      break;
    case ASN_COUNTER64:
      v.number = static_cast<int64_t>(a.asnValue.counter64.QuadPart);
      break;
    case ASN_OBJECTIDENTIFIER:
      v.oid = FromAsnOid(a.asnValue.object);
      break;
    case ASN_OCTETSTRING:
    case ASN_OPAQUE:
    case ASN_IPADDRESS:
      // A null stream counts as an empty string whatever its length field says.
      if (a.asnValue.string.stream)
        v.bytes.assign(reinterpret_cast<const char*>(a.asnValue.string.stream),
                       std::min<size_t>(a.asnValue.string.length, 65535));
      // An address is cut or zero-padded to four bytes, because ReadValue takes no other size: an
      // empty one becomes 0.0.0.0.
      if (a.asnType == ASN_IPADDRESS && v.bytes.size() != 4) v.bytes.resize(4, '\0');
      break;
    default:
      // A type without a case here becomes NULL, so the encoder never meets an unknown tag from an
      // agent.
      v.tag = kTagNull;
      break;
  }
  return v;
}

}  // namespace

ExtensionAgents::~ExtensionAgents() { Unload(); }

bool ExtensionAgents::Load(const std::string& path, DWORD uptime_reference) {
  if (!SystemSnmpApi()) return false;
  // The altered search path makes Windows look for the library's own dependencies in its folder;
  // it requires a full path.
  HMODULE library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return false;
  Agent a;
  a.library = library;
  auto init = BoundFunction<PFNSNMPEXTENSIONINIT>(library, "SnmpExtensionInit");
  a.query = BoundFunction<PFNSNMPEXTENSIONQUERY>(library, "SnmpExtensionQuery");
  a.trap = BoundFunction<PFNSNMPEXTENSIONTRAP>(library, "SnmpExtensionTrap");
  a.close = BoundFunction<PFNSNMPEXTENSIONCLOSE>(library, "SnmpExtensionClose");
  AsnObjectIdentifier region = {};
  // The order matters: init runs only once both required entry points are found, so a library
  // without a query function is unloaded without having been started.
  if (!init || !a.query || !init(uptime_reference, &a.trap_event, &region)) {
    FreeLibrary(library);
    return false;
  }
  // The region's ids belong to the agent, so a copy is kept for routing.
  a.region = FromAsnOid(region);
  // Without a trap function nobody could fetch the traps, so the event is hidden from TrapEvent.
  if (!a.trap) a.trap_event = nullptr;
  agents_.push_back(a);
  // Query walks the agents in this order for GET-NEXT. Sorting can shift positions, so an index
  // for TrapEvent or NextTrap taken before a Load may mean another agent afterwards. Equal regions
  // stay in load order.
  std::stable_sort(agents_.begin(), agents_.end(), [](const Agent& x, const Agent& y) {
    return CompareOids(x.region.data(), x.region.size(), y.region.data(), y.region.size()) < 0;
  });
  return true;
}

void ExtensionAgents::Unload() {
  for (Agent& a : agents_) {
    // The close function is code inside the library, so it must run before FreeLibrary.
    // VXAgent.dll also closes its trap event there, so handles taken from TrapEvent must no longer
    // be waited on.
    if (a.close) a.close();
    FreeLibrary(a.library);
  }
  agents_.clear();
}

// Carries one variable through an agent's query function as a list of one. The bind is overwritten
// only on success; after an error it still holds the question.
int ExtensionAgents::Ask(const Agent& agent, uint8_t pdu, VarBind* bind) {
  const SnmpApi& api = SystemSnmpApi();
  SnmpVarBindList list = {};
  // The array, name and value must come from snmpapi.dll's allocator: an agent may free and
  // replace the name and value, as VXAgent.dll does for GET-NEXT, and var_bind_list_free releases
  // what is left.
  list.list = static_cast<SnmpVarBind*>(api.mem_alloc(sizeof(SnmpVarBind)));
  if (!list.list) return SNMP_ERRORSTATUS_GENERR;
  list.len = 1;
  if (!ToAsnOid(bind->name, &list.list[0].name) || !ToAsnAny(bind->value, &list.list[0].value)) {
    api.var_bind_list_free(&list);
    return SNMP_ERRORSTATUS_GENERR;
  }
  AsnInteger32 status = 0, index = 0;
  const BOOL done = agent.query(pdu, &list, &status, &index);
  // An agent that returns FALSE has not given a usable status, so that counts as genErr.
  int result = done ? status : SNMP_ERRORSTATUS_GENERR;
  if (done && status == SNMP_ERRORSTATUS_NOERROR && list.list && list.len >= 1) {
    bind->name = FromAsnOid(list.list[0].name);
    bind->value = FromAsnAny(list.list[0].value);
  }
  api.var_bind_list_free(&list);
  return result;
}

int ExtensionAgents::Query(uint8_t pdu, VarBind* bind) {
  const std::vector<uint32_t>& name = bind->name;
  if (pdu != kPduGetNext) {
    // GET and SET go to the first agent whose region is a prefix of the name, and its status is
    // final.
    for (const Agent& a : agents_) {
      if (OidStartsWith(name.data(), name.size(), a.region.data(), a.region.size())) return Ask(a, pdu, bind);
    }
    return SNMP_ERRORSTATUS_NOSUCHNAME;
  }
  // The first agent, in subtree order, that has a variable after the name.
  for (const Agent& a : agents_) {
    // A name inside the region compares greater than the region, so only names outside it are
    // tested for being past it. With region 1.3.6.1.4, the name 1.3.6.1.5 skips the agent, while
    // 1.3 and 1.3.6.1.4.9 are both asked.
    const bool inside = OidStartsWith(name.data(), name.size(), a.region.data(), a.region.size());
    if (!inside && CompareOids(name.data(), name.size(), a.region.data(), a.region.size()) > 0) continue;
    // The agent works on a copy, so a refused answer leaves the original name for the next agent.
    VarBind asked = *bind;
    const int status = Ask(a, pdu, &asked);
    // noSuchName here means that this subtree has nothing later, so the walk moves on; any other
    // error ends it.
    if (status == SNMP_ERRORSTATUS_NOSUCHNAME) continue;
    if (status == SNMP_ERRORSTATUS_NOERROR) {
      // An agent must answer beyond the name and inside its own subtree.
      if (CompareOids(asked.name.data(), asked.name.size(), name.data(), name.size()) <= 0 ||
          !OidStartsWith(asked.name.data(), asked.name.size(), a.region.data(), a.region.size()))
        continue;
      *bind = std::move(asked);
    }
    return status;
  }
  return SNMP_ERRORSTATUS_NOSUCHNAME;
}

// The index must be below Count(). One signal of an auto-reset trap event can stand for several
// queued traps, so a caller should repeat this until it returns false.
bool ExtensionAgents::NextTrap(size_t index, TrapV1* trap) {
  const Agent& a = agents_[index];
  if (!a.trap) return false;
  AsnObjectIdentifier enterprise = {};
  AsnInteger32 generic = 0, specific = 0;
  AsnTimeticks stamp = 0;
  SnmpVarBindList binds = {};
  if (!a.trap(&enterprise, &generic, &specific, &stamp, &binds)) return false;
  trap->enterprise = FromAsnOid(enterprise);  // the agent's own: not freed
  trap->generic = generic;
  trap->specific = specific;
  trap->time_stamp = stamp;
  trap->binds.clear();
  // A trap may come with no list at all, and then has no variables; beyond kMaxBinds the rest is
  // dropped.
  for (UINT i = 0; binds.list && i < binds.len && i < kMaxBinds; ++i) {
    trap->binds.push_back({FromAsnOid(binds.list[i].name), FromAsnAny(binds.list[i].value)});
  }
  if (binds.list) SystemSnmpApi().var_bind_list_free(&binds);
  return true;
}

std::vector<std::string> ListedAgentLibraries(HKEY extension_agents) {
  std::vector<std::pair<unsigned long, std::string>> keys;
  for (DWORD i = 0; i < 1000; ++i) {
    char name[64], data[512];
    // Both sizes are set anew on each turn because the call overwrites them. One byte of data is
    // held back, as registry strings need not end in a zero.
    DWORD name_size = sizeof name, data_size = sizeof data - 1, type = 0;
    LONG r =
        RegEnumValueA(extension_agents, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data), &data_size);
    // A value too long for the buffers is skipped, and the listing goes on.
    if (r == ERROR_MORE_DATA) continue;
    if (r != ERROR_SUCCESS) break;
    if (type != REG_SZ && type != REG_EXPAND_SZ) continue;
    data[data_size < sizeof data ? data_size : sizeof data - 1] = '\0';
    // The value's name is its sort key as a number, so "2" comes before "10"; a name without
    // leading digits counts as 0, and equal numbers are ordered by their text.
    keys.emplace_back(std::strtoul(name, nullptr, 10), data);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> paths;
  for (const auto& k : keys) {
    HKEY agent = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, k.second.c_str(), 0, KEY_READ, &agent) != ERROR_SUCCESS) continue;
    char path[MAX_PATH + 1] = "";
    DWORD size = MAX_PATH, type = 0;
    if (RegQueryValueExA(agent, "Pathname", nullptr, &type, reinterpret_cast<BYTE*>(path), &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
      path[size <= MAX_PATH ? size : MAX_PATH] = '\0';
      char expanded[MAX_PATH + 1] = "";
      // The returned count includes the final zero. If expansion fails or does not fit, the path
      // is used as it was stored.
      DWORD n = ExpandEnvironmentStringsA(path, expanded, sizeof expanded);
      paths.push_back(n > 0 && n <= sizeof expanded ? expanded : path);
    }
    RegCloseKey(agent);
  }
  return paths;
}

}  // namespace vxsnmp
