// MGMTAPI.DLL and SNMPAPI.DLL loaded by path and called through their
// entry points, as the alerting module binds them. The agents are sockets
// of the test: one that answers, one that lies before it answers, one that
// stays silent, and a port where nothing listens.
#include <winsock2.h>
#include <windows.h>
#include <mgmtapi.h>
#include <snmp.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "snmp_message.h"
#include "vx_testkit.h"

namespace {

// Tests the two SNMP libraries from outside, through function pointers looked up by name. The
// suite loads both libraries once, and the fixture fills this table before each test. Identifier
// and memory calls are checked directly, while requests run against a TestAgent thread on a
// loopback socket and traps are sent to a port the test picks. Memory that the libraries hand out
// goes back through their own free calls. The agent decodes and encodes with the vxsnmp message
// code, so the expected contents can be compared field by field.
struct Api {
  HMODULE mgmt = nullptr;
  HMODULE util = nullptr;
  decltype(&SnmpMgrOpen) Open = nullptr;
  decltype(&SnmpMgrClose) Close = nullptr;
  decltype(&SnmpMgrRequest) Request = nullptr;
  decltype(&SnmpMgrStrToOid) StrToOid = nullptr;
  decltype(&SnmpMgrOidToStr) OidToStr = nullptr;
  decltype(&SnmpMgrTrapListen) TrapListen = nullptr;
  decltype(&SnmpMgrGetTrap) GetTrap = nullptr;
  decltype(&SnmpUtilMemAlloc) MemAlloc = nullptr;
  decltype(&SnmpUtilMemFree) MemFree = nullptr;
  decltype(&SnmpUtilMemReAlloc) MemReAlloc = nullptr;
  decltype(&SnmpUtilOidCpy) OidCpy = nullptr;
  decltype(&SnmpUtilOidAppend) OidAppend = nullptr;
  decltype(&SnmpUtilOidCmp) OidCmp = nullptr;
  decltype(&SnmpUtilOidNCmp) OidNCmp = nullptr;
  decltype(&SnmpUtilOidFree) OidFree = nullptr;
  decltype(&SnmpUtilVarBindCpy) VarBindCpy = nullptr;
  decltype(&SnmpUtilVarBindFree) VarBindFree = nullptr;
  decltype(&SnmpUtilVarBindListCpy) VarBindListCpy = nullptr;
  decltype(&SnmpUtilVarBindListFree) VarBindListFree = nullptr;
  decltype(&SnmpUtilPrintAsnAny) PrintAsnAny = nullptr;
};

// The slot's type comes from the header declaration, so calls are checked against the official
// signature. A missing export is a fatal failure, which ends only this helper; SetUp goes on, but
// googletest then skips the test body.
template <typename F>
void Bind(HMODULE m, F& slot, const char* name) {
  slot = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  ASSERT_NE(slot, nullptr) << name;
}

// Points at the static table in SetUpTestSuite, so it is valid only once that has run.
Api* g_api = nullptr;

class SnmpMgr : public ::testing::Test {
 protected:
  // A library that fails to load leaves a null handle here and is reported by the assertions in
  // SetUp, before any lookup uses it.
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    // Static, because g_api keeps pointing at it after this function returns.
    static Api api;
    api.mgmt = LoadLibraryA(vxtest::product_file("wine\\MGMTAPI.DLL").c_str());
    api.util = LoadLibraryA(vxtest::product_file("wine\\SNMPAPI.DLL").c_str());
    g_api = &api;
  }
  void SetUp() override {
    Api& a = *g_api;
    ASSERT_NE(a.mgmt, nullptr);
    ASSERT_NE(a.util, nullptr);
    Bind(a.mgmt, a.Open, "SnmpMgrOpen");
    Bind(a.mgmt, a.Close, "SnmpMgrClose");
    Bind(a.mgmt, a.Request, "SnmpMgrRequest");
    Bind(a.mgmt, a.StrToOid, "SnmpMgrStrToOid");
    Bind(a.mgmt, a.OidToStr, "SnmpMgrOidToStr");
    Bind(a.mgmt, a.TrapListen, "SnmpMgrTrapListen");
    Bind(a.mgmt, a.GetTrap, "SnmpMgrGetTrap");
    Bind(a.util, a.MemAlloc, "SnmpUtilMemAlloc");
    Bind(a.util, a.MemFree, "SnmpUtilMemFree");
    Bind(a.util, a.MemReAlloc, "SnmpUtilMemReAlloc");
    Bind(a.util, a.OidCpy, "SnmpUtilOidCpy");
    Bind(a.util, a.OidAppend, "SnmpUtilOidAppend");
    Bind(a.util, a.OidCmp, "SnmpUtilOidCmp");
    Bind(a.util, a.OidNCmp, "SnmpUtilOidNCmp");
    Bind(a.util, a.OidFree, "SnmpUtilOidFree");
    Bind(a.util, a.VarBindCpy, "SnmpUtilVarBindCpy");
    Bind(a.util, a.VarBindFree, "SnmpUtilVarBindFree");
    Bind(a.util, a.VarBindListCpy, "SnmpUtilVarBindListCpy");
    Bind(a.util, a.VarBindListFree, "SnmpUtilVarBindListFree");
    Bind(a.util, a.PrintAsnAny, "SnmpUtilPrintAsnAny");
  }
  Api& api() { return *g_api; }
};

