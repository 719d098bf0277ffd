// The Test Alert Status window over the real alert queues, and the Alert
// Errors window fed as the senders feed it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "alert_config.h"
#include "alert_page_ids.h"
#include "alert_pages_support.h"
#include "alert_windows.h"
#include "monitor_state.h"
#include "spool_queue.h"
#include "status_message.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;
using Lines = std::vector<std::string>;

// A sound system that plays nothing and lets no time pass in sleeps.
std::atomic<DWORD> g_clock{0};
BOOL WINAPI QuietBeep(UINT) { return TRUE; }
BOOL WINAPI QuietPlay(const char*, UINT) { return TRUE; }
DWORD WINAPI FastClock() { return g_clock.load(); }
void WINAPI FastSleep(DWORD ms) { g_clock += ms; }
const SoundSystem kQuiet{&QuietBeep, &QuietPlay, &FastClock, &FastSleep};

std::vector<std::string> g_traps;
INT_PTR VX_PROTOCOL_CALL RecordTrap(const char* text) {
  g_traps.push_back(text);
  return 1;
}

class StatusWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAlertWindowsModule(GetModuleHandleA(nullptr), "");
    SetSoundSystem(&kQuiet);
    HostSendSnmpTrap = &RecordTrap;
    g_traps.clear();
    for (auto& flag : TestAlertPending) flag = 0;
    MonitorRunning = 0;
    MonitoringDisabled = 0;
    LiveThreadCount = 0;
  }
  void TearDown() override {
    queues.StopSenders(10000);
    SetTestAlertQueues(nullptr);
    SetSoundSystem(nullptr);
    HostSendSnmpTrap = nullptr;
    TestStatusWindow = nullptr;
  }
  // A test copy with audio (two beeps) and an SNMP trap.
  static void Enable(AlertConfig& c) {
    c.SetAudioEnabled(true);
    c.GetAudioAlert()->SetTimeMode(1);
    c.GetAudioAlert()->LoopTime = 2;
    c.SetSnmpEnabled(true);
    c.GetSnmpAlert()->SetMessage("trap text");
  }
  // Runs the window; the tree as it stands once every kind ended.
  Lines RunAndRead(AlertConfig& copy, const char* screenshot) {
    Lines tree;
    pagestest::RunModal(
        "Test Alert Status", [&] { return RunTestAlert(nullptr, copy); },
        [&](HWND w) {
          for (int i = 0; i < 500; ++i) {
            bool pending = false;
            for (auto& flag : TestAlertPending) pending = pending || flag.load();
            if (!pending) break;
            Sleep(20);
          }
          Sleep(100);  // the last lines after a kind's end
          tree = pagestest::TreeLines(GetDlgItem(w, IDC_TEST_STATUS_TREE));
          if (screenshot) vxtest::take_screenshot(screenshot);
          pagestest::Press(w, IDOK);
        });
    return tree;
  }

  vxtest::TempFolder folder;
  AlertQueues queues{(folder.path() + "\\").c_str(), nullptr};
};

// Each kind under test gets its branch, the sender's lines under it, and
// the done image once its sender ended; the other kinds stay out.
TEST_F(StatusWindows, TestWindowFollowsEachKindToItsEnd) {
  queues.SetPauses({50, 50, 50});
  MonitorRunning = 1;
  queues.StartSenders();
  SetTestAlertQueues(&queues);
  AlertConfig config;
  Enable(config);
  config.SetEmailEnabled(true);  // the page's copy switches off what it does not test
  AlertConfig copy(config);
  copy.SetEmailEnabled(false);
  const Lines tree = RunAndRead(copy, "test_alert_status");
  const Lines expected = {"Audio Alert|4",
                          "  Generating audio alert...",
                          "  Audio alert generated successfully",
                          "  Audio alert done.",
                          "SNMP Alert|6",
                          "  Generating SNMP alert!",
                          "  SNMP alert done."};
  EXPECT_EQ(tree, expected);
  EXPECT_EQ(g_traps, Lines{"Alert: trap text"});
  for (auto& flag : TestAlertPending) EXPECT_EQ(0u, flag.load());
  EXPECT_EQ(nullptr, TestStatusWindow.load());
}

