// VEXLANE.exe with the alerting module alone: the wizard, driven from
// outside as a user drives it, builds one profile of each kind with every
// alert kind on (beep, e-mail to the SMTP sink, a numeric page by the fake
// modem, an SNMP trap); the monitors then run them. The loopback PING stays
// up; every other device is one that cannot answer, so its first failure
// raises each alert: the mail reaches the sink, the modem dials the down
// code, the trap reaches the agent loaded here, and the status log lists
// the beep among the alert's deliveries. The ping's file and the program's
// mail settings are read back for what the pages set.
#include <gtest/gtest.h>

#include "pager_test_support.h"  // winsock2.h before windows.h

#include <commctrl.h>
#include <prsht.h>
#include <snmp.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "alert_page_ids.h"
#include "alert_program_support.h"
#include "program_wizard_support.h"
#include "editor_page.h"
#include "editor_res.h"
#include "monitor_config.h"
#include "program_panel.h"
#include "protocol_table.h"
#include "snmp_get_probe.h"
#include "status_log.h"
#include "status_log_reader.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;
using namespace vxalrt::editor;
using alerttest::OpenAddWizard;
using alerttest::Wizard;

constexpr int kBound = 60000;
// A device is down after two failed probes. The slowest is a GET that no
// agent answers: every try of the manager session waits out its time-out.
constexpr int kSlowestProbeMs = kSnmpGetTimeoutMs * (kSnmpGetRetries + 1);
constexpr int kDownBound = kBound + 2 * kSlowestProbeMs;
constexpr char kProductOid[] = "1.3.6.1.4.1.32473.4";
constexpr char kAgentKey[] = "SYSTEM\\CurrentControlSet\\Services\\SNMP\\Parameters\\ExtensionAgents";
constexpr char kDownCode[] = "0000";  // the numeric pager's down code when none is set
constexpr char kMapiPassword[] = "mapi-secret";
constexpr char kRecoveryCommand[] = "C:\\windows\\system32\\cmd.exe /c exit 0";
constexpr char kOtherRecoveryCommand[] = "\"C:\\windows\\system32\\cmd.exe\" /c exit 1";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One profile of the run: its name, type, how its device page is filled,
// whether the device answers, and the program its recovery step runs (none
// when null).
struct Kind {
  const char* description;
  int type;
  std::function<void(Wizard&)> device;
  bool up;
  const char* recovery = nullptr;
};

std::string IniText(const std::string& file, const char* section, const char* key, const char* fallback = "") {
  char text[512] = "";
  GetPrivateProfileStringA(section, key, fallback, text, sizeof text, file.c_str());
  return text;
}

// The profile files of a folder by the description each holds.
std::map<std::string, std::string> ProfileFilesByDescription(const std::string& folder) {
  std::map<std::string, std::string> files;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\lert*.amp").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return files;
  do {
    const std::string path = folder + "\\" + found.cFileName;
    files[IniText(path, "Profile", "Description")] = path;
  } while (FindNextFileA(h, &found));
  FindClose(h);
  return files;
}

