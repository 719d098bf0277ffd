// VEXLANE.exe with the alerting module as the NT service of the test
// prefix, started by the service manager with nobody at the panel: the
// monitors run in the service's process and write the status log, read
// back through vx_logstat.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "alert_profile.h"
#include "alert_program_support.h"
#include "status_log.h"
#include "status_log_reader.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

// The program looks itself up under the product's service name.
constexpr char kServiceName[] = "Vexlane40";
// The limit in milliseconds for each single wait, not for the whole test.
constexpr int kBound = 60000;

using statuslog::Field;
using statuslog::LogEntry;

std::vector<LogEntry> ReadLog(const std::string& path) { return statuslog::ReadLog(path, 10000); }

// "KIND STATE" of the profile's entries, in log order.
std::vector<std::string> Story(const std::vector<LogEntry>& log, uint32_t profile_id) {
  // Entries without this profile's id, such as the opening HELLO, are left out, so the result is
  // one monitor's history alone.
  std::vector<std::string> out;
  for (const LogEntry& e : log)
    if (Field(e, kLogProfileId) == std::to_string(profile_id)) out.push_back(Field(e, kLogKind) + " " + Field(e, kLogState));
  return out;
}

// Closes its service manager handle when it goes out of scope, also when a failed assertion leaves
// the function early.
struct ServiceHandle {
  SC_HANDLE h = nullptr;
  ~ServiceHandle() {
    if (h) CloseServiceHandle(h);
  }
};

class AlertService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(listener_.port(), 0);
    alerttest::PrepareAlertingProduct(folder_);

    manager_.h = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    ASSERT_NE(manager_.h, nullptr);
    // CreateServiceA fails while a service of the same name exists, so an old one has to go before
    // the test starts.
    RemoveService();  // a leftover of an interrupted run
  }
  // Runs after a failed assertion too, so the service does not stay registered. The manager handle
  // is null when SetUp stopped before opening it.
  void TearDown() override {
    if (manager_.h) RemoveService();
  }

  // profiles_ gives each profile its own index. The id returned is what Story uses to pick out its
  // log entries.
  uint32_t AddProfile(const char* description, int port) {
    const uint32_t id = alerttest::WriteHttpProfile(folder_, profiles_++, description, port, 1);
    EXPECT_NE(id, 0u);
    return id;
  }

  // Returns 0 when the query fails, which is not one of the service states, so WaitState goes on
  // waiting.
  DWORD State(DWORD* pid = nullptr) {
    SERVICE_STATUS_PROCESS sp = {};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(service_.h, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&sp), sizeof sp, &needed))
      return 0;
    if (pid) *pid = sp.dwProcessId;
    return sp.dwCurrentState;
  }
  bool WaitState(DWORD state) {
    vxtest::pump_messages(kBound, [&] { return State() == state; });
    return State() == state;
  }

  // Stops the service before deleting it. Windows removes a service only when it has stopped and
  // its last handle is closed, so the test's own handle is moved into old, which closes it on
  // return. The result of the stop request is ignored because the service may already be stopped.
  void RemoveService() {
    ServiceHandle old;
    std::swap(old.h, service_.h);
    service_.h = OpenServiceA(manager_.h, kServiceName, SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
    if (!service_.h) return;
    SERVICE_STATUS st = {};
    ControlService(service_.h, SERVICE_CONTROL_STOP, &st);
    WaitState(SERVICE_STOPPED);
    DeleteService(service_.h);
    CloseServiceHandle(service_.h);
    service_.h = nullptr;
  }

  vxtest::TempFolder folder_;
  alerttest::Listener listener_;
  int profiles_ = 0;
  ServiceHandle manager_;
  ServiceHandle service_;
};

TEST_F(AlertService, MonitorsRunInTheServiceAndWriteTheStatusLog) {
  const uint32_t up = AddProfile("Intranet web server", listener_.port());
  const uint32_t down = AddProfile("Backup web server", 1);
  // The quotes keep a folder path with spaces together as one program name.
  std::string command = "\"" + folder_.file("VEXLANE.exe") + "\" /service";
  service_.h = CreateServiceA(manager_.h, kServiceName, "Vexlane v4.0 Real-Time Service", SERVICE_ALL_ACCESS,
                              SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS, SERVICE_DEMAND_START,
                              SERVICE_ERROR_NORMAL, command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(service_.h, nullptr) << GetLastError();
  ASSERT_TRUE(StartServiceA(service_.h, 0, nullptr)) << GetLastError();
  ASSERT_TRUE(WaitState(SERVICE_RUNNING));
  DWORD pid = 0;
  // The process id is taken while the service runs, because a stopped service no longer reports
  // it.
  State(&pid);
  EXPECT_NE(pid, 0u);

  // The service's own monitors, nobody else's: no program of the test
  // loaded the module.
  const std::string log_path = folder_.file("vxm_alrt\\vxm_alrt.log");
  // Reads the log afresh at each check, until both profiles have at least one entry.
  auto both_polled = [&] {
    std::vector<LogEntry> log = ReadLog(log_path);
    return !Story(log, up).empty() && !Story(log, down).empty();
  };
  // Running out of time is not reported here; the assertions below do that and add the program's
  // own log.
  vxtest::pump_messages(kBound, both_polled);
  std::vector<LogEntry> log = ReadLog(log_path);
  ASSERT_FALSE(log.empty()) << "no status log; the program's log: "
                            << (folder_.exists("SCHEDULE.LOG") ? folder_.read("SCHEDULE.LOG") : "none");
  EXPECT_EQ(Field(log[0], kLogKind), "HELLO");
  // The port that answers must give exactly one entry. The other profile may have logged more by
  // now, so only its first entry is compared.
  EXPECT_EQ(Story(log, up), std::vector<std::string>{"INIT UP"});
  ASSERT_FALSE(Story(log, down).empty());
  EXPECT_EQ(Story(log, down)[0], "INIT DOWN");

  SERVICE_STATUS st = {};
  ASSERT_TRUE(ControlService(service_.h, SERVICE_CONTROL_STOP, &st));
  ASSERT_TRUE(WaitState(SERVICE_STOPPED));
  // The service manager can report a stop before the process has ended, and a running process
  // would keep its files in the temporary folder open. If the process cannot be opened the wait is
  // skipped.
  if (HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
    EXPECT_EQ(WaitForSingleObject(p, kBound), WAIT_OBJECT_0);
    CloseHandle(p);
  }
}

}  // namespace
