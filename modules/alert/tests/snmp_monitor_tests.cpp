// The SNMP Get and SNMP Trap monitors through the SNMP manager libraries
// of the prefix's system folder (ours, installed by the test runtime),
// against Debian's snmpd that a ctest fixture starts on 127.0.0.1 and a
// free port (snmp_servers.py), and traps sent with Debian's snmptrap.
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
#include "snmp_trap_monitor.h"
#include "status_log_reader.h"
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

// What the recovery seam saw.
std::mutex g_recovered_lock;
std::vector<uint32_t> g_recovered;
void RecordRecovery(MonitorEntry& entry) {
  std::lock_guard<std::mutex> hold(g_recovered_lock);
  g_recovered.push_back(entry.profile->ProfileID);
}

class TrapMonitors : public SnmpMonitors {
 protected:
  static void SetUpTestSuite() {
    SnmpMonitors::SetUpTestSuite();
    trap_port_ = FreeUdpPort();
  }
  void SetUp() override {
    SnmpMonitors::SetUp();
    SetEnvironmentVariableA("VX_SNMP_TRAP_PORT", std::to_string(trap_port_).c_str());
    base_ = folder_.path() + "\\";
    CreateDirectoryA((base_ + "vxm_alrt").c_str(), nullptr);
    ASSERT_TRUE(log_.Bind(vxtest::product_file("vx_logstat.dll").c_str()));
    log_.SetPath(base_ + "vxm_alrt\\vxm_alrt.log");
    queues_ = std::make_unique<AlertQueues>(base_.c_str(), &SendPagerAlert);
    engine_ = std::make_unique<MonitorEngine>(base_, queues_.get(), &log_);
    // The queues spool while the module runs; no sender takes the files.
    MonitorRunning = 1;
    std::lock_guard<std::mutex> hold(g_recovered_lock);
    g_recovered.clear();
  }
  void TearDown() override {
    listener_.reset();
    MonitorRunning = 0;
    engine_.reset();
    queues_.reset();
  }

  // An SNMP Trap monitor that e-mails each trap to its own address and has
  // a program as its first recovery action.
  std::shared_ptr<AlertProfile> Monitor(uint32_t id, const StringList& types, const StringList& addresses) {
    auto p = std::make_shared<AlertProfile>();
    p->ProfileID = id;
    p->SetDescription("Traps");
    MonitorConfig* c = p->GetMonitorConfig();
    c->MonitorType = MT_SNMP_TRAP;
    c->SetHostName("any agent");
    c->EnableSNMPTrapOIDFilter = !types.empty();
    c->TrapTypes = types;
    c->EnableSNMPTrapIPFilter = !addresses.empty();
    c->TrapAddresses = addresses;
    c->Recovery = std::make_unique<RecoverySet>();
    c->Recovery->SetSlot(0, RECOVER_EXEC_APPLICATION);
    p->GetAlertConfig()->SetEmailEnabled(true);
    p->GetAlertConfig()->GetEmailAlert()->SetAddress(("trap" + std::to_string(id) + "@example.com").c_str());
    engine_->AddMonitorEntry(p);
    return p;
  }

  void Listen() {
    listener_ = std::make_unique<TrapListener>(*engine_);
    listener_->SetRecoveryRunner(&RecordRecovery);
    ASSERT_TRUE(listener_->Start());
    ASSERT_TRUE(listener_->Started());
  }

  // Sends the traps in order with Debian's snmptrap: enterprise, agent
  // address, generic type, specific code and one string binding of
  // sysLocation.0 that names the trap.
  struct Trap {
    const char* enterprise;
    const char* agent;
    int generic, specific;
    const char* name;   // the value of a sysLocation.0 binding, or null
    const char* binds;  // further bindings as snmptrap takes them
  };
  void Send(const std::vector<Trap>& traps) {
    std::string script;
    for (const Trap& t : traps) {
      script += "/usr/bin/snmptrap -v 1 -c public 127.0.0.1:" + std::to_string(trap_port_) + " " + t.enterprise +
                " " + t.agent + " " + std::to_string(t.generic) + " " + std::to_string(t.specific) + " ''";
      if (t.name) script += std::string(" .1.3.6.1.2.1.1.6.0 s '") + t.name + "'";
      if (t.binds) script += std::string(" ") + t.binds;
      script += "; ";
    }
    std::string command = "/bin/sh -c \"" + script + "\"";
    STARTUPINFOA si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessA("/bin/sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }

  // The e-mail alerts spooled so far: address and message, in spool order.
  std::vector<std::pair<std::string, std::string>> Mails() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((queues_->Folder() + "\\lert*.eap").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do names.push_back(found.cFileName);
      while (FindNextFileA(h, &found));
      FindClose(h);
    }
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::string>> mails;
    for (const std::string& n : names) {
      EmailAlert mail((queues_->Folder() + "\\" + n).c_str());
      mails.push_back({mail.GetAddress(), mail.GetMessage()});
    }
    return mails;
  }
  // The names of the traps each address was told of.
  std::map<std::string, std::vector<std::string>> TrapsByAddress() {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& m : Mails()) {
      const size_t at = m.second.find("Value = ");
      const size_t end = m.second.find("\r\n", at);
      out[m.first].push_back(at == std::string::npos ? "?" : m.second.substr(at + 8, end - at - 8));
    }
    return out;
  }
  bool WaitMails(size_t count) {
    return WaitFor([&] { return Mails().size() >= count; });
  }

