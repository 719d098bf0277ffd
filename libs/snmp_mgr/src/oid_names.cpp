// The name tree of oid_names.h.
#include "oid_names.h"

#include <cstring>

namespace vxmgr {
namespace {

// Converts object identifiers between text and arcs by walking one constant table of named nodes.
// Each node refers to its parent by index, and lookups are linear scans over that table. TextToOid
// and OidToText both carry a current node along the arcs and drop to plain numbers once an arc has
// no named child. Text without a leading point is anchored at kMib2, whose full path PathOf
// supplies in both directions.
struct Node {
  int parent;  // index in kNodes; -1 for a root
  uint32_t arc;
  const char* name;
};

// Parents come before their children.
constexpr Node kNodes[] = {
    {-1, 1, "iso"},             // 0
    {0, 3, "org"},              // 1
    {1, 6, "dod"},              // 2
    {2, 1, "internet"},         // 3
    {3, 1, "directory"},        // 4
    {3, 2, "mgmt"},             // 5
    {3, 3, "experimental"},     // 6
    {3, 4, "private"},          // 7
    {7, 1, "enterprises"},      // 8
    {5, 1, "mib-2"},            // 9
    {9, 1, "system"},           // 10
    {10, 1, "sysDescr"},
    {10, 2, "sysObjectID"},
    {10, 3, "sysUpTime"},
    {10, 4, "sysContact"},
    {10, 5, "sysName"},
    {10, 6, "sysLocation"},
    {10, 7, "sysServices"},
    {9, 2, "interfaces"},       // 18
    {18, 1, "ifNumber"},
    {18, 2, "ifTable"},         // 20
    {20, 1, "ifEntry"},         // 21
    {21, 1, "ifIndex"},
    {21, 2, "ifDescr"},
    {21, 3, "ifType"},
    {21, 4, "ifMtu"},
    {21, 5, "ifSpeed"},
    {21, 6, "ifPhysAddress"},
    {21, 7, "ifAdminStatus"},
    {21, 8, "ifOperStatus"},
    {21, 9, "ifLastChange"},
    {21, 10, "ifInOctets"},
    {21, 11, "ifInUcastPkts"},
    {21, 12, "ifInNUcastPkts"},
    {21, 13, "ifInDiscards"},
    {21, 14, "ifInErrors"},
    {21, 15, "ifInUnknownProtos"},
    {21, 16, "ifOutOctets"},
    {21, 17, "ifOutUcastPkts"},
    {21, 18, "ifOutNUcastPkts"},
    {21, 19, "ifOutDiscards"},
    {21, 20, "ifOutErrors"},
    {21, 21, "ifOutQLen"},
    {21, 22, "ifSpecific"},
};
constexpr int kNodeCount = static_cast<int>(sizeof kNodes / sizeof kNodes[0]);
// This is the row position of mib-2 in kNodes, so a row inserted above it shifts this value and
// the parent indices of later rows.
constexpr int kMib2 = 9;

int Child(int parent, uint32_t arc) {
  for (int i = 0; i < kNodeCount; ++i)
    if (kNodes[i].parent == parent && kNodes[i].arc == arc) return i;
  return -1;
}

int ChildNamed(int parent, const std::string& name) {
  for (int i = 0; i < kNodeCount; ++i)
    if (kNodes[i].parent == parent && name == kNodes[i].name) return i;
  return -1;
}

// Searches the whole tree regardless of parent, and the first match wins, so names in kNodes have
// to stay unique.
int Named(const std::string& name) {
  for (int i = 0; i < kNodeCount; ++i)
    if (name == kNodes[i].name) return i;
  return -1;
}

// Climbs from the node to its root, then appends the arcs in root-first order. The longest path in
// the table, an ifEntry column, has 10 arcs, so the 16 slots suffice.
void PathOf(int node, std::vector<uint32_t>* arcs) {
  uint32_t reversed[16];
  int n = 0;
  for (int i = node; i >= 0 && n < 16; i = kNodes[i].parent) reversed[n++] = kNodes[i].arc;
  while (n) arcs->push_back(reversed[--n]);
}

bool ParseNumber(const std::string& part, uint32_t* value) {
  if (part.empty()) return false;
  uint64_t n = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
    // Testing after each digit keeps n below 2^32 before the next multiplication, so the 64-bit
    // sum cannot wrap: 4294967295 passes, 4294967296 is refused.
    if (n > 0xFFFFFFFFu) return false;
  }
  *value = static_cast<uint32_t>(n);
  return true;
}

}  // namespace

// Reads one part per turn. "1.3.0" starts with the mib-2 path 1.3.6.1.2.1 and gains 1, 3 and 0,
// giving 1.3.6.1.2.1.1.3.0. When it returns false, arcs may hold the parts read so far.
bool TextToOid(const std::string& text, std::vector<uint32_t>* arcs) {
  arcs->clear();
  if (text.empty()) return false;
  size_t at = 0;
  int node = -1;  // the named node the arcs so far reach; -1 once unnamed
  bool absolute = text[0] == '.';
  if (absolute) at = 1;
  bool first = true;
  while (true) {
    const size_t dot = text.find('.', at);
    const std::string part = text.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    uint32_t number = 0;
    if (ParseNumber(part, &number)) {
      if (first && !absolute) {
        PathOf(kMib2, arcs);
        node = kMib2;
      }
      node = (first && absolute) ? Child(-1, number) : (node >= 0 ? Child(node, number) : -1);
      arcs->push_back(number);
    } else {
      const int named = first && !absolute ? Named(part) : (first ? ChildNamed(-1, part) : ChildNamed(node, part));
      // The node test matters after an unnamed number: ChildNamed(-1, ...) searches the roots, so
      // ".2.iso" would otherwise be accepted.
      if (part.empty() || named < 0 || (!first && node < 0)) return false;
      if (first) {
        PathOf(named, arcs);
      } else {
        arcs->push_back(kNodes[named].arc);
      }
      node = named;
    }
    if (arcs->size() > kMaxOidArcs) return false;
    first = false;
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return true;
}

std::string OidToText(const uint32_t* arcs, size_t count) {
  std::string text;
  if (count == 0) return text;
  size_t i = 0;
  int node = -1;
  std::vector<uint32_t> mib2;
  PathOf(kMib2, &mib2);
  // The strict comparison leaves mib-2 itself to the root form, since stripping its whole path
  // would give an empty text.
  if (count > mib2.size() && std::memcmp(arcs, mib2.data(), mib2.size() * sizeof(uint32_t)) == 0) {
    i = mib2.size();
    node = kMib2;
  } else if (Child(-1, arcs[0]) < 0) {
    // Without the point, "2.5" would read back as an identifier under mib-2.
    text += '.';
  }
  bool named_run = true;
  for (size_t start = i; i < count; ++i) {
    if (i > start) text += '.';
    const int child = named_run ? Child(node, arcs[i]) : -1;
    if (child >= 0) {
      text += kNodes[child].name;
      node = child;
    } else {
      // Names stop for good here, because node still points at the last named arc: 1.3.6.1.2.1.4.1
      // must end as "4.1", not "4.system".
      named_run = false;
      text += std::to_string(arcs[i]);
    }
  }
  return text;
}

}  // namespace vxmgr