// Writes plain numbers without the library's own conversion, so the expected values do not depend
// on the code under test. An empty identifier gives an empty text.
std::string Dotted(const AsnObjectIdentifier& oid) {
  std::string text;
  for (UINT i = 0; i < oid.idLength; ++i) text += (i ? "." : "") + std::to_string(oid.ids[i]);
  return text;
}

// Port 0 lets the system choose a free port, which PortOf then reads back. Binding to the loopback
// address keeps the traffic on this machine.
SOCKET UdpSocket(unsigned short port = 0) {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  return s;
}

// The port comes back in network byte order, hence ntohs. The socket must already be bound, or
// there is no port to report.
unsigned short PortOf(SOCKET s) {
  sockaddr_in a{};
  int n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

void SendTo(SOCKET s, unsigned short port, const std::vector<uint8_t>& data) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  sendto(s, reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()), 0,
         reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// How the test agent treats a request.
enum class Agent { kAnswer, kLieFirst, kSilent };

// Answers at most `requests` requests, each within 10 s, then ends.
class TestAgent {
 public:
  // The thread starts in the body, after all members are initialised. In the initialiser list it
  // would start before seen_ and community_, which are declared after it, exist.
  TestAgent(Agent mode, int requests) : socket_(UdpSocket()), port_(PortOf(socket_)) {
    thread_ = std::thread([this, mode, requests] { Run(mode, requests); });
  }
  ~TestAgent() {
    closesocket(socket_);
    // Run uses the members, so the thread must end before they are destroyed. Destroying a
    // std::thread that is still joinable would also terminate the process.
    thread_.join();
  }
  unsigned short port() const { return port_; }
  int requests_seen() const { return seen_; }
  std::string community() const { return community_; }

 private:
  // Handles one datagram per turn. One that does not decode uses up a turn but is not counted in
  // seen_.
  void Run(Agent mode, int requests) {
    for (int i = 0; i < requests; ++i) {
      fd_set r;
      FD_ZERO(&r);
      FD_SET(socket_, &r);
      timeval wait{10, 0};
      // A time-out gives 0 and an error gives SOCKET_ERROR; both end the thread, so a request that
      // never comes cannot hold the join for ever.
      if (select(0, &r, nullptr, nullptr, &wait) != 1) return;
      uint8_t buffer[2048];
      sockaddr_in from{};
      int n = sizeof from;
      const int got = recvfrom(socket_, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                               reinterpret_cast<sockaddr*>(&from), &n);
      if (got <= 0) return;
      vxsnmp::Message m;
      if (!vxsnmp::DecodeMessage(buffer, static_cast<size_t>(got), &m, nullptr)) continue;
      ++seen_;
      community_ = m.community;
      // A silent agent has already counted the request at this point, which is how the time-out
      // test sees the number of tries.
      if (mode == Agent::kSilent) continue;
      // Starting from the request keeps its id, community and names, so only the PDU type and the
      // values have to change for a matching answer.
      vxsnmp::Message answer = m;
      answer.pdu = vxsnmp::kPduResponse;
      for (auto& b : answer.binds) {
        b.value.tag = vxsnmp::kTagOctetString;
        b.value.bytes = "the answer";
      }
      // Sends to the address the request came from, since the manager's port is not known in
      // advance.
      auto reply = [&](const std::vector<uint8_t>& d) {
        sendto(socket_, reinterpret_cast<const char*>(d.data()), static_cast<int>(d.size()), 0,
               reinterpret_cast<sockaddr*>(&from), sizeof from);
      };
      if (mode == Agent::kLieFirst) {
        vxsnmp::Message stranger = answer;
        // XOR with a nonzero constant always yields a different id, so this reply is well formed
        // but belongs to no request the manager made.
        stranger.request_id ^= 0x5555;
        for (auto& b : stranger.binds) b.value.bytes = "a lie";
        reply(vxsnmp::EncodeMessage(stranger));
        std::vector<uint8_t> cut = vxsnmp::EncodeMessage(answer);
        // The encoded lengths still promise the three missing bytes, so the reply ends too early.
        cut.resize(cut.size() - 3);
        reply(cut);
        std::vector<uint8_t> request_echo = vxsnmp::EncodeMessage(m);  // a request is no answer
        reply(request_echo);
      }
      // The true answer goes last in the lying mode, so the manager must drop three replies and
      // still be waiting for this one.
      reply(vxsnmp::EncodeMessage(answer));
    }
  }

  SOCKET socket_;
  unsigned short port_;
  std::thread thread_;
  std::atomic<int> seen_{0};
  std::string community_;
};

// Each accepted text is converted to arcs, back to a name and to arcs again. The third conversion
// proves that the written name stands for the same identifier, even where it differs from the
// input, as "1.5.0" does from "system.sysName.0".
TEST_F(SnmpMgr, IdentifierTextsConvertBothWays) {
  struct Case {
    const char* text;
    const char* dotted;  // null: refused
    const char* back;    // the name text of the identifier
  } cases[] = {
      {"sysUpTime.0", "1.3.6.1.2.1.1.3.0", "system.sysUpTime.0"},
      {"system.sysDescr.0", "1.3.6.1.2.1.1.1.0", "system.sysDescr.0"},
      {"1.5.0", "1.3.6.1.2.1.1.5.0", "system.sysName.0"},
      {".1.3.6.1.2.1.2.2.1.2.3", "1.3.6.1.2.1.2.2.1.2.3", "interfaces.ifTable.ifEntry.ifDescr.3"},
      {"interfaces.ifNumber.0", "1.3.6.1.2.1.2.1.0", "interfaces.ifNumber.0"},
      {".1.3.6.1.4.1.8072.3.2.10", "1.3.6.1.4.1.8072.3.2.10", "iso.org.dod.internet.private.enterprises.8072.3.2.10"},
      {"iso.org.dod.internet.private.enterprises.8072", "1.3.6.1.4.1.8072",
       "iso.org.dod.internet.private.enterprises.8072"},
      {".1.3.6.1.2.1.4.20.1.1.127.0.0.1", "1.3.6.1.2.1.4.20.1.1.127.0.0.1", "4.20.1.1.127.0.0.1"},
      {".2.5.4", "2.5.4", ".2.5.4"},
      {"", nullptr, nullptr},
      {".", nullptr, nullptr},
      {"sysUpTime..0", nullptr, nullptr},
      {"sysUpTime.", nullptr, nullptr},
      {"noSuchName.0", nullptr, nullptr},
      {"system.ifNumber", nullptr, nullptr},
      {"1.x.3", nullptr, nullptr},
      {".1.4294967296", nullptr, nullptr},
      {"1.3.-1", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AsnObjectIdentifier oid{0, nullptr};
    // StrToOid takes a writable string, so the literal is copied first.
    std::string text = c.text;
    const BOOL ok = api().StrToOid(text.data(), &oid);
    ASSERT_EQ(ok != FALSE, c.dotted != nullptr);
    // A refused text hands out nothing to compare or free.
    if (!ok) continue;
    EXPECT_EQ(Dotted(oid), c.dotted);
    LPSTR name = nullptr;
    ASSERT_TRUE(api().OidToStr(&oid, &name));
    EXPECT_STREQ(name, c.back);
    AsnObjectIdentifier again{0, nullptr};
    ASSERT_TRUE(api().StrToOid(name, &again));
    EXPECT_EQ(api().OidCmp(&oid, &again), 0);
    api().MemFree(name);
    api().OidFree(&again);
    api().OidFree(&oid);
  }
  std::string long_text = ".1";
  // One arc plus 128 more makes 129, one over the limit of 128.
  for (int i = 0; i < 128; ++i) long_text += ".1";
  AsnObjectIdentifier oid{0, nullptr};
  EXPECT_FALSE(api().StrToOid(long_text.data(), &oid));
}

// Covers comparison, append, deep copies and reallocation. The frees come between the checks on
// purpose: a copy that shared memory with its original would be read after that memory was
// released.
TEST_F(SnmpMgr, UtilityCallsCopyCompareAndFree) {
  UINT a_ids[] = {1, 3, 6, 1}, b_ids[] = {1, 3, 6, 1, 2}, c_ids[] = {1, 3, 7};
  AsnObjectIdentifier a{4, a_ids}, b{5, b_ids}, c{3, c_ids}, none{0, nullptr};
  struct Cmp {
    AsnObjectIdentifier* x;
    AsnObjectIdentifier* y;
    UINT n;  // 0: the whole identifiers
    int sign;
  } cmps[] = {{&a, &a, 0, 0},  {&a, &b, 0, -1}, {&b, &a, 0, 1}, {&b, &c, 0, -1}, {&a, &b, 4, 0},
              {&a, &b, 5, -1}, {&b, &c, 2, 0},  {&none, &a, 0, -1}, {&none, &none, 0, 0}};
  for (const Cmp& t : cmps) {
    const int r = t.n ? api().OidNCmp(t.x, t.y, t.n) : api().OidCmp(t.x, t.y);
    // Reduces the result to -1, 0 or 1, because a comparison promises only a sign.
    EXPECT_EQ((r > 0) - (r < 0), t.sign) << Dotted(*t.x) << " " << Dotted(*t.y) << " " << t.n;
  }
  // The append reallocates its destination, so it needs a heap copy; a itself points at an array
  // on the stack.
  AsnObjectIdentifier copy{0, nullptr};
  ASSERT_TRUE(api().OidCpy(&copy, &a));
  ASSERT_TRUE(api().OidAppend(&copy, &c));
  EXPECT_EQ(Dotted(copy), "1.3.6.1.1.3.7");
  // The append went to the copy alone, so the source must still have its four arcs.
  EXPECT_EQ(Dotted(a), "1.3.6.1");

  // A list of a string, an identifier and a number: the copy owns its own
  // memory, so freeing the original leaves it whole.
  SnmpVarBindList list{static_cast<SnmpVarBind*>(api().MemAlloc(3 * sizeof(SnmpVarBind))), 3};
  ASSERT_NE(list.list, nullptr);
  // Each binding gets a name of its own, since freeing the list frees every name separately.
  for (UINT i = 0; i < 3; ++i) api().OidCpy(&list.list[i].name, &b);
  list.list[0].value.asnType = ASN_OCTETSTRING;
  // TRUE hands the stream over to the list, which then frees it. The five bytes have no
  // terminator, so readers must use the length.
  list.list[0].value.asnValue.string = {static_cast<BYTE*>(api().MemAlloc(5)), 5, TRUE};
  std::memcpy(list.list[0].value.asnValue.string.stream, "hello", 5);
  list.list[1].value.asnType = ASN_OBJECTIDENTIFIER;
  api().OidCpy(&list.list[1].value.asnValue.object, &c);
  list.list[2].value.asnType = ASN_TIMETICKS;
  list.list[2].value.asnValue.ticks = 4242;
  SnmpVarBindList dup{nullptr, 0};
  ASSERT_TRUE(api().VarBindListCpy(&dup, &list));
  // The original goes first, so the checks on dup below can pass only on memory of its own.
  api().VarBindListFree(&list);
  EXPECT_EQ(list.list, nullptr);
  EXPECT_EQ(list.len, 0u);
  ASSERT_EQ(dup.len, 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dup.list[0].value.asnValue.string.stream), 5), "hello");
  EXPECT_EQ(Dotted(dup.list[1].value.asnValue.object), "1.3.7");
  EXPECT_EQ(dup.list[2].value.asnValue.ticks, 4242u);
  SnmpVarBind one{};
  ASSERT_TRUE(api().VarBindCpy(&one, &dup.list[0]));
  // The same order for a single binding: one must outlive the list it was copied from.
  api().VarBindListFree(&dup);
  EXPECT_EQ(Dotted(one.name), "1.3.6.1.2");
  api().VarBindFree(&one);
  EXPECT_EQ(one.value.asnType, ASN_NULL);
  EXPECT_EQ(one.name.ids, nullptr);
  api().OidFree(&copy);

  void* p = api().MemAlloc(8);
  ASSERT_NE(p, nullptr);
  // Fresh memory is expected to be zeroed, which code that fills structures field by field can
  // rely on.
  EXPECT_EQ(std::memcmp(p, "\0\0\0\0\0\0\0\0", 8), 0);
  // Growing the block may move it, so p takes the new address and the old one is not used again.
  p = api().MemReAlloc(p, 4096);
  ASSERT_NE(p, nullptr);
  api().MemFree(p);
  api().MemFree(nullptr);
}

