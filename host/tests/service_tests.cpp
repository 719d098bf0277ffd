// VEXLANE.exe as the NT service of the test prefix: installed, started by
// the service manager (by the program's own hand-over and as the system
// would), stopped through the control handler, and removed.
#include "program_fixture.h"
#include "vx_handles.h"

#include <commctrl.h>

#include <vector>

using hosttest::kEndBound;
using hosttest::kStartBound;

namespace {
const char kServiceName[] = "Vexlane40";

class Service : public hosttest::ProgramCopy {
 protected:
  void SetUp() override {
    ProgramCopy::SetUp();
    manager_.reset(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ASSERT_TRUE(manager_);
    remove_service();  // a leftover of an interrupted run
  }
  void TearDown() override {
    if (manager_) remove_service();
  }

  void install(DWORD type = SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS) {
    std::string command = "\"" + exe() + "\" /service";
    service_.reset(CreateServiceA(manager_.get(), kServiceName, "Vexlane v4.0 Real-Time Service", SERVICE_ALL_ACCESS,
                                  type, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, command.c_str(), nullptr,
                                  nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(service_) << GetLastError();
  }

  void remove_service() {
    vxh::ServiceHandle s(OpenServiceA(manager_.get(), kServiceName, SERVICE_ALL_ACCESS));
    if (!s) return;
    SERVICE_STATUS st = {};
    ControlService(s.get(), SERVICE_CONTROL_STOP, &st);
    wait_for_state(s.get(), SERVICE_STOPPED);
    wait_for_process_end();
    DeleteService(s.get());
    service_.reset();
  }

  // Polls the service's state; its process id on arrival, 0 when it never came.
  DWORD wait_for_state(SC_HANDLE s, DWORD state) {
    DWORD pid = 0;
    bool reached = false;
    vxtest::pump_messages(kStartBound, [&] {
      SERVICE_STATUS_PROCESS sp = {};
      DWORD needed = 0;
      if (!QueryServiceStatusEx(s, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&sp), sizeof sp, &needed))
        return false;
      pid = sp.dwProcessId;
      if (pid) last_pid_ = pid;
      return reached = sp.dwCurrentState == state;
    });
    return reached ? (pid ? pid : 1) : 0;
  }

  // The manager reports "stopped" before the service's process has gone; a
  // next start while it is still there can be refused.
  void wait_for_process_end() {
    if (!last_pid_) return;
    HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, last_pid_);
    if (p) {
      WaitForSingleObject(p, kEndBound);
      CloseHandle(p);
    }
    last_pid_ = 0;
  }

  bool start_service() {
    // Bounded retries: the manager may still be settling the previous
    // test's service of the same name.
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (StartServiceA(service_.get(), 0, nullptr)) return true;
      DWORD error = GetLastError();
      if (error != ERROR_SERVICE_ALREADY_RUNNING && error != ERROR_SERVICE_DATABASE_LOCKED &&
          error != ERROR_SERVICE_CANNOT_ACCEPT_CTRL && error != ERROR_SERVICE_REQUEST_TIMEOUT) {
        ADD_FAILURE() << "StartServiceA: " << error;
        return false;
      }
      vxtest::pump_messages(500);
    }
    ADD_FAILURE() << "StartServiceA kept being refused: " << GetLastError();
    return false;
  }

  void stop_and_check() {
    SERVICE_STATUS st = {};
    ASSERT_TRUE(ControlService(service_.get(), SERVICE_CONTROL_STOP, &st));
    ASSERT_NE(wait_for_state(service_.get(), SERVICE_STOPPED), 0u);
    wait_for_process_end();
    expect_clean_module_life();
  }

  vxh::ServiceHandle manager_;
  vxh::ServiceHandle service_;
  DWORD last_pid_ = 0;
};
}  // namespace

TEST_F(Service, AnInteractiveStartHandsOverToTheStoppedServiceWhichShowsItsPanel) {
  install();
  vxtest::Program start(exe());
  vxtest::ForeignBoxCatcher start_boxes(start.id());
  ASSERT_TRUE(start.wait(kEndBound));
  EXPECT_EQ(start.exit_code(), 0u);

  DWORD pid = wait_for_state(service_.get(), SERVICE_RUNNING);
  ASSERT_NE(pid, 0u);
  vxtest::ForeignBoxCatcher boxes(pid);
  HWND panel = wait_for_panel(pid);  // started with "0": shown at once
  ASSERT_NE(panel, nullptr);
  vxtest::take_screenshot("service_panel");
  stop_and_check();
  EXPECT_TRUE(start_boxes.boxes().empty()) << hosttest::describe(start_boxes.boxes());
  EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
}

TEST_F(Service, AStartByTheSystemKeepsThePanelHiddenUntilAUserStartsTheProgram) {
  install();
  ASSERT_TRUE(start_service());
  DWORD pid = wait_for_state(service_.get(), SERVICE_RUNNING);
  ASSERT_NE(pid, 0u);
  HWND panel = wait_for_panel(pid, false);
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(IsWindowVisible(panel));

  vxtest::Program user_start(exe());
  ASSERT_TRUE(user_start.wait(kEndBound));
  EXPECT_EQ(user_start.exit_code(), 0u);
  EXPECT_EQ(wait_for_panel(pid), panel);
  stop_and_check();
}

TEST_F(Service, ANonInteractiveServiceLogsWhyAndStops) {
  install(SERVICE_WIN32_OWN_PROCESS);
  ASSERT_TRUE(start_service());
  // A box would wait for an answer that nobody gives, and the service would
  // never stop.
  ASSERT_NE(wait_for_state(service_.get(), SERVICE_STOPPED), 0u);
  std::string log = folder_.exists("SCHEDULE.LOG") ? folder_.read("SCHEDULE.LOG") : "";
  EXPECT_NE(log.find("Vexlanes Service: Vexlanes Service cannot start as a non-interactive service."),
            std::string::npos)
      << log;
  EXPECT_FALSE(folder_.exists("vxm_testrec.log"));  // no module was loaded
}

