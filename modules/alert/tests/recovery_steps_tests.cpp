// The recovery steps: the plan's order over the slots, restarting a service
// of ours (also one that hangs while stopping), starting a program that
// records its arguments, and the reboot step through the replaced reboot
// function, so nothing is restarted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "probe_test_support.h"
#include "reboot.h"
#include "reboot_warning.h"
#include "recovery_steps.h"
#include "vx_testkit.h"

namespace {

using vxalrt::RecoverySet;
using vxalrt::RecoveryStepOutcome;

RecoverySet Plan(std::vector<std::pair<uint32_t, uint32_t>> slots) {  // (kind, attempt count)
  RecoverySet plan;
  for (size_t i = 0; i < slots.size(); ++i) {
    vxalrt::RecoveryAction* step = plan.SetSlot(static_cast<int>(i), slots[i].first);
    if (auto* s = dynamic_cast<vxalrt::ServiceRecoveryAction*>(step)) s->RecoverAttemptCount = slots[i].second;
    if (auto* e = dynamic_cast<vxalrt::ExecRecoveryAction*>(step)) e->RecoverAttemptCount = slots[i].second;
    if (auto* r = dynamic_cast<vxalrt::RebootRecoveryAction*>(step)) r->RecoverAttemptCount = slots[i].second;
  }
  return plan;
}

// The slots a plan runs, cycle by cycle, until it is exhausted (bounded).
std::vector<int> RunPlan(RecoverySet& plan) {
  std::vector<int> order;
  for (int cycle = 0; cycle < 20; ++cycle) {
    const int slot = vxalrt::CurrentRecoverySlot(plan);
    if (slot < 0) break;
    order.push_back(slot);
    vxalrt::CountRecoveryStep(plan, slot);
  }
  return order;
}

TEST(RecoveryPlan, AttemptCountsAreSharedByTheSlots) {
  using V = std::vector<int>;
  const uint32_t kService = vxalrt::RECOVER_RESTART_SERVICE, kExec = vxalrt::RECOVER_EXEC_APPLICATION,
                 kReboot = vxalrt::RECOVER_REBOOT;
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> slots;
    V order;
  } const cases[] = {
      {"2, 3, 1", {{kService, 2}, {kExec, 3}, {kReboot, 1}}, V{0, 0, 1, 2}},
      {"1, 1, 1", {{kService, 1}, {kExec, 1}, {kExec, 1}}, V{0, 1, 2}},
      {"no steps", {}, V{}},
      {"a gap ends the plan", {{kExec, 1}, {vxalrt::RECOVER_NO_ACTION, 1}, {kExec, 1}}, V{0}},
      {"count 0 runs once", {{kExec, 0}, {kExec, 2}}, V{0, 1}},
  };
  for (const Case& c : cases) {
    RecoverySet plan = Plan(c.slots);
    EXPECT_EQ(RunPlan(plan), c.order) << c.name;
  }
}

TEST(RecoveryPlan, AStageRestoredPastTheEndRunsNothing) {
  RecoverySet plan = Plan({{vxalrt::RECOVER_EXEC_APPLICATION, 1}});
  plan.stage = 3;
  EXPECT_EQ(vxalrt::CurrentRecoverySlot(plan), -1);
  plan.stage = 0xFFFFFFFF;
  EXPECT_EQ(vxalrt::CurrentRecoverySlot(plan), -1);
}

class ServiceRestart : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(service_.installed()) << service_.error(); }
  vxalrt::ServiceRecoveryAction Step() {
    vxalrt::ServiceRecoveryAction step;
    std::strcpy(step.RecoverServiceName, service_.name().c_str());
    step.RecoverEffectDelay = 7;
    return step;
  }
  probetest::TestService service_;
};

