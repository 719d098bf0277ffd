// The main panel of VEXLANE.exe on the test display, with the recorder
// module's profiles and events: the list and its refresh, its menus chosen
// with keys and clicks, timer 1 running a due event, commands held while a
// run goes on, Close, deleting a profile, new scheduled events, commands of
// features still to come, and "/batch" runs with their exit codes.
#include "program_fixture.h"

#include <ctime>
#include <utility>

#include <commctrl.h>

#include "vx_dates.h"

using hosttest::kEndBound;

namespace {

// A control's text in another process: asked of the control itself.
std::string text(HWND control) {
  char buffer[128] = "";
  SendMessageA(control, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer));
  return buffer;
}

class Panel : public hosttest::ProgramCopy {
 protected:
  void profiles(const std::string& lines) { folder_.write("vxm_testrec.dll.profiles", lines); }
  void events(const std::string& lines) { folder_.write("vxm_testrec.dll.events", lines); }

  static int rows(HWND panel) {
    return static_cast<int>(SendMessageA(GetDlgItem(panel, 12301), LVM_GETITEMCOUNT, 0, 0));
  }
  static bool wait_rows(HWND panel, int count) {
    vxtest::pump_messages(kEndBound, [&] { return rows(panel) == count; });
    return rows(panel) == count;
  }
  // Index of the first recorded line equal to `line`, or -1.
  int line_at(const std::string& line) const {
    auto lines = log_lines();
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
  }
  bool wait_line(const std::string& line) const {
    vxtest::pump_messages(kEndBound, [&] { return line_at(line) >= 0; });
    return line_at(line) >= 0;
  }
  // Opens the menu of Alt+`key` and waits for it, so the next key is taken
  // by the menu. Keys that did not reach the panel (no menu within 10 s)
  // are pressed once more.
  static HWND open_menu(HWND panel, DWORD pid, WORD key) {
    HWND open = nullptr;
    for (int attempt = 0; attempt < 2 && !open; ++attempt) {
      if (!vxtest::bring_to_front(panel)) continue;
      vxtest::press_keys({{key, true}});
      open = vxtest::wait_for_window({"#32768", "", pid, true}, attempt ? kEndBound : 10000);
    }
    return open;
  }
  void exit_program(vxtest::Program& run, HWND panel) {
    vxtest::post_command(panel, 5780);
    ASSERT_TRUE(run.wait(kEndBound));
    EXPECT_EQ(run.exit_code(), 0u);
    expect_clean_module_life();
  }
  // The about box: its caption names the build.
  static HWND about_box(DWORD pid) {
    std::pair<DWORD, HWND> search = {pid, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
          auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
          DWORD owner = 0;
          GetWindowThreadProcessId(w, &owner);
          if (owner == s->first && IsWindowVisible(w) && vxtest::window_text(w).find(", Build: ") != std::string::npos)
            s->second = w;
          return s->second ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.second;
  }
  // The boxes caught so far whose caption or text holds `part`.
  static int boxes_with(const vxtest::ForeignBoxCatcher& boxes, const std::string& part) {
    int n = 0;
    for (const auto& b : boxes.boxes())
      n += b.caption.find(part) != std::string::npos || b.text.find(part) != std::string::npos;
    return n;
  }
  // Waits until the catcher has answered `count` boxes and the last is gone.
  static bool wait_boxes(const vxtest::ForeignBoxCatcher& boxes, size_t count, DWORD pid) {
    vxtest::pump_messages(kEndBound, [&] { return boxes.boxes().size() >= count; });
    vxtest::pump_messages(kEndBound, [&] { return !vxtest::find_window({"#32770", "Vexlanes", pid, true}); });
    return boxes.boxes().size() >= count;
  }
  // The count-down before a scheduled run, pressed "Run Now".
  void run_count_down_now(DWORD pid) {
    HWND count_down = vxtest::wait_for_window({"#32770", "Scheduled Report", pid, true}, kEndBound);
    ASSERT_NE(count_down, nullptr);
    PostMessageA(count_down, WM_COMMAND, 8351, 0);
  }
};

TEST_F(Panel, ListsTheModulesProfilesWithItsToolBarAndRefreshesOnRequest) {
  profiles("Bravo\r\nAlpha\r\n");
  vxtest::Program run(exe());
  vxtest::ForeignBoxCatcher boxes(run.id());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 2));
  // One module: its own tab only.
  EXPECT_EQ(SendMessageA(GetDlgItem(panel, 1097), TCM_GETITEMCOUNT, 0, 0), 1);
  HWND rebar = FindWindowExA(panel, nullptr, REBARCLASSNAMEA, nullptr);
  ASSERT_NE(rebar, nullptr);
  HWND toolbar = FindWindowExA(rebar, nullptr, TOOLBARCLASSNAMEA, nullptr);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_GE(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessageA(toolbar, 3033, 0, 5000), 1);  // a profile is selected: Report is there
  EXPECT_TRUE(SendMessageA(toolbar, TB_ISBUTTONENABLED, 5000, 0));
  // The tab control and the list start below the tool bar.
  RECT bar = {}, tabs = {};
  GetWindowRect(toolbar, &bar);
  GetWindowRect(GetDlgItem(panel, 1097), &tabs);
  EXPECT_GE(tabs.top, bar.bottom);
  RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vxtest::take_screenshot("main_panel_profiles");

  profiles("Bravo\r\nAlpha\r\nCharlie\r\n");
  SendMessageA(panel, 1458, 0, 0);
  EXPECT_TRUE(wait_rows(panel, 3));

  // A longer name added after the first fill widens its column instead of
  // being cut at the width the short names needed.
  HWND list = GetDlgItem(panel, 12301);
  const int narrow = static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0));
  profiles("Bravo\r\nAlpha\r\nCharlie\r\n" + std::string(60, 'W') + "\r\n");
  SendMessageA(panel, 1458, 0, 0);
  EXPECT_TRUE(wait_rows(panel, 4));
  EXPECT_GT(static_cast<int>(SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0)), narrow + 300);

  exit_program(run, panel);
  EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
}

