// VEXLANE.exe with the web-log module, driven as a user drives it: after
// Copy, Edit and Delete every row of the profile list, and the information
// panel of the selected row, show that profile's own log size and span.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "host_state.h"
#include "log_ids.h"
#include "modules.h"
#include "program_panel.h"
#include "sheet_ids.h"
#include "site_profiles.h"
#include "vx_dates.h"
#include "vx_testkit.h"

namespace {

using vxtest::control_text;
using vxtest::find_panel;

constexpr int kBound = 60000;
constexpr int kListId = vxtest::kPanelListId;
constexpr int kInfoAreaId = 1132;

// `count` hits one minute apart from `start`.
std::string LogFrom(time_t start, int count) {
  std::string log;
  for (int k = 0; k < count; ++k) {
    const time_t t = start + k * 60;
    char when[40], line[300];
    strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
    snprintf(line, sizeof line, "198.51.100.%d - - [%s] \"GET /page%02d.html HTTP/1.1\" 200 %d \"-\" \"Mozilla/5.0\"\n",
             10 + k % 23, when, k % 17, 1000 + k);
    log += line;
  }
  return log;
}

// What a row shows of one profile's log: size, first and last time.
struct Figures {
  std::string size, first, last;
};

std::string DateTime(time_t t) {
  if (!t) return "N/A";
  char date[vxh::kDateTimeTextLen], time_text[vxh::kDateTimeTextLen];
  vxh::FormatDateTimeUTC(time_text, date, t);
  return std::string(date) + " " + time_text;
}

class PanelRows : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.copy_product();
    // With the web-log module alone the panel opens on its own tab, whose
    // columns are the ones under test (several modules open on "All").
    vxtest::keep_only_module(folder_, "vxm_log.dll");
    // The program has started here before: its first-start offer to look
    // for web servers' logs was made then.
    WritePrivateProfileStringA("Defaults", "AutoDetectLogFiles", "1", folder_.file("VEXLANE.INI").c_str());
    // The module registers the engine over the copy's data folder, where
    // the test writes the profiles; the program reads them from there.
    ASSERT_TRUE(vxh::LoadModules(folder_.path()));
  }
  // The test's own module and engine go before the program starts.
  void ReleaseModules() {
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
  }
  void TearDown() override { ReleaseModules(); }

  // Writes a log of `lines` hits from `start` into logs\<file>.log, and
  // what the row of `name` shall show of it; the log's path.
  std::string WriteLog(const std::string& file, const std::string& name, time_t start, int lines) {
    const std::string log = LogFrom(start, lines);
    expected_[name] = {std::to_string((log.size() + 1023) / 1024), DateTime(start),
                       DateTime(start + (lines - 1) * 60)};
    return folder_.write("logs\\" + file + ".log", log);
  }
  // A profile over its own log.
  void AddProfile(const std::string& name, time_t start, int lines) {
    files_[name] = logtest::AddSiteProfile(name, WriteLog(name, name, start, lines));
    ASSERT_FALSE(files_[name].empty());
  }

  int Rows() const { return static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }
  bool WaitRows(int count) const {
    vxtest::pump_messages(kBound, [&] { return Rows() == count; });
    return Rows() == count;
  }
  int RowOf(const std::string& name) const {
    for (int r = 0; r < Rows(); ++r)
      if (vxtest::list_view_text(list_, r, 0) == name) return r;
    return -1;
  }

  // Every row against its own profile's log; "" when all agree.
  std::string RowFaults() const {
    std::string faults;
    for (int r = 0; r < Rows(); ++r) {
      const std::string name = vxtest::list_view_text(list_, r, 0);
      auto want = expected_.find(name);
      if (want == expected_.end()) {
        faults += "unexpected row " + name + "\n";
        continue;
      }
      // (A time of 0 reads "N/A " in a row.)
      auto cell = [&](int column) {
        std::string text = vxtest::list_view_text(list_, r, column);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
      };
      const Figures got = {cell(2), cell(3), cell(4)};
      if (got.size != want->second.size + " KB" || got.first != want->second.first || got.last != want->second.last)
        faults += name + ": " + got.size + " | " + got.first + " | " + got.last + "; its log: " + want->second.size +
                  " KB | " + want->second.first + " | " + want->second.last + "\n";
    }
    return faults;
  }
  // Waits until the rows agree with the logs; what still differs.
  std::string WaitRowsRight() const {
    std::string faults;
    vxtest::pump_messages(10000, [&] { return (faults = RowFaults()).empty(); });
    return faults;
  }

  // The information panel against the selected row's profile; "" when
  // they agree.
  std::string InfoFaults() const {
    int selected = static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
    if (selected < 0) return "no row selected";
    const std::string name = vxtest::list_view_text(list_, selected, 0);
    HWND info = FindWindowExA(GetDlgItem(panel_, kInfoAreaId), nullptr, "#32770", nullptr);
    if (!info) return "no information panel";
    const Figures& want = expected_.at(name);
    const Figures got = {control_text(GetDlgItem(info, IDT_INFO_SIZE)), control_text(GetDlgItem(info, IDT_INFO_FIRST)),
                         control_text(GetDlgItem(info, IDT_INFO_LAST))};
    if (got.size == want.size + " K" && got.first == want.first && got.last == want.last) return "";
    return "panel for " + name + ": " + got.size + " | " + got.first + " | " + got.last;
  }
  std::string WaitInfoRight() const {
    std::string faults;
    vxtest::pump_messages(10000, [&] { return (faults = InfoFaults()).empty(); });
    return faults;
  }

  // Clicks the row of `name` and presses the keys, as a user does.
  void PressOnRow(const std::string& name, const std::vector<vxtest::Key>& keys) {
    const int row = RowOf(name);
    ASSERT_GE(row, 0) << name;
    ASSERT_TRUE(vxtest::bring_to_front(panel_));
    RECT r = vxtest::list_view_row_rect(list_, row);
    ASSERT_LT(r.left, r.right);
    vxtest::click_at({r.left + 30, (r.top + r.bottom) / 2});
    vxtest::pump_messages(kBound, [&] {
      return SendMessageA(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED) == row;
    });
    vxtest::press_keys(keys);
  }

  // Opens the profile's sheet with the keys (Ctrl+C copies, File, Edit
  // edits), gives it `log` as its log file (when given) and presses OK.
  void RunSheet(const std::string& name, const std::vector<vxtest::Key>& keys, const std::string& log) {
    PressOnRow(name, keys);
    HWND sheet = vxtest::wait_for_window({"#32770", "Edit Web Log Profile", pid_, true}, kBound);
    ASSERT_NE(sheet, nullptr);
    HWND page = nullptr;
    vxtest::pump_messages(kBound, [&] {
      for (HWND c = FindWindowExA(sheet, nullptr, "#32770", nullptr); c && !page;
           c = FindWindowExA(sheet, c, "#32770", nullptr))
        if (GetDlgItem(c, IDE_LOG_PATH)) page = c;
      return page != nullptr;
    });
    ASSERT_NE(page, nullptr);
    if (!log.empty()) {
      DWORD_PTR ignored = 0;
      SendMessageTimeoutA(GetDlgItem(page, IDE_LOG_PATH), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(log.c_str()),
                          SMTO_ABORTIFHUNG, 5000, &ignored);
    }
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    ASSERT_TRUE(vxtest::wait_window_gone(sheet, kBound));
  }
  void CopyProfile(const std::string& name, const std::string& log) { RunSheet(name, {{'C', false, true}}, log); }
  void EditProfile(const std::string& name, const std::string& log) { RunSheet(name, {{'F', true}, {'E'}}, log); }

  // Deletes the profile through the Delete key, answering Yes.
  void DeleteProfile(const std::string& name) {
    vxtest::ForeignBoxCatcher yes(pid_, IDYES);
    PressOnRow(name, {{VK_DELETE}});
    vxtest::pump_messages(kBound, [&] { return !yes.boxes().empty(); });
    ASSERT_EQ(yes.boxes().size(), 1u);
  }

  void Start(vxtest::Program& run) {
    ASSERT_TRUE(run.started());
    pid_ = run.id();
    vxtest::pump_messages(kBound, [&] { return (panel_ = find_panel(pid_)) != nullptr; });
    ASSERT_NE(panel_, nullptr);
    list_ = GetDlgItem(panel_, kListId);
  }

  void Exit(vxtest::Program& run) {
    vxtest::post_command(panel_, 5780);
    EXPECT_TRUE(run.wait(kBound));
  }

  vxtest::TempFolder folder_;
  vxtest::MessageBoxCatcher boxes_;
  std::map<std::string, Figures> expected_;
  std::map<std::string, std::string> files_;  // each profile's file
  DWORD pid_ = 0;
  HWND panel_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(PanelRows, EachRowShowsItsOwnLogAfterCopyAndDelete) {
  const time_t day = 86400;
  AddProfile("Alpha site", logtest::kMonday, 40);
  AddProfile("Bravo site", logtest::kMonday + 3 * day, 120);
  AddProfile("Charlie site", logtest::kMonday + 7 * day, 260);
  AddProfile("Delta site", logtest::kMonday + 12 * day, 500);
  const std::string echo_log = WriteLog("echo", "Copy of Bravo site", logtest::kMonday + 20 * day, 75);

  ReleaseModules();
  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_NO_FATAL_FAILURE(Start(run));
  ASSERT_TRUE(WaitRows(4));
  EXPECT_EQ(WaitRowsRight(), "");

  // A copy over another log, and one over a log that cannot be read.
  ASSERT_NO_FATAL_FAILURE(CopyProfile("Bravo site", echo_log));
  ASSERT_TRUE(WaitRows(5));
  EXPECT_EQ(WaitRowsRight(), "");
  EXPECT_EQ(WaitInfoRight(), "");
  vxtest::take_screenshot("log_panel_rows_1_after_copy");

  ASSERT_NO_FATAL_FAILURE(CopyProfile("Delta site", folder_.file("logs\\missing.log")));
  expected_["Copy of Delta site"] = {"0", "N/A", "N/A"};
  ASSERT_TRUE(WaitRows(6));
  EXPECT_EQ(WaitRowsRight(), "");
  EXPECT_EQ(WaitInfoRight(), "");

  // A profile edited to read a log that cannot be read.
  ASSERT_NO_FATAL_FAILURE(EditProfile("Alpha site", folder_.file("logs\\gone.log")));
  expected_["Alpha site"] = {"0", "N/A", "N/A"};
  EXPECT_EQ(WaitRowsRight(), "");
  EXPECT_EQ(WaitInfoRight(), "");

  // A delete in the middle, then of the last row.
  ASSERT_NO_FATAL_FAILURE(DeleteProfile("Charlie site"));
  expected_.erase("Charlie site");
  ASSERT_TRUE(WaitRows(5));
  EXPECT_EQ(WaitRowsRight(), "");
  EXPECT_EQ(WaitInfoRight(), "");
  vxtest::take_screenshot("log_panel_rows_2_after_delete");

  ASSERT_NO_FATAL_FAILURE(DeleteProfile("Delta site"));
  expected_.erase("Delta site");
  ASSERT_TRUE(WaitRows(4));
  EXPECT_EQ(WaitRowsRight(), "");
  EXPECT_EQ(WaitInfoRight(), "");

  // The full rebuild the program makes when asked to refresh its list,
  // after a profile above the selected one went from the disk: the same
  // profile stays selected.
  ASSERT_NO_FATAL_FAILURE(PressOnRow("Bravo site", {}));
  ASSERT_TRUE(DeleteFileA(folder_.file("vxm_log\\datfiles\\" + files_["Alpha site"]).c_str()));
  expected_.erase("Alpha site");
  PostMessageA(panel_, 1458, 0, 0);
  ASSERT_TRUE(WaitRows(3));
  EXPECT_EQ(WaitRowsRight(), "");
  const int selected = static_cast<int>(SendMessageA(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED));
  EXPECT_EQ(vxtest::list_view_text(list_, selected, 0), "Bravo site");
  EXPECT_EQ(WaitInfoRight(), "");
  Exit(run);
}

}  // namespace