  static unsigned short trap_port_;
  vxtest::TempFolder folder_;
  std::string base_;
  StatusLog log_;
  std::unique_ptr<AlertQueues> queues_;
  std::unique_ptr<MonitorEngine> engine_;
  std::unique_ptr<TrapListener> listener_;
};
unsigned short TrapMonitors::trap_port_ = 0;

using Names = std::vector<std::string>;

// A listener that could not begin to listen is not started; once the port
// is free a listener starts. First of the trap
// tests: the manager library listens on the port for the rest of the process.
TEST_F(TrapMonitors, AListenerIsStartedOnlyOnceItListens) {
  SOCKET taken = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(trap_port_);
  ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  Monitor(21, {}, {});
  {
    TrapListener refused(*engine_);
    EXPECT_FALSE(refused.Start());
    EXPECT_FALSE(refused.Started());
  }
  closesocket(taken);
  Listen();
}

TEST_F(TrapMonitors, FiltersChooseTheMonitorsThatAlert) {
  Monitor(1, {}, {});                          // every trap
  Monitor(2, {"s6:5", "s2"}, {});              // by type
  Monitor(3, {}, {"10.20.30.40"});             // by sender
  Monitor(4, {"s6:5"}, {"192.168.1.200"});     // both
  auto disabled = Monitor(5, {}, {});
  SetMonitorStatus(*engine_->FindEntry(disabled.get()), kMonitorDisabled, "Disabled");
  Listen();
  Send({{".1.3.6.1.4.1.8072.9", "10.20.30.40", 6, 5, "one", nullptr},
        {".1.3.6.1.4.1.8072.9", "192.168.1.200", 6, 6, "two", nullptr},
        {".1.3.6.1.4.1.8072.9", "192.168.1.200", 2, 0, "three", nullptr},
        {".1.3.6.1.4.1.8072.9", "192.168.1.200", 6, 5, "four", nullptr},
        {".1.3.6.1.4.1.8072.9", "10.20.30.40", 3, 0, "five", nullptr}});
  // Monitor 1 takes every trap; the last of its mails means all were seen.
  ASSERT_TRUE(WaitFor([&] { return TrapsByAddress()["trap1@example.com"].size() == 5; }));
  auto got = TrapsByAddress();
  EXPECT_EQ(got["trap1@example.com"], (Names{"one", "two", "three", "four", "five"}));
  EXPECT_EQ(got["trap2@example.com"], (Names{"one", "three", "four"}));
  EXPECT_EQ(got["trap3@example.com"], (Names{"one", "five"}));
  EXPECT_EQ(got["trap4@example.com"], (Names{"four"}));
  EXPECT_EQ(got.count("trap5@example.com"), 0u);
  // Recovery only for the monitors whose sender filter let the trap in.
  std::lock_guard<std::mutex> hold(g_recovered_lock);
  std::vector<uint32_t> recovered = g_recovered;
  std::sort(recovered.begin(), recovered.end());
  EXPECT_EQ(recovered, (std::vector<uint32_t>{3, 3, 4}));
}

using statuslog::LogEntry;
using statuslog::ReadLog;