// No box catcher here: it would take the about box for a message box.
TEST_F(Panel, HelpAboutShowsTheProductsAboutBox) {
  profiles("Alpha\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  vxtest::post_command(panel, 5350);
  HWND about = nullptr;
  vxtest::pump_messages(kEndBound, [&] { return (about = about_box(run.id())) != nullptr; });
  ASSERT_NE(about, nullptr);
  RedrawWindow(about, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vxtest::take_screenshot("about_box");
  PostMessageA(about, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(about, kEndBound));
  exit_program(run, panel);
}

TEST_F(Panel, MenuItemsChosenWithKeysAndClicksRunTheirCommands) {
  using vxtest::Key;
  struct Case {
    const char* name;
    bool right_click_first_row;  // the list's menu, else the menu bar
    std::vector<Key> keys;
    const char* recorded;  // the module's line the command leads to, or ""
    const char* box;       // a part of the box it shows, or ""
  } cases[] = {
      {"File, Report", false, {{'F', true}, {'R'}}, "report Alpha", ""},
      {"Help, About", false, {{'H', true}, {'A'}}, "", ", Build: "},
      {"Help, Main Console", false, {{'H', true}, {'M'}}, "", "help file is not installed"},
      {"the row's menu, Remove profile", true, {{'M'}}, "delete Alpha", "Delete the selected profile"},
  };
  profiles("Alpha\r\nBravo\r\n");
  vxtest::Program run(exe());
  // Yes for the deletion's question; OK closes the about box and the others.
  vxtest::ForeignBoxCatcher boxes(run.id(), IDYES);
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 2));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = boxes.boxes().size();
    ASSERT_TRUE(vxtest::bring_to_front(panel));
    if (c.right_click_first_row) {
      RECT row = vxtest::list_view_row_rect(GetDlgItem(panel, 12301), 0);
      ASSERT_LT(row.left, row.right);
      vxtest::click_at({row.left + 30, (row.top + row.bottom) / 2}, VK_RBUTTON);
      ASSERT_NE(vxtest::wait_for_window({"#32768", "", run.id(), true}, kEndBound), nullptr);
    }
    vxtest::press_keys(c.keys);
    if (*c.recorded) {
      EXPECT_TRUE(wait_line(c.recorded));
    }
    if (*c.box) {
      ASSERT_TRUE(wait_boxes(boxes, before + 1, run.id()));
      EXPECT_EQ(boxes_with(boxes, c.box), 1) << hosttest::describe(boxes.boxes());
    }
  }
  exit_program(run, panel);
}