// SNMP traps as the SNMP service takes them from VXAgent.dll: the agent is
// loaded here, beside the program, and reads the program's trap requests.
class TrapAgent {
 public:
  explicit TrapAgent(const std::string& dll) {
    library_ = LoadLibraryA(dll.c_str());
    if (!library_) return;
    init_ = reinterpret_cast<PFNSNMPEXTENSIONINIT>(
        reinterpret_cast<void*>(GetProcAddress(library_, "SnmpExtensionInit")));
    trap_ = reinterpret_cast<PFNSNMPEXTENSIONTRAP>(
        reinterpret_cast<void*>(GetProcAddress(library_, "SnmpExtensionTrap")));
    close_ = reinterpret_cast<void(WINAPI*)()>(GetProcAddress(library_, "SnmpExtensionClose"));
    AsnObjectIdentifier region = {};
    ready_ = init_ && trap_ && init_(GetTickCount(), &event_, &region) && event_;
  }
  ~TrapAgent() {
    if (close_ && ready_) close_();
    if (library_) FreeLibrary(library_);
  }
  bool ready() const { return ready_; }
  // The texts of the traps that came since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> texts;
    if (!ready_ || WaitForSingleObject(event_, 0) != WAIT_OBJECT_0) return texts;
    static HMODULE snmpapi = LoadLibraryA("snmpapi.dll");
    auto free_list = reinterpret_cast<void(WINAPI*)(SnmpVarBindList*)>(
        reinterpret_cast<void*>(GetProcAddress(snmpapi, "SnmpUtilVarBindListFree")));
    for (int i = 0; i < 100; ++i) {
      AsnObjectIdentifier enterprise = {};
      AsnInteger32 generic = 0, specific = 0;
      AsnTimeticks stamp = 0;
      SnmpVarBindList binds = {};
      if (!trap_(&enterprise, &generic, &specific, &stamp, &binds)) break;
      for (UINT b = 0; b < binds.len; ++b)
        if (binds.list[b].value.asnType == ASN_OCTETSTRING)
          texts.emplace_back(reinterpret_cast<const char*>(binds.list[b].value.asnValue.string.stream),
                             binds.list[b].value.asnValue.string.length);
      if (free_list) free_list(&binds);
    }
    return texts;
  }

 private:
  HMODULE library_ = nullptr;
  PFNSNMPEXTENSIONINIT init_ = nullptr;
  PFNSNMPEXTENSIONTRAP trap_ = nullptr;
  void(WINAPI* close_)() = nullptr;
  HANDLE event_ = nullptr;
  bool ready_ = false;
};

class ProgramWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    alerttest::PrepareAlertingProduct(folder_);
    // The program's SNMP root, as the options write it; the agent reads it.
    WritePrivateProfileStringA("Defaults", "SNMP_Root", kProductOid, folder_.file("VEXLANE.INI").c_str());
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_LOCAL_MACHINE, kAgentKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const char agent[] = "SOFTWARE\\Vexlane\\VXAgent\\CurrentVersion";
    RegSetValueExA(key, "1", 0, REG_SZ, reinterpret_cast<const BYTE*>(agent), sizeof agent);
    RegCloseKey(key);
    ASSERT_NO_FATAL_FAILURE(pagertest::ResetPeers("dial=OK"));
    smtp_port_ = GetPrivateProfileIntA("server", "port", 0, SMTP_STATE_FILE);
    char sink[MAX_PATH] = "";
    GetPrivateProfileStringA("server", "folder", "", sink, sizeof sink, SMTP_STATE_FILE);
    sink_ = sink;
    ASSERT_NE(0, smtp_port_);
  }
  void TearDown() override { RegDeleteKeyA(HKEY_LOCAL_MACHINE, kAgentKey); }

  // Every message in the sink that is addressed to `to`.
  std::vector<std::string> MailsTo(const std::string& to) const {
    std::vector<std::string> found;
    for (int n = 1; n < 2000; ++n) {
      const std::string text = ReadAll(sink_ + "\\message_" + std::to_string(n) + ".eml");
      if (text.empty()) break;
      if (text.find(to) != std::string::npos) found.push_back(text);
    }
    return found;
  }

  vxtest::TempFolder folder_;
  int smtp_port_ = 0;
  std::string sink_;
  std::string stamp_ = std::to_string(GetTickCount());
};

std::string Address(const Kind& k, const std::string& stamp) {
  std::string a = k.description;
  a.erase(std::remove(a.begin(), a.end(), ' '), a.end());
  return a + stamp + "@example.com";
}