// One get of sysDescr.0 at the agent; the list as the call left it.
struct GetResult {
  bool ok;
  DWORD error;
  AsnInteger status;
  // Stays empty unless the call succeeded with exactly one octet string.
  std::string value;
};

// Opens a session, asks once and releases everything again. If the session cannot be opened, ok
// stays false from the value initialisation and error holds the reason.
GetResult GetOnce(Api& api, const std::string& agent, int timeout_ms, int retries) {
  GetResult r{};
  std::string community = "sesame";
  // Open takes writable strings: the community is a local copy, while the agent text is passed
  // with its const cast away.
  LPSNMP_MGR_SESSION s = api.Open(const_cast<char*>(agent.c_str()), community.data(), timeout_ms, retries);
  if (s == nullptr) {
    r.error = GetLastError();
    return r;
  }
  // The array must come from the library's allocator, because VarBindListFree returns it to the
  // process heap.
  SnmpVarBindList list{static_cast<SnmpVarBind*>(api.MemAlloc(sizeof(SnmpVarBind))), 1};
  std::string oid_text = "sysDescr.0";
  api.StrToOid(oid_text.data(), &list.list[0].name);
  list.list[0].value.asnType = ASN_NULL;
  AsnInteger index = 0;
  r.ok = api.Request(s, SNMP_PDU_GET, &list, &r.status, &index) != SNMPAPI_ERROR;
  // Read straight after the request, before the frees and the close below can replace the thread's
  // last error. It means something only when ok is false.
  r.error = GetLastError();
  if (r.ok && list.len == 1 && list.list[0].value.asnType == ASN_OCTETSTRING)
    r.value.assign(reinterpret_cast<char*>(list.list[0].value.asnValue.string.stream),
                   list.list[0].value.asnValue.string.length);
  // Needed after a failed request too, as the list still owns its array and the name set above.
  api.VarBindListFree(&list);
  api.Close(s);
  return r;
}