// Configure, Options opens the options frame over the disabled panel; Cancel
// tells the module 0 and leaves VEXLANE.INI as it was, the close box of the
// frame opened by command 5280 tells it 1.
TEST_F(Panel, OptionsOpenTheFrameOverThePanel) {
  ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("vxm_testopt.dll").c_str(), folder_.file("vxm_testopt3.dll").c_str(),
                        FALSE));
  profiles("Alpha\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 1));
  auto told = [&] {
    std::string log = folder_.exists("vxm_testopt3.dll.log") ? folder_.read("vxm_testopt3.dll.log") : "";
    size_t end = log.find_last_not_of("\r\n");
    size_t start = log.find_last_of('\n', end);
    return end == std::string::npos ? std::string() : log.substr(start == std::string::npos ? 0 : start + 1, end - start);
  };
  const std::string settings = folder_.read("VEXLANE.INI");
  ASSERT_NE(open_menu(panel, run.id(), 'C'), nullptr);
  vxtest::press_keys({{'O'}});
  HWND frame = vxtest::wait_for_window({"WinAWT::OptionDlg", "Options", run.id(), true}, kEndBound);
  ASSERT_NE(frame, nullptr);
  // The frame may show a moment before its modal loop disables the panel.
  vxtest::pump_messages(kEndBound, [&] { return !IsWindowEnabled(panel); });
  EXPECT_FALSE(IsWindowEnabled(panel));
  RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vxtest::pump_messages(300);
  EXPECT_FALSE(vxtest::take_screenshot("options_frame_from_menu").empty());
  PostMessageA(frame, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(frame, kEndBound));
  vxtest::pump_messages(kEndBound, [&] { return told() == "close 0"; });
  EXPECT_EQ(told(), "close 0");
  vxtest::pump_messages(kEndBound, [&] { return IsWindowEnabled(panel) != 0; });
  EXPECT_TRUE(IsWindowEnabled(panel));
  EXPECT_EQ(folder_.read("VEXLANE.INI"), settings);

  vxtest::post_command(panel, 5280);
  frame = vxtest::wait_for_window({"WinAWT::OptionDlg", "Options", run.id(), true}, kEndBound);
  ASSERT_NE(frame, nullptr);
  PostMessageA(frame, WM_CLOSE, 0, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(frame, kEndBound));
  vxtest::pump_messages(kEndBound, [&] { return told() == "close 1"; });
  EXPECT_EQ(told(), "close 1");
  exit_program(run, panel);
}

// Pictures of the menus open and of the about box reached through them.
TEST_F(Panel, MenusAndTheAboutBoxOnScreen) {
  profiles("Alpha\r\nBravo\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 2));
  struct Shot {
    const char* name;
    WORD key;
  } menus[] = {{"menu_file", 'F'}, {"menu_configure", 'C'}, {"menu_help", 'H'}, {"menu_feedback", 'K'}};
  for (const Shot& m : menus) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(vxtest::bring_to_front(panel));
    vxtest::press_keys({{m.key, true}});
    HWND open = vxtest::wait_for_window({"#32768", "", run.id(), true}, kEndBound);
    ASSERT_NE(open, nullptr);
    EXPECT_FALSE(vxtest::take_screenshot(m.name).empty());
    vxtest::press_keys({{VK_ESCAPE}, {VK_ESCAPE}});
    ASSERT_TRUE(vxtest::wait_window_gone(open, kEndBound));
  }
  ASSERT_TRUE(vxtest::bring_to_front(panel));
  vxtest::press_keys({{'H', true}, {'A'}});
  HWND about = nullptr;
  vxtest::pump_messages(kEndBound, [&] { return (about = about_box(run.id())) != nullptr; });
  ASSERT_NE(about, nullptr);
  EXPECT_FALSE(vxtest::take_screenshot("about_box_from_help_menu").empty());
  PostMessageA(about, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(about, kEndBound));
  exit_program(run, panel);
}