TEST_F(ServiceRestart, RunningAndStoppedServicesAreStartedAgain) {
  for (const bool running : {true, false}) {
    if (running)
      ASSERT_TRUE(service_.Start());
    else
      ASSERT_TRUE(service_.Stop());
    const size_t starts = service_.Starts();
    RecoveryStepOutcome out;
    vxalrt::RestartServiceStep(Step(), out);
    EXPECT_EQ(std::string(out.step), "ntservice " + service_.name());
    EXPECT_STREQ(out.result, "0 Successfully Restarted Service\n") << running;
    EXPECT_EQ(out.next_probe_ms, 7000u);
    EXPECT_TRUE(service_.WaitFor(SERVICE_RUNNING)) << running;
    EXPECT_EQ(service_.Starts(), starts + 1) << running;
  }
}

// The service reports progress once and then none: the restart gives up
// at its wait hint, long before the service stops, and tries the start.
TEST_F(ServiceRestart, AServiceHangingInStopPendingIsGivenUpAtItsWaitHint) {
  ASSERT_TRUE(service_.Start());
  service_.Hang(true);
  RecoveryStepOutcome out;
  vxalrt::RestartServiceStep(Step(), out);
  EXPECT_EQ(service_.State(), static_cast<DWORD>(SERVICE_STOP_PENDING));
  const std::string result = out.result;
  EXPECT_NE(result.find(" Failed to Restart Service\n"), std::string::npos) << result;
  EXPECT_NE(result.rfind("0 ", 0), 0u) << "the start reports the system's error: " << result;
  service_.Hang(false);
  EXPECT_TRUE(service_.WaitFor(SERVICE_STOPPED));
}

TEST(ServiceRestartErrors, AnUnknownServiceFailsWithItsError) {
  vxalrt::ServiceRecoveryAction step;
  std::strcpy(step.RecoverServiceName, "vx_no_such_service");
  RecoveryStepOutcome out;
  vxalrt::RestartServiceStep(step, out);
  EXPECT_STREQ(out.step, "ntservice vx_no_such_service");
  EXPECT_EQ(std::string(out.result), std::to_string(ERROR_SERVICE_DOES_NOT_EXIST) +
                                         " Failed to Access Service for Restart\n");
}

class ProgramStart : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder in a folder whose name holds a blank.
    recorder_ = folder_.path() + "\\with blank\\arg_recorder.exe";
    CreateDirectoryA((folder_.path() + "\\with blank").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("arg_recorder.exe").c_str(), recorder_.c_str(), FALSE));
  }
  // The recorder's arguments, once it has written them (bounded: a start
  // under Wine on a busy machine can take many seconds).
  std::vector<std::string> Recorded() {
    const std::string file = recorder_ + ".args";
    for (int i = 0; i < 1200 && GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    // Just after its rename the recorder may still hold the file open for
    // the move, which a plain open cannot share: read again until it
    // answers (the recorder never writes an empty file).
    std::string text, line;
    for (int i = 0; i < 200 && (text = folder_.read("with blank\\arg_recorder.exe.args")).empty(); ++i) Sleep(50);
    std::vector<std::string> lines;
    for (char c : text) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    DeleteFileA(file.c_str());
    return lines;
  }
  vxtest::TempFolder folder_;
  std::string recorder_;
};

// Each value goes in as the profile variables put it there; the recorder
// must receive it as one argument, unchanged.
TEST_F(ProgramStart, AnInsertedValueStaysOneArgument) {
  for (const std::string value : {"srv1", "srv 1", "two\twords", "say \"hi\" & exit", "C:\\dir with blank\\",
                                   "a\\\"b"}) {
    const std::string typed = "\"" + recorder_ + "\" %%HOST_NAME%% last";
    const std::string expanded = "\"" + recorder_ + "\" " + vxalrt::QuoteCommandValue(value) + " last";
    RecoveryStepOutcome out;
    vxalrt::StartProgramStep(expanded.c_str(), typed.c_str(), 3, out);
    EXPECT_STREQ(out.result, "0 Successfully Launched Executable") << value;
    EXPECT_EQ(std::string(out.step), "exec " + typed);
    EXPECT_TRUE(out.fast_repoll);
    EXPECT_EQ(out.next_probe_ms, 3000u);
    EXPECT_EQ(Recorded(), (std::vector<std::string>{"2", value, "last"})) << value;
  }
  EXPECT_EQ(vxalrt::QuoteCommandValue("srv1"), "srv1");  // plain names come out unchanged
}

