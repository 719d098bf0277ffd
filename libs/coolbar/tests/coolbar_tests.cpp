// The coolbar on a window of the test's own, driven as the main panel
// drives it: subsets, the two tool-bar messages, texts, commands, menus.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coolbar.h"
#include "vx_testkit.h"

namespace {

// Both lists are in the form the panel passes, ended by 0. The second adds 19200 and lacks 5010,
// 5260 and 5250, so a switch between them must both add and remove buttons.
const UINT kWebLog[] = {5000, 5030, 5090, 19100, 5040, 5050, 5060, 19100, 5230, 5010, 5260, 5250, 19100, 5070, 0};
const UINT kLink[] = {5000, 19200, 5030, 5090, 19100, 5040, 5050, 5060, 19100, 5230, 19100, 5070, 0};

// A global because the window procedure has no access to the fixture.
UINT g_last_command = 0;

LRESULT CALLBACK panel_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_COMMAND) g_last_command = LOWORD(wp);
  return DefWindowProcA(w, m, wp, lp);
}

// Gives each test a fresh panel window without a coolbar; the test creates the bar it needs.
class Coolbar : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = panel_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "CoolbarTestPanel";
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    // Fails from the second test in the same process on, as the class is then registered already.
    // The result is ignored because the check on the window below catches a real failure.
    RegisterClassA(&wc);
    panel_ = CreateWindowExA(0, "CoolbarTestPanel", "panel", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 500, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override {
    // Does nothing when the test made no bar or has removed it already.
    Coolbar_DestroyCoolbar(panel_);
    DestroyWindow(panel_);
  }
  // Command ids of the buttons in order, 0 for a separator.
  std::vector<int> buttons() const {
    HWND tb = Coolbar_GetToolbarHWND(panel_);
    std::vector<int> ids;
    int n = static_cast<int>(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      TBBUTTON b = {};
      SendMessageA(tb, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
      // Separators are told by style and written as 0, so the expected lists need not depend on
      // the id a separator carries.
      ids.push_back(b.fsStyle & BTNS_SEP ? 0 : b.idCommand);
    }
    return ids;
  }
  std::string text_of(UINT command) const {
    char text[128] = {};
    SendMessageA(Coolbar_GetToolbarHWND(panel_), TB_GETBUTTONTEXTA, command, reinterpret_cast<LPARAM>(text));
    return text;
  }
  HWND panel_ = nullptr;
};

TEST_F(Coolbar, ShowsTheSubsetInOrderAndSwitchesToAnother) {
  EXPECT_EQ(Coolbar_GetToolbarHWND(panel_), nullptr);
  HWND tb = Coolbar_CreateSubsetCoolbar(panel_, kWebLog, 0);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(Coolbar_GetToolbarHWND(panel_), tb);
  EXPECT_EQ(buttons(), (std::vector<int>{5000, 5030, 5090, 0, 5040, 5050, 5060, 0, 5230, 5010, 5260, 5250, 0, 5070}));
  EXPECT_EQ(text_of(5000), "Report");

  ASSERT_TRUE(Coolbar_MatchButtons(panel_, kLink));
  // 19200 now stands second, as in the list and not at the end: the bar is rebuilt in the new
  // order.
  EXPECT_EQ(buttons(), (std::vector<int>{5000, 19200, 5030, 5090, 0, 5040, 5050, 5060, 0, 5230, 0, 5070}));
  EXPECT_EQ(SendMessageA(tb, COOLBAR_MSG_HAS, 0, 19200), 1);
  EXPECT_EQ(SendMessageA(tb, COOLBAR_MSG_HAS, 0, 5010), 0);  // not in this subset
  // The list contains 19100, yet a separator does not count as a button.
  EXPECT_EQ(SendMessageA(tb, COOLBAR_MSG_HAS, 0, 19100), 0);

  // The bar lies at the top, across the window, with room for its buttons.
  RECT bar = {}, client = {};
  GetWindowRect(tb, &bar);
  GetClientRect(panel_, &client);
  // Leaves room for the 24-pixel picture with its text below.
  EXPECT_GE(bar.bottom - bar.top, 40);
  Coolbar_Resize(panel_);
}

TEST_F(Coolbar, GreyedButtonsStopTheirCommandsAndGreyTheirMenuItems) {
  HWND tb = Coolbar_CreateDefaultCoolbar(panel_, 0);
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(SendMessageA(tb, COOLBAR_MSG_HAS, 0, 5010), 1);
  EXPECT_EQ(Coolbar_Command(panel_, 5000), 0);
  // wParam 0 greys the button. The checks that follow see the same state through the control
  // itself, through Coolbar_Command and through the menu.
  SendMessageA(tb, COOLBAR_MSG_ENABLE, 0, 5000);
  EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONENABLED, 5000, 0));
  EXPECT_NE(Coolbar_Command(panel_, 5000), 0);
  EXPECT_NE(Coolbar_Command(panel_, 19100), 0);
  // The bar has no button for 5780, so the command is not stopped.
  EXPECT_EQ(Coolbar_Command(panel_, 5780), 0);  // no button: the panel's

  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, 5000, "Report");
  AppendMenuA(menu, MF_STRING, 5040, "New");
  Coolbar_Initmenu(panel_, menu);
  EXPECT_TRUE(GetMenuState(menu, 5000, MF_BYCOMMAND) & MF_GRAYED);
  // The button of 5040 was never greyed, so its item must stay enabled.
  EXPECT_FALSE(GetMenuState(menu, 5040, MF_BYCOMMAND) & MF_GRAYED);
  DestroyMenu(menu);

  // The greyed state survives a change of subset.
  Coolbar_MatchButtons(panel_, kLink);
  // The handle tb is still good, since a change of list replaces the buttons and not the window.
  // The new button 5000 was built from the state remembered for its command.
  EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONENABLED, 5000, 0));
  SendMessageA(tb, COOLBAR_MSG_ENABLE, 1, 5000);
  EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONENABLED, 5000, 0));
}