TEST_F(Panel, CommandsOfFeaturesStillToComeSayOnceThatTheyAreNotAvailable) {
  struct Case {
    WORD command;
    const char* says;
  } cases[] = {
      {5250, "Intranet management is not available"},
      {5260, "Ad views and clicks is not available"},
      {5270, "Finding log files is not available"},
      {40002, "Database maintenance is not available"},
      {5070, "help file is not installed"},
  };
  profiles("Alpha\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 1));
  {
    vxtest::ForeignBoxCatcher boxes(run.id());
    size_t count = 0;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command);
      vxtest::post_command(panel, c.command);  // as its button sends it
      ASSERT_TRUE(wait_boxes(boxes, ++count, run.id()));
      EXPECT_EQ(boxes_with(boxes, c.says), 1) << hosttest::describe(boxes.boxes());
    }
    // One box each, and nothing else came up.
    vxtest::pump_messages(500);
    EXPECT_EQ(boxes.boxes().size(), count) << hosttest::describe(boxes.boxes());
  }
  exit_program(run, panel);
}

// The scheduler log opens in the text viewer from the scheduler dialog's
// View Log and from the panel's command, at the configured size.
TEST_F(Panel, TheSchedulerLogOpensInTheViewerFromViewLogAndItsCommand) {
  profiles("Alpha\r\n");
  const std::string ini = folder_.file("VEXLANE.INI");
  WritePrivateProfileStringA("Report", "FontFace", "Arial", ini.c_str());
  WritePrivateProfileStringA("Report", "FontSize", "10", ini.c_str());
  folder_.write("SCHEDULE.LOG", "first run\r\nsecond\trun\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 1));
  auto check_viewer = [&](const char* shot) {
    HWND viewer = vxtest::wait_for_window({"#32770", "Scheduler Log", run.id(), true}, kEndBound);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(text(GetDlgItem(viewer, 16120)), "10");
    EXPECT_EQ(text(GetDlgItem(viewer, 1)), "Close");
    EXPECT_NE(text(GetDlgItem(viewer, 16010)), "0");
    EXPECT_FALSE(vxtest::take_screenshot(shot).empty());
    PostMessageA(viewer, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(vxtest::wait_window_gone(viewer, kEndBound));
  };
  vxtest::post_command(panel, 5030);
  HWND dialog = vxtest::wait_for_window({"#32770", "Scheduler", run.id(), true}, kEndBound);
  ASSERT_NE(dialog, nullptr);
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(15046, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, 15046)));
  check_viewer("viewer_scheduler_log_from_view_log");
  PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(dialog, kEndBound));
  vxtest::post_command(panel, 5091);
  check_viewer("viewer_scheduler_log_from_command");
  // The Style Editor command opens the style wizard on its first page.
  vxtest::post_command(panel, 5230);
  HWND wizard = vxtest::wait_for_window({"#32770", "Choose a Style", run.id(), true}, kEndBound);
  ASSERT_NE(wizard, nullptr);
  EXPECT_NE(GetDlgItem(wizard, 12324), nullptr);  // the wizard's Next button
  vxtest::take_screenshot("panel_style_wizard");
  PostMessageA(wizard, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(wizard, kEndBound));
  exit_program(run, panel);
}

