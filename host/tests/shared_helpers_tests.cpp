// The shared window, list, path and file helpers, driven as the panel and
// the dialogs call them.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vx_file_blocks.h"
#include "vx_keys_timers.h"
#include "vx_language_resources.h"
#include "vx_list_view.h"
#include "vx_messages.h"
#include "vx_modeless.h"
#include "vx_paths.h"
#include "vx_shell_lookups.h"
#include "vx_testkit.h"
#include "vx_windows.h"

namespace {

TEST(SharedPaths, SplitAndBuild) {
  // The folder keeps its last separator, so folder and file name joined give the path again. A
  // drive colon also ends the folder, and a dot inside a folder name, as in dir.v2, does not start
  // an extension.
  struct Case {
    const char* path;
    const char* folder;
    const char* file;
    const char* ext;
  } cases[] = {
      {"C:\\Reports\\index.htm", "C:\\Reports\\", "index.htm", ".htm"},
      {"C:index.htm", "C:", "index.htm", ".htm"},
      {"plain", "", "plain", ""},
      {"C:\\dir.v2\\noext", "C:\\dir.v2\\", "noext", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vxh::GetPathFolder(c.path), c.folder) << c.path;
    EXPECT_EQ(vxh::GetPathFileName(c.path), c.file) << c.path;
    EXPECT_EQ(vxh::GetPathExtension(c.path), c.ext) << c.path;
  }
  // Only the last extension counts: report.old.htm becomes report.old.txt, then report.old.
  std::string name = "report.old.htm";
  vxh::ReplaceExtension(name, ".txt");
  EXPECT_EQ(name, "report.old.txt");
  vxh::StripExtension(name);
  EXPECT_EQ(name, "report.old");
  EXPECT_EQ(vxh::BuildProgramPath("C:\\A", "b.ini"), "C:\\A\\b.ini");
  EXPECT_EQ(vxh::BuildProgramPath("C:\\A\\", "b.ini"), "C:\\A\\b.ini");
  std::string folder = "C:\\A";
  // Called twice to show that a backslash already there is not doubled. The empty string below
  // stays empty, since a lone backslash would mean the root of the drive.
  vxh::AppendBackslash(folder);
  vxh::AppendBackslash(folder);
  EXPECT_EQ(folder, "C:\\A\\");
  std::string empty;
  vxh::AppendBackslash(empty);
  EXPECT_EQ(empty, "");
}

TEST(SharedPaths, TokensAndBlanks) {
  std::string word;
  // The answer points behind the copied word, or is null when that word was the last. A length of
  // 0 sets no limit, while 3 cuts "abcdef" to "abc".
  const char* rest = vxh::CopyToken(&word, "/batch\tlines.txt", 0);
  EXPECT_EQ(word, "/batch");
  ASSERT_NE(rest, nullptr);
  EXPECT_STREQ(vxh::SkipBlanks(rest), "lines.txt");
  EXPECT_EQ(vxh::CopyToken(&word, "last", 0), nullptr);
  EXPECT_EQ(word, "last");
  vxh::CopyToken(&word, "abcdef ghi", 3);
  EXPECT_EQ(word, "abc");
  // Text with nothing but blanks gives null, not an empty string, so callers must check before
  // reading on.
  EXPECT_EQ(vxh::SkipBlanks(" \t "), nullptr);
}

TEST(SharedText, RemoveDoubleAmpersandTakesTheFirstPairOnly) {
  // An array and not a literal, because the text is shortened in place.
  char name[] = "Alerting && Monitoring && More";
  EXPECT_EQ(vxh::RemoveDoubleAmpersand(name), 1);
  EXPECT_STREQ(name, "Alerting & Monitoring && More");
}

TEST(SharedText, FileStampsFollowTheCountry) {
  SYSTEMTIME t{};
  // Day 9 and month 3 differ, so swapped fields show: 03/09/07 for the United States, 09/03/07 for
  // France.
  t.wYear = 2007, t.wMonth = 3, t.wDay = 9, t.wHour = 14, t.wMinute = 5, t.wSecond = 7;
  // Each stamp is eight characters plus the terminator; 14h05m07 fits only because no letter
  // follows the seconds.
  char out[9];
  vxh::FormatStampDate(t, "United States", out);
  EXPECT_STREQ(out, "03/09/07");
  vxh::FormatStampDate(t, "France", out);
  EXPECT_STREQ(out, "09/03/07");
  vxh::FormatStampTime(t, "United States", out);
  EXPECT_STREQ(out, "14:05:07");
  vxh::FormatStampTime(t, "France", out);
  EXPECT_STREQ(out, "14h05m07");
}

TEST(SharedFiles, CopyWriteAndReadWhole) {
  vxtest::TempFolder dir;
  std::string data(5000, '\0');
  // Steps of 7 run through all 256 byte values, zeros and line ends included, so a copy that
  // treats the data as text would be noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  std::string source = dir.write("in.bin", data);
  EXPECT_TRUE(vxh::CopyFileBlockwise(source.c_str(), dir.file("out.bin").c_str()));
  EXPECT_EQ(dir.read("out.bin"), data);
  EXPECT_FALSE(vxh::CopyFileBlockwise(dir.file("missing").c_str(), dir.file("none.bin").c_str()));
  // A source that cannot be opened must not leave an empty target behind.
  EXPECT_FALSE(dir.exists("none.bin"));

  // The length is above 65535 and the single y breaks the uniform text, so a size cut to 16 bits
  // or a block dropped or repeated before it changes the result.
  std::string big(70001, 'x');
  big[32000] = 'y';
  EXPECT_TRUE(vxh::WriteFileBlockwise(dir.file("big.txt").c_str(), big.data(), static_cast<DWORD>(big.size())));
  EXPECT_EQ(dir.read("big.txt"), big);
  EXPECT_FALSE(dir.exists("big.txt.tmp"));

  HGLOBAL memory = nullptr;
  DWORD size = 0;
  // The text lives in the global memory handed back through the handle. The caller owns it and
  // releases it with FreeGlobalText, which also clears the handle.
  char* text = vxh::ReadWholeFile(dir.file("big.txt").c_str(), &memory, false, FILE_SHARE_READ, &size);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(size, big.size());
  EXPECT_EQ(std::string(text), big);  // the slack terminates it
  vxh::FreeGlobalText(&memory);
  EXPECT_EQ(memory, nullptr);

  dir.write("empty.txt", "");
  text = vxh::ReadWholeFile(dir.file("empty.txt").c_str(), &memory, false, FILE_SHARE_READ, &size);
  ASSERT_NE(text, nullptr);
  // An empty file is not a failure: it gives a block of at least kTextSlack zero bytes, whereas a
  // missing file gives null.
  EXPECT_GE(GlobalSize(memory), vxh::kTextSlack);
  EXPECT_EQ(std::string(text, vxh::kTextSlack), std::string(vxh::kTextSlack, '\0'));
  vxh::FreeGlobalText(&memory);
  EXPECT_EQ(vxh::ReadWholeFile(dir.file("missing").c_str(), &memory, true, FILE_SHARE_READ, &size), nullptr);
}

TEST(SharedFiles, ReallocKeepsTheTextAndZeroesTheRest) {
  HGLOBAL memory = nullptr;
  char* text = vxh::AllocGlobalText(&memory, 4);
  ASSERT_NE(text, nullptr);
  // Fills the requested four bytes without a terminator, so the string comparison below relies on
  // zeroed memory behind them.
  memcpy(text, "abcd", 4);
  // The block may move when it grows, so the old pointer must be replaced by the returned one.
  text = vxh::ReallocGlobalText(&memory, 5000);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "abcd");
  EXPECT_EQ(text[4999], '\0');
  vxh::FreeGlobalText(&memory);
}