// The service manager's stop comes while the panel runs a command (here a
// report that lasts until the test lets it end): the stop is kept and
// carried out once the command returns, so the service does stop.
TEST_F(Service, AStopDuringACommandIsCarriedOutWhenTheCommandReturns) {
  folder_.write("vxm_testrec.dll.profiles", "Alpha\r\n");
  const std::string hold = folder_.write("vxm_testrec.dll.hold", "");
  install();
  ASSERT_TRUE(start_service());
  DWORD pid = wait_for_state(service_.get(), SERVICE_RUNNING);
  ASSERT_NE(pid, 0u);
  vxtest::ForeignBoxCatcher boxes(pid);
  HWND panel = wait_for_panel(pid, false);
  ASSERT_NE(panel, nullptr);
  auto has = [this](const char* line) {
    auto lines = log_lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  ASSERT_TRUE(vxtest::post_command(panel, 5000));  // Report, on the selected profile
  vxtest::pump_messages(kStartBound, [&] { return has("report Alpha"); });
  ASSERT_TRUE(has("report Alpha"));

  SERVICE_STATUS st = {};
  ASSERT_TRUE(ControlService(service_.get(), SERVICE_CONTROL_STOP, &st));
  vxtest::pump_messages(500);
  EXPECT_FALSE(has("report end"));
  DeleteFileA(hold.c_str());
  ASSERT_NE(wait_for_state(service_.get(), SERVICE_STOPPED), 0u);
  auto lines = log_lines();
  auto ended = std::find(lines.begin(), lines.end(), "report end");
  EXPECT_LT(ended, std::find(lines.begin(), lines.end(), "call 14"));
  expect_clean_module_life();
  EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
}

namespace {

// The General sheet of the options frame the program opened: the frame's
// child dialog that holds a tab control.
HWND general_sheet_of(HWND frame) {
  for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (vxtest::window_class(c) == "#32770" && FindWindowExA(c, nullptr, "SysTabControl32", nullptr)) return c;
  return nullptr;
}

// Opens Options in the program, ticks "run as a service" on the service
// logon page (or leaves it as wanted) and presses the sheet's OK.
void set_service_in_options(HWND panel, DWORD pid, bool wanted) {
  vxtest::post_command(panel, 5090);
  HWND frame = vxtest::wait_for_window({"WinAWT::OptionDlg", "Options", pid, true}, kEndBound);
  ASSERT_NE(frame, nullptr);
  HWND sheet = general_sheet_of(frame);
  ASSERT_NE(sheet, nullptr);
  SendMessageA(sheet, PSM_SETCURSEL, 2, 0);
  HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(page, nullptr);
  HWND box = GetDlgItem(page, 9601);
  ASSERT_NE(box, nullptr);
  if ((SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED) != wanted) SendMessageA(box, BM_CLICK, 0, 0);
  SendMessageA(GetDlgItem(sheet, IDOK), BM_CLICK, 0, 0);
}

}  // namespace

// Switching the service on from the options installs it as the program's
// own interactive, automatic service, starts it and ends the interactive
// program; switching it off from within the service removes it and ends.
TEST_F(Service, TheOptionsInstallAndRemoveTheService) {
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  {
    vxtest::ForeignBoxCatcher boxes(run.id());
    set_service_in_options(panel, run.id(), true);
    ASSERT_TRUE(run.wait(kEndBound));
    EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
  }
  service_.reset(OpenServiceA(manager_.get(), kServiceName, SERVICE_ALL_ACCESS));
  ASSERT_TRUE(service_);
  std::vector<BYTE> buffer(8192);
  DWORD needed = 0;
  ASSERT_TRUE(QueryServiceConfigA(service_.get(), reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data()),
                                  static_cast<DWORD>(buffer.size()), &needed));
  auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  EXPECT_EQ(config->dwServiceType, static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS | SERVICE_INTERACTIVE_PROCESS));
  EXPECT_EQ(config->dwStartType, static_cast<DWORD>(SERVICE_AUTO_START));
  EXPECT_EQ(lstrcmpiA(config->lpBinaryPathName, ("\"" + exe() + "\" /service").c_str()), 0) << config->lpBinaryPathName;
  EXPECT_STREQ(config->lpDisplayName, "Vexlane v4.0 Real-Time Service");

  // The service runs the program again, its panel shown (started with "0").
  DWORD pid = wait_for_state(service_.get(), SERVICE_RUNNING);
  ASSERT_NE(pid, 0u);
  HWND service_panel = wait_for_panel(pid);
  ASSERT_NE(service_panel, nullptr);
  vxtest::ForeignBoxCatcher boxes(pid);
  set_service_in_options(service_panel, pid, false);
  ASSERT_NE(wait_for_state(service_.get(), SERVICE_STOPPED), 0u);
  // Nobody answers a box of the service: its word is in the log.
  const std::string log = folder_.exists("SCHEDULE.LOG") ? folder_.read("SCHEDULE.LOG") : "";
  EXPECT_NE(log.find("Vexlanes Service will now exit."), std::string::npos) << log;
  service_.reset();
  // The manager drops a deleted service once its process and handles are
  // gone.
  auto removed = [&] { return !vxh::ServiceHandle(OpenServiceA(manager_.get(), kServiceName, SERVICE_QUERY_STATUS)); };
  vxtest::pump_messages(kEndBound, removed);
  EXPECT_TRUE(removed());
}