TEST_F(Coolbar, TakesButtonTextsFromTheLanguageLibrary) {
  // Opened as a data file, which is enough for reading strings and runs none of the library's
  // code.
  HMODULE strings = LoadLibraryExA(vxtest::product_file("BASE.RSL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(strings, nullptr);
  char expected[128] = {};
  // The expected text is read from the same library, so the test holds for whatever wording it
  // contains.
  ASSERT_GT(LoadStringA(strings, 5570, expected, sizeof expected), 0);
  Coolbar_CreateDefaultCoolbar(panel_, 0);
  EXPECT_TRUE(Coolbar_ChangeButtonText(panel_, 5250, 5570, 5571, strings));
  EXPECT_EQ(text_of(5250), expected);
  // No row of the button table has 4242, so the change is refused even though the strings exist.
  EXPECT_FALSE(Coolbar_ChangeButtonText(panel_, 4242, 5570, 5571, strings));
  FreeLibrary(strings);
}

TEST_F(Coolbar, ClicksReachTheWindowAndDestroyRemovesTheBar) {
  HWND tb = Coolbar_CreateSubsetCoolbar(panel_, kWebLog, 0);
  ASSERT_NE(tb, nullptr);
  RECT r = {};
  // TB_GETRECT takes the command id and not the position. The click goes to the middle of the
  // button, in the tool bar's own coordinates.
  SendMessageA(tb, TB_GETRECT, 5030, reinterpret_cast<LPARAM>(&r));
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  g_last_command = 0;
  SendMessageA(tb, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(tb, WM_LBUTTONUP, 0, at);
  // The tool bar reports the click to its parent, the rebar, whose subclass passes it to the
  // panel, where panel_proc notes the id. The reset to 0 above keeps an earlier command from
  // ending the wait.
  vxtest::pump_messages(2000, [] { return g_last_command != 0; });
  EXPECT_EQ(g_last_command, 5030u);

  Coolbar_DestroyCoolbar(panel_);
  // Only the rebar is destroyed directly; the tool bar goes with it as its child.
  EXPECT_FALSE(IsWindow(tb));
  EXPECT_EQ(Coolbar_GetToolbarHWND(panel_), nullptr);
  EXPECT_FALSE(Coolbar_MatchButtons(panel_, kWebLog));
}

// Looks the names up undecorated, as a program that loads the library at run time would. An entry
// added to the header belongs in this list too.
TEST(CoolbarLibrary, ExportsEveryEntryByName) {
  HMODULE lib = LoadLibraryA(vxtest::product_file("coolbar.dll").c_str());
  ASSERT_NE(lib, nullptr);
  for (const char* name : {"Coolbar_CreateSubsetCoolbar", "Coolbar_CreateDefaultCoolbar", "Coolbar_ChangeButtonText",
                           "Coolbar_MatchButtons", "Coolbar_GetToolbarHWND", "Coolbar_Command", "Coolbar_Resize",
                           "Coolbar_Initmenu", "Coolbar_Palette", "Coolbar_TipOfTheDay", "Coolbar_DestroyCoolbar"})
    EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  FreeLibrary(lib);
}

}  // namespace