// With monitoring stopped no sender would ever end the test: the window
// says so at once and Close does not wait; the test is not kept for later.
TEST_F(StatusWindows, ATestThatCannotRunSaysSoAndClosesAtOnce) {
  SetTestAlertQueues(&queues);
  AlertConfig copy;
  Enable(copy);
  copy.SetSnmpEnabled(false);
  const DWORD start = GetTickCount();
  const Lines tree = RunAndRead(copy, nullptr);
  EXPECT_LT(GetTickCount() - start, kTestCloseWaitMs / 2);
  EXPECT_EQ(tree, (Lines{"Audio Alert|4", std::string("  ") + kTestCannotRun}));
  EXPECT_EQ(0u, TestAlertPending[kAudioKind].load());
  EXPECT_FALSE(queues.GetAudioQueue().WithdrawTest());
}

// The senders end their own tests: a test whose end no window saw leaves
// no flag set for a later window to wait on.
TEST_F(StatusWindows, SendersClearTheirPendingFlags) {
  queues.SetPauses({50, 50, 50});
  MonitorRunning = 1;
  queues.StartSenders();
  AlertConfig copy;
  Enable(copy);
  copy.SendAlerts(true, queues);
  bool cleared = false;
  for (int i = 0; i < 500 && !cleared; ++i, Sleep(20))
    cleared = TestAlertPending[kAudioKind].load() == 0 && TestAlertPending[kSnmpKind].load() == 0;
  EXPECT_TRUE(cleared);
  EXPECT_EQ(g_traps, Lines{"Alert: trap text"});
}

// Errors of ordinary deliveries: hidden until the first, a row each, the
// kind by its message; progress lines and SNMP lines add nothing.
TEST_F(StatusWindows, AlertErrorsListsEachErrorUntilCleared) {
  HWND w = CreateAlertErrorsWindow();
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(w, AlertErrorsWindow.load());
  EXPECT_FALSE(IsWindowVisible(w));
  HWND list = GetDlgItem(w, IDC_ALERT_ERRORS_LIST);
  auto send = [&](uint32_t code, UINT message, const char* profile, const char* text) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
      StatusMessage line(code, message, profile);
      lstrcpynA(line.Text, text, sizeof line.Text);
      line.Send(AlertErrorsWindow.load());
      done = true;
    });
    while (!done) vxtest::pump_messages(10);
    sender.join();
  };
  send(1, kEmailStatusMessage, "Web", "Generating email alert!");
  EXPECT_FALSE(IsWindowVisible(w));
  send(3, kEmailStatusMessage, "Web", "Email alert generation failed");
  EXPECT_TRUE(IsWindowVisible(w));
  send(3, kPagerStatusMessage, "Mail host", "Unable to open port COM9");
  send(3, kAudioStatusMessage, "Disk", "Error starting wave file!");
  send(3, kSnmpStatusMessage, "Trap", "not shown");
  ASSERT_EQ(3, ListView_GetItemCount(list));
  const struct {
    int row;
    const char *profile, *kind, *status;
  } rows[] = {{0, "Web", "EMAIL", "Email alert generation failed"},
              {1, "Mail host", "PAGER", "Unable to open port COM9"},
              {2, "Disk", "AUDIO", "Error starting wave file!"}};
  for (const auto& r : rows) {
    EXPECT_EQ(8u, vxtest::list_view_text(list, r.row, 0).size());  // hh:mm:ss
    EXPECT_EQ(r.profile, vxtest::list_view_text(list, r.row, 1));
    EXPECT_EQ(r.kind, vxtest::list_view_text(list, r.row, 2));
    EXPECT_EQ(r.status, vxtest::list_view_text(list, r.row, 3));
  }
  vxtest::take_screenshot("alert_errors");
  pagestest::Press(w, IDCANCEL);  // Clear Display
  pagestest::Settle();
  EXPECT_EQ(0, ListView_GetItemCount(list));
  send(3, kEmailStatusMessage, "Web", "again");
  EXPECT_EQ("again", vxtest::list_view_text(list, 0, 3));
  pagestest::Press(w, IDOK);
  pagestest::Settle();
  EXPECT_FALSE(IsWindowVisible(w));
  DestroyAlertErrorsWindow();
  EXPECT_EQ(nullptr, AlertErrorsWindow.load());
}

}  // namespace
