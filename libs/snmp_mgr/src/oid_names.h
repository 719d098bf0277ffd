// Object identifiers as text: dotted numbers, or names of the MIB-2 system
// and interfaces groups and the nodes above them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxmgr {

inline constexpr size_t kMaxOidArcs = 128;

// Text to arcs. A text that begins with a point is absolute (".1.3.6.1");
// otherwise a first number counts from mib-2 ("1.3.0" is sysUpTime.0) and a
// first name stands for its node ("sysUpTime.0", "system.sysDescr.0",
// "iso.org.dod"). After the first part, a name must be a child of the node
// before it. False for an empty part, an unknown name, a number over 32
// bits or more than kMaxOidArcs arcs.
bool TextToOid(const std::string& text, std::vector<uint32_t>* arcs);

// Arcs to text that TextToOid reads back: under mib-2 the names below it
// ("system.sysUpTime.0", "interfaces.ifTable.ifEntry.ifDescr.1"), elsewhere
// the names from the root ("iso.org.dod.internet.private.enterprises.8072"),
// each arc without a name as its number. An identifier whose first arc has
// no name is written absolute (".2.5"). Empty for no arcs.
std::string OidToText(const uint32_t* arcs, size_t count);

}  // namespace vxmgr
