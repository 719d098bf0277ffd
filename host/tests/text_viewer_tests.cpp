// The program's text viewer in this process, on a text of the test's own.
#include <gtest/gtest.h>

#include <string>

#include "ctlkit4.h"
#include "ctlkit4_text_view.h"
#include "option_dialog_ids.h"
#include "text_viewer.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {

class TextViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    ctlkit_ = LoadLibraryA(vxtest::product_file("ctlkit4.dll").c_str());
    auto init = reinterpret_cast<CtlKitInitializeProc>(
        reinterpret_cast<void*>(GetProcAddress(ctlkit_, MAKEINTRESOURCEA(CTLKIT4_ORDINAL_INITIALIZE))));
    ASSERT_TRUE(init && init(GetModuleHandleA(nullptr)));
    language_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    vxh::SetLanguageResources(language_, 1033);
    vxh::SetProgramFolderForTest(folder_.path() + "\\");
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
    vxh::SetProgramFolderForTest("");
    vxh::SetLanguageResources(nullptr, 0);
    // Other tests of this program count the library's initialisations.
    auto release = reinterpret_cast<CtlKitReleaseProc>(
        reinterpret_cast<void*>(GetProcAddress(ctlkit_, MAKEINTRESOURCEA(CTLKIT4_ORDINAL_RELEASE))));
    if (release) release(GetModuleHandleA(nullptr));
  }
  void Ini(const char* section, const char* key, const char* value) {
    WritePrivateProfileStringA(section, key, value, folder_.file("VEXLANE.INI").c_str());
  }
  HWND Open(const std::string& text) {
    record_ = {};
    record_.mode = 1;
    lstrcpynA(record_.path, folder_.write("report.txt", text).c_str(), MAX_PATH);
    lstrcpynA(record_.title, "Viewer", sizeof record_.title);
    dialog_ = CreateDialogIndirectParamA(vxh::LanguageModule(), vxh::LoadDialogTemplate(IDD_TEXT_VIEWER), nullptr,
                                         MegaViewDlg, reinterpret_cast<LPARAM>(&record_));
    ShowWindow(dialog_, SW_SHOW);
    return dialog_;
  }
  std::string Text(int id) {
    char text[128] = "";
    GetDlgItemTextA(dialog_, id, text, sizeof text);
    return text;
  }
  std::string DisplayFace() {
    HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageA(dialog_, IDC_VIEWER_TEXT, WM_GETFONT, 0, 0));
    LOGFONTA lf = {};
    GetObjectA(font, sizeof lf, &lf);
    return lf.lfFaceName;
  }
  void Find(const char* text) {
    SetDlgItemTextA(dialog_, IDC_VIEWER_FIND_TEXT, text);
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_VIEWER_FIND, BN_CLICKED), 0);
  }
  long Current() { return static_cast<long>(SendDlgItemMessageA(dialog_, IDC_VIEWER_TEXT, TVM_GETCURRENT, 0, 0)); }

  vxtest::TempFolder folder_;
  HMODULE ctlkit_ = nullptr, language_ = nullptr;
  HWND dialog_ = nullptr;
  vxh::ViewerRecord record_ = {};
};

TEST_F(TextViewer, APlainTextOpensInCourierAndACodedOneInTheChosenFace) {
  Ini("Report", "FontFace", "Times New Roman");
  Ini("Report", "FontSize", "12");
  ASSERT_NE(Open("plain\r\ntext\r\n"), nullptr);
  EXPECT_EQ(DisplayFace(), "Courier");
  EXPECT_EQ(Text(IDC_VIEWER_SIZE), "12");
  EXPECT_EQ(record_.tab_marks, 0u);
  EXPECT_EQ(record_.tab_count, 10);
  EXPECT_EQ(Text(IDOK), "Close");
  EXPECT_EQ(record_.loaded, 1u);
  DestroyWindow(dialog_);
  EXPECT_EQ(record_.closed, 1u);  // the geometry was saved on the way
  dialog_ = nullptr;

  ASSERT_NE(Open("\x02\x0A\x02\x14\r\nname\tcount\tshare\r\n"), nullptr);
  EXPECT_EQ(DisplayFace(), "Times New Roman");
  EXPECT_EQ(record_.tab_marks, 1u);
  ASSERT_EQ(record_.tab_count, 2);
  EXPECT_EQ(record_.tabs[0], 10);
  EXPECT_EQ(record_.tabs[1], 20);
  vxtest::take_screenshot("viewer_colour_coded_report");
}

TEST_F(TextViewer, FindSaysNotFoundAndAsksAtTheEnd) {
  std::string text;
  for (int k = 1; k <= 120; ++k) text += "line " + std::to_string(k) + (k == 50 ? " needle" : "") + "\r\n";
  ASSERT_NE(Open(text), nullptr);
  EXPECT_EQ(Text(IDC_VIEWER_PAGES), "2");  // a printed page holds 60 to 119 lines of this font
  vxtest::MessageBoxCatcher boxes(IDYES);
  Find("haystack");  // from the first line: nowhere
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Find");
  EXPECT_EQ(boxes.boxes()[0].text, "The text was not found.");
  EXPECT_EQ(Current(), 1);
  boxes.clear();
  Find("needle");
  EXPECT_EQ(Current(), 50);
  EXPECT_TRUE(boxes.boxes().empty());
  vxtest::take_screenshot("viewer_find");
  Find("needle");  // nothing after it: go on from the start?
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Find");
  EXPECT_EQ(boxes.boxes()[0].text, "The end of the report was reached. Go on from the start?");
  EXPECT_EQ(Current(), 50);  // found again from the start
  boxes.clear();
  boxes.set_answer(IDNO);
  Find("haystack");  // after a match: the question, and No stops
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(Current(), 50);
}

TEST_F(TextViewer, AStoredWindowWiderThanTheScreenOpensAtTheScreensWidth) {
  Ini("Report", "WindowLeft", "10");
  Ini("Report", "WindowTop", "10");
  Ini("Report", "WindowWidth", "99999");
  Ini("Report", "WindowHeight", "700");
  ASSERT_NE(Open("text\r\n"), nullptr);
  RECT r, desk;
  GetWindowRect(dialog_, &r);
  GetClientRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(r.right - r.left, desk.right);
  EXPECT_EQ(r.bottom - r.top, 700);
}

}  // namespace
