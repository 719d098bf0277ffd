// The panel's progress panes, bar and real-time cancelling, over a panel of
// the test's own with the controls the progress code writes to.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host_callbacks.h"
#include "host_state.h"
#include "modules.h"
#include "progress_bar.h"
#include "progress_panes.h"
#include "startup.h"
#include "status_dialog.h"
#include "vx_language_resources.h"
#include "vx_messages.h"
#include "vx_testkit.h"

namespace {

// Drives the progress code inside the test process, over a hidden panel that has the status lines,
// progress pane and profile list it writes to. SetUp hands that panel to vxh::host() and resets
// the progress state; the tests then call the callbacks and panel functions directly and read back
// control texts, list pictures or the bar's view. Host state, module list and language resources
// are shared by the whole process, so TearDown has to put them back. g_aborts counts the abort
// requests that reach the made-up module of the cancel test.
int g_aborts = 0;
// Goes into the abort slot of a made-up module and only counts. The count carries over between
// calls, so a test sets it to 0 first.
INT_PTR VX_PROTOCOL_CALL count_abort(HWND, INT_PTR) {
  ++g_aborts;
  return MR_Done;
}

class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list view class must be registered before the profile list can be created from it.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    base_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    ASSERT_NE(base_, nullptr);
    vxh::SetLanguageResources(base_, 1033);
    ASSERT_EQ(vxh::RegisterProgressBarClass(GetModuleHandleA(nullptr)), 1);
    // Hidden: showing a top-level window costs seconds under Wine.
    panel_ = CreateWindowExA(0, "STATIC", "panel", WS_POPUP, 0, 0, 500, 300, nullptr, nullptr,
                             nullptr, nullptr);
    int y = 0;
    // y grows before each call, so the panes start at 22, 44, 66 and 88. The last ends at 108,
    // clear of the list at 120.
    for (int id : {vxh::kStatusLine1, vxh::kStatusLine2, vxh::kStatusLine3, vxh::kProgressPane})
      control("STATIC", id, 0, 0, y += 22, 300, 20);
    list_ = control(WC_LISTVIEWA, vxh::kProfileList, LVS_REPORT, 0, 120, 300, 100);
    vxh::host().panel = panel_;
    vxh::ResetProgressState();
  }
  void TearDown() override {
    vxh::host().panel = nullptr;
    // The list may still hold the address of a PROFILE that was local to the test body and is gone
    // by now. Clearing drops the pointer without reading it.
    vxh::host().profiles.clear();
    vxh::modules().clear();
    DestroyWindow(panel_);
    vxh::ResetProgressState();
    // The language resources must let go of the library before it is freed below.
    vxh::SetLanguageResources(nullptr, 0);
    FreeLibrary(base_);
  }
  // For a child window the menu argument carries the control number, by which GetDlgItem finds it
  // later.
  HWND control(const char* cls, int id, DWORD style, int x, int y, int w, int h) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, panel_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  std::string line(int id) { return vxtest::window_text(GetDlgItem(panel_, id)); }
  // Handles waiting messages first, then asks the bar for its label and filled width, so no pixels
  // need comparing. A bar must already exist; if the query fails, the test fails and the caller
  // gets a zeroed view.
  vxh::ProgressBarView bar_view() {
    vxh::PumpAllMessages();
    vxh::ProgressBarView v{};
    EXPECT_TRUE(vxh::GetProgressBarView(vxh::ProgressBarWindow(), &v));
    return v;
  }
  HMODULE base_ = nullptr;
  HWND panel_ = nullptr, list_ = nullptr;
};

TEST_F(Progress, ShutdownUnregistersTheBarClass) {
  HINSTANCE self = GetModuleHandleA(nullptr);
  // Shutdown gets the instance the class was registered under, since a window class is found by
  // name and instance together.
  vxh::host().instance = self;
  vxh::SetLanguageResources(nullptr, 0);  // the fixture frees its library itself
  WNDCLASSA wc{};
  // The class must be there first, or its absence after the shutdown would prove nothing.
  ASSERT_TRUE(GetClassInfoA(self, vxh::kProgressBarClass, &wc));
  vxh::ShutdownProgram();
  EXPECT_FALSE(GetClassInfoA(self, vxh::kProgressBarClass, &wc));
  vxh::host().instance = nullptr;
}

TEST_F(Progress, BarLabelAndFilledPart) {
  HWND bar = vxh::CreateProgressBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(vxtest::window_class(bar), "Vexlanes Progress Bar");
  RECT pane, r;
  GetClientRect(GetDlgItem(panel_, vxh::kProgressPane), &pane);
  GetClientRect(bar, &r);
  // The bar is two pixels narrower than its pane: 300 gives 298.
  EXPECT_EQ(r.right, pane.right - 2);

  vxh::ProgressBarView v = bar_view();  // flags 3, position 0: nothing shown
  EXPECT_STREQ(v.label, "");
  EXPECT_EQ(v.filled_right, 0);
  SendMessageA(bar, vxh::kPbSetPosition, 37, 0);
  v = bar_view();
  EXPECT_STREQ(v.label, "37%");
  // Multiplied before the whole-number division: 37 * 298 / 100 is 110. Dividing first would give
  // 0.
  EXPECT_EQ(v.filled_right, 37 * r.right / 100);
  SendMessageA(bar, vxh::kPbSetFormat, 0, reinterpret_cast<LPARAM>("%d of 100"));
  EXPECT_STREQ(bar_view().label, "37 of 100");
  // A format that asks for more than one number falls back to the default.
  SendMessageA(bar, vxh::kPbSetFormat, 0, reinterpret_cast<LPARAM>("%s %d"));
  EXPECT_STREQ(bar_view().label, "37%");
  SendMessageA(bar, WM_PAINT, 0, 0);  // paints without harm
}

