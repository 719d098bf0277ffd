// 100,000 damaged trap and response datagrams through what the manager
// does with a datagram: decode, then build the API's structures. Nothing
// may crash, hang or read past the datagram; what is accepted must convert
// and free cleanly. The seeds are fixed, so a failure repeats.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "manager.h"

namespace {

using namespace vxsnmp;

// The datagram's last byte sits just before a page the process may not
// touch, so a read past the end faults at once.
class GuardedBuffer {
 public:
  GuardedBuffer() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, page_ * 4, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    VirtualProtect(base_ + page_ * 3, page_, PAGE_NOACCESS, &old);
  }
  ~GuardedBuffer() { VirtualFree(base_, 0, MEM_RELEASE); }
  const uint8_t* Place(const std::vector<uint8_t>& data) {
    uint8_t* at = base_ + page_ * 3 - data.size();
    if (!data.empty()) std::memcpy(at, data.data(), data.size());
    return at;
  }
  size_t capacity() const { return page_ * 3; }

 private:
  size_t page_ = 4096;
  uint8_t* base_ = nullptr;
};

std::vector<VarBind> SampleBinds() {
  std::vector<VarBind> binds(6);
  binds[0].name = {1, 3, 6, 1, 2, 1, 1, 1, 0};
  binds[0].value.tag = kTagOctetString;
  binds[0].value.bytes = "a device";
  binds[1].name = {1, 3, 6, 1, 2, 1, 1, 2, 0};
  binds[1].value.tag = kTagOid;
  binds[1].value.oid = {1, 3, 6, 1, 4, 1, 8072, 3, 2, 10};
  binds[2].name = {1, 3, 6, 1, 2, 1, 1, 3, 0};
  binds[2].value.tag = kTagTimeTicks;
  binds[2].value.number = 4000000000u;
  binds[3].name = {1, 3, 6, 1, 2, 1, 2, 1, 0};
  binds[3].value.tag = kTagInteger;
  binds[3].value.number = -7;
  binds[4].name = {1, 3, 6, 1, 2, 1, 4, 20, 1, 1, 127, 0, 0, 1};
  binds[4].value.tag = kTagIpAddress;
  binds[4].value.bytes = std::string("\x7f\x00\x00\x01", 4);
  binds[5].name = {1, 3, 6, 1, 2, 1, 2, 2, 1, 10, 1};
  binds[5].value.tag = kTagCounter32;
  binds[5].value.number = 12345;
  return binds;
}

std::vector<std::vector<uint8_t>> Seeds() {
  TrapV1 trap;
  trap.community = "public";
  trap.enterprise = {1, 3, 6, 1, 4, 1, 8072, 2, 3};
  trap.agent_address[0] = 10;
  trap.agent_address[3] = 7;
  trap.generic = 6;
  trap.specific = 5;
  trap.time_stamp = 123456;
  trap.binds = SampleBinds();
  Message response;
  response.pdu = kPduResponse;
  response.community = "public";
  response.request_id = 42;
  response.binds = SampleBinds();
  return {EncodeTrapV1(trap), EncodeMessage(response)};
}

void Mutate(std::mt19937& random, std::vector<uint8_t>& d) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits; ++e) {
    switch (random() % 6) {
      case 0:  // flip a byte
        if (!d.empty()) d[random() % d.size()] = static_cast<uint8_t>(random());
        break;
      case 1:  // cut the tail
        if (!d.empty()) d.resize(random() % d.size());
        break;
      case 2:  // a length byte made long, indefinite or huge
        if (d.size() > 1) d[1 + random() % (d.size() - 1)] = static_cast<uint8_t>(0x80 | (random() % 9));
        break;
      case 3:  // bytes inserted
        d.insert(d.begin() + static_cast<std::ptrdiff_t>(random() % (d.size() + 1)), 1 + random() % 8,
                 static_cast<uint8_t>(random()));
        break;
      case 4:  // a stretch removed
        if (d.size() > 4) {
          const size_t at = random() % (d.size() - 2);
          d.erase(d.begin() + static_cast<std::ptrdiff_t>(at),
                  d.begin() + static_cast<std::ptrdiff_t>(std::min(d.size(), at + 1 + random() % 6)));
        }
        break;
      default:  // random bytes
        d.assign(random() % 64, 0);
        for (auto& b : d) b = static_cast<uint8_t>(random());
        break;
    }
  }
}

TEST(SnmpMgrFuzz, DamagedTrapsAndResponsesAreRefusedOrTakenWhole) {
  GuardedBuffer buffer;
  const auto seeds = Seeds();
  std::mt19937 random(20261214);
  int accepted = 0;
  const DWORD start = GetTickCount();
  for (int i = 0; i < 100000; ++i) {
    std::vector<uint8_t> d = seeds[i % 2];
    Mutate(random, d);
    if (d.size() > buffer.capacity()) d.resize(buffer.capacity());
    const uint8_t* at = buffer.Place(d);
    TrapV1 trap;
    Message response;
    const bool is_trap = vxmgr::ParseTrap(at, d.size(), &trap);
    const bool is_response = vxmgr::ParseResponse(at, d.size(), 42, &response);
    ASSERT_FALSE(is_trap && is_response);
    const std::vector<VarBind>* binds = is_trap ? &trap.binds : is_response ? &response.binds : nullptr;
    if (binds == nullptr) continue;
    ++accepted;
    ASSERT_LE(binds->size(), kMaxBinds);
    SnmpVarBindList list{nullptr, 0};
    ASSERT_TRUE(vxmgr::BindsToList(*binds, &list));
    ASSERT_EQ(list.len, binds->size());
    SnmpUtilVarBindListFree(&list);
    ASSERT_LT(GetTickCount() - start, 240000u) << "stuck at datagram " << i;
  }
  // The mutations leave some datagrams whole, so the accepting path ran too.
  EXPECT_GT(accepted, 0);
}

}  // namespace
