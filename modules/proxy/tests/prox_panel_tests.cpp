// VEXLANE.exe with the proxy module alone, as a user sees it: the
// "Proxy Analysis" list shows each profile with its log size and dates,
// and the information panel of a profile whose log has no known times
// says "N/A".
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "program_panel.h"
#include "prox_ids.h"
#include "vx_dates.h"
#include "vx_testkit.h"

namespace {

using vxtest::control_text;
using vxtest::find_panel;

// One limit for each wait in this file. The waits that take a condition can end as soon as it
// holds, so a generous bound costs time only when something fails.
constexpr int kBound = 60000;
constexpr int kListId = vxtest::kPanelListId;
constexpr int kInfoAreaId = 1132;

// The formatter fills the time buffer first and the date buffer second, while the panel shows the
// date first, so the two are joined in the opposite order. UTC keeps the expected text independent
// of the test machine's time zone.
std::string DateTime(time_t t) {
  char date[vxh::kDateTimeTextLen], time_text[vxh::kDateTimeTextLen];
  vxh::FormatDateTimeUTC(time_text, date, t);
  return std::string(date) + " " + time_text;
}

// One log line per date, each at 10:20:30, so the first and last dates passed in decide the span
// the panel has to show.
std::string CommaLog(const std::vector<std::string>& dates) {
  std::string text;
  for (const std::string& d : dates)
    text += "10.0.0.1, bob, Mozilla/4.0, Y, " + d + ", 10:20:30, W3Proxy, PROXY1, -, www.example.com, 192.0.2.5, 80, "
            "15, 300, 4096, http, -, -, http://www.example.com/a.html, -, -, Inet, 200\r\n";
  return text;
}

TEST(ProxPanel, ProfilesAreListedByDescriptionAndUnknownTimesShowNA) {
  vxtest::TempFolder folder;
  folder.copy_product();
  // The proxy module alone, so the panel opens on its tab.
  vxtest::keep_only_module(folder, "VXM_PROX.dll");
  // Dates are day first: 20/03 can't be read any other way, and it fixes 02/03 as 2 March. Two
  // lines stay well under 1024 bytes, yet the panel is expected to say "1 K", not "0 K".
  const std::string log = folder.write("logs\\proxy.log", CommaLog({"02/03/2024", "20/03/2024"}));
  auto profile = [&](const std::string& file, const std::string& description, const std::string& path) {
    folder.write("vxm_prox\\datfiles\\" + file, "[Profile]\r\nDescription=" + description + "\r\nLogFilePath=" + path +
                                                    "\r\nLogFileFormat=5\r\n[Filter1]\r\nName=Include Everything\r\n"
                                                    "FilterType=include\r\n");
  };
  // File numbers run Zulu, Alpha, Mike, so a list in file order would fail the check for order by
  // description. Only Alpha points at a log that was never written.
  profile("00000001.prx", "Zulu office proxy", log);
  profile("00000002.prx", "Alpha office proxy", folder.file("logs\\missing.log"));
  profile("00000003.prx", "Mike office proxy", log);

  // Declared before the program so that it already exists at startup and, as locals are destroyed
  // in reverse order, outlives the run.
  vxtest::MessageBoxCatcher boxes;
  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  HWND panel = nullptr;
  // The handle is assigned inside the condition, so the last lookup is still in panel when the
  // wait ends, null if it timed out.
  vxtest::pump_messages(kBound, [&] { return (panel = find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel, nullptr);
  HWND list = GetDlgItem(panel, kListId);
  auto rows = [&] { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); };
  vxtest::pump_messages(kBound, [&] { return rows() == 3; });
  ASSERT_EQ(rows(), 3);

  // The rows: description and log path, by description.
  std::string rows_text;
  for (int r = 0; r < rows(); ++r)
    rows_text += vxtest::list_view_text(list, r, 0) + "|" + vxtest::list_view_text(list, r, 1) + "\n";
  EXPECT_EQ(rows_text, "Alpha office proxy|" + folder.file("logs\\missing.log") + "\nMike office proxy|" + log +
                           "\nZulu office proxy|" + log + "\n");

  // The information panel of the selected row: its log's size and span, or
  // "N/A" where no time is known.
  struct Case {
    int row;
    std::string size, first, last;
  } cases[] = {
      {1, "1 K", DateTime(1709374830), DateTime(1710930030)},
      {0, "0 K", "N/A", "N/A"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(vxtest::bring_to_front(panel));
    RECT r = vxtest::list_view_row_rect(list, c.row);
    vxtest::click_at({r.left + 30, (r.top + r.bottom) / 2});
    std::string got;
    // The inner dialog is looked up again on each poll, because a change of selection may replace
    // it and an old handle would then be useless. Until it exists the condition is simply false.
    vxtest::pump_messages(kBound, [&] {
      HWND info = FindWindowExA(GetDlgItem(panel, kInfoAreaId), nullptr, "#32770", nullptr);
      if (!info) return false;
      got = control_text(GetDlgItem(info, IDT_INFO_SIZE)) + "|" + control_text(GetDlgItem(info, IDT_INFO_FIRST)) + "|" +
            control_text(GetDlgItem(info, IDT_INFO_LAST));
      return got == c.size + "|" + c.first + "|" + c.last;
    });
    // The text is compared again outside the wait, so a timeout reports the last values seen
    // together with the row.
    EXPECT_EQ(got, c.size + "|" + c.first + "|" + c.last) << c.row;
  }
  vxtest::take_screenshot("prox_panel_profiles");
  EXPECT_TRUE(boxes.boxes().empty());

  vxtest::post_command(panel, 5780);
  EXPECT_TRUE(run.wait(kBound));
}

// Follows one profile from its row in the list through the create dialog to a finished report file
// on disk.
TEST(ProxPanel, CreateReportOfTheSelectedProfileWritesTheReport) {
  vxtest::TempFolder folder;
  folder.copy_product();
  vxtest::keep_only_module(folder, "VXM_PROX.dll");
  // The template opens with <HTML>, which the final check expects at the very start of the report.
  folder.write("vxm_prox\\template\\template.var",
               "<HTML>%%GeneralStatsTotal%%\r\n%%TopUsersBeginChapter%%\r\n%%TopUsersBeginSection[TABLE, {Users "
               "<TopUsers>}]%%\r\n<TABLE><TR><TD>%%TopUsersLabel[0]%%</TD></TR></TABLE>\r\n%%TopUsersEndSection%%\r\n"
               "%%TopUsersEndChapter%%\r\n</HTML>\r\n");
  folder.write("vxm_prox\\template\\english.rpl", "<Users>={Users}\r\n");
  const std::string log = folder.write("logs\\proxy.log", CommaLog({"02/03/2024", "20/03/2024"}));
  folder.write("vxm_prox\\datfiles\\00000001.prx", "[Profile]\r\nDescription=Office proxy\r\nLogFilePath=" + log +
                                                       "\r\nLogFileFormat=5\r\n[Filter1]\r\nName=Include Everything\r\n"
                                                       "FilterType=include\r\n");
  CreateDirectoryA(folder.file("out").c_str(), nullptr);
  const std::string target = folder.file("out\\office.htm");

  vxtest::MessageBoxCatcher boxes;
  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  HWND panel = nullptr;
  vxtest::pump_messages(kBound, [&] { return (panel = find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel, nullptr);
  HWND list = GetDlgItem(panel, kListId);
  // Only one profile file was written, so a count of one shows that the list has been filled
  // before its row is clicked.
  vxtest::pump_messages(kBound, [&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; });
  ASSERT_TRUE(vxtest::bring_to_front(panel));
  RECT r = vxtest::list_view_row_rect(list, 0);
  vxtest::click_at({r.left + 30, (r.top + r.bottom) / 2});

  vxtest::post_command(panel, 5000);
  vxtest::WindowQuery query;
  // The title carries the profile's description, so finding this window also proves that the
  // clicked row was the one used. The process id keeps out windows of other programs.
  query.title = "Create Report (Office proxy)";
  query.process_id = run.id();
  query.visible_only = true;
  HWND dialog = vxtest::wait_for_window(query, kBound);
  ASSERT_NE(dialog, nullptr);
  std::pair<int, HWND> save_as = {IDE_SAVE_TO_NAME, nullptr};
  // EnumChildWindows also visits nested children, which GetDlgItem would not, so the field is
  // found even inside an inner page. Returning FALSE stops the search at the first match; without
  // one the handle stays null and the assertion below fails.
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM p) -> BOOL {
        auto* wanted = reinterpret_cast<std::pair<int, HWND>*>(p);
        if (GetDlgCtrlID(child) != wanted->first) return TRUE;
        wanted->second = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&save_as));
  ASSERT_NE(save_as.second, nullptr);
  // The edit field belongs to another process. Windows copies the string across for WM_SETTEXT, so
  // passing a local pointer works here.
  SendMessageA(save_as.second, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(target.c_str()));
  vxtest::post_command(dialog, IDB_CREATE_START);
  EXPECT_TRUE(vxtest::wait_window_gone(dialog, kBound));
  // The dialog closing and the file appearing are separate events, so the file gets a wait of its
  // own.
  vxtest::pump_messages(kBound, [&] { return folder.exists("out\\office.htm"); });
  EXPECT_TRUE(folder.exists("out\\office.htm"));
  EXPECT_EQ(folder.read("out\\office.htm").find("<HTML>"), 0u);
  // The streamed part is evaluated only when the check fails, and then there is at least one box,
  // so index 0 is valid.
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

  vxtest::post_command(panel, 5780);
  EXPECT_TRUE(run.wait(kBound));
}

}  // namespace