TEST_F(Progress, RealtimeCallbackFillsTheLinesAndTheBar) {
  EXPECT_EQ(RealtimeAnalysisCallback(-1, "access.log", 0, 5, 2000000), 0);
  EXPECT_EQ(line(vxh::kStatusLine1), "access.log");
  EXPECT_EQ(line(vxh::kStatusLine2), "");
  // 2000000 in a second makes 120000000 in a minute, shown as 120 MB, so a megabyte is a million
  // bytes here.
  EXPECT_EQ(line(vxh::kStatusLine3), "120 MB per minute");
  EXPECT_STREQ(bar_view().label, "5%");

  // Line 2 follows the count only in steps of at least 500.
  std::string seen;
  int updates = 0;
  // Counts 100 to 400 leave the line empty, 500 is the first to show, 600 to 900 change nothing
  // and 1000 shows again: two updates.
  for (int count = 100; count <= 1000; count += 100) {
    RealtimeAnalysisCallback(-1, "access.log", count, 10, 0);
    if (line(vxh::kStatusLine2) != seen) ++updates, seen = line(vxh::kStatusLine2);
  }
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(seen, "1000 lines read");

  RealtimeAnalysisCallback(-1, "", 1000, 100, 0);
  EXPECT_EQ(bar_view().filled_right, 0);  // 100 returns the bar to 0
  vxh::ClearProgressPanes(panel_);
  EXPECT_EQ(line(vxh::kStatusLine1), "");
  EXPECT_EQ(line(vxh::kStatusLine3), "");
}

TEST_F(Progress, CallbackTenFindsTheRowAndStillsItsPictureAtTheEnd) {
  PROFILE p{};
  p.Kind = 3;
  p.Running = 1;
  vxh::host().profiles = {&p};
  LVCOLUMNA c{LVCF_WIDTH, 0, 100};
  SendMessageA(list_, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&c));
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
  item.pszText = const_cast<char*>("rt");
  // 0 is the place of p in the host's profile list, which ties this row to the profile.
  item.lParam = 0;
  SendMessageA(list_, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  auto image = [&] {
    LVITEMA it{};
    it.mask = LVIF_IMAGE;
    SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    return it.iImage;
  };
  // Fetched from the host's callback table by number and cast to its typed form, not called by
  // name.
  auto progress = as_host_callback<CB_HostRealtimeProgress>(vxh::host_callback(CB_HostRealtimeProgress));
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress(&p, "rt", 0, 10, 0), MR_Done);
  EXPECT_GE(image(), 7);  // an animation frame of kind 3
  // A position of -1 marks the end of the run, and the row goes back to picture 7, the first of
  // its kind.
  EXPECT_EQ(progress(&p, "rt", 0, -1, 0), MR_Done);
  EXPECT_EQ(image(), 7);
}

TEST_F(Progress, CancelAsksModulesOnceAndTheNextCallbackConsumesIt) {
  auto module = std::make_unique<vxh::ModuleEntry>();
  module->functions[FN_VXM_AbortRealtime] = reinterpret_cast<VxModuleProc>(reinterpret_cast<void*>(count_abort));
  vxh::modules().push_back(std::move(module));
  g_aborts = 0;
  vxh::BeginRealtimePass();
  SetWindowTextA(GetDlgItem(panel_, vxh::kStatusLine1), "busy");
  EXPECT_EQ(vxh::CancelRealtimeAnalyses(panel_, 0), 1);  // a pass runs
  // A second request while the first is pending still answers 1 but does not ask the modules
  // again, so the count stays at 1.
  EXPECT_EQ(vxh::CancelRealtimeAnalyses(panel_, 0), 1);
  EXPECT_EQ(g_aborts, 1);
  EXPECT_EQ(line(vxh::kStatusLine1), "");
  EXPECT_TRUE(vxh::RealtimeRunCancelled());

  auto progress = as_host_callback<CB_HostRealtimeProgress>(vxh::host_callback(CB_HostRealtimeProgress));
  // One callback takes the cancel mark with it: the first answers MR_Cancel, the next MR_Done.
  // Without that, one cancel would stop later work too.
  EXPECT_EQ(progress(nullptr, "x", 0, 1, 0), MR_Cancel);
  EXPECT_EQ(progress(nullptr, "x", 0, 1, 0), MR_Done);
  vxh::EndRealtimePass();
  EXPECT_FALSE(vxh::RealtimeRunCancelled());
  // Outside a pass the answer is 0, yet the modules are asked once more, which brings the count to
  // 2.
  EXPECT_EQ(vxh::CancelRealtimeAnalyses(panel_, 0), 0);
  EXPECT_EQ(g_aborts, 2);
  // With nothing running there was nothing to stop: the next run goes on.
  EXPECT_EQ(RealtimeReportCallback(0, "report", 50), 0);
  vxh::BeginRealtimePass();
  EXPECT_EQ(vxh::CancelRealtimeAnalyses(panel_, 0), 1);
  // The report callback uses up the mark in the same way, answering 1 once and then 0.
  EXPECT_EQ(RealtimeReportCallback(0, "report", 50), 1);
  EXPECT_EQ(RealtimeReportCallback(0, "report", 50), 0);
  vxh::EndRealtimePass();
}