TEST_F(TrapMonitors, TheTrapTextAndTheStatusLog) {
  auto p = Monitor(11, {}, {});
  Listen();
  Send({{".1.3.6.1.4.1.8072.9.1", "10.1.2.3", 6, 17, "first",
         ".1.3.6.1.2.1.2.1.0 i -4 .1.3.6.1.2.1.1.2.0 o .1.3.6.1.4.1.8072.3 .1.3.6.1.2.1.4.20.1.1.10.0.0.9 a 10.0.0.9 "
         ".1.3.6.1.2.1.2.2.1.10.1 c 4294967295 .1.3.6.1.2.1.1.3.0 t 12345 .1.3.6.1.2.1.2.2.1.5.1 u 100 "
         ".1.3.6.1.2.1.1.4.0 x 41004200"},
        {".1.3.6.1.4.1.8072.9.1", "192.168.1.200", 0, 0, nullptr, nullptr}});
  ASSERT_TRUE(WaitMails(2));
  const auto mails = Mails();
  // Each text begins with the time line, which ends in a bare line feed.
  std::vector<std::string> rests;
  for (const auto& m : mails) {
    ASSERT_EQ(m.second.rfind("Trap Time:\t", 0), 0u) << m.second;
    rests.push_back(m.second.substr(m.second.find('\n') + 1));
  }
  EXPECT_EQ(rests[0],
            "From Host:\t10.1.2.3\r\n"
            "Enterprise:\tiso.org.dod.internet.private.enterprises.8072.9.1\r\n"
            "Trap Type:\tEnterprise Specific\r\n"
            "Specific:\t17\r\n"
            "Values:\r\n"
            "Name = system.sysLocation.0\r\nValue = first\r\n"
            "Name = interfaces.ifNumber.0\r\nValue = -4\r\n"
            "Name = system.sysObjectID.0\r\nValue = iso.org.dod.internet.private.enterprises.8072.3\r\n"
            "Name = 4.20.1.1.10.0.0.9\r\nValue = 10.0.0.9\r\n"
            "Name = interfaces.ifTable.ifEntry.ifInOctets.1\r\nValue = 4294967295\r\n"
            "Name = system.sysUpTime.0\r\nValue = 12345\r\n"
            "Name = interfaces.ifTable.ifEntry.ifSpeed.1\r\nValue = 100\r\n"
            // a zero byte inside a string does not end the text there
            "Name = system.sysContact.0\r\nValue = A B \r\n");
  EXPECT_EQ(rests[1],
            "From Host:\t192.168.1.200\r\n"
            "Enterprise:\tN/A\r\n"
            "Trap Type:\tSMTP Service Started\r\n"
            "Specific:\t0\r\n");

  // Per trap an ACTION entry; the recovery is not run for a monitor that
  // takes traps from any sender, and the log says so.
  std::vector<std::string> kinds;
  for (const LogEntry& e : ReadLog(base_ + "vxm_alrt\\vxm_alrt.log")) {
    std::map<int, std::string> f;
    for (const auto& field : e) f[field.first] += (f.count(field.first) ? "|" : "") + field.second;
    if (f[kLogProfileId] != "11") continue;
    if (f[kLogKind] == "STATUS") {
      EXPECT_EQ(f[kLogState], "ACTION");
      EXPECT_EQ(f[kLogDevice], "any agent");
      EXPECT_EQ(f[kLogType], p->GetMonitorConfig()->GetMonitorTypeName());
      EXPECT_EQ(f[kLogDetail], "email trap11@example.com");
      EXPECT_EQ(f[kLogMonitorState], "4 up");
      EXPECT_FALSE(f[kLogTime].empty());
    } else {
      EXPECT_NE(f[kLogStepResult].find("address filter"), std::string::npos) << f[kLogStepResult];
    }
    kinds.push_back(f[kLogKind]);
  }
  EXPECT_EQ(kinds, (Names{"STATUS", "RECOVERY", "STATUS", "RECOVERY"}));
  std::lock_guard<std::mutex> hold(g_recovered_lock);
  EXPECT_TRUE(g_recovered.empty());
}

// The engine's poll of a trap monitor starts the module's listener once and
// is up while it listens; the listener walks that engine's entries.
TEST_F(TrapMonitors, TheEnginesPollStartsTheModulesListener) {
  const std::string ini = base_ + "vxm_alrt\\vxm_alrt.ini";
  WritePrivateProfileStringA("General", "Thread", "2", ini.c_str());
  WritePrivateProfileStringA("General", "StartupDelay", "0", ini.c_str());
  auto p = Monitor(31, {}, {"10.9.8.7"});
  MonitorConfig* c = p->GetMonitorConfig();
  c->PollTime = 1;
  c->PollTimeUnit = 0;
  ASSERT_TRUE(engine_->Start({}));
  auto status = [&] { return std::string(ViewMonitorEntry(*engine_->FindEntry(p.get())).status_text); };
  EXPECT_TRUE(WaitFor([&] { return status() == "Up"; })) << status();
  EXPECT_EQ(ProbeSnmpTrap(engine_.get()), kProbeUp);
  Send({{".1.3.6.1.4.1.8072.9", "10.9.8.7", 6, 1, "engine", nullptr}});
  auto actions = [&] {
    int n = 0;
    for (const LogEntry& e : ReadLog(base_ + "vxm_alrt\\vxm_alrt.log"))
      for (const auto& f : e)
        if (f.first == kLogState && f.second == "ACTION") ++n;
    return n;
  };
  EXPECT_TRUE(WaitFor([&] { return actions() == 1; }));
  StopModuleTrapListener();
  EXPECT_TRUE(engine_->Stop(130000));
}

}  // namespace