// With no retries there is a single wait, so in the lying mode the true answer must be found among
// the false ones within the same 3 seconds. The community check shows that the session's own
// community was sent.
TEST_F(SnmpMgr, GetTakesOnlyTheAgentsOwnAnswer) {
  for (Agent mode : {Agent::kAnswer, Agent::kLieFirst}) {
    TestAgent agent(mode, 1);
    const GetResult r = GetOnce(api(), "127.0.0.1:" + std::to_string(agent.port()), 3000, 0);
    EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.value, "the answer");
    EXPECT_EQ(agent.community(), "sesame");
  }
  // The same exchange with a host name, so the part before the colon has to be resolved.
  TestAgent by_name(Agent::kAnswer, 1);
  EXPECT_EQ(GetOnce(api(), "localhost:" + std::to_string(by_name.port()), 3000, 0).value, "the answer");
}

// Covers an agent that never answers, a port without a listener and addresses that cannot be used.
// The first two must end in the same time-out error.
TEST_F(SnmpMgr, GetGivesUpAfterTheTimeOutOfEachTry) {
  {
    TestAgent silent(Agent::kSilent, 3);
    // Two retries after the first try make three requests of 300 ms each, about 0.9 seconds in
    // all. The agent is set to take three, so it ends by itself.
    const GetResult r = GetOnce(api(), "127.0.0.1:" + std::to_string(silent.port()), 300, 2);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, static_cast<DWORD>(SNMP_MGMTAPI_TIMEOUT));
    EXPECT_EQ(silent.requests_seen(), 3);  // the first try and two retries
  }
  // Binding and closing a socket yields a port number that was free a moment ago, so nothing
  // should be listening there.
  SOCKET closed = UdpSocket();
  const unsigned short port = PortOf(closed);
  closesocket(closed);
  const GetResult refused = GetOnce(api(), "127.0.0.1:" + std::to_string(port), 200, 1);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, static_cast<DWORD>(SNMP_MGMTAPI_TIMEOUT));
  // A name under the reserved "invalid" domain does not resolve, 0 is no usable port, 99999 is
  // above 65535 and "x" is no number. Only the failure is checked, as the error may differ.
  for (const char* bad : {"no-such-host.invalid", "127.0.0.1:0", "127.0.0.1:99999", "127.0.0.1:x"})
    EXPECT_FALSE(GetOnce(api(), bad, 100, 0).ok) << bad;
}