// Supplies a hidden top-level window as host for the controls under test. Destroying it in
// TearDown destroys its children too, so tests need not clean those up.
class SharedWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    parent_ = CreateWindowExA(0, "STATIC", "host", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    // Done here so that the version override also ends when a test stops at an ASSERT.
    vxh::SetWindowsVersionForTest(0, false);
    DestroyWindow(parent_);
  }
  // For a child window the menu argument carries the control id, by which helpers given only the
  // parent find the control.
  HWND child(const char* cls, DWORD style, int id) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 100, parent_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  HWND parent_ = nullptr;
};

std::string column_text(HWND list, int c, int* width) {
  char text[64] = {};
  LVCOLUMNA col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = text;
  col.cchTextMax = sizeof text;
  if (!SendMessageA(list, LVM_GETCOLUMNA, c, reinterpret_cast<LPARAM>(&col))) return "<none>";
  *width = col.cx;
  return text;
}

// The buffer starts empty, so a missing cell and an empty one both read as "".
std::string cell_text(HWND list, int item, int sub) {
  char text[64] = {};
  LVITEMA it{};
  it.iSubItem = sub;
  it.pszText = text;
  it.cchTextMax = sizeof text;
  SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&it));
  return text;
}

TEST_F(SharedWindows, ListColumnsRowsAndSelection) {
  HWND list = child(WC_LISTVIEWA, LVS_REPORT, 1);
  // Columns are separated by tabs. Leading digits give the width, a comma after them is dropped,
  // and a column without digits, like Date, gets 100.
  vxh::InsertListColumns(list, "120Name\tDate\t80,Size");
  int width = 0;
  EXPECT_EQ(column_text(list, 0, &width), "Name");
  EXPECT_EQ(width, 120);
  EXPECT_EQ(column_text(list, 1, &width), "Date");
  EXPECT_EQ(width, 100);
  EXPECT_EQ(column_text(list, 2, &width), "Size");
  EXPECT_EQ(width, 80);

  EXPECT_EQ(vxh::AddListRow(list, "alpha\t01/02/07\t12 KB"), 0);
  EXPECT_EQ(vxh::AddListRow(list, "beta"), 1);
  // Two tabs in a row leave the middle cell empty, and "3 KB" still lands in the third column.
  EXPECT_EQ(vxh::AddListRow(list, "gamma\t\t3 KB"), 2);
  EXPECT_EQ(cell_text(list, 0, 2), "12 KB");
  EXPECT_EQ(cell_text(list, 2, 1), "");
  EXPECT_EQ(cell_text(list, 2, 2), "3 KB");

  EXPECT_EQ(vxh::GetFirstSelectedListItem(list), -1);
  EXPECT_EQ(vxh::CountSelectedListItems(list), 0);
  LVITEMA state{};
  state.stateMask = LVIS_SELECTED;
  state.state = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
  SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
  int picked[4] = {};
  EXPECT_EQ(vxh::GetFirstSelectedListItem(list), 1);
  // The count is limited by the array size passed in: two rows are selected, but with room for one
  // the answer is 1.
  EXPECT_EQ(vxh::GetSelectedListItems(list, 1, picked), 1);
  EXPECT_EQ(vxh::GetSelectedListItems(list, 4, picked), 2);
  EXPECT_EQ(picked[1], 2);
}