// "View a saved report" opens a text file picked in its Open dialog in the
// text viewer, modal over the panel.
TEST_F(Panel, ASavedTextReportOpensInTheViewer) {
  profiles("Alpha\r\n");
  const std::string report = folder_.write("REPORTS\\daily.txt", "one\r\ntwo\r\nthree\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 1));
  vxtest::post_command(panel, 5770);
  HWND open = vxtest::wait_for_window({"#32770", "Open a Report", run.id(), true}, kEndBound);
  ASSERT_NE(open, nullptr);
  SendMessageA(GetDlgItem(open, 0x47C /* cmb13 */), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(report.c_str()));
  SendMessageA(GetDlgItem(open, 0x480 /* edt1 */), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(report.c_str()));
  PostMessageA(open, WM_COMMAND, IDOK, 0);
  // The viewer: a dialog of the program with the text-view control.
  HWND viewer = nullptr;
  vxtest::pump_messages(kEndBound, [&] {
    for (HWND w = GetTopWindow(nullptr); w && !viewer; w = GetWindow(w, GW_HWNDNEXT)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (pid == run.id() && IsWindowVisible(w) && GetDlgItem(w, 12055)) viewer = w;
    }
    return viewer != nullptr;
  });
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(vxtest::window_text(viewer), "");
  EXPECT_EQ(text(GetDlgItem(viewer, 16010)), "3");
  EXPECT_EQ(text(GetDlgItem(viewer, 16320)), "1");
  EXPECT_FALSE(IsWindowEnabled(panel));
  vxtest::take_screenshot("viewer_saved_report");
  PostMessageA(viewer, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(viewer, kEndBound));
  vxtest::pump_messages(kEndBound, [&] { return IsWindowEnabled(panel) != FALSE; });
  EXPECT_TRUE(IsWindowEnabled(panel));
  exit_program(run, panel);
}

// Made at 23:14 for every day at 02:00, an event runs tomorrow at 02:00:
// here, made for every day from an hour ago.
TEST_F(Panel, ANewEventWhoseStartHasPassedFirstRunsAtItsNextTimeAfterNow) {
  profiles("Alpha\r\n");
  folder_.write("vxm_testrec.dll.new_event", "-3600 2 1\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 1));
  vxtest::post_command(panel, 5030);
  HWND dialog = vxtest::wait_for_window({"#32770", "Scheduler", run.id(), true}, kEndBound);
  ASSERT_NE(dialog, nullptr);
  HWND list = GetDlgItem(dialog, 15001);
  const time_t made_from = std::time(nullptr);
  SendMessageA(GetDlgItem(dialog, 15020), BM_CLICK, 0, 0);
  ASSERT_TRUE(wait_line("new event Alpha"));
  vxtest::pump_messages(kEndBound, [&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; });
  const time_t made_to = std::time(nullptr);
  // The dialog shows the next run: a day after the start it was given.
  const std::string shown = vxtest::list_view_text(list, 0, 1) + " " + vxtest::list_view_text(list, 0, 2);
  bool matches = false;
  for (time_t t = made_from; t <= made_to && !matches; ++t) {
    char date[64] = {}, time_text[64] = {};
    vxh::FormatDateTimeLocal(time_text, date, t - 3600 + 86400);
    matches = shown == std::string(date) + " " + time_text;
  }
  EXPECT_TRUE(matches) << shown;
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vxtest::take_screenshot("scheduler_dialog_new_event");
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(dialog, kEndBound));
  // The panel counts down to it; nothing starts now.
  HWND line1 = GetDlgItem(panel, 19200);
  vxtest::pump_messages(kEndBound, [&] { return vxtest::window_text(line1).find("hour") != std::string::npos; });
  EXPECT_NE(vxtest::window_text(line1).find("Next scheduled report in 2"), std::string::npos)
      << vxtest::window_text(line1);
  vxtest::pump_messages(2500);  // a tick of the schedule timer
  EXPECT_EQ(vxtest::find_window({"#32770", "Scheduled Report", run.id(), true}), nullptr);
  EXPECT_EQ(line_at("run Alpha"), -1);
  exit_program(run, panel);
}

TEST_F(Panel, TimerOneRunsADueEventAfterItsCountDown) {
  profiles("Alpha\r\n");
  events("Alpha 6\r\n");
  vxtest::Program run(exe());
  vxtest::ForeignBoxCatcher boxes(run.id());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  run_count_down_now(run.id());
  EXPECT_TRUE(wait_line("run Alpha"));
  EXPECT_TRUE(wait_line("run end"));
  exit_program(run, panel);
  EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
}

TEST_F(Panel, ACommandDuringAScheduledRunIsHeldAndRunsWhenTheRunEnds) {
  profiles("Alpha\r\n");
  events("Alpha 6\r\n");
  folder_.write("vxm_testrec.dll.hold", "");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  SendMessageA(panel, WM_COMMAND, 40007, 0);  // a command before the run leaves no trace
  run_count_down_now(run.id());
  ASSERT_TRUE(wait_line("run Alpha"));
  vxtest::post_command(panel, 5000);  // Report, while the run goes on
  vxtest::pump_messages(1000);
  EXPECT_EQ(line_at("report Alpha"), -1);
  DeleteFileA(folder_.file("vxm_testrec.dll.hold").c_str());
  ASSERT_TRUE(wait_line("report Alpha"));
  EXPECT_LT(line_at("run end"), line_at("report Alpha"));
  exit_program(run, panel);
}

TEST_F(Panel, CloseHidesInTheNotificationAreaWhileTheWebServerIsOn) {
  folder_.write("VEXLANE.INI", "[Defaults]\r\nWebEnable=TRUE\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  // A command that arrives while the panel is still busy starting is
  // dropped, as a click would be: Close is chosen again until it is taken.
  for (int attempt = 0; attempt < 20 && IsWindowVisible(panel); ++attempt) {
    vxtest::post_command(panel, 40001);
    vxtest::pump_messages(3000, [&] { return !IsWindowVisible(panel); });
  }
  EXPECT_FALSE(IsWindowVisible(panel));
  EXPECT_FALSE(run.wait(300));  // still running
  PostMessageA(panel, 5031, 10, WM_LBUTTONDBLCLK);  // the icon's double click
  vxtest::pump_messages(kEndBound, [&] { return IsWindowVisible(panel) != FALSE; });
  EXPECT_TRUE(IsWindowVisible(panel));
  exit_program(run, panel);
}

TEST_F(Panel, TheSchedulerDialogListsTheEventsAndTurnsTheSchedulerOff) {
  profiles("Alpha\r\nBravo\r\n");
  events("Alpha 3600\r\nBravo 7200\r\n");
  vxtest::Program run(exe());
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 2));
  vxtest::post_command(panel, 5030);
  HWND dialog = vxtest::wait_for_window({"#32770", "Scheduler", run.id(), true}, kEndBound);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 15001), LVM_GETITEMCOUNT, 0, 0), 2);
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vxtest::take_screenshot("scheduler_dialog");
  SendMessageA(GetDlgItem(dialog, 15047), BM_CLICK, 0, 0);
  PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(vxtest::wait_window_gone(dialog, kEndBound));
  HWND line1 = GetDlgItem(panel, 19200);
  vxtest::pump_messages(kEndBound, [&] { return vxtest::window_text(line1) == "The scheduler is turned off."; });
  EXPECT_EQ(vxtest::window_text(line1), "The scheduler is turned off.");
  EXPECT_NE(folder_.read("VEXLANE.INI").find("DisableScheduledItems=1"), std::string::npos);
  exit_program(run, panel);
}

