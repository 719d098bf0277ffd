// The shared dialog pieces of the module, compiled in with the language
// strings of the installed ENGLISH.LNG.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "log_identity.h"
#include "language.h"
#include "module_state.h"
#include "small_dialogs.h"
#include "vx_language_resources.h"
#include "vx_testkit.h"

namespace {

// Supplies a bare parent window with one edit field in place of a real dialog; control lookup by
// id works for any parent window.
class SmallDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loaded as data, the library gives up its resources without any of its code being run.
    language_ = LoadLibraryExA(vxtest::product_file("ENGLISH.LNG").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(language_, nullptr);
    vxlog::RegisterModuleIdentity(vxlog::kLogModuleIdentity);
    vxlog::module().language = language_;
    vxh::SetLanguageResources(language_, 0);
    window_ = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu argument carries the control id, which is how the checked
    // function finds this field.
    edit_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, window_,
                            reinterpret_cast<HMENU>(kField), nullptr, nullptr);
  }
  // Destroying the parent destroys the edit field with it.
  void TearDown() override {
    DestroyWindow(window_);
    vxh::SetLanguageResources(nullptr, 0);
    vxlog::module().language = nullptr;
    FreeLibrary(language_);
  }
  static constexpr int kField = 100;
  HMODULE language_ = nullptr;
  HWND window_ = nullptr;
  HWND edit_ = nullptr;
};

// The single-space rows fix two rules. With kNoBlanks and kRequired the spaces message wins, and
// with kRequired but not kNoBlanks a space counts as filled in. Eleven letters against a limit of
// 10 fail even with no checks asked for.
TEST_F(SmallDialogs, AFieldIsCheckedInOrderAndTheFirstFailureIsShown) {
  using namespace vxlog;
  const struct {
    const char* text;
    int max_length;
    int checks;
    const char* message;  // null: the field passes
  } cases[] = {
      {"abc", 10, kRequired | kNoBlanks | kNoCommas, nullptr},
      {"", 10, 0, nullptr},
      {"abcdefghijk", 10, 0, "The string 'abcdefghijk' is too long.  Please shorten it."},
      {" ", 10, kNoBlanks | kRequired, "The string ' ' contains spaces.  Please eliminate them."},
      {" ", 10, kNoCommas | kRequired, nullptr},
      {"a,b", 10, kNoCommas, "The string 'a,b' contains commas.  Please eliminate them."},
      {"", 10, kRequired, "This string must be filled in.  Please enter something here."},
  };
  for (const auto& c : cases) {
    // Made anew for each row, so the box count starts at zero.
    vxtest::MessageBoxCatcher boxes;
    SetWindowTextA(edit_, c.text);
    // The starting text shows that a passing empty field really overwrites the buffer with "".
    char out[64] = "unchanged";
    const int passed = GetCheckedDlgItemText(window_, kField, out, c.max_length, c.checks);
    EXPECT_EQ(passed, c.message ? 0 : 1) << "'" << c.text << "'";
    if (c.message) {
      ASSERT_EQ(boxes.boxes().size(), 1u) << c.text;
      EXPECT_EQ(boxes.boxes()[0].text, c.message);
      EXPECT_EQ(boxes.boxes()[0].caption, "Vexlanes");
    } else {
      EXPECT_TRUE(boxes.boxes().empty());
      EXPECT_STREQ(out, c.text);
    }
  }
}

TEST_F(SmallDialogs, ATabbedRowFillsOneColumnPerPartAndRunsOfTabsCountAsOne) {
  HWND list = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 300, 100, window_, nullptr, nullptr,
                              nullptr);
  ASSERT_NE(list, nullptr);
  // Report view shows subitems through columns, so all three must exist before rows are added.
  for (int c = 0; c < 3; ++c) {
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH;
    column.cx = 80;
    SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
  }
  // The return value is the new row's index, 0 and then 1.
  EXPECT_EQ(vxlog::AddTabbedListRow(list, "first\tsecond"), 0);
  // The double tab doesn't leave an empty cell: "b" lands in column 1 and "c" in column 2.
  EXPECT_EQ(vxlog::AddTabbedListRow(list, "a\t\tb\tc"), 1);
  // The row travels in the message's WPARAM and the column in iSubItem; a cell without text reads
  // back as "".
  auto cell = [&](int row, int column) {
    char text[64] = "";
    LVITEMA item = {};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
    return std::string(text);
  };
  EXPECT_EQ(cell(0, 1), "second");
  EXPECT_EQ(cell(1, 0), "a");
  EXPECT_EQ(cell(1, 1), "b");
  EXPECT_EQ(cell(1, 2), "c");
}

}  // namespace