// The cursor over the image of the icon column, beside it, in another
// column and below the rows.
TEST_F(SharedWindows, ClickOnColumnIconFollowsTheCursor) {
  ShowWindow(parent_, SW_SHOW);
  HWND list = child(WC_LISTVIEWA, LVS_REPORT | LVS_NOCOLUMNHEADER, 1);
  vxh::InsertListColumns(list, "60Check\t80Name");
  vxh::AddListRow(list, "\tfirst");
  vxh::AddListRow(list, "\tsecond");
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 2, 0);
  // LVM_GETITEMRECT reads from the left field which part of the item is wanted, so it must be set
  // before the call.
  RECT second{LVIR_BOUNDS};
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
  const int y = (second.top + second.bottom) / 2;
  // Columns span x 0 to 59 and 60 to 139, and the image is 16 wide. Below the rows the answer is
  // still true at x 4, with row -1, so a caller must check the row as well. At x 190, beyond both
  // columns, row and column are -1.
  struct Case {
    int x, y;
    bool on_icon;
    int row, column;
  } cases[] = {{4, y, true, 1, 0}, {30, y, false, 1, 0}, {70, y, false, 1, 1}, {4, 95, true, -1, 0},
               {190, y, false, -1, -1}};
  for (const Case& c : cases) {
    POINT at{c.x, c.y};
    ClientToScreen(list, &at);
    // The helper takes no point as argument but looks at the real mouse cursor, in screen
    // coordinates.
    SetCursorPos(at.x, at.y);
    // 7 is no expected result, so a miss must also write both values.
    int row = 7, column = 7;
    EXPECT_EQ(vxh::ListView_IsClickOnColumnIcon(list, images, 0, &row, &column), c.on_icon) << c.x << "," << c.y;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y;
    EXPECT_EQ(column, c.column) << c.x << "," << c.y;
  }
  int row = 0, column = 0;
  EXPECT_FALSE(vxh::ListView_IsClickOnColumnIcon(list, nullptr, 0, &row, &column));
  ImageList_Destroy(images);

  MEASUREITEMSTRUCT item{};
  item.CtlID = 1;
  vxh::ListView_MeasureItem(&item, parent_, "40,Name\t60Size\tType");
  // Equals 40 + 60 plus 100, the width InsertListColumns gives a column without a number.
  EXPECT_EQ(item.itemWidth, 200u);
  EXPECT_GE(item.itemHeight, 16u);
  MEASUREITEMSTRUCT other{};
  other.CtlID = 2;  // not a control of the dialog
  vxh::ListView_MeasureItem(&other, parent_, "40,Name");
  EXPECT_EQ(other.itemWidth, 0u);
}

