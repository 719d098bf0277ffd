// The shared-memory exchange between the program's SNMP bridge and the
// extension agent VXAgent.dll: the block's layout, the request and status
// words, and the names of the mutex, events and mapping. Both sides include
// this header; the block lives in a named file mapping, so its layout is
// fixed whatever the compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vxsnmp {

// SnmpSharedBlock, 1296 bytes, byte-packed, little-endian.
//   offset  width  field
//        0      4  instance   product instance the exchange is for
//        4      4  request    1 trap, 2 get, 3 get-next, 4 set
//        8      4  status     0 no error, 2 no such name, 3 bad value
//       12      4  type       2 integer, 4 octet string (value is text)
//       16    256  object     relative name ("3.0"); for a trap the
//                             product identifier
//      272   1024  value      text of the value
#pragma pack(push, 1)
struct SnmpSharedBlock {
  uint32_t instance;
  uint32_t request;
  uint32_t status;
  uint32_t type;
  char object[256];
  char value[1024];
};
#pragma pack(pop)
static_assert(sizeof(SnmpSharedBlock) == 1296, "the shared block is 1296 bytes");
static_assert(offsetof(SnmpSharedBlock, object) == 16 && offsetof(SnmpSharedBlock, value) == 272);

enum : uint32_t { kRequestTrap = 1, kRequestGet = 2, kRequestGetNext = 3, kRequestSet = 4 };
enum : uint32_t { kStatusOk = 0, kStatusNoSuchName = 2, kStatusBadValue = 3 };
enum : uint32_t { kTypeInteger = 2, kTypeOctetString = 4 };

// Longest product identifier the program keeps.
inline constexpr size_t kMaxOidText = 99;

// The decimal number after the identifier's last '.', 0 when there is none
// (or it is not a number that fits).
inline unsigned SnmpInstance(const char* oid) {
  const char* dot = oid ? std::strrchr(oid, '.') : nullptr;
  if (!dot || !dot[1]) return 0;
  unsigned long long n = 0;
  for (const char* p = dot + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + static_cast<unsigned>(*p - '0');
    if (n > 0xFFFFFFFFull) return 0;
  }
  return static_cast<unsigned>(n);
}

enum class SnmpObject { kMutex, kGetRequest, kGetResponse, kTrapRequest, kTrapResponse, kMemory };

// The object's name for one instance, into a buffer of at least 64 bytes.
inline const char* SnmpObjectName(SnmpObject which, unsigned instance, char* name, size_t size) {
  static const char* const kFormats[] = {"VX_SNMP_Mutex_%u",  "VX_GetRequest_%u",   "VX_GetResponse_%u",
                                         "VX_TrapRequest_%u", "VX_TrapResponse_%u", "VexlanesSNMPMemMap_%u"};
  std::snprintf(name, size, kFormats[static_cast<int>(which)], instance);
  return name;
}

}  // namespace vxsnmp
