// The count-down window before a local reboot, driven by messages; its end
// goes to the test instead of a reboot.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alert_res.h"
#include "reboot_warning.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;

// Keeps the addresses the window hands over, not copies, in the order the counts ended; a step
// must therefore outlive the count it was sent for.
std::vector<const RebootRecoveryAction*> g_expired;
void RecordExpired(const RebootRecoveryAction* step) { g_expired.push_back(step); }

std::string ItemText(HWND w, int id) {
  char text[256];
  GetDlgItemTextA(w, id, text, sizeof text);
  return text;
}

// Sends rather than posts, so the window has dealt with each tick before the next one goes out and
// a count of 30 runs down without 30 seconds passing. Id 1 is the same timer the tests stop with
// KillTimer.
void Tick(HWND w, int times) {
  for (int i = 0; i < times; ++i) SendMessageA(w, WM_TIMER, 1, 0);
}

class RebootWarning : public ::testing::Test {
 protected:
  void SetUp() override {
    g_expired.clear();
    SetRebootWarningExpired(&RecordExpired);
    window_ = CreateRebootWarningWindow(GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, window_);
  }
  void TearDown() override {
    // The window goes first, so no count can still end once the recorder is taken away.
    DestroyWindow(window_);
    SetRebootWarningExpired(nullptr);
  }
  HWND window_ = nullptr;
};

// The idle window stands at 999, so the first request's 30 is taken; ten ticks leave 20, and the
// second request's 60 does not raise it.
TEST_F(RebootWarning, ASecondRequestNeverLengthensTheCount) {
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_EQ("999", ItemText(window_, IDC_REBOOT_SECONDS));
  EXPECT_EQ("", ItemText(window_, IDC_REBOOT_WARNING_TEXT));

  RebootRecoveryAction first;
  first.RecoverRebootWarningTimer = 30;
  lstrcpyA(first.RecoverRebootWarning, "The mail relay is rebooted to bring its service back.");
  SendMessageA(window_, WM_REBOOT_REQUEST, 0, reinterpret_cast<LPARAM>(&first));
  EXPECT_TRUE(IsWindowVisible(window_));
  EXPECT_EQ(first.RecoverRebootWarning, ItemText(window_, IDC_REBOOT_WARNING_TEXT));
  EXPECT_EQ("30", ItemText(window_, IDC_REBOOT_SECONDS));
  // The window's own one-second timer runs; the test stops it and ticks itself.
  EXPECT_TRUE(KillTimer(window_, 1));
  Tick(window_, 10);
  RebootRecoveryAction second;
  second.RecoverRebootWarningTimer = 60;
  SendMessageA(window_, WM_REBOOT_REQUEST, 0, reinterpret_cast<LPARAM>(&second));
  EXPECT_EQ(20, RebootWarningSecondsLeft(window_));
  EXPECT_EQ("20", ItemText(window_, IDC_REBOOT_SECONDS));

  vxtest::pump_messages(300);  // lets the window paint
  EXPECT_FALSE(vxtest::take_screenshot("reboot_warning_counting").empty());
  EXPECT_EQ(20, RebootWarningSecondsLeft(window_));

  Tick(window_, 20);
  EXPECT_TRUE(g_expired.empty());  // 0 is still shown
  EXPECT_EQ("0", ItemText(window_, IDC_REBOOT_SECONDS));
  // Twenty ticks took 20 down to 0 and only the one after that ends the count, so a timer of 30
  // needs 31 ticks.
  Tick(window_, 1);
  ASSERT_EQ(1u, g_expired.size());
  // The latest request's step is the one handed over, although its longer time was turned down.
  EXPECT_EQ(&second, g_expired[0]);
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_EQ(999, RebootWarningSecondsLeft(window_));
  Tick(window_, 3);  // a tick left in the queue after the end reboots nothing more
  EXPECT_EQ(1u, g_expired.size());
  EXPECT_EQ(999, RebootWarningSecondsLeft(window_));
}

TEST_F(RebootWarning, CancelDropsTheReboot) {
  RebootRecoveryAction step;
  step.RecoverRebootWarningTimer = 5;
  SendMessageA(window_, WM_REBOOT_REQUEST, 0, reinterpret_cast<LPARAM>(&step));
  EXPECT_TRUE(KillTimer(window_, 1));
  // 5 less 2 leaves 3 when Cancel comes; the ten ticks sent after it would be more than enough to
  // end a count that was still alive.
  Tick(window_, 2);
  SendMessageA(window_, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window_, IDCANCEL)));
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_EQ(999, RebootWarningSecondsLeft(window_));
  Tick(window_, 10);
  EXPECT_TRUE(g_expired.empty());
  // A later request starts a fresh count from its own timer.
  step.RecoverRebootWarningTimer = 40;
  SendMessageA(window_, WM_REBOOT_REQUEST, 0, reinterpret_cast<LPARAM>(&step));
  EXPECT_EQ(40, RebootWarningSecondsLeft(window_));
}

}  // namespace

namespace {

TEST(AlertModuleLibrary, LoadsAndCarriesTheCountDownWindow) {
  std::string dll = std::string(VX_PRODUCT_DIR) + "\\vxm_alrt.dll";
  HMODULE module = LoadLibraryA(dll.c_str());
  ASSERT_NE(nullptr, module) << GetLastError();
  // Looks the dialog up by number and type in the loaded module; no window is created from it.
  EXPECT_NE(nullptr, FindResourceA(module, MAKEINTRESOURCEA(IDD_REBOOT_WARNING), reinterpret_cast<LPCSTR>(RT_DIALOG)));
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