TEST_F(SharedWindows, ComboTextIsCutAndEmptyWhenNothingIsSelected) {
  HWND combo = child("COMBOBOX", CBS_DROPDOWNLIST, 7);
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Monthly report"));
  // Filled beforehand to prove that the helper empties the buffer when nothing is selected.
  char text[8] = "junk";
  EXPECT_EQ(vxh::GetComboSelectedText(parent_, 7, text, sizeof text, -1), 0);
  EXPECT_STREQ(text, "");
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  EXPECT_EQ(vxh::GetComboSelectedText(parent_, 7, text, sizeof text, -1), 1);
  // Eight bytes leave room for seven characters, so "Monthly report" ends after "Monthly".
  EXPECT_STREQ(text, "Monthly");
  // With id 0 the window passed is the combo box itself and not its parent. The last argument
  // picks an entry by index, where -1 means the selected one; index 5 does not exist and gives 0.
  EXPECT_EQ(vxh::GetComboSelectedText(combo, 0, text, sizeof text, 0), 1);
  EXPECT_EQ(vxh::GetComboSelectedText(parent_, 7, text, sizeof text, 5), 0);
}

TEST_F(SharedWindows, TabCyclesThroughUsableControlsWithoutWrapping) {
  // A child counts as visible, and can take the focus, only while its parent is shown.
  ShowWindow(parent_, SW_SHOW);
  HWND edits[4];
  for (int i = 0; i < 4; ++i) edits[i] = child("EDIT", WS_TABSTOP, 100 + i);
  // The second control is disabled and the third hidden, so Tab has to go from the first straight
  // to the fourth. At either end the answer is false and the focus stays.
  EnableWindow(edits[1], FALSE);
  ShowWindow(edits[2], SW_HIDE);
  vxh::SetTabOrderList(4, edits);
  SetFocus(edits[0]);
  ASSERT_EQ(GetFocus(), edits[0]);
  EXPECT_TRUE(vxh::MoveTabFocus(false));
  EXPECT_EQ(GetFocus(), edits[3]);
  EXPECT_FALSE(vxh::MoveTabFocus(false));
  EXPECT_TRUE(vxh::MoveTabFocus(true));
  EXPECT_EQ(GetFocus(), edits[0]);
  EXPECT_FALSE(vxh::MoveTabFocus(true));
  EXPECT_TRUE(vxh::InstallTabKeyHook());
  EXPECT_FALSE(vxh::InstallTabKeyHook());
  EXPECT_TRUE(vxh::RemoveTabKeyHook());
  EXPECT_FALSE(vxh::RemoveTabKeyHook());
  // Drops the list before TearDown destroys the windows in it, so no later call meets dead
  // handles.
  vxh::SetTabOrderList(0, nullptr);
  EXPECT_FALSE(vxh::MoveTabFocus(false));
}

