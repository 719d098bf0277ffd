// VEXLANE.exe with the alerting module alone: the wizard builds a File, a
// Log File and an NT Service profile, and the monitors then alert on what
// each watches: the file changing, a matching line appended to the log,
// and the test service stopping (which the preset recovery step restarts).
// Then NT Event, SNMP Trap and Windows System profiles: a trap of the
// filtered type from the filtered sender and a computer that cannot be
// reached alert once each.
#include <gtest/gtest.h>

#include "probe_test_support.h"  // winsock2.h before windows.h

#include <commctrl.h>
#include <prsht.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "program_wizard_support.h"  // before the resource ids, which are macros
#include "alert_page_ids.h"
#include "alert_program_support.h"
#include "editor_page.h"
#include "editor_res.h"
#include "monitor_config.h"
#include "program_panel.h"
#include "status_log.h"
#include "status_log_reader.h"
#include "system_file_page_ids.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;
using namespace vxalrt::editor;
using alerttest::Wizard;

constexpr int kBound = 60000;

void Append(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

// An event source of the Application log, registered for the run.
class EventSource {
 public:
  explicit EventSource(const char* name) : key_(std::string(kLogKey) + name) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
      RegCloseKey(key);
  }
  ~EventSource() { RegDeleteKeyA(HKEY_LOCAL_MACHINE, key_.c_str()); }

 private:
  static constexpr char kLogKey[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\";
  std::string key_;
};

DWORD ApplicationRecords() {
  DWORD count = 0;
  if (HANDLE log = OpenEventLogA(nullptr, "Application")) {
    if (!GetNumberOfEventLogRecords(log, &count)) count = 0;
    CloseEventLog(log);
  }
  return count;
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

// One SNMPv1 trap from Debian's snmptrap to the program's listener.
bool SendTrap(unsigned short port, int generic, int specific) {
  std::string command = "/bin/sh -c \"/usr/bin/snmptrap -v 1 -c public 127.0.0.1:" + std::to_string(port) +
                        " .1.3.6.1.4.1.32473 127.0.0.1 " + std::to_string(generic) + " " +
                        std::to_string(specific) + " '' .1.3.6.1.2.1.1.6.0 s 'wizard trap'\"";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA("/bin/sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

// Finds the row of a list view in the program by its text, after `after`.
int RowOf(HWND list, const std::string& text, int after = -1) {
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int r = after + 1; r < count; ++r)
    if (vxtest::list_view_text(list, r, 0) == text) return r;
  return -1;
}

struct Kind {
  const char* description;
  int type;
  std::function<void(Wizard&)> device;
  std::string watched;  // the profile's host name, as the status log names it
  const char* state;    // the state once watched, before anything happens
};

// The shortest poll the pages take.
void EveryHalfMinute(Wizard& w) {
  w.set(IDC_POLL_VALUE, "30");
  SendDlgItemMessageA(w.page(), IDC_POLL_UNIT, CB_SETCURSEL, 0, 0);  // Seconds
}

// VEXLANE.exe in a fresh product folder, with its alert tab; each profile is
// added through the wizard with a beep as its alert.
class ProgramMonitorWizard : public ::testing::Test {
 protected:
  void SetUp() override { alerttest::PrepareAlertingProduct(folder_); }

  void Start() {
    run_ = std::make_unique<vxtest::Program>(folder_.file("VEXLANE.exe"));
    ASSERT_TRUE(run_->started());
    vxtest::pump_messages(kBound, [&] { return (panel_ = vxtest::find_panel(run_->id())) != nullptr; });
    ASSERT_NE(panel_, nullptr);
  }

  std::string StatusOf(const std::string& name) const {
    HWND rows = GetDlgItem(panel_, vxtest::kPanelListId);
    const int count = static_cast<int>(SendMessageA(rows, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < count; ++r)
      if (vxtest::list_view_text(rows, r, 0) == name) return vxtest::list_view_text(rows, r, 3);
    return "<no row>";
  }

  // A new profile shows as starting until its first poll, a second away.
  void Add(const Kind& k) {
    HWND window = alerttest::OpenAddWizard(panel_, run_->id());
    ASSERT_NE(window, nullptr);
    Wizard w(window, run_->id());
    w.set(IDC_DESCRIPTION, k.description);
    w.choose(IDC_TYPE_CHOOSER, k.type);
    const int device_page = GetPageIndex(k.type);
    w.press(PSBTN_NEXT, device_page);
    ASSERT_EQ(device_page, w.index());
    k.device(w);
    w.press(PSBTN_NEXT, kWizAudio);
    ASSERT_EQ(kWizAudio, w.index());
    w.tick(IDC_AUDIO_ENABLE);
    w.tick(IDC_AUDIO_BEEP);
    for (int page : {kWizEmail, kWizPager, kWizSnmpAlert, kWizRecovery}) {
      w.press(PSBTN_NEXT, page);
      ASSERT_EQ(page, w.index());
    }
    w.press(PSBTN_FINISH, -1);
    vxtest::pump_messages(10000, [&] { return w.gone(); });
    ASSERT_TRUE(w.gone());
    vxtest::pump_messages(5000, [&] { return StatusOf(k.description) == "Initializing"; });
    EXPECT_EQ("Initializing", StatusOf(k.description));
  }

  // Adds each profile, then waits for each to reach its state.
  void AddAndWatch(const std::vector<Kind>& kinds) {
    for (const Kind& k : kinds) {
      SCOPED_TRACE(k.description);
      Add(k);
      if (HasFatalFailure()) return;
    }
    for (const Kind& k : kinds) {
      SCOPED_TRACE(k.description);
      vxtest::pump_messages(kBound, [&] { return StatusOf(k.description) == k.state; });
      EXPECT_EQ(k.state, StatusOf(k.description));
    }
  }

  // The alerts raised for a device: entries that name it and list the beep
  // among their deliveries.
  int AlertsFor(const std::string& device) const {
    int n = 0;
    for (const auto& e : statuslog::ReadLog(folder_.file("vxm_alrt\\vxm_alrt.log"))) {
      if (statuslog::Field(e, kLogDevice) != device) continue;
      for (const auto& [id, value] : e)
        if (id == kLogDetail && value == "audio Beep") ++n;
    }
    return n;
  }

  vxtest::TempFolder folder_;
  std::unique_ptr<vxtest::Program> run_;
  HWND panel_ = nullptr;
};

TEST_F(ProgramMonitorWizard, FileLogAndServiceProfilesAlert) {
  probetest::TestService service;
  ASSERT_TRUE(service.installed()) << service.error();
  ASSERT_TRUE(service.Start());
  const std::string file = folder_.write("watched.txt", "first\r\n");
  const std::string log = folder_.write("router.log", "09:00;router;link up;eth0\r\n");

  const std::vector<Kind> kinds = {
      {"Watched file", MT_FILE,
       [&](Wizard& w) {
         w.set(IDC_FILE_PATH, file);
         w.tick(IDC_FILE_CHANGED);
         w.tick(IDC_FILE_UNREACHABLE);
         EveryHalfMinute(w);
         w.quick_failure();
       },
       file, "Up"},
      {"Router log", MT_LOG_FILE,
       [&](Wizard& w) {
         w.set(IDC_FILE_PATH, log);
         EveryHalfMinute(w);
         // Semicolon is the delimiter the dialog starts with.
         EXPECT_TRUE(w.modal(IDC_LOG_FILTERS, "Advance Log File Filters", [](HWND d) {
           CheckDlgButton(d, IDC_LOG_FILTER_ENABLE, BST_CHECKED);
           SendMessageA(d, WM_COMMAND, IDC_LOG_ONE_FIELD, 0);
           SetDlgItemTextA(d, IDC_LOG_FIELD, "3");
           SetDlgItemTextA(d, IDC_LOG_FIELD_TEXT, "down");
           PostMessageA(d, WM_COMMAND, IDOK, 0);
         }));
       },
       log, "Up"},
      {"Test service", MT_NT_SERVICE,
       [&](Wizard& w) {
         HWND list = GetDlgItem(w.page(), IDC_SERVICE_LIST);
         EXPECT_GE(SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(service.name().c_str())),
                   0);
         EveryHalfMinute(w);
         w.quick_failure();
         vxtest::take_screenshot("alert_program_wizard_service");
       },
       service.name(), "Up"},
  };

  Start();
  AddAndWatch(kinds);
  vxtest::take_screenshot("alert_program_wizard_watching");
  for (const Kind& k : kinds) EXPECT_EQ(0, AlertsFor(k.watched)) << k.description;

  Append(log, "09:01;router;link up again;eth0\r\n09:02;router;link DOWN;eth0\r\n");
  Append(file, "second\r\n");
  ASSERT_TRUE(service.Stop());

  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.description);
    vxtest::pump_messages(kBound, [&] { return AlertsFor(k.watched) > 0; });
    EXPECT_EQ(1, AlertsFor(k.watched));
  }
  // The service page preset the recovery step to restart it.
  EXPECT_TRUE(service.WaitFor(SERVICE_RUNNING, 60));
}

// The NT Event, SNMP Trap and Windows System profiles. Wine keeps no event
// log (a reported event is dropped and every read finds the log empty), so
// the event's alert is expected only where the platform kept the record.
TEST_F(ProgramMonitorWizard, EventTrapAndSystemProfilesAlert) {
  constexpr char kSource[] = "VexWizardSource";
  EventSource source(kSource);
  WSADATA data;
  ASSERT_EQ(0, WSAStartup(MAKEWORD(2, 2), &data));
  const unsigned short trap_port = FreeUdpPort();
  SetEnvironmentVariableA("VX_SNMP_TRAP_PORT", std::to_string(trap_port).c_str());
  const std::string nowhere = "\\\\VEXNOWHERE";

  const std::vector<Kind> kinds = {
      {"Disk events", MT_NT_EVENT,
       [&](Wizard& w) {
         HWND sources = GetDlgItem(w.page(), IDC_EVENT_SOURCES), types = GetDlgItem(w.page(), IDC_EVENT_TYPES);
         // The source is listed under the Application and the System logs
         // alike only where both keys exist; here it is the Application's.
         const int row = RowOf(sources, kSource);
         ASSERT_GT(row, 0);
         EXPECT_TRUE(alerttest::SetListCheck(sources, row, true));
         for (int r = 0; r < 5; ++r) {
           const std::string type = vxtest::list_view_text(types, r, 0);
           EXPECT_TRUE(alerttest::SetListCheck(types, r, type == "Error" || type == "Warning")) << type;
         }
         EXPECT_TRUE(w.modal(IDC_EVENT_FILTERS, "Advanced Event Filters", [](HWND d) {
           CheckDlgButton(d, IDC_FILTER_ENABLE, BST_CHECKED);
           SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_FILTER_ENABLE, BN_CLICKED), 0);
           SetDlgItemTextA(d, IDC_FILTER_TEXT1, "disk");
           PostMessageA(d, WM_COMMAND, IDOK, 0);
         }));
         EveryHalfMinute(w);
       },
       "NT EventLog", "Up"},
      {"Enterprise traps", MT_SNMP_TRAP,
       [&](Wizard& w) {
         w.click(IDC_TRAP_SOME_TYPES);
         EXPECT_TRUE(w.modal(IDC_TRAP_TYPE_ADD, "Select a Trap Type", [](HWND d) {
           SendDlgItemMessageA(d, IDC_TRAP_TYPE_LIST, CB_SETCURSEL, 6, 0);
           SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_TRAP_TYPE_LIST, CBN_SELCHANGE), 0);
           SetDlgItemTextA(d, IDC_TRAP_SPECIFIC, "5");
           PostMessageA(d, WM_COMMAND, IDOK, 0);
         }));
         w.click(IDC_TRAP_SOME_ADDRESSES);
         EXPECT_TRUE(w.modal(IDC_TRAP_ADDRESS_ADD, "Enter an IP Address", [](HWND d) {
           SetDlgItemTextA(d, IDC_IP_ADDRESS, "127.0.0.1");
           PostMessageA(d, WM_COMMAND, IDOK, 0);
         }));
         EXPECT_EQ(1, SendDlgItemMessageA(w.page(), IDC_TRAP_TYPES, LB_GETCOUNT, 0, 0));
         EXPECT_EQ(1, SendDlgItemMessageA(w.page(), IDC_TRAP_ADDRESSES, LB_GETCOUNT, 0, 0));
       },
       "SNMP Trap Monitor", "Up"},
      {"File server", MT_WINDOWS_SYSTEM,
       [&](Wizard& w) {
         // No network here: the computer cannot be reached, with or
         // without the log-on test.
         w.set(IDC_HOST, nowhere);
         w.tick(IDC_LOGIN_CHECK);
         w.set(IDC_LOGIN_USER, "ops");
         w.set(IDC_LOGIN_PASSWORD, "pw");
         EveryHalfMinute(w);
         w.quick_failure();
       },
       nowhere, "Down"},
  };

  Start();
  AddAndWatch(kinds);
  vxtest::take_screenshot("alert_program_wizard_event_trap_system");
  EXPECT_EQ(0, AlertsFor("NT EventLog"));
  EXPECT_EQ(0, AlertsFor("SNMP Trap Monitor"));

  // A trap of another type and one of the filtered type: one alert.
  ASSERT_TRUE(SendTrap(trap_port, 6, 4));
  ASSERT_TRUE(SendTrap(trap_port, 6, 5));
  const DWORD records = ApplicationRecords();
  HANDLE reporter = RegisterEventSourceA(nullptr, kSource);
  ASSERT_NE(reporter, nullptr);
  const char* strings[] = {"disk full on volume C:"};
  EXPECT_TRUE(ReportEventA(reporter, EVENTLOG_ERROR_TYPE, 0, 1000, nullptr, 1, 0, strings, nullptr));
  DeregisterEventSource(reporter);
  const int events_kept = ApplicationRecords() > records ? 1 : 0;

  const struct {
    std::string device;
    int alerts;
  } expected[] = {{"SNMP Trap Monitor", 1}, {nowhere, 1}, {"NT EventLog", events_kept}};
  for (const auto& e : expected)
    if (e.alerts > 0) vxtest::pump_messages(kBound, [&] { return AlertsFor(e.device) >= e.alerts; });
  // A further poll of each (the system still down, the event log read
  // again) raises no second alert.
  vxtest::pump_messages(35000);
  for (const auto& e : expected) EXPECT_EQ(e.alerts, AlertsFor(e.device)) << e.device;
  if (!events_kept) GTEST_LOG_(INFO) << "the platform keeps no event log: no event alert expected";
  WSACleanup();
}

}  // namespace
