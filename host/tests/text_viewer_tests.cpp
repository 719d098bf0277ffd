// The program's text viewer in this process, on a text of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include <windows.h>

#include <commdlg.h>

#include "ctlkit4.h"
#include "ctlkit4_text_view.h"
#include "option_dialog_ids.h"
#include "text_viewer.h"
#include "vx_language_resources.h"
#include "vx_messages.h"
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

  // Presses Save and plays the user in the Save As dialog from another
  // thread: picks filter `filter` (1 or 2), types `name` and saves, or
  // cancels when `name` is null. The dialog's folder comes back in *folder.
  // With `close_first` the viewer is told to close while the dialog is up.
  void SaveAs(int filter, const char* name, std::string* folder = nullptr, bool close_first = false) {
    std::atomic<bool> stop{false};
    std::thread user([&] {
      for (int i = 0; i < 600 && !stop; ++i, Sleep(50)) {
        HWND box = FindWindowA(nullptr, "Save the Report Text As");
        DWORD pid = 0;
        if (!box || (GetWindowThreadProcessId(box, &pid), pid != GetCurrentProcessId()) || !IsWindowVisible(box))
          continue;
        if (close_first) PostMessageA(dialog_, WM_CLOSE, 0, 0);
        if (folder) {
          char here[MAX_PATH] = "";
          SendMessageA(box, CDM_GETFOLDERPATH, sizeof here, reinterpret_cast<LPARAM>(here));
          *folder = here;
        }
        if (name) {
          HWND types = GetDlgItem(box, 0x470 /* cmb1 */);
          SendMessageA(types, CB_SETCURSEL, filter - 1, 0);
          SendMessageA(box, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELENDOK), reinterpret_cast<LPARAM>(types));
          SetDlgItemTextA(box, 0x47C /* cmb13 */, name);
          SetDlgItemTextA(box, 0x480 /* edt1 */, name);
        }
        PostMessageA(box, WM_COMMAND, name ? IDOK : IDCANCEL, 0);
        return;
      }
      ADD_FAILURE() << "no Save As dialog";
    });
    SendMessageA(dialog_, WM_COMMAND, MAKEWPARAM(IDC_VIEWER_SAVE, BN_CLICKED), 0);
    stop = true;
    user.join();
  }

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

// Save drives the real Save As dialog: it opens in the program's REPORTS
// folder, the first filter writes plain text with the tabs expanded and
// no blank lines, the second the lines with their codes, a long line goes
// whole, Cancel writes nothing and says nothing, and a file that cannot be
// written is reported.
TEST_F(TextViewer, SaveAsWritesTheChosenKindOfTextInTheReportsFolder) {
  const std::string longest(5000, 'x');
  ASSERT_NE(Open("a\tb\r\n\r\n\x01\x05red\x01\x01 plain\r\n" + longest + "\r\n"), nullptr);
  const std::string reports = folder_.path() + "\\REPORTS";
  const struct {
    int filter;
    const char* name;
    std::string content;
  } cases[] = {
      {1, "plain.txt", "a       b\r\nred plain\r\n" + longest + "\r\n"},
      {2, "coded.txt", "a\tb\r\n\x01\x05red\x01\x01 plain\r\n" + longest + "\r\n"},
  };
  vxtest::MessageBoxCatcher boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder;
    SaveAs(c.filter, c.name, &folder);
    EXPECT_EQ(lstrcmpiA(folder.c_str(), reports.c_str()), 0) << folder;
    ASSERT_TRUE(folder_.exists("REPORTS\\" + std::string(c.name)));
    const std::string saved = folder_.read("REPORTS\\" + std::string(c.name));
    EXPECT_TRUE(saved == c.content) << saved.substr(0, 40);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, IDC_VIEWER_SAVE)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, IDOK)));
  }
  EXPECT_TRUE(boxes.boxes().empty());

  SaveAs(1, nullptr);
  EXPECT_TRUE(boxes.boxes().empty());

  // A file another program holds open cannot be replaced.
  const std::string locked = folder_.write("REPORTS\\locked.txt", "old\r\n");
  HANDLE held = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  SaveAs(1, "locked.txt");
  CloseHandle(held);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].caption, "Save Failed");
  EXPECT_EQ(folder_.read("REPORTS\\locked.txt"), "old\r\n");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog_, IDC_VIEWER_SAVE)));
}

// Opened modeless, the viewer leaves its owner enabled, is the program's
// current modeless dialog and the only modeless viewer, works on its own
// copy of the record, and on close saves its geometry and destroys itself;
// a close that comes while its Save As is up waits until the file is saved.
TEST_F(TextViewer, AModelessViewerDestroysItselfOnCloseAndLetsASaveFinishFirst) {
  HWND owner = CreateWindowA("STATIC", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
  vxh::ViewerRecord record = {};
  record.mode = 1;
  lstrcpynA(record.path, folder_.write("log.txt", "a\tb\r\n").c_str(), MAX_PATH);
  lstrcpynA(record.title, "Log", sizeof record.title);
  HWND viewer = vxh::OpenModelessViewer(owner, record);
  ASSERT_NE(viewer, nullptr);
  EXPECT_TRUE(IsWindowVisible(viewer));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetWindow(viewer, GW_OWNER), owner);
  EXPECT_EQ(vxh::current_modeless_dialog(), viewer);
  EXPECT_EQ(vxh::ModelessViewer(), viewer);
  EXPECT_EQ(vxh::OpenModelessViewer(owner, record), viewer);  // brought forward, not a second one
  // A modal viewer (the scheduler dialog's View Log) opens and closes beside
  // it and leaves its font and counters alone.
  HFONT font = reinterpret_cast<HFONT>(SendDlgItemMessageA(viewer, IDC_VIEWER_TEXT, WM_GETFONT, 0, 0));
  ASSERT_NE(Open("one\r\ntwo\r\nthree\r\n"), nullptr);
  DestroyWindow(dialog_);
  dialog_ = nullptr;
  LOGFONTA lf = {};
  EXPECT_NE(GetObjectA(font, sizeof lf, &lf), 0);  // not deleted with the other viewer's
  SendMessageA(viewer, WM_USER + 101, 0, 0);
  char lines[16] = "";
  GetDlgItemTextA(viewer, IDC_VIEWER_LINES, lines, sizeof lines);
  EXPECT_STREQ(lines, "1");
  Ini("Report", "WindowWidth", "0");
  SendMessageA(viewer, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(viewer));
  EXPECT_EQ(vxh::ModelessViewer(), nullptr);
  EXPECT_EQ(vxh::current_modeless_dialog(), nullptr);
  EXPECT_GT(GetPrivateProfileIntA("Report", "WindowWidth", 0, folder_.file("VEXLANE.INI").c_str()), 0);
  EXPECT_EQ(record.closed, 0u);  // the caller's record is not the viewer's

  dialog_ = vxh::OpenModelessViewer(owner, record);
  ASSERT_NE(dialog_, nullptr);
  SaveAs(1, "kept.txt", nullptr, true);
  EXPECT_EQ(folder_.read("REPORTS\\kept.txt"), "a       b\r\n");
  vxtest::pump_messages(10000, [&] { return !IsWindow(dialog_); });
  EXPECT_FALSE(IsWindow(dialog_));
  EXPECT_EQ(vxh::ModelessViewer(), nullptr);
  dialog_ = nullptr;
  DestroyWindow(owner);
}

}  // namespace