TEST_F(SharedWindows, OldNtTimersAreThreadsAndRunOutAfter32) {
  vxh::SetWindowsVersionForTest(3, true);
  // Takes every slot. Only the first timer is short enough to tick during the test; the others
  // merely occupy their places.
  for (UINT_PTR id = 1; id <= vxh::kCompatTimerSlots; ++id)
    ASSERT_EQ(vxh::SetTimerCompat(parent_, id, id == 1 ? 10 : 100000, nullptr), id);
  EXPECT_EQ(vxh::SetTimerCompat(parent_, 99, 10, nullptr), 0u);
  MSG m;
  bool ticked = false;
  vxtest::pump_messages(5000, [&] {
    ticked = ticked || (PeekMessageA(&m, parent_, WM_TIMER, WM_TIMER, PM_REMOVE) && m.wParam == 1);
    return ticked;
  });
  EXPECT_TRUE(ticked);
  EXPECT_TRUE(vxh::KillTimerCompat(parent_, 5));
  // The second kill finds nothing, and the slot it freed is what lets timer 99 start now after
  // being refused above.
  EXPECT_FALSE(vxh::KillTimerCompat(parent_, 5));
  EXPECT_EQ(vxh::SetTimerCompat(parent_, 99, 100000, nullptr), 99u);
  // Ends the remaining timers while the old version is still pretended; the result is not checked
  // because number 5 is already gone.
  for (UINT_PTR id = 1; id <= vxh::kCompatTimerSlots; ++id) vxh::KillTimerCompat(parent_, id);
  EXPECT_TRUE(vxh::KillTimerCompat(parent_, 99));
  vxh::SetWindowsVersionForTest(0, false);
  EXPECT_EQ(vxh::SetTimerCompat(parent_, 7, 100000, nullptr), 7u);
  EXPECT_TRUE(vxh::KillTimerCompat(parent_, 7));
}

TEST_F(SharedWindows, CentringKeepsTheWindowOnScreen) {
  MoveWindow(parent_, 5, 5, 200, 100, FALSE);
  vxh::CenterWindowOnScreen(parent_);
  RECT r;
  GetWindowRect(parent_, &r);
  EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - 200) / 2);
  EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - 100) / 2);
  // Plain centring would put the left edge at -50, since the window is 100 wider than the screen.
  // It is held at 0 so that its beginning stays visible.
  MoveWindow(parent_, 5, 5, GetSystemMetrics(SM_CXSCREEN) + 100, 100, FALSE);
  vxh::CenterWindowOnScreen(parent_);
  GetWindowRect(parent_, &r);
  EXPECT_EQ(r.left, 0);

  // This popup has no frame while parent_ has a caption and borders, so equal client areas need a
  // larger outer size for parent_.
  HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 321, 123, nullptr, nullptr, nullptr, nullptr);
  vxh::SizeWindowToWindow(parent_, other, false);
  RECT a, b;
  GetClientRect(parent_, &a);
  GetClientRect(other, &b);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.bottom, b.bottom);
  EXPECT_EQ(vxh::DestroyWindowAndClear(&other), TRUE);
  EXPECT_EQ(other, nullptr);
  // The handle was cleared by the first call, which makes a second one harmless: it answers FALSE.
  EXPECT_EQ(vxh::DestroyWindowAndClear(&other), FALSE);
}

TEST(SharedPump, AQuitStaysForTheCallersLoop) {
  PostQuitMessage(3);
  vxh::PumpMessages();
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  // The quit message itself is kept, but its exit code is not: 3 was posted and 0 arrives. Taking
  // it out of the queue also keeps it from ending the message loop of a later test.
  EXPECT_EQ(m.wParam, 0u);
}

