// The SNMP Get and SNMP Trap monitors through the SNMP manager libraries
// of the prefix's system folder (ours, installed by the test runtime),
// against Debian's snmpd that a ctest fixture starts on 127.0.0.1 and a
// free port (snmp_servers.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "email_alert.h"
#include "monitor_engine.h"
#include "snmp_get_probe.h"
#include "system_bindings.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

std::string Agent(const char* key) {
  char text[512] = "";
  GetPrivateProfileStringA("agent", key, "", text, sizeof text, SNMP_STATE_FILE);
  return text;
}

std::string AgentAddress() { return "127.0.0.1:" + Agent("port"); }

bool WaitFor(const std::function<bool()>& done, int timeout_ms = 20000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeout_ms); Sleep(50))
    if (done()) return true;
  return done();
}

unsigned short FreeUdpPort() {
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  closesocket(s);
  return ntohs(a.sin_port);
}

class SnmpMonitors : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    LoadSnmpApi();
  }
  static void TearDownTestSuite() { UnloadSnmpApi(); }
  void SetUp() override {
    ASSERT_EQ(SnmpApiLoaded(), 1) << "MGMTAPI.DLL and SNMPAPI.DLL in the system folder";
    ASSERT_FALSE(Agent("port").empty()) << "the snmpd fixture";
  }
};

// One poll of an SNMP Get monitor through the probe dispatch.
int32_t Poll(const std::string& agent, const char* oid, int32_t code, const std::string& value) {
  MonitorConfig c;
  c.MonitorType = MT_SNMP_GET;
  c.SetHostName(agent.c_str());
  c.SetHostDesc(Agent("community").c_str());
  c.SetHostPath(oid);
  c.SNMPCompareId = static_cast<uint32_t>(code);
  lstrcpynA(c.SNMPComparator, value.c_str(), sizeof c.SNMPComparator);
  ProbeScratch scratch;
  char text[kProbeTextSize] = "0 OK";
  const int32_t verdict = RunProbe(c, c.HostName, 0, scratch, text, ProbeSettings());
  EXPECT_STREQ(text, "0 OK") << "the SNMP Get probe writes no text";
  return verdict;
}

TEST_F(SnmpMonitors, GetComparesEachTypeOfValue) {
  const std::string descr = Agent("descr"), objectid = Agent("objectid"), ifnumber = Agent("ifnumber");
  ASSERT_FALSE(ifnumber.empty());
  const std::string fewer = std::to_string(std::stol(ifnumber) - 1);
  struct Case {
    const char* oid;
    int32_t code;
    std::string value;
    int32_t up;
  } cases[] = {
      // time ticks, unsigned
      {"sysUpTime.0", kSnmpGreaterThan, "0", 1},
      {"sysUpTime.0", kSnmpLessThan, "0", 0},
      {"sysUpTime.0", kSnmpNotEquals, "0", 1},
      {"sysUpTime.0", kSnmpContains, "", 1},
      // octet string, case-sensitive byte order
      {"system.sysDescr.0", kSnmpEquals, descr, 1},
      {"system.sysDescr.0", kSnmpEquals, "vexlane test agent", 0},
      {"system.sysDescr.0", kSnmpNotEquals, descr, 0},
      {"system.sysDescr.0", kSnmpContains, "test agent", 1},
      {"system.sysDescr.0", kSnmpContains, "TEST", 0},
      {"system.sysDescr.0", kSnmpLessThan, "Zz", 1},
      {"system.sysDescr.0", kSnmpGreaterThan, "Zz", 0},
      {"system.sysDescr.0", kSnmpGreaterThan, "Ve", 1},
      // integer, signed; letters read as 0
      {"interfaces.ifNumber.0", kSnmpEquals, ifnumber, 1},
      {"interfaces.ifNumber.0", kSnmpGreaterThan, fewer, 1},
      {"interfaces.ifNumber.0", kSnmpLessThan, "letters", 0},
      {"interfaces.ifNumber.0", kSnmpGreaterThan, "-5", 1},
      {"interfaces.ifNumber.0", kSnmpContains, ifnumber, 1},
      {"interfaces.ifNumber.0", 6, ifnumber, 0},
      {"interfaces.ifNumber.0", 0, ifnumber, 0},
      // object identifier: compared as identifiers, or found in its texts
      {"sysObjectID.0", kSnmpEquals, objectid, 1},
      {"sysObjectID.0", kSnmpNotEquals, objectid, 0},
      {"sysObjectID.0", kSnmpLessThan, ".1.3.6.1.4.1.9999", 1},
      {"sysObjectID.0", kSnmpEquals, "not an identifier!", 0},
      {"sysObjectID.0", kSnmpContains, "enterprises", 1},
      {"sysObjectID.0", kSnmpContains, objectid.substr(0, 9), 1},
      {"sysObjectID.0", kSnmpContains, "interfaces", 0},
      // IP address, compared as its dotted text
      {".1.3.6.1.2.1.4.20.1.1.127.0.0.1", kSnmpEquals, "127.0.0.1", 1},
      {".1.3.6.1.2.1.4.20.1.1.127.0.0.1", kSnmpContains, "127.0", 1},
      {".1.3.6.1.2.1.4.20.1.1.127.0.0.1", kSnmpGreaterThan, "127.0.0.0", 1},
      {".1.3.6.1.2.1.4.20.1.1.127.0.0.1", kSnmpEquals, "127.0.0.2", 0},
      // no such variable (error status), no such name
      {".1.3.6.1.2.1.1.99.0", kSnmpContains, "", 0},
      {"noSuchThing.0", kSnmpContains, "", 0},
  };
  ASSERT_EQ(Agent("ipaddress"), "127.0.0.1");
  for (const Case& c : cases)
    EXPECT_EQ(Poll(AgentAddress(), c.oid, c.code, c.value), c.up) << c.oid << " code " << c.code << " '" << c.value
                                                                   << "'";
}

TEST_F(SnmpMonitors, GetIsDownWhenTheAgentIsStoppedOrTheLibraryMissing) {
  // Nothing answers on this port: every try waits out its time-out.
  const std::string stopped = "127.0.0.1:" + std::to_string(FreeUdpPort());
  EXPECT_EQ(Poll(stopped, "sysUpTime.0", kSnmpContains, ""), 0);
  UnloadSnmpApi();
  EXPECT_EQ(Poll(AgentAddress(), "sysUpTime.0", kSnmpContains, ""), 0);
  ASSERT_TRUE(LoadSnmpApi());
  EXPECT_EQ(Poll(AgentAddress(), "sysUpTime.0", kSnmpContains, ""), 1);
}

}  // namespace