TEST_F(Progress, CountDownShowsTheLastTenSecondsThenCallsForAPass) {
  EXPECT_EQ(vxh::TickRealtimeCountdown(panel_), 0);  // not active yet
  vxh::ResetRealtimeCountdown();
  std::string shown;
  int tick = 1;
  // Each tick stands for two seconds. Ticks 1 to 5 show nothing, tick 6 shows 10 seconds, tick 10
  // shows 2, and tick 11 calls for the pass. The loop stops before counting on, so tick keeps the
  // number of that call.
  for (; tick <= 20 && !vxh::TickRealtimeCountdown(panel_); ++tick) {
    if (tick <= 5) {
      EXPECT_EQ(line(vxh::kStatusLine1), "") << tick;
    }
    if (tick == 6) shown = line(vxh::kStatusLine1);
  }
  EXPECT_EQ(tick, 11);
  EXPECT_EQ(shown, "Next real-time update in 10 seconds");
  EXPECT_EQ(line(vxh::kStatusLine1), "Next real-time update in 2 seconds");
  vxh::CancelRealtimeAnalyses(panel_, 0);
  // Cancelling also stops the count-down: twelve ticks are one more than a full round needs, and
  // none calls for a pass.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(vxh::TickRealtimeCountdown(panel_), 0);
}

// A status dialog as a report run opens one: caption and line by message.
LRESULT CALLBACK status_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message == vxh::kStatusSetCaption) return SetWindowTextA(w, reinterpret_cast<const char*>(lp)), 0;
  if (message == vxh::kStatusSetText)
    return SetDlgItemTextA(w, vxh::kStatusTextControl, reinterpret_cast<const char*>(lp)), 0;
  return DefWindowProcA(w, message, wp, lp);
}

TEST_F(Progress, StatusDialogLinesFollowTheWork) {
  vxh::SetStatusDialogText("nothing open");  // harmless without a dialog
  WNDCLASSA wc{};
  wc.lpfnWndProc = status_proc;
  wc.lpszClassName = "VxTestStatus";
  RegisterClassA(&wc);
  HWND dialog = CreateWindowExA(0, "VxTestStatus", "", WS_POPUP, 0, 0, 300, 100, panel_, nullptr,
                                nullptr, nullptr);
  HWND text = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 280, 20, dialog,
                              reinterpret_cast<HMENU>(vxh::kStatusTextControl), nullptr, nullptr);
  HWND cancel = CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE, 0, 40, 80, 20, dialog,
                                reinterpret_cast<HMENU>(vxh::kStatusCancelControl), nullptr, nullptr);
  vxh::SetStatusDialog(dialog);
  vxh::SetStatusDialogCaption("Monthly report");
  // The call takes no length, so the buffer must have room for the caption and its terminator.
  char caption[101];
  vxh::GetStatusDialogCaption(caption);
  EXPECT_STREQ(caption, "Monthly report");
  for (int step = 1; step <= 3; ++step) {
    std::string now = "Reading day " + std::to_string(step);
    vxh::SetStatusDialogText(now.c_str());
    // Read without handling messages in between: the new line must be in place when the call
    // returns.
    EXPECT_EQ(vxtest::window_text(text), now);
  }
  ChangeProgressToCreatingOutput();
  EXPECT_EQ(vxtest::window_text(text), "Creating the report...");
  // Once the output is being created the run can no longer be cancelled from the dialog.
  EXPECT_FALSE(IsWindowEnabled(cancel));
  // Closing destroys the window with its controls and forgets the handle, so the test has nothing
  // of it to destroy.
  vxh::CloseStatusDialog();
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(vxh::StatusDialog(), nullptr);
}

TEST_F(Progress, PleaseWaitCannotBeClosedFromItsSystemMenu) {
  HWND dialog = CreateDialogIndirectParamA(base_, vxh::LoadDialogTemplate(31002), panel_, PleaseWaitDlg, 0);
  ASSERT_NE(dialog, nullptr);
  SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Gives a close that was only posted the time to arrive, so that the check below would notice
  // it.
  vxtest::pump_messages(50);
  EXPECT_TRUE(IsWindow(dialog));
  DestroyWindow(dialog);
}

}  // namespace