// Sends three datagrams that must be dropped and one good trap, then checks the event, the trap's
// contents and the empty queue.
TEST_F(SnmpMgr, TrapsAreQueuedAndSignalled) {
  SOCKET probe = UdpSocket();
  const unsigned short port = PortOf(probe);
  closesocket(probe);
  // Must be set before the first TrapListen, so that the listener uses the port this test sends
  // to.
  SetEnvironmentVariableA("VX_SNMP_TRAP_PORT", std::to_string(port).c_str());
  HANDLE first = nullptr, second = nullptr;
  ASSERT_TRUE(api().TrapListen(&first));
  ASSERT_TRUE(api().TrapListen(&second));
  // Each caller gets a handle of its own, so closing one cannot take the event from the other.
  ASSERT_NE(first, second);
  CloseHandle(second);  // a caller's own handle: the others keep working
  // A zero wait only polls: nothing has been sent yet, so the event must be down.
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);

  vxsnmp::TrapV1 trap;
  trap.community = "public";
  trap.enterprise = {1, 3, 6, 1, 4, 1, 8072, 4};
  const uint8_t from[4] = {192, 168, 1, 200};
  std::memcpy(trap.agent_address, from, 4);
  trap.generic = 6;
  trap.specific = 5;
  trap.time_stamp = 777;
  vxsnmp::VarBind b;
  b.name = {1, 3, 6, 1, 2, 1, 1, 5, 0};
  b.value.tag = vxsnmp::kTagOctetString;
  b.value.bytes = "router";
  trap.binds.push_back(b);
  SOCKET sender = UdpSocket();
  std::vector<uint8_t> good = vxsnmp::EncodeTrapV1(trap);
  // Cut short by four bytes, so the lengths inside no longer fit the datagram.
  std::vector<uint8_t> cut(good.begin(), good.end() - 4);
  // Well formed, but longer than any datagram the layer takes.
  vxsnmp::TrapV1 big = trap;
  big.binds[0].value.bytes.assign(8500, 'x');
  std::vector<uint8_t> oversized = vxsnmp::EncodeTrapV1(big);
  // A get request is well formed but no trap, so the listener has to tell the two apart.
  vxsnmp::Message get;
  get.binds.push_back(b);
  // The good trap goes last, so the bad ones are already on their way when it arrives. Had one of
  // them been queued, the first GetTrap would return it instead.
  for (const auto& d : {cut, oversized, vxsnmp::EncodeMessage(get), good}) SendTo(sender, port, d);
  closesocket(sender);
  // The listener works on its own time, so the test waits for the event, at most 10 seconds,
  // rather than asking at once.
  ASSERT_EQ(WaitForSingleObject(first, 10000), WAIT_OBJECT_0);

  AsnObjectIdentifier enterprise{0, nullptr};
  AsnNetworkAddress address{};
  AsnInteger generic = -1, specific = -1;
  AsnTimeticks stamp = 0;
  SnmpVarBindList binds{nullptr, 0};
  ASSERT_TRUE(api().GetTrap(&enterprise, &address, &generic, &specific, &stamp, &binds));
  EXPECT_EQ(Dotted(enterprise), "1.3.6.1.4.1.8072.4");
  ASSERT_EQ(address.length, 4u);
  EXPECT_EQ(std::memcmp(address.stream, from, 4), 0);
  // The flag says that the stream belongs to the caller, which is why it is freed with MemFree
  // below.
  EXPECT_TRUE(address.dynamic);
  EXPECT_EQ(generic, 6);
  EXPECT_EQ(specific, 5);
  EXPECT_EQ(stamp, 777u);
  ASSERT_EQ(binds.len, 1u);
  EXPECT_EQ(Dotted(binds.list[0].name), "1.3.6.1.2.1.1.5.0");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(binds.list[0].value.asnValue.string.stream),
                        binds.list[0].value.asnValue.string.length),
            "router");
  // The identifier, the address bytes and the bindings are separate allocations, so each needs its
  // own release.
  api().OidFree(&enterprise);
  api().MemFree(address.stream);
  api().VarBindListFree(&binds);

  // The damaged datagrams were dropped: the queue is empty and the event
  // goes down with the call that finds it so.
  EXPECT_FALSE(api().GetTrap(&enterprise, &address, &generic, &specific, &stamp, &binds));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(SNMP_MGMTAPI_NOTRAPS));
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);
  CloseHandle(first);
}

}  // namespace
