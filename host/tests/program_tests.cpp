// VEXLANE.exe run on the test display: start-up, splash, modules, the exit
// command, a second start, and start-up failures.
#include "program_fixture.h"

using hosttest::kEndBound;
using hosttest::kStartBound;

namespace {
// Runs VEXLANE.exe as a process of its own from a temporary copy of the product and judges it from
// outside, by its windows, message boxes, exit code and the recorder module's log. The usual path
// is start, wait for the panel, post the exit command, wait for the end, and only then read the
// log. The failure test damages a fresh copy for each case and expects one box and no log. A last
// test, without the fixture, maps the program file just to look up its exports.
class Program : public hosttest::ProgramCopy {};
}  // namespace

TEST_F(Program, StartsWithItsSplashLoadsTheModulesAndEndsThroughTheExitCommand) {
  vxtest::Program run(exe());
  ASSERT_TRUE(run.started());
  // Boxes are caught by process id, so the catcher can only be made once the program has started.
  vxtest::ForeignBoxCatcher boxes(run.id());

  HWND splash = vxtest::wait_for_window({"", "Vexlanes (tm)", run.id(), true}, kStartBound);
  ASSERT_NE(splash, nullptr);
  RECT r = {};
  GetWindowRect(splash, &r);
  EXPECT_GE(r.right - r.left, 410);  // the picture fits
  EXPECT_FALSE(vxtest::take_screenshot("splash").empty());

  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  // The panel can be visible while the splash is still up, so the splash's end is waited for and
  // not checked at once.
  EXPECT_TRUE(vxtest::wait_window_gone(splash, kStartBound));  // the panel took over
  EXPECT_NE(GetMenu(panel), nullptr);
  vxtest::take_screenshot("main_panel");

  ASSERT_TRUE(vxtest::post_command(panel, 5780));
  ASSERT_TRUE(run.wait(kEndBound));
  EXPECT_EQ(run.exit_code(), 0u);
  EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
  // This needs the ended process: the log's last line must be the recorder's detach.
  expect_clean_module_life();
}

TEST_F(Program, ASecondStartShowsTheFirstAndEndsWithZero) {
  vxtest::Program first(exe());
  vxtest::ForeignBoxCatcher boxes(first.id());
  HWND panel = wait_for_panel(first.id());
  ASSERT_NE(panel, nullptr);
  // Start-up ends by showing the panel, which can come after our hide on a
  // busy machine: hide it until it stays hidden.
  DWORD hidden_since = 0;
  // Ends once the panel has stayed hidden for 2000 ms on end. Hidden at 5000 and shown again at
  // 6000, the count starts anew: if hidden from 6100, the wait ends at 8100 at the earliest. Zero
  // in hidden_since means that no hidden spell is being timed.
  vxtest::pump_messages(kEndBound, [&] {
    if (IsWindowVisible(panel)) {
      ShowWindow(panel, SW_HIDE);  // handled in the program's own thread
      hidden_since = 0;
      return false;
    }
    if (!hidden_since) hidden_since = GetTickCount();
    return GetTickCount() - hidden_since >= 2000;
  });
  // The wait above may also have ended by its time limit, so the state is checked again.
  ASSERT_FALSE(IsWindowVisible(panel));

  vxtest::Program second(exe());
  ASSERT_TRUE(second.wait(kEndBound));
  EXPECT_EQ(second.exit_code(), 0u);
  // The same handle shows that the first program brought back its own panel and no new one was
  // made.
  EXPECT_EQ(wait_for_panel(first.id()), panel);  // shown again by the first

  vxtest::post_command(panel, 5780);
  ASSERT_TRUE(first.wait(kEndBound));
  EXPECT_EQ(first.exit_code(), 0u);
  EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
  // Only the first start loaded the modules.
  auto lines = log_lines();
  // Both starts ran from the same folder and would write to the same log, so a second load would
  // show as a second init line.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](auto& l) { return l.rfind("init", 0) == 0; }), 1);
}