// Bravo reads the same log as Alpha: its event is not Alpha's and stays.
TEST_F(Panel, DeletingAProfileDropsItsEventsOnlyWhenTheModuleDeletedIt) {
  profiles("Alpha\tC:\\logs\\proxy.log\r\nBravo\tC:\\logs\\proxy.log\r\n");
  events("Alpha 3600\r\nBravo 7200\r\n");
  folder_.write("vxm_testrec.dll.refuse", "");
  vxtest::Program run(exe());
  vxtest::ForeignBoxCatcher boxes(run.id(), IDYES);
  HWND panel = wait_for_panel(run.id());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(wait_rows(panel, 2));

  vxtest::post_command(panel, 5060);
  ASSERT_TRUE(wait_line("keep Alpha")) << boxes.describe();
  vxtest::pump_messages(500);
  EXPECT_EQ(line_at("drop event Alpha"), -1);  // the module kept the profile: its event stays

  DeleteFileA(folder_.file("vxm_testrec.dll.refuse").c_str());
  vxtest::post_command(panel, 5060);
  ASSERT_TRUE(wait_line("drop event Alpha"));
  EXPECT_LT(line_at("delete Alpha"), line_at("drop event Alpha"));
  EXPECT_EQ(boxes.boxes().size(), 2u);  // each deletion was confirmed
  vxtest::pump_messages(500);
  EXPECT_EQ(line_at("drop event Bravo"), -1);
  exit_program(run, panel);
}

