// The first recovery step that an incident monitor runs per incident: the
// RECOVERY entry with its texts, and the bookkeeping (next poll, attempt,
// stage, verifying) for every kind of step.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content_test_support.h"
#include "event_recovery.h"
#include "reboot.h"

namespace {

using namespace vxalrt;
using contenttest::Field;
using contenttest::LogEntry;

std::vector<RebootRequest>& Reboots() {
  static std::vector<RebootRequest> requests;
  return requests;
}
bool RecordReboot(const RebootRequest& request) {
  Reboots().push_back(request);
  return true;
}

class EventRecovery : public contenttest::IncidentFixture {
 protected:
  MonitorEntry& Entry(uint32_t id) { return Add(MT_LOG_FILE, "C:\\logs\\app.log", id); }
  ExecRecoveryAction& Exec(MonitorEntry& e, const std::string& command, int slot = 0) {
    auto* step = static_cast<ExecRecoveryAction*>(Config(e).Recovery->SetSlot(slot, RECOVER_EXEC_APPLICATION));
    lstrcpynA(step->RecoverExecCmd, command.c_str(), sizeof step->RecoverExecCmd);
    step->RecoverEffectDelay = 30;
    return *step;
  }
};

TEST_F(EventRecovery, WithoutAFirstStepNothingHappens) {
  MonitorEntry& e = Entry(801);
  // A step in slot 2 is not the first step.
  Exec(e, "C:\\nowhere\\tool.exe", 1);
  e.next_poll_tick = 12345;
  RunRecoveryActions(e);
  EXPECT_TRUE(Entries("RECOVERY", 801).empty());
  EXPECT_EQ(e.recovery_stage, 0u);
  EXPECT_EQ(e.recovery_attempt, 0u);
  EXPECT_EQ(e.next_poll_tick, 12345u);
  EXPECT_EQ(e.device_state, kDeviceUp);
}

// A program step: the result text from the launch, the command with the
// profile's values inserted, and the attempt counted.
TEST_F(EventRecovery, ProgramStepLogsItsLaunchAndCountsTheAttempt) {
  const std::string recorder = folder_.path() + "\\arg recorder.exe";
  ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("..\\arg_recorder.exe").c_str(), recorder.c_str(), FALSE));
  struct Case {
    std::string command, result;
    uint32_t attempts, stage_after;
    std::string arguments;  // what the recorder got, when it runs
  } cases[] = {
      {"\"" + recorder + "\" %%HOST_NAME%% %%RECOVERY_ATTEMPT%%", "0 Successfully Launched Executable", 1, 1,
       "2\nC:\\logs\\my app.log\n1\n"},
      {folder_.path() + "\\missing.exe %%HOST_NAME%%", "2 Executable Not Found", 1, 1, ""},
      {"\"" + recorder + "\" twice", "0 Successfully Launched Executable", 2, 0, "1\ntwice\n"},
  };
  uint32_t id = 810;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    MonitorEntry& e = Add(MT_LOG_FILE, "C:\\logs\\my app.log", ++id);
    Exec(e, c.command).RecoverAttemptCount = c.attempts;
    DeleteFileA((recorder + ".args").c_str());
    const DWORD before = GetTickCount();
    RunRecoveryActions(e);
    const std::vector<LogEntry> entries = Entries("RECOVERY", id);
    ASSERT_EQ(entries.size(), 1u);
    const LogEntry& r = entries[0];
    EXPECT_EQ(Field(r, kLogDevice), "C:\\logs\\my app.log");
    EXPECT_EQ(Field(r, kLogType), "Log File");
    EXPECT_EQ(Field(r, kLogStepResult), c.result);
    EXPECT_EQ(Field(r, kLogDetail).rfind("exec ", 0), 0u);
    EXPECT_EQ(Field(r, kLogMonitorState), "1 Initializing");
    EXPECT_EQ(e.recovery_attempt, 1u);
    EXPECT_EQ(e.recovery_stage, c.stage_after);
    EXPECT_EQ(e.device_state, kDeviceRecovering);
    // Next due after the step's effect delay of 30 s.
    const int32_t due_in = TickDiff(e.next_poll_tick, before);
    EXPECT_GE(due_in, 30000);
    EXPECT_LE(due_in, 40000);
    EXPECT_EQ(e.recovery_due_tick, e.next_poll_tick);
    if (!c.arguments.empty()) {
      // The device name is one argument; the attempt is counted from 1.
      for (int i = 0; i < 200 && GetFileAttributesA((recorder + ".args").c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
      EXPECT_EQ(contenttest::ReadAll(recorder + ".args"), c.arguments);
    }
  }
  EXPECT_EQ(Field(Entries("RECOVERY", 811)[0], kLogDetail),
            "exec \"" + recorder + "\" \"C:\\logs\\my app.log\" 1");
}