TEST_F(ProgramStart, FailuresKeepTheirResultNumbers) {
  folder_.write("not a program.exe", "plain text, no program at all");
  struct Case {
    std::string command;
    const char* result;
  } const cases[] = {
      {"\"" + folder_.path() + "\\missing.exe\" x", "2 Executable Not Found"},
      {"\"" + folder_.file("not a program.exe") + "\"", "11 Invalid Executable Format"},
      {"", "2 Executable Not Found"},
  };
  for (const Case& c : cases) {
    RecoveryStepOutcome out;
    vxalrt::StartProgramStep(c.command.c_str(), c.command.c_str(), 1, out);
    EXPECT_STREQ(out.result, c.result) << c.command;
  }
}

// The reboot function replaced: every request is recorded, none carried out.
std::vector<vxalrt::RebootRequest>& Requests() {
  static std::vector<vxalrt::RebootRequest> requests;
  return requests;
}
bool RecordRequest(const vxalrt::RebootRequest& request) {
  Requests().push_back(request);
  return true;
}

LRESULT CALLBACK WarningProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  if (message == vxalrt::WM_REBOOT_REQUEST) {
    SetWindowLongPtrA(window, GWLP_USERDATA, lp);
    return 0;
  }
  return DefWindowProcA(window, message, wp, lp);
}

class RebootStep : public ::testing::Test {
 protected:
  void SetUp() override {
    Requests().clear();
    vxalrt::SetRebootSeam(RecordRequest);
  }
  void TearDown() override { vxalrt::SetRebootSeam(nullptr); }
};

TEST_F(RebootStep, CountsTheStepBeforeTheRestartIsAskedFor) {
  struct Case {
    const char* name;
    const char* server;
    DWORD timer;
    bool with_window;
    const char* step_text;
    const char* events;  // c: counted, s: saved and rebooted, w: the window got the request, r: remote request
  } const cases[] = {
      {"local, no warning", "", 0, false, "reboot Local System", "cs"},
      {"local, no warning, hidden window", "", 0, true, "reboot Local System", "cs"},
      {"local with a count-down", "", 10, true, "reboot Local System", "cw"},
      {"another computer", "srv9", 5, false, "reboot srv9", "cr"},
  };
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WarningProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = "vx_test_reboot_warning";
  RegisterClassA(&window_class);
  for (const Case& c : cases) {
    Requests().clear();
    HWND window = c.with_window ? CreateWindowA("vx_test_reboot_warning", "", WS_POPUP, 0, 0, 10, 10, nullptr,
                                                nullptr, GetModuleHandleA(nullptr), nullptr)
                                : nullptr;
    vxalrt::RebootRecoveryAction step;
    std::strcpy(step.RecoverRebootServer, c.server);
    step.RecoverRebootWarningTimer = c.timer;
    std::string events;
    RecoveryStepOutcome out;
    vxalrt::RebootStep(step, window, [&] { events += 'c'; }, [&] { events += 's'; }, out);
    if (window != nullptr && GetWindowLongPtrA(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(&step))
      events += 'w';
    if (!Requests().empty() && !Requests()[0].local) events += 'r';
    EXPECT_EQ(events, c.events) << c.name;
    EXPECT_STREQ(out.step, c.step_text) << c.name;
    EXPECT_STREQ(out.result, "") << c.name;
    EXPECT_EQ(out.next_probe_ms, 2 * c.timer * 1000) << c.name;
    if (window != nullptr) DestroyWindow(window);
  }
}

}  // namespace