TEST(SharedProfiles, IconIndexByKindAndAnimation) {
  PROFILE p{};
  struct Case {
    INT32 kind, running;
    int still;
  } cases[] = {{1, 1, 1}, {1, 0, 0}, {6, 1, 1}, {3, 1, 7}, {7, 0, 6}, {2, 1, 0},
               {2, 0, 12}, {4, 1, 14}, {9, 0, 17}, {5, 1, 26}, {8, 1, 0}};
  for (const Case& c : cases) {
    p.Kind = c.kind, p.Running = c.running;
    EXPECT_EQ(vxh::GetProfileIconIndex(&p, false), c.still) << c.kind << "/" << c.running;
  }
  p.Kind = 3, p.Running = 1;
  vxh::GetProfileIconIndex(&p, false);  // restarts the animation
  std::vector<int> frames;
  for (int i = 0; i < 6; ++i) frames.push_back(vxh::GetProfileIconIndex(&p, true));
  // The running animation of kind 3 has five frames, 7 to 11, and the sixth call starts over at 7.
  EXPECT_EQ(frames, (std::vector<int>{7, 8, 9, 10, 11, 7}));
  p.Running = 0;
  EXPECT_EQ(vxh::GetProfileIconIndex(&p, true), 0);
  p.Kind = 1, p.Running = 1;
  // With the query answering true, a running profile of kind 1 shows icon 20 instead of 1. The
  // query is shared by the whole process, hence the reset to null afterwards.
  vxh::SetClusterProfileQuery([](PROFILE*) { return true; });
  EXPECT_EQ(vxh::GetProfileIconIndex(&p, false), 20);
  vxh::SetClusterProfileQuery(nullptr);
}

// A dialog that ends itself with a result once it runs.
INT_PTR CALLBACK ending_dialog(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Posted, because WM_INITDIALOG arrives while the dialog is still being created; destroying it
    // right there would pull the window away from the creating call.
    PostMessageA(dialog, WM_APP, 0, 0);
    return TRUE;
  }
  if (message == WM_APP) {
    // Stored before the window goes, so that the result is there when the waiting call sees the
    // dialog ended.
    vxh::SetModelessResult(42);
    DestroyWindow(dialog);
    return TRUE;
  }
  return FALSE;
}

TEST(SharedModeless, RunWithWaitDisablesTheOwnerAndAnswersTheResult) {
  HMODULE base = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
  ASSERT_NE(base, nullptr);
  vxh::SetLanguageResources(base, 1033);
  HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  LONG result = 0;
  // In the waiting form the dialog is already gone on return, so the handle is null and the
  // outcome comes through the result.
  EXPECT_EQ(vxh::RunModelessDialog(owner, ending_dialog, 31002, 0, SW_SHOW, true, &result), nullptr);
  EXPECT_EQ(result, 42);
  EXPECT_FALSE(vxh::ModelessRunning());
  EXPECT_TRUE(IsWindowEnabled(owner));

  // Without waiting, the caller gets the live dialog and the owner stays disabled until
  // CloseModelessDialog. The test pumps no messages in between, so the posted WM_APP does not end
  // the dialog first.
  HWND dialog = vxh::RunModelessDialog(owner, ending_dialog, 31002, 0, SW_SHOW, false, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_TRUE(vxh::ModelessRunning());
  vxh::CloseModelessDialog(owner, &dialog);
  EXPECT_EQ(dialog, nullptr);
  EXPECT_TRUE(IsWindowEnabled(owner));
  {
    vxtest::MessageBoxCatcher boxes;  // a missing template is reported
    EXPECT_EQ(vxh::RunModelessDialog(owner, ending_dialog, 31999, 0, SW_SHOW, true, &result), nullptr);
  }
  // A dialog that could not be created must not leave its owner disabled, or the user could no
  // longer reach that window.
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
  // Cleared before the library is freed, so the helpers do not keep a handle to an unloaded
  // module.
  vxh::SetLanguageResources(nullptr, 0);
  FreeLibrary(base);
}

}  // namespace