TEST_F(ProgramWizard, EachKindIsBuiltAndItsAlertsRaised) {
  TrapAgent agent(folder_.file("VXAgent.dll"));
  ASSERT_TRUE(agent.ready());
  unsigned short closed_port = 0;
  {
    alerttest::Listener l;  // a port that was free a moment ago and is closed again
    closed_port = l.port();
  }
  ASSERT_NE(0, closed_port);
  const std::string closed = std::to_string(closed_port);
  const Kind kinds[] = {
      {"Loopback ping", GetProtocolMonitorType("PING"), [](Wizard& w) { w.set(IDC_HOST, "127.0.0.1"); }, true,
       kRecoveryCommand},
      {"Closed web port", GetProtocolMonitorType("HTTP"),
       [&](Wizard& w) {
         w.set(IDC_HOST, "127.0.0.1");
         w.set(IDC_PORT, closed);
       },
       false, kOtherRecoveryCommand},
      {"Status page", MT_URL, [&](Wizard& w) { w.set(IDC_HOST, "127.0.0.1:" + closed + "/status"); }, false},
      {"Name server", MT_DNS, [](Wizard& w) { w.set(IDC_HOST, "127.0.0.1"); }, false, kOtherRecoveryCommand},
      {"Missing drive", MT_DISK_SPACE, [](Wizard& w) { w.set(IDC_DRIVE, "Q:\\"); }, false},
      {"Sales database", MT_ODBC,
       [](Wizard& w) {
         w.set(IDC_DSN, "VexlaneNoSuchSource");
         w.set(IDC_USER, "monitor");
         w.set(IDC_PASSWORD, "db-secret");
         EXPECT_TRUE(w.modal(IDC_QUERY, "Configure Custom SQL Query", [](HWND d) {
           SendDlgItemMessageA(d, IDC_QUERY_ENABLE, BM_SETCHECK, BST_CHECKED, 0);
           SetDlgItemTextA(d, IDC_QUERY_TEXT, "select count(*) from orders");
           PostMessageA(d, WM_COMMAND, IDOK, 0);
         }));
       },
       false},
      {"Agent uptime", MT_SNMP_GET,
       [](Wizard& w) {
         w.set(IDC_HOST, "127.0.0.1");
         w.set(IDC_OID, "1.3.6.1.2.1.1.3.0");
         w.set(IDC_SNMP_VALUE, "5");
       },
       false},
  };

  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  HWND panel = nullptr;
  vxtest::pump_messages(kBound, [&] { return (panel = vxtest::find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel, nullptr);
  HWND list = GetDlgItem(panel, vxtest::kPanelListId);
  auto row_of = [&](const std::string& name) {
    const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < rows; ++r)
      if (vxtest::list_view_text(list, r, 0) == name) return r;
    return -1;
  };
  auto status_of = [&](const std::string& name) {
    const int row = row_of(name);
    return row < 0 ? std::string("<no row>") : vxtest::list_view_text(list, row, 3);
  };

  const std::string dialog_port = pagertest::StateValue("dialog_com_port");
  bool first = true;
  std::string mapi_after_first;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.description);
    HWND window = OpenAddWizard(panel, run.id());
    ASSERT_NE(window, nullptr);
    Wizard w(window, run.id());
    w.set(IDC_DESCRIPTION, k.description);
    w.choose(IDC_TYPE_CHOOSER, k.type);
    const int device_page = GetPageIndex(k.type);
    w.press(PSBTN_NEXT, device_page);
    ASSERT_EQ(device_page, w.index());
    k.device(w);
    w.quick_failure();
    w.press(PSBTN_NEXT, kWizAudio);
    ASSERT_EQ(kWizAudio, w.index());
    w.tick(IDC_AUDIO_ENABLE);
    w.tick(IDC_AUDIO_BEEP);
    w.press(PSBTN_NEXT, kWizEmail);
    w.tick(IDC_EMAIL_ENABLE);
    w.set(IDC_EMAIL_TO, Address(k, stamp_));
    if (first) {
      // The program has no mail settings yet: the wizard asks for them. The
      // MAPI fields are filled before the user settles on SMTP.
      w.press(PSBTN_NEXT, kWizEmailDelivery);
      ASSERT_EQ(kWizEmailDelivery, w.index());
      w.tick(IDC_DELIVERY_MAPI);
      w.set(IDC_DELIVERY_PROFILE, "Operators");
      w.set(IDC_DELIVERY_PASSWORD, kMapiPassword);
      w.tick(IDC_DELIVERY_SMTP);
      w.set(IDC_DELIVERY_SERVER, "127.0.0.1:" + std::to_string(smtp_port_));
      w.set(IDC_DELIVERY_FROM, "vexlane-alerts@example.com");
      w.set(IDC_DELIVERY_REPLY, "operators@example.com");
    }
    w.press(PSBTN_NEXT, kWizPager);
    ASSERT_EQ(kWizPager, w.index());
    w.tick(IDC_PAGER_ENABLE);
    SendDlgItemMessageA(w.page(), IDC_PAGER_ALPHA, BM_SETCHECK, BST_UNCHECKED, 0);
    w.tick(IDC_PAGER_NUMERIC);
    SendDlgItemMessageA(w.page(), IDC_PAGER_WEB, BM_SETCHECK, BST_UNCHECKED, 0);
    w.tick(IDC_PAGER_MODEM);
    w.set(IDC_PAGER_NUMBER, "555-0100");
    EXPECT_TRUE(w.modal(IDC_PAGER_VIA_ADVANCED, "Modem Settings", [&](HWND d) {
      SendDlgItemMessageA(d, IDC_MODEM_PORT, CB_SETCURSEL, 3, 0);  // COM1 to COM4
      char port[16] = "";
      GetDlgItemTextA(d, IDC_MODEM_PORT, port, sizeof port);
      EXPECT_EQ(dialog_port, port);
      PostMessageA(d, WM_COMMAND, IDOK, 0);
    }));
    w.press(PSBTN_NEXT, kWizSnmpAlert);
    ASSERT_EQ(kWizSnmpAlert, w.index());
    w.tick(IDC_SNMP_ENABLE);
    w.press(PSBTN_NEXT, kWizRecovery);
    ASSERT_EQ(kWizRecovery, w.index());
    if (k.recovery) {
      // A program to run should the device go down.
      w.choose(IDC_FIRST_LIST, RECOVER_EXEC_APPLICATION);
      EXPECT_TRUE(w.modal(IDC_FIRST_CONFIGURE, "Configure Execute/Launch Program", [&](HWND d) {
        SetDlgItemTextA(d, IDC_EXEC_COMMAND, k.recovery);
        PostMessageA(d, WM_COMMAND, IDOK, 0);
      }));
      if (first) vxtest::take_screenshot("alert_program_wizard_recovery");
    }
    w.press(PSBTN_FINISH, -1);
    vxtest::pump_messages(10000, [&] { return w.gone(); });
    ASSERT_TRUE(w.gone());
    vxtest::pump_messages(kBound, [&] { return row_of(k.description) >= 0; });
    ASSERT_GE(row_of(k.description), 0);
    // A new profile shows as starting until its first poll, a second away.
    vxtest::pump_messages(5000, [&] { return status_of(k.description) == "Initializing"; });
    EXPECT_EQ("Initializing", status_of(k.description));
    if (first) mapi_after_first = IniText(folder_.file("VEXLANE.INI"), "eMail", "MAPIPassword");
    first = false;
  }

  // The wizard wrote the mail settings it asked for.
  const std::string ini = folder_.file("VEXLANE.INI");
  char text[128] = "";
  GetPrivateProfileStringA("eMail", "eMailType", "", text, sizeof text, ini.c_str());
  EXPECT_STREQ("SMTP", text);
  GetPrivateProfileStringA("eMail", "SMTPServer", "", text, sizeof text, ini.c_str());
  EXPECT_EQ("127.0.0.1:" + std::to_string(smtp_port_), std::string(text));
  GetPrivateProfileStringA("eMail", "MAPIProfile", "", text, sizeof text, ini.c_str());
  EXPECT_STREQ("Operators", text);
  // The typed password is kept only in its scrambled form.
  GetPrivateProfileStringA("eMail", "MAPIPassword", "", text, sizeof text, ini.c_str());
  const std::string stored = text;
  EXPECT_EQ(80u, stored.size()) << stored;
  EXPECT_EQ(std::string::npos, stored.find_first_not_of("0123456789ABCDEFabcdef")) << stored;
  // The later wizard runs, which skip the delivery page, keep it.
  EXPECT_EQ(mapi_after_first, stored);

  // The first profile's file holds what each wizard page set.
  const std::string profile = folder_.file("vxm_alrt\\datfiles\\lert0000.amp");
  const struct {
    const char* section;
    const char* key;
    std::string value;
  } keys[] = {
      {"Profile", "Description", kinds[0].description},
      {"Monitor", "MonitorType", "PING"},
      {"Monitor", "HostName", "127.0.0.1"},
      {"Monitor", "FailTime", "1"},
      {"AlertConfig", "audio", "1"},
      {"AlertConfig", "email", "1"},
      {"Email", "Address", Address(kinds[0], stamp_)},
      {"AlertConfig", "pager", "1"},
      {"Pager", "Number", "555-0100"},
      {"Pager", "PortName", dialog_port},
      {"AlertConfig", "snmp", "1"},
      {"Recovery", "RecoveryAction1", "RECOVER_EXEC_APPLICATION"},
      {"Recovery_Action1", "RecoverExecCmd", kRecoveryCommand},
  };
  for (const auto& k : keys) {
    char value[512] = "";
    GetPrivateProfileStringA(k.section, k.key, "<none>", value, sizeof value, profile.c_str());
    EXPECT_EQ(k.value, value) << k.section << "/" << k.key;
  }

  // Every profile's file holds its own recovery step, or says it has none.
  const std::map<std::string, std::string> files = ProfileFilesByDescription(folder_.file("vxm_alrt\\datfiles"));
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.description);
    ASSERT_EQ(1u, files.count(k.description));
    const std::string& file = files.at(k.description);
    EXPECT_EQ(k.recovery ? "RECOVER_EXEC_APPLICATION" : "RECOVER_NO_ACTION",
              IniText(file, "Recovery", "RecoveryAction1"));
    EXPECT_EQ(k.recovery ? k.recovery : "<none>", IniText(file, "Recovery_Action1", "RecoverExecCmd", "<none>"));
  }

  std::vector<std::string> traps;
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.description);
    // A profile with a recovery step runs it once the alert is out.
    auto reached = [&] {
      const std::string status = status_of(k.description);
      return k.up ? status == "Up" : status == "Down" || (k.recovery && status == "Down/Recovering");
    };
    vxtest::pump_messages(kDownBound, reached);
    EXPECT_TRUE(reached()) << status_of(k.description);
    if (k.up) continue;
    const std::string address = Address(k, stamp_);
    vxtest::pump_messages(kBound, [&] { return !MailsTo(address).empty(); });
    const std::vector<std::string> mails = MailsTo(address);
    ASSERT_EQ(1u, mails.size());
    EXPECT_NE(std::string::npos, mails[0].find(std::string("for profile \"") + k.description + "\""));
    EXPECT_NE(std::string::npos, mails[0].find(") is Down at "));
    const std::string trap_text = std::string("Alert: An alert has been generated for profile \"") + k.description;
    auto has_trap = [&] {
      for (const std::string& t : agent.Take()) traps.push_back(t);
      return std::any_of(traps.begin(), traps.end(),
                         [&](const std::string& t) { return t.find(trap_text) != std::string::npos; });
    };
    vxtest::pump_messages(kBound, has_trap);
    EXPECT_TRUE(has_trap()) << ::testing::PrintToString(traps);
  }
  vxtest::take_screenshot("alert_program_wizard_kinds");

  // One numeric page per failed device, each dialling the down code.
  size_t down = 0;
  for (const Kind& k : kinds) down += k.up ? 0 : 1;
  auto pages = [&] {
    size_t n = 0;
    for (const std::string& e : pagertest::Record())
      if (e.rfind("cmd:ATDT", 0) == 0 && e.find("5550100") != std::string::npos &&
          e.compare(e.size() - strlen(kDownCode), std::string::npos, kDownCode) == 0)
        ++n;
    return n;
  };
  vxtest::pump_messages(120000, [&] { return pages() >= down; });
  EXPECT_EQ(down, pages()) << ::testing::PrintToString(pagertest::Record());

  // The status log's alert entries list every delivery, the beep among them;
  // the entry of a profile is the one with its e-mail address.
  const auto log = statuslog::ReadLog(folder_.file("vxm_alrt\\vxm_alrt.log"));
  for (const Kind& k : kinds) {
    if (k.up) continue;
    SCOPED_TRACE(k.description);
    std::vector<std::string> deliveries;
    for (const auto& e : log) {
      if (statuslog::Field(e, kLogKind) != "DOWN") continue;
      std::vector<std::string> details;
      for (const auto& [id, value] : e)
        if (id == kLogDetail) details.push_back(value);
      if (std::find(details.begin(), details.end(), "email " + Address(k, stamp_)) != details.end()) deliveries = details;
    }
    EXPECT_EQ(4u, deliveries.size()) << ::testing::PrintToString(deliveries);
    EXPECT_NE(std::find(deliveries.begin(), deliveries.end(), "audio Beep"), deliveries.end());
    EXPECT_NE(std::find(deliveries.begin(), deliveries.end(), "snmp"), deliveries.end());
    EXPECT_NE(std::find(deliveries.begin(), deliveries.end(), "num_page 555-0100"), deliveries.end());
  }
}

}  // namespace