TEST_F(Program, TheCloseBoxEndsTheProgramWhenNoWorkMustGoOn) {
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  // Posted and not sent, so the test does not hang in the other process's close handling.
  PostMessageA(panel, WM_CLOSE, 0, 0);
  ASSERT_TRUE(run.wait(kEndBound));
  EXPECT_EQ(run.exit_code(), 0u);
  expect_clean_module_life();
}

TEST_F(Program, StartUpFailuresShowTheirMessageAndEndWithMinusOne) {
  struct Case {
    const char* name;
    std::function<void(vxtest::TempFolder&)> damage;
    const char* caption;
    const char* text;
  } cases[] = {
      {"product library without a required entry",
       [](vxtest::TempFolder& f) {
         CopyFileA(vxtest::test_bin_file("prd_incomplete\\PRODUCT.RSL").c_str(), f.file("PRODUCT.RSL").c_str(),
                   FALSE);
       },
       "Error!", "Unable to locate a CURRENT product resource support file (.PRD)."},
      {"no product library", [](vxtest::TempFolder& f) { DeleteFileA(f.file("PRODUCT.RSL").c_str()); }, "Error!",
       "Unable to locate a CURRENT product resource support file (.PRD)."},
      {"no language library", [](vxtest::TempFolder& f) { DeleteFileA(f.file("BASE.RSL").c_str()); }, "Error!",
       "Unable to locate a .BSE resource support file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder, so the damage of one cannot reach the next.
    vxtest::TempFolder folder;
    folder.copy_product();
    CopyFileA(vxtest::test_bin_file("vxm_testrec.dll").c_str(), folder.file("vxm_testrec.dll").c_str(), FALSE);
    c.damage(folder);
    vxtest::Program run(folder.file("VEXLANE.exe"));
    vxtest::ForeignBoxCatcher boxes(run.id());
    ASSERT_TRUE(run.wait(kEndBound)) << boxes.describe();
    // Exit codes are unsigned: -1 arrives as 4294967295, hence the cast.
    EXPECT_EQ(run.exit_code(), static_cast<DWORD>(-1));
    auto caught = boxes.boxes();
    ASSERT_EQ(caught.size(), 1u);
    EXPECT_EQ(caught[0].caption, c.caption);
    EXPECT_EQ(caught[0].text, c.text);
    EXPECT_FALSE(folder.exists("vxm_testrec.log"));  // nothing was loaded
  }
}

TEST_F(Program, RunsInFrenchWithTheEnglishLanguageLibrary) {
  // Written before the start, so that the settings are there when the program reads them; neither
  // may raise a message box.
  folder_.write("VEXLANE.INI", "[Language]\r\nProgram=french\r\n[Defaults]\r\nCPUUsage=250\r\n");
  vxtest::Program run(exe());
  vxtest::ForeignBoxCatcher boxes(run.id());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  vxtest::post_command(panel, 5780);
  ASSERT_TRUE(run.wait(kEndBound));
  EXPECT_EQ(run.exit_code(), 0u);
  EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
}

TEST(ProgramFile, ExportsItsEntriesByName) {
  // Maps the file without running its entry point or loading its imports; the export table can be
  // read all the same.
  HMODULE exe = LoadLibraryExA(vxtest::product_file("VEXLANE.exe").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(exe, nullptr);
  for (const char* name : {"MainWndProc", "StartScript", "PeekMessageCallback", "RealtimeAnalysisCallback",
                           "RealtimeReportCallback", "PleaseWaitDlg", "ChangeProgressToCreatingOutput", "DdeCallBack",
                           "ConfigDefaultsDlg", "SelectBrowserDlg", "SelectBrowserProgram", "RaruvOzeruZov", "ImportDlg",
                           "MegaViewDlg", "GetPrinterPageLineCount", "CreatePrinterFont", "PrintMegaViewerText",
                           "PrintHookFunc", "PrintingDlg", "AbortFunc"})
    EXPECT_NE(GetProcAddress(exe, name), nullptr) << name;
  FreeLibrary(exe);
}