TEST_F(Panel, BatchRunsEndOnTheirOwnWithTheResultInTheExitCode) {
  // Longest line: 2047 characters; one more and the whole line is refused
  // (cut at the limit, its tail would run as a line of its own).
  const std::string longest = "run Alpha" + std::string(2047 - 9, ' ');
  const std::string too_long = std::string(2047, 'x') + "run Alpha";
  struct Case {
    const char* name;
    std::string lines;  // the batch file; none when empty
    DWORD exit_code;
    std::vector<std::string> runs;  // the runs that must have happened
    bool nothing_runs;
    std::string logged = "";  // what the scheduler log says of the batch
  } cases[] = {
      {"two lines that run", "run Alpha\r\nrun Bravo\r\n", 0, {"Alpha", "Bravo"}, false},
      {"a line that fails", "run Alpha\r\nfail this one\r\n", 1, {"Alpha"}, false},
      {"a run that fails", "run Alpha\r\nrun Failing\r\n", 2, {"Alpha", "Failing"}, false},
      {"a run that is cancelled", "run Cancelled\r\nrun Bravo\r\n", 2, {"Cancelled", "Bravo"}, false},
      {"a line of the longest length", longest + "\r\n", 0, {}, false},
      {"a line one character too long", too_long + "\r\n", 1, {}, true,
       "Refused: a line longer than 2047 characters, beginning \"" + std::string(80, 'x') + "...\""},
      {"a batch file that cannot be read", "", 1, {}, true},
  };
  // Each run says whether the panel it ran under was on show.
  folder_.write("vxm_testrec.dll.owner", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFileA(folder_.file("vxm_testrec.log").c_str());
    DeleteFileA(folder_.file("SCHEDULE.LOG").c_str());
    DeleteFileA(folder_.file("lines.txt").c_str());
    profiles("Alpha\r\nBravo\r\n");
    const std::string batch = c.lines.empty() ? folder_.file("lines.txt") : folder_.write("lines.txt", c.lines);
    vxtest::Program run(exe(), "/batch \"" + batch + "\"");
    vxtest::ForeignBoxCatcher boxes(run.id());
    ASSERT_TRUE(run.wait(kEndBound));
    EXPECT_EQ(run.exit_code(), c.exit_code);
    EXPECT_TRUE(boxes.boxes().empty()) << hosttest::describe(boxes.boxes());
    for (const std::string& name : c.runs) EXPECT_GE(line_at("run " + name), 0) << name;
    const auto lines = log_lines();
    if (c.nothing_runs) {
      // Not even offered to the modules.
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("batch", 0) == 0; }),
                0);
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("run", 0) == 0; }),
                0);
    } else {
      // A batch run shows the panel while it works, not only after.
      EXPECT_GE(line_at("owner shown"), 0);
      EXPECT_EQ(line_at("owner hidden"), -1);
    }
    if (!c.logged.empty()) {
      const std::string log = folder_.exists("SCHEDULE.LOG") ? folder_.read("SCHEDULE.LOG") : "";
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    expect_clean_module_life();
  }
}

}  // namespace
