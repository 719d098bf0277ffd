// The monitor configuration against profile files: lists, numbers, types,
// the PING port mend and the older layout.
#include <gtest/gtest.h>

#include <string>

#include "alert_test_support.h"
#include "monitor_config.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

// Checks how a monitor configuration is written to and read from a profile file in a temporary
// folder. The tests go both ways: they write through the class and look at the raw keys, or put
// raw text in the file and look at what the class makes of it. The protocol table is loaded first,
// since type names such as PING and SMTP are looked up in it. A configuration remembers the file
// it was last given, so a later read or write without a path goes to the same one.
class MonitorConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override { alerttest::LoadShippedProtocols(); }
  std::string Key(const char* section, const char* key) {
    return ReadProfileString(section, key, "<none>", file_.c_str(), 4095);
  }
  vxtest::TempFolder folder_;
  // Initialised from folder_, which must therefore stay declared above it.
  std::string file_ = folder_.file("lert0001.amp");
};

TEST_F(MonitorConfigFiles, ListSectionsEmptyAndFilled) {
  MonitorConfig c;
  c.TrapTypes = {"1.3.6.1.4.1", "1.3.6.1.2", "x"};
  ASSERT_TRUE(c.Write(file_.c_str()));
  // An empty list leaves a single key named like its section. Reading must not take that key for
  // an entry, as the check on TrapAddresses shows.
  EXPECT_EQ("Monitor_SNMP_Trap_Addr", Key("Monitor_SNMP_Trap_Addr", "Monitor_SNMP_Trap_Addr"));
  EXPECT_EQ("1.3.6.1.4.1", Key("Monitor_SNMP_Trap_OID", "l0"));
  EXPECT_EQ("x", Key("Monitor_SNMP_Trap_OID", "l2"));
  EXPECT_EQ("<none>", Key("Monitor_SNMP_Trap_OID", "l3"));
  MonitorConfig back(file_.c_str());
  EXPECT_TRUE(back.TrapAddresses.empty());
  EXPECT_EQ(c.TrapTypes, back.TrapTypes);

  // Writing again removes the old keys of a list section whole.
  c.TrapTypes = {"only"};
  ASSERT_TRUE(c.Write());
  EXPECT_EQ("<none>", Key("Monitor_SNMP_Trap_OID", "l1"));

  // An empty value between two filled ones is skipped.
  WritePrivateProfileStringA("Monitor_Event_App", nullptr, nullptr, file_.c_str());
  // The section starts empty, so l1 is a real gap: reading has to go on past it to reach l2.
  WritePrivateProfileStringA("Monitor_Event_App", "l0", "a", file_.c_str());
  WritePrivateProfileStringA("Monitor_Event_App", "l1", "", file_.c_str());
  WritePrivateProfileStringA("Monitor_Event_App", "l2", "c", file_.c_str());
  MonitorConfig holes(file_.c_str());
  EXPECT_EQ((StringList{"a", "c"}), holes.AppSources);
}

TEST_F(MonitorConfigFiles, NumbersFlagsAndTypesAsTheFileHoldsThem) {
  folder_.write("lert0001.amp",
                "[Monitor]\r\nMonitorType=Log File\r\nPortID=4294967295\r\nUpAlarm=2\r\nEnableODBCQuery=2\r\n"
                "Disabled=1\r\nFileSize=1;5\r\n");
  MonitorConfig c(file_.c_str());
  EXPECT_EQ(MT_LOG_FILE, c.GetMonitorType());
  EXPECT_STREQ("Log File", c.GetMonitorTypeName());
  // The port is kept as a signed number, so 4294967295, which is 2^32 - 1, reads as -1. Writing
  // turns it back into the same unsigned text.
  EXPECT_EQ(-1, c.GetPortID());
  EXPECT_FALSE(c.GetUpAlarm());  // only exactly 1 is true
  // This flag takes the value 2 as true, unlike UpAlarm above.
  EXPECT_TRUE(c.EnableODBCQuery);
  EXPECT_TRUE(c.Disabled);
  EXPECT_FALSE(c.EventAllSources);  // a new one starts true; the file has none
  // The two parts are the high and low 32 bits: 1 * 4294967296 + 5 = 4294967301.
  EXPECT_EQ(4294967301ull, c.FileSize);
  // The file has neither key, so these are the defaults for a poll time and a fail time unit.
  EXPECT_EQ(5u, c.GetPollTime());
  EXPECT_EQ(1u, c.GetFailTimeUnit());

  WritePrivateProfileStringA("Monitor", "MonitorType", "log file", file_.c_str());
  c.SetMonitorType(MT_DNS);
  c.Read();
  EXPECT_EQ(MT_DNS, c.GetMonitorType());  // lower case matches nothing: unchanged
  // A number without a type still yields a printable name, not a null pointer.
  c.SetMonitorType(99);
  EXPECT_STREQ("UNKNOWN", c.GetMonitorTypeName());
  c.SetMonitorType(GetProtocolMonitorType("SMTP"));
  EXPECT_STREQ("SMTP", c.GetMonitorTypeName());
  c.SetMonitorType(MT_FILE);
  ASSERT_TRUE(c.Write());
  EXPECT_EQ("File", Key("Monitor", "MonitorType"));
  EXPECT_EQ("4294967295", Key("Monitor", "PortID"));
  EXPECT_EQ("1;5", Key("Monitor", "FileSize"));
  EXPECT_EQ("<none>", Key("Monitor", "LastPollTime"));  // lives in memory only
}

