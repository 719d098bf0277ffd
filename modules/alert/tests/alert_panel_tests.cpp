// VEXLANE.exe with the alerting module alone, as a user sees it: the alert
// tab lists each profile with the live status its monitor gives (a port
// the test listens on and one it does not), and the pane under the list
// shows the selected profile's status and next poll.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>
#include <vector>

#include "alert_profile.h"
#include "alert_program_support.h"
#include "program_panel.h"
#include "protocol_table.h"
#include "vx_testkit.h"

namespace {

using vxtest::control_text;
using vxtest::find_panel;

using namespace vxalrt;

constexpr int kBound = 60000;
constexpr int kListId = vxtest::kPanelListId;
constexpr int kInfoAreaId = 1132;

// Checks the shape only: "12:34:56" passes, and so would "1x:yz:k6". The length test runs first,
// so an empty text or "<no pane>" (nine characters) fails before any index is read. The casts
// matter because isdigit is undefined for negative char values.
bool IsTimeOfDay(const std::string& t) {
  return t.size() == 8 && t[2] == ':' && t[5] == ':' && isdigit(static_cast<unsigned char>(t[0])) &&
         isdigit(static_cast<unsigned char>(t[7]));
}

class AlertPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(listener_.port(), 0);
    alerttest::PrepareAlertingProduct(folder_);
  }

  // The counter numbers the files, so the first call writes lert0000.amp and the second
  // lert0001.amp. Each profile is polled every 2 seconds, or every 4 while it is down.
  void AddProfile(const char* description, int port) {
    ASSERT_NE(alerttest::WriteHttpProfile(folder_, profiles_++, description, port, 2, 4), 0u);
  }

  // The list belongs to another process. This message carries no pointer, so it can be sent
  // directly.
  int Rows() const { return static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }
  // Looks the name up afresh on each call, so no caller depends on the order of the rows. With
  // duplicate names the first row wins.
  int RowOf(const std::string& name) const {
    for (int r = 0; r < Rows(); ++r)
      if (vxtest::list_view_text(list_, r, 0) == name) return r;
    return -1;
  }
  // The "<no row>" marker keeps a missing row from passing for an empty cell.
  std::string Cell(const std::string& name, int column) const {
    int row = RowOf(name);
    return row < 0 ? "<no row>" : vxtest::list_view_text(list_, row, column);
  }
  HWND Pane() const { return FindWindowExA(GetDlgItem(panel_, kInfoAreaId), nullptr, "#32770", nullptr); }
  std::string PaneText(int id) const {
    HWND pane = Pane();
    return pane ? control_text(GetDlgItem(pane, id)) : "<no pane>";
  }

  // Selects with a real mouse click, so the panel must be in front or the click would land on
  // whatever window covers it. The point is 30 pixels in from the row's left edge and halfway
  // down: a row from 40 to 58 is clicked at 49.
  void Select(const std::string& name) {
    const int row = RowOf(name);
    ASSERT_GE(row, 0) << name;
    ASSERT_TRUE(vxtest::bring_to_front(panel_));
    RECT r = vxtest::list_view_row_rect(list_, row);
    ASSERT_LT(r.left, r.right);
    vxtest::click_at({r.left + 30, (r.top + r.bottom) / 2});
    vxtest::pump_messages(kBound, [&] { return SendMessageA(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED) == row; });
    // The wait can also end by running out of time, so the selection is asserted again.
    ASSERT_EQ(SendMessageA(list_, LVM_GETNEXTITEM, -1, LVNI_SELECTED), row);
  }

  vxtest::TempFolder folder_;
  alerttest::Listener listener_;
  int profiles_ = 0;
  // Both handles stay null until a test has found the panel; the row and pane helpers work only
  // after that.
  HWND panel_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(AlertPanel, TabAndPaneShowLiveStates) {
  AddProfile("Intranet web server", listener_.port());
  AddProfile("Backup web server", 1);  // nothing listens there

  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::pump_messages(kBound, [&] { return (panel_ = find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel_, nullptr);
  list_ = GetDlgItem(panel_, kListId);
  // The panel can be found before its list is filled, so the rows get a wait of their own.
  vxtest::pump_messages(kBound, [&] { return Rows() == 2; });
  ASSERT_EQ(Rows(), 2);

  // The rows follow the monitors: up on the listening port, down on the other.
  vxtest::pump_messages(kBound, [&] {
    return Cell("Intranet web server", 3) == "Up" && Cell("Backup web server", 3) == "Down";
  });
  EXPECT_EQ(Cell("Intranet web server", 1), "HTTP");
  EXPECT_EQ(Cell("Intranet web server", 2), "127.0.0.1");
  EXPECT_EQ(Cell("Intranet web server", 3), "Up");
  EXPECT_EQ(Cell("Backup web server", 3), "Down");
  EXPECT_NE(Cell("Backup web server", 4), "n/a");  // the time of the change

  // (A probe under way reads "Testing..." for a moment.)
  auto pane_shows = [&](const std::string& name, const std::string& status) {
    std::string got = PaneText(15005);
    return PaneText(1054) == name && (got == status || got == "Testing...") && IsTimeOfDay(PaneText(15006));
  };
  ASSERT_NO_FATAL_FAILURE(Select("Intranet web server"));
  // The helper tolerates "Testing...", so the wait also asks for the exact status before the
  // checks below read it.
  vxtest::pump_messages(20000, [&] { return pane_shows("Intranet web server", "Up") && PaneText(15005) == "Up"; });
  EXPECT_EQ(PaneText(1054), "Intranet web server");
  EXPECT_EQ(PaneText(15005), "Up");
  EXPECT_TRUE(IsTimeOfDay(PaneText(15006))) << PaneText(15006);
  EXPECT_TRUE(IsWindowVisible(Pane()));
  vxtest::pump_messages(500);
  EXPECT_FALSE(vxtest::take_screenshot("alert_tab_live_states").empty());

  ASSERT_NO_FATAL_FAILURE(Select("Backup web server"));
  // Requiring the name as well keeps the wait from ending on the pane of the profile selected
  // before.
  vxtest::pump_messages(20000, [&] { return pane_shows("Backup web server", "Down") && PaneText(15005) == "Down"; });
  EXPECT_EQ(PaneText(1054), "Backup web server");
  EXPECT_EQ(PaneText(15005), "Down");
  // The next poll moves on as the workers poll again.
  const std::string first = PaneText(15006);
  // A profile that is down is polled every 4 seconds, so 20 seconds span several polls. The shape
  // test keeps a passing non-time text from counting as a change.
  vxtest::pump_messages(20000, [&] { return IsTimeOfDay(PaneText(15006)) && PaneText(15006) != first; });
  EXPECT_NE(PaneText(15006), first);
  vxtest::pump_messages(500);
  EXPECT_FALSE(vxtest::take_screenshot("alert_pane_down").empty());
}

// The wizard from the panel's New command, driven as a user drives it: a
// web server profile of this machine's listening port is written and
// appears in the list, up.
HWND FindWizard(DWORD pid) {
  // The callback captures nothing, so this pair carries the process id in and the window found
  // back out.
  std::pair<DWORD, HWND> search = {pid, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<std::pair<DWORD, HWND>*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != s->first || !IsWindowVisible(w)) return TRUE;
        // Matches the start of the title only, so text after it does no harm.
        if (vxtest::window_text(w).rfind("Add Alerting and Monitoring Profile", 0) == 0) s->second = w;
        return s->second ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

TEST_F(AlertPanel, WizardAddsWebProfileFromTheProgram) {
  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::pump_messages(kBound, [&] { return (panel_ = find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel_, nullptr);
  list_ = GetDlgItem(panel_, kListId);
  // New (5040) as the panel runs a command; one that comes while the panel
  // is still starting is dropped, so it is asked again until the wizard shows.
  constexpr UINT kRunCommand = 3032;
  HWND wizard = nullptr;
  for (int attempt = 0; attempt < 8 && !wizard; ++attempt) {
    vxtest::pump_messages(2000);
    // Looks for the wizard before asking again, so one that opened late is not followed by a
    // second command. Posting returns at once instead of waiting for the command to finish.
    if (attempt == 0 || !FindWizard(run.id())) PostMessageA(panel_, kRunCommand, 5040, 0);
    vxtest::pump_messages(5000, [&] { return (wizard = FindWizard(run.id())) != nullptr; });
  }
  ASSERT_NE(wizard, nullptr);
  // Asked anew each time, because the control ids used below belong to whichever page is current.
  auto page = [&] { return reinterpret_cast<HWND>(SendMessageA(wizard, PSM_GETCURRENTPAGEHWND, 0, 0)); };
  auto index = [&] {
    return static_cast<int>(SendMessageA(wizard, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page()), 0));
  };
  // Ends when the expected page is current or the wizard is gone; Finish passes -1 because no page
  // follows it.
  auto press = [&](int button, int expected_index) {
    PostMessageA(wizard, PSM_PRESSBUTTON, button, 0);
    vxtest::pump_messages(10000, [&] { return !IsWindow(wizard) || index() == expected_index; });
  };
  SetDlgItemTextA(page(), 1055, "Loopback web");
  HWND chooser = GetDlgItem(page(), 1053);
  const LRESULT lines = SendMessageA(chooser, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < lines; ++i) {
    // Finds the entry by its item data, so neither its position nor its wording matters.
    if (SendMessageA(chooser, CB_GETITEMDATA, i, 0) != GetProtocolMonitorType("HTTP")) continue;
    SendMessageA(chooser, CB_SETCURSEL, i, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the page has to be told of the choice by hand.
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(1053, CBN_SELCHANGE), reinterpret_cast<LPARAM>(chooser));
  }
  press(PSBTN_NEXT, 4);
  ASSERT_EQ(4, index());
  SetDlgItemTextA(page(), 1097, "127.0.0.1");
  SetDlgItemTextA(page(), 1098, std::to_string(listener_.port()).c_str());
  press(PSBTN_NEXT, 14);
  ASSERT_EQ(14, index());
  // Goes straight to page 19 instead of pressing Next through the pages between.
  PostMessageA(wizard, PSM_SETCURSEL, 19, 0);
  vxtest::pump_messages(10000, [&] { return index() == 19; });
  press(PSBTN_FINISH, -1);
  vxtest::pump_messages(kBound, [&] { return RowOf("Loopback web") >= 0; });
  ASSERT_GE(RowOf("Loopback web"), 0);
  EXPECT_EQ(Cell("Loopback web", 1), "HTTP");
  EXPECT_EQ(Cell("Loopback web", 2), "127.0.0.1");
  vxtest::pump_messages(kBound, [&] { return Cell("Loopback web", 3) == "Up"; });
  EXPECT_EQ(Cell("Loopback web", 3), "Up");
  char host[64] = "";
  // No profile was written before the start, so the wizard's is file number 0. The empty default
  // makes a missing key fail the comparison.
  GetPrivateProfileStringA("Monitor", "HostName", "", host, sizeof host,
                           folder_.file("vxm_alrt\\datfiles\\lert0000.amp").c_str());
  EXPECT_STREQ("127.0.0.1", host);
  // The default of 0 cannot match, since SetUp requires a port other than 0.
  EXPECT_EQ(static_cast<UINT>(listener_.port()),
            GetPrivateProfileIntA("Monitor", "PortID", 0, folder_.file("vxm_alrt\\datfiles\\lert0000.amp").c_str()));
  vxtest::take_screenshot("alert_program_wizard_added");
}

}  // namespace