// The service restart counts like the other steps: its next due time, the
// attempt and the stage move on.
TEST_F(EventRecovery, ServiceStepCountsLikeTheOthers) {
  MonitorEntry& e = Entry(830);
  auto* step = static_cast<ServiceRecoveryAction*>(Config(e).Recovery->SetSlot(0, RECOVER_RESTART_SERVICE));
  lstrcpynA(step->RecoverServiceName, "vx_no_such_service", sizeof step->RecoverServiceName);
  step->RecoverEffectDelay = 5;
  RunRecoveryActions(e);
  const std::vector<LogEntry> entries = Entries("RECOVERY", 830);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Field(entries[0], kLogDetail), "ntservice vx_no_such_service");
  EXPECT_EQ(Field(entries[0], kLogStepResult), "1060 Failed to Access Service for Restart\n");
  EXPECT_EQ(e.recovery_stage, 1u);
  EXPECT_EQ(e.device_state, kDeviceRecovering);
  EXPECT_GT(TickDiff(e.next_poll_tick, GetTickCount()), 3000);
}

// A local reboot without a warning saves the states and restarts through
// the seam; its entry has no result text.
TEST_F(EventRecovery, LocalRebootSavesTheStatesFirst) {
  Reboots().clear();
  SetRebootSeam(&RecordReboot);
  MonitorEntry& e = Entry(840);
  auto* step = static_cast<RebootRecoveryAction*>(Config(e).Recovery->SetSlot(0, RECOVER_REBOOT));
  step->RecoverRebootWarningTimer = 0;
  step->RecoverEnableWarning = false;
  CreateDirectoryA((base_ + "vxm_alrt\\state").c_str(), nullptr);
  RunRecoveryActions(e);
  SetRebootSeam(nullptr);
  ASSERT_EQ(Reboots().size(), 1u);
  EXPECT_TRUE(Reboots()[0].local);
  const std::vector<LogEntry> entries = Entries("RECOVERY", 840);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(Field(entries[0], kLogDetail), "reboot Local System");
  EXPECT_EQ(Field(entries[0], kLogStepResult), "<none>");
  EXPECT_EQ(GetPrivateProfileIntA("General", "RecoveryReboot", 0, IniPath().c_str()), 1);
  EXPECT_EQ(e.recovery_stage, 1u);
}

}  // namespace

namespace {

using namespace vxalrt;

// In a running engine the step's effect delay holds the next poll back: a
// second matching line right after the step waits for it.
TEST_F(EventRecovery, TheNextPollWaitsForTheStepsEffect) {
  const std::string ini = IniPath();
  WritePrivateProfileStringA("General", "Thread", "1", ini.c_str());
  WritePrivateProfileStringA("General", "StartupDelay", "0", ini.c_str());
  const std::string path = folder_.file("delayed.log");
  contenttest::WriteAll(path, "");
  auto p = std::make_shared<AlertProfile>();
  p->ProfileID = 850;
  MonitorConfig* c = p->GetMonitorConfig();
  c->MonitorType = MT_LOG_FILE;
  c->SetHostName(path.c_str());
  c->PollTime = 1;
  c->PollTimeUnit = 0;
  auto* step = static_cast<ExecRecoveryAction*>(c->Recovery->SetSlot(0, RECOVER_EXEC_APPLICATION));
  lstrcpynA(step->RecoverExecCmd, (folder_.path() + "\\missing.exe").c_str(), sizeof step->RecoverExecCmd);
  step->RecoverEffectDelay = 30;
  MonitorEngine engine(base_, nullptr, &log_);
  ASSERT_TRUE(engine.Start({p}));
  auto wait_for = [](const std::function<bool()>& done, DWORD ms) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(100))
      if (done()) return true;
    return done();
  };
  ASSERT_TRUE(wait_for([&] { return !c->ResetBaseline; }, 30000));
  contenttest::WriteAll(path, "first\n", true);
  ASSERT_TRUE(wait_for([&] { return Entries("RECOVERY", 850).size() == 1; }, 30000));
  contenttest::WriteAll(path, "second\n", true);
  // A poll a second apart would have seen it by now.
  EXPECT_FALSE(wait_for([&] { return Entries("RECOVERY", 850).size() > 1; }, 4000));
  EXPECT_TRUE(engine.Stop(130000));
}

}  // namespace