TEST_F(MonitorConfigFiles, PingStoredWithAPortIsMendedInTheFile) {
  folder_.write("lert0001.amp", "[Monitor]\r\nMonitorType=PING\r\nPortID=0\r\nHostName=192.0.2.1\r\n");
  MonitorConfig c(file_.c_str());
  EXPECT_EQ(GetProtocolMonitorType("PING"), c.GetMonitorType());
  EXPECT_EQ(-1, c.GetPortID());
  // Reading alone changed the file: no Write is called in this test. The host name next to the
  // port must survive the change.
  EXPECT_EQ("4294967295", Key("Monitor", "PortID"));
  EXPECT_EQ("192.0.2.1", Key("Monitor", "HostName"));
}

TEST_F(MonitorConfigFiles, PasswordIsStoredScrambledAndClearOnesStillRead) {
  MonitorConfig c;
  // The characters ; and = have a meaning in profile files, so they show that the stored form
  // carries them through.
  c.SetPassword("s3cret;=x");
  ASSERT_TRUE(c.Write(file_.c_str()));
  std::string stored = Key("Monitor", "Password");
  EXPECT_EQ(std::string::npos, stored.find("s3cret"));
  // The temporary configuration lives until the end of the statement, so the pointer it returns is
  // still valid for the comparison.
  EXPECT_STREQ("s3cret;=x", MonitorConfig(file_.c_str()).GetPassword());
  // A value that was not scrambled comes back as it stands.
  WritePrivateProfileStringA("Monitor", "Password", "plain", file_.c_str());
  EXPECT_STREQ("plain", MonitorConfig(file_.c_str()).GetPassword());
  // The longest password the page takes survives the scrambled form.
  std::string longest(164, 'p');
  c.SetPassword(longest.c_str());
  ASSERT_TRUE(c.Write());
  EXPECT_EQ(longest, MonitorConfig(file_.c_str()).GetPassword());
}

// A number the mapping does not know, such as 99, and a missing type both become PING but keep
// port 53. Type 10, which is PING itself, has its port replaced by -1.
TEST_F(MonitorConfigFiles, OlderLayoutMapsTypeNumbers) {
  struct Case {
    const char* type;
    int expected;
    int port;
  } cases[] = {
      {"10", GetProtocolMonitorType("PING"), -1}, {"2", MT_DNS, 53},
      {"1", MT_DISK_SPACE, 53},                   {"9", MT_ODBC, 53},
      {"7", GetProtocolMonitorType("IRCHAT"), 53}, {"15", GetProtocolMonitorType("WHOIS"), 53},
      {"99", GetProtocolMonitorType("PING"), 53}, {nullptr, GetProtocolMonitorType("PING"), 53},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type ? c.type : "missing");
    std::string text = "[Monitor]\r\nPortID=53\r\nHostName=h\r\n";
    if (c.type) text += std::string("MonitorType=") + c.type + "\r\n";
    folder_.write("lert0001.amp", text);
    MonitorConfig m;
    ASSERT_TRUE(m.ReadOldFormat(file_.c_str()));
    EXPECT_EQ(c.expected, m.GetMonitorType());
    EXPECT_EQ(c.port, m.GetPortID());
    EXPECT_STREQ("h", m.GetHostName());
  }
  // With no path given and none remembered, all three calls report failure.
  MonitorConfig none;
  EXPECT_FALSE(none.ReadOldFormat());
  EXPECT_FALSE(none.Read());
  EXPECT_FALSE(none.Write());
}

TEST_F(MonitorConfigFiles, CopiesOwnTheirListsStepsAndFilter) {
  MonitorConfig c;
  c.AppSources = {"a"};
  c.EventFilter = std::make_unique<EventLogFilter>();
  lstrcpyA(c.EventFilter->Param1, "p");
  c.Recovery->SetSlot(0, RECOVER_EXEC_APPLICATION);
  c.Recovery->attempt_count = 3;
  c.Recovery->stage = 2;
  // Gives the source a file path, so that the empty path in the copy shows it was left behind, not
  // merely unset on both sides.
  ASSERT_TRUE(c.Write(file_.c_str()));
  MonitorConfig copy(c);
  EXPECT_STREQ("", copy.FilePath);
  EXPECT_EQ(c.AppSources, copy.AppSources);
  ASSERT_NE(nullptr, copy.EventFilter);
  EXPECT_NE(c.EventFilter.get(), copy.EventFilter.get());
  EXPECT_STREQ("p", copy.EventFilter->Param1);
  // Progress through the recovery plan belongs to the running monitor, so a copy starts again at
  // zero while the steps themselves are duplicated.
  EXPECT_EQ(0u, copy.Recovery->attempt_count);
  EXPECT_EQ(0u, copy.Recovery->stage);
  EXPECT_NE(c.Recovery->slots[0].step.get(), copy.Recovery->slots[0].step.get());
  EXPECT_EQ(RECOVER_EXEC_APPLICATION, copy.Recovery->slots[0].kind);
  EXPECT_FALSE(copy.Write());  // a copy has no file to write
}

}  // namespace
