// The style wizard driven as a user drives it, under the test display: the
// wizard runs in the test's thread, a second thread works its pages through
// their controls and notifications and reports what it saw.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <map>
#include <string>

#include "option_dialog_ids.h"
#include "style_preview.h"
#include "style_settings.h"
#include "style_wizard.h"
#include "vic32_binding.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {

// Milliseconds. poll sleeps 20 at a time, so this gives 500 tries, plus whatever time the
// condition itself takes.
constexpr int kBound = 10000;
constexpr int kFinishButton = 12325;  // the property sheet's Finish button

// What the driving thread saw, checked in the test's thread.
using Seen = std::map<std::string, std::string>;

// Returns as soon as the condition holds. The check after the loop catches a change during the
// last sleep, and makes a bound under 20 still test the condition once.
bool poll(const std::function<bool()>& done, int bound = kBound) {
  for (int i = 0; i < bound / 20; ++i) {
    if (done()) return true;
    Sleep(20);
  }
  return done();
}

struct Sheet {
  HWND sheet;
  // Asked of the sheet on each use, because next() changes the answer. An id that belongs to
  // another page therefore finds no control.
  HWND page() const { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  HWND item(int id) const { return GetDlgItem(page(), id); }
  // Controls changed by message do not tell their parent, so the notification is sent by hand.
  // Sending to the wizard's thread waits for its handler, so the result can be read on the next
  // line.
  void command(int id, int code) const {
    SendMessageA(page(), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(item(id)));
  }
  void click(int id) const { command(id, BN_CLICKED); }
  // The state goes in before the click notification, so that the page's handler already reads the
  // new one.
  void set_check(int id, bool on) const {
    SendMessageA(item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    click(id);
  }
  bool checked(int id) const { return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool enabled(int id) const { return IsWindowEnabled(item(id)) != FALSE; }
  std::string text(int id) const { return vxtest::window_text(item(id)); }
  // Characters go in one by one as WM_CHAR, so the field can refuse or change each, which set_text
  // would bypass. The cast keeps a character above 0x7F from being sign-extended.
  void type(int id, const char* chars) const {
    for (const char* c = chars; *c; ++c) SendMessageA(item(id), WM_CHAR, static_cast<unsigned char>(*c), 1);
  }
  void set_text(int id, const char* text) const { SetWindowTextA(item(id), text); }
  // False when the page has not changed within kBound, as when a page refuses to be left.
  bool next() const {
    HWND before = page();
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    return poll([&] { return page() != before; });
  }
  bool finish_enabled() const { return IsWindowEnabled(GetDlgItem(sheet, kFinishButton)) != FALSE; }
  void shot(const std::string& name) const {
    RedrawWindow(sheet, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    vxtest::take_screenshot(name);
  }
  void select_style(const char* name) const {
    // Starting at -1 searches the list from its top. A name that is not there gives -1 again, and
    // LB_SETCURSEL with -1 clears the selection.
    LRESULT i = SendMessageA(item(IDC_STYLE_NAMES), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(name));
    SendMessageA(item(IDC_STYLE_NAMES), LB_SETCURSEL, i, 0);
    command(IDC_STYLE_NAMES, LBN_SELCHANGE);
  }
  std::string list() const {
    std::string all;
    HWND l = item(IDC_STYLE_NAMES);
    // Names in the order the list box shows them, joined as "Blue,Green,Red". LB_GETTEXT takes no
    // buffer size, so a name has to fit in 299 characters.
    for (int i = 0; i < SendMessageA(l, LB_GETCOUNT, 0, 0); ++i) {
      char t[300] = {};
      SendMessageA(l, LB_GETTEXT, i, reinterpret_cast<LPARAM>(t));
      all += std::string(i ? "," : "") + t;
    }
    return all;
  }
};

// The wizard's window: a dialog of this process with the wizard buttons
// (the sheet takes the caption of its page).
HWND find_wizard() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND w, LPARAM out) -> BOOL {
        // Message boxes and other dialogs share the class #32770, so the Finish button is what
        // tells the wizard apart. Hidden windows are passed over, so the driver does not start on
        // a sheet that is not shown yet.
        if (vxtest::window_of_this_process(w) && vxtest::window_class(w) == "#32770" && IsWindowVisible(w) &&
            GetDlgItem(w, kFinishButton)) {
          *reinterpret_cast<HWND*>(out) = w;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Gives each test a folder of its own, holding a copy of BASE.RSL and the Style.ini the wizard
// reads and writes. The profile functions cache files, so the raw text and the cached keys are
// kept in step by flushing around direct reads and writes.
class StyleWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CopyFileA(vxtest::product_file("BASE.RSL").c_str(), dir_.file("BASE.RSL").c_str(), FALSE));
    base_ = LoadLibraryA(dir_.file("BASE.RSL").c_str());
    ASSERT_NE(base_, nullptr);
    vxh::SetLanguageResources(base_, 1033);
    vxh::SetProgramFolderForTest(dir_.path() + "\\");  // no VIC32.DLL here
    vxh::Vic32Binding_Unload();
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
  }
  void TearDown() override {
    // All three null flushes the cached profile file while its folder still exists.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_path().c_str());
    vxh::SetLanguageResources(nullptr, 0);
    // Freed only after the language resources stop referring to it, and before dir_ goes, since a
    // loaded file cannot be deleted.
    FreeLibrary(base_);
    vxh::SetProgramFolderForTest("");
  }
  std::string ini_path() { return dir_.file("Style.ini"); }
  // Writes the file directly and then flushes, so that the next profile call reads this text and
  // not a cached older one.
  void ini(const std::string& text) {
    dir_.write("Style.ini", text);
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_path().c_str());
  }
  // Flushes first, so that the raw text includes the latest key writes. A file that was never made
  // reads as empty.
  std::string ini() {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_path().c_str());
    return dir_.exists("Style.ini") ? dir_.read("Style.ini") : "";
  }
  // The default tells a missing key from an empty one: Background Filename is expected to be
  // present with no value, and an empty default would hide its absence.
  std::string key(const char* section, const char* k) {
    char v[300] = {};
    GetPrivateProfileStringA(section, k, "<absent>", v, sizeof v, ini_path().c_str());
    return v;
  }

  // Runs the wizard here while drive works it from another thread; the
  // wizard is cancelled when drive leaves it open.
  Seen run(const std::function<void(const Sheet&, Seen&)>& drive) {
    boxes_.clear();
    // The async policy matters: a deferred task would start only at get(), which is not reached
    // until the wizard has closed, and nothing would be there to close it.
    auto driver = std::async(std::launch::async, [&] {
      Seen seen;
      HWND sheet = nullptr;
      // Given longer on a busy machine: a wizard that opens after the driver
      // gave up would hold the test's thread for good.
      poll([&] { return (sheet = find_wizard()) != nullptr; }, 6 * kBound);
      seen["opened"] = sheet ? "yes" : "no";
      if (!sheet) return seen;
      Sheet s{sheet};
      // The driving function looks up controls on the current page, so it starts only once the
      // sheet reports one.
      poll([&] { return s.page() != nullptr; });
      drive(s, seen);
      // After a successful Finish the window is gone and this is skipped. Otherwise Cancel is what
      // lets RunStyleWizard return. It is posted so that the driver goes on to its bounded wait.
      if (IsWindow(sheet)) PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      seen["closed"] = vxtest::wait_window_gone(sheet, kBound) ? "yes" : "no";
      return seen;
    });
    // Blocks in the wizard's message loop, which also serves the driver's sent messages. get()
    // then joins the thread, so the map is never used by two threads at once.
    vxh::RunStyleWizard(nullptr);
    return driver.get();
  }

  vxtest::TempFolder dir_;
  HMODULE base_ = nullptr;
  // Answers No, so a question about overwriting is refused, and keeps each box's text and caption
  // for the checks.
  vxtest::MessageBoxCatcher boxes_{IDNO};
};

// No Style.ini is written first, so there is nothing to modify and the wizard has to start in new
// mode. The pages are left as they come, and the saved values are the defaults of a new style.
TEST_F(StyleWizard, ANewStyleInAnEmptyFileIsSavedWithTheNewStyleValues) {
  Seen seen = run([](const Sheet& s, Seen& seen) {
    seen["new mode"] = s.checked(IDC_STYLE_NEW) && !s.enabled(IDC_STYLE_MODIFY) ? "yes" : "no";
    // Two flags written as digits: "00" means both buttons are disabled.
    seen["delete, rename"] = std::to_string(s.enabled(IDC_STYLE_DELETE)) + std::to_string(s.enabled(IDC_STYLE_RENAME));
    s.shot("style_wizard_1_choose");
    const char* names[] = {"style_wizard_2_colors", "style_wizard_3_fonts", "style_wizard_4_table",
                           "style_wizard_5_layout", "style_wizard_6_save"};
    for (const char* n : names) {
      // Leaving early lets run() cancel the wizard. The entries not yet recorded then read as
      // empty strings, and the expectations on them fail in the test's thread.
      if (!s.next()) return;
      s.shot(n);
    }
    seen["finish before a name"] = poll([&] { return !s.finish_enabled(); }) ? "disabled" : "enabled";
    s.set_text(IDC_STYLE_SAVE_NAME, "Blue");
    // Sent by hand because the text was set by program and not typed. The Finish button is then
    // polled, since its state may change a little after the notification returns.
    s.command(IDC_STYLE_SAVE_NAME, CBN_EDITCHANGE);
    seen["finish with a name"] = poll([&] { return s.finish_enabled(); }) ? "enabled" : "disabled";
    SendMessageA(s.sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
  });
  EXPECT_EQ(seen["opened"], "yes");
  EXPECT_EQ(seen["closed"], "yes");
  EXPECT_EQ(seen["new mode"], "yes");
  EXPECT_EQ(seen["delete, rename"], "00");
  EXPECT_EQ(seen["finish before a name"], "disabled");
  EXPECT_EQ(seen["finish with a name"], "enabled");
  // Searching backwards from position 0 can match only there, so this asks whether the file starts
  // with the list and the style's section, in that order.
  EXPECT_EQ(ini().rfind("[Vexlanes Styles]\r\nStyle 1=Blue\r\n[Blue]\r\n", 0), 0u) << ini();
  const std::pair<const char*, const char*> expected[] = {
      {"Page Background Color", "80FFFF"}, {"Title Text Color", "0000FF"}, {"Title Font", "Times New Roman"},
      {"Table Columns", "012"}, {"Sort By", "0"}, {"Number Alignment", "LEFT"}, {"Frame Page", "1"},
      {"Separate Files", "PER_REPORT"}, {"Frame Width", "1"}, {"TOC Width", "20"}, {"Background Filename", ""}};
  for (auto& e : expected) EXPECT_EQ(key("Blue", e.first), e.second) << e.first;
  EXPECT_TRUE(boxes_.boxes().empty());
}

// The test chooses nothing on the first page: the file's only style is taken for modifying, so the
// pages start from Old's values and Finish writes back to Old.
TEST_F(StyleWizard, FieldsCorrectWhatIsTypedAndTheSavedStyleCarriesIt) {
  ini("[Vexlanes Styles]\r\nStyle 1=Old\r\n[Old]\r\nLogo Filename=VXLOGO.GIF\r\nBackground Filename=paper.jpg\r\n"
      "Sort By=0\r\nPage Background Color=FFFFE0\r\nOdd Row Background Color=E0E0E0\r\nSub Title Background Color=000080\r\n"
      "Sub Title Text Color=FFFFFF\r\nTitle Background Color=C0C0FF\r\n");
  Seen seen = run([](const Sheet& s, Seen& seen) {
    s.next();  // colours
    seen["background"] = s.checked(IDC_STYLE_BACK_IMAGE) && !s.enabled(IDC_STYLE_COLOR_TEXT_FIRST) ? "image" : "colour";
    // The colour fields have consecutive ids: the first is the page background and the sixth the
    // title text.
    const int title_text = IDC_STYLE_COLOR_TEXT_FIRST + 5;
    s.set_text(title_text, "");
    // The g is no hex digit and is dropped, and the rest is put in capitals, leaving "AB".
    s.type(title_text, "gab");
    seen["typed"] = s.text(title_text);
    // A short value is filled with zeros on the left when the field loses the focus: FF becomes
    // 0000FF, which is blue.
    s.set_text(title_text, "FF");
    s.command(title_text, EN_KILLFOCUS);
    seen["left"] = s.text(title_text);
    // Choosing a colour replaces the image background, so paper.jpg is gone from the saved style
    // and Background Filename ends up empty.
    s.click(IDC_STYLE_BACK_COLOR);
    s.set_text(IDC_STYLE_COLOR_TEXT_FIRST, "FFE0C0");  // the page background
    s.next();  // fonts
    seen["font shown"] = s.text(IDC_STYLE_FONT_TITLE);
    s.next();  // table
    // Corrected at once, with no loss of focus: 9 becomes 5, and 5 is what gets saved.
    s.set_text(IDC_STYLE_FRAME_WIDTH, "9");
    seen["frame width"] = s.text(IDC_STYLE_FRAME_WIDTH);
    // Shown before the others are hidden, so that column 3 is the one left when 0, 1 and 2 are
    // gone.
    s.set_check(IDC_STYLE_COLUMN_FIRST + 3, true);   // User Session Percent shown
    s.set_check(IDC_STYLE_COLUMN_FIRST + 0, false);  // Hits, the sort column, hidden
    // Hiding the sort column passes the sort on to column 1 and disables the hidden column's own
    // sort button.
    seen["sort moved"] = s.checked(IDC_STYLE_SORT_FIRST + 1) && !s.checked(IDC_STYLE_SORT_FIRST) &&
                                 !s.enabled(IDC_STYLE_SORT_FIRST) ? "yes" : "no";
    s.set_check(IDC_STYLE_COLUMN_FIRST + 1, false);
    s.set_check(IDC_STYLE_COLUMN_FIRST + 2, false);
    s.set_check(IDC_STYLE_COLUMN_FIRST + 3, false);  // the last one shown stays
    seen["last column"] = s.checked(IDC_STYLE_COLUMN_FIRST + 3) ? "kept" : "gone";
    // With 3 kept, showing 2 and 0 again gives the saved "023". Column 1 stays hidden, and the
    // sort is then set to column 2 explicitly.
    s.set_check(IDC_STYLE_COLUMN_FIRST + 2, true);
    s.set_check(IDC_STYLE_COLUMN_FIRST + 0, true);
    s.set_check(IDC_STYLE_SORT_FIRST + 2, true);
    s.shot("style_wizard_4_table_sorted_by_user");
    s.next();  // layout
    // One value below the range and one above: 2 is raised to 5, and 80 lowered to 50. The last
    // one, 50, is what the file gets.
    for (const char* toc : {"2", "80"}) {
      s.set_text(IDC_STYLE_TOC_WIDTH, toc);
      s.command(IDC_STYLE_TOC_WIDTH, EN_KILLFOCUS);
      seen[std::string("toc ") + toc] = s.text(IDC_STYLE_TOC_WIDTH);
    }
    s.set_check(IDC_STYLE_ALIGN_RIGHT, true);
    // Without a frame page the TOC width is disabled, yet its value is still saved.
    s.set_check(IDC_STYLE_FRAME_PAGE, false);
    seen["frame controls"] = s.enabled(IDC_STYLE_TOC_WIDTH) ? "enabled" : "disabled";
    seen["logo name"] = s.text(IDC_STYLE_LOGO_NAME);
    s.next();  // save: modify mode selects the style's name
    seen["save name"] = s.text(IDC_STYLE_SAVE_NAME);
    SendMessageA(s.sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
  });
  EXPECT_EQ(seen["closed"], "yes");
  EXPECT_EQ(seen["background"], "image");
  EXPECT_EQ(seen["typed"], "AB");
  EXPECT_EQ(seen["left"], "0000FF");
  EXPECT_EQ(seen["frame width"], "5");
  EXPECT_EQ(seen["sort moved"], "yes");
  EXPECT_EQ(seen["font shown"], "Arial");  // the section names no font: the readers' default
  EXPECT_EQ(seen["last column"], "kept");
  EXPECT_EQ(seen["frame controls"], "disabled");
  EXPECT_EQ(seen["toc 2"], "5");
  EXPECT_EQ(seen["toc 80"], "50");
  EXPECT_EQ(seen["logo name"], "");  // no image library: nothing shown
  EXPECT_EQ(seen["save name"], "Old");
  EXPECT_TRUE(boxes_.boxes().empty());  // modify mode overwrites without asking
  EXPECT_EQ(key("Old", "Title Text Color"), "0000FF");
  EXPECT_EQ(key("Old", "Frame Width"), "5");
  EXPECT_EQ(key("Old", "Table Columns"), "023");
  EXPECT_EQ(key("Old", "Page Background Color"), "FFE0C0");
  EXPECT_EQ(key("Old", "Frame Page"), "0");
  EXPECT_EQ(key("Old", "Sort By"), "2");
  EXPECT_EQ(key("Old", "TOC Width"), "50");
  EXPECT_EQ(key("Old", "Number Alignment"), "RIGHT");
  // Saved without the image library, image names and all.
  EXPECT_EQ(key("Old", "Logo Filename"), "vxlogo.gif");
  EXPECT_EQ(key("Old", "Background Filename"), "");
  // Left for the report made in this style and opened in a browser.
  CreateDirectoryA(VX_WIZARD_STYLE_DIR, nullptr);
  // Replaces the copy of an earlier run. The folder may exist already, so only this copy is
  // checked, and it fails if the folder could not be made.
  EXPECT_TRUE(CopyFileA(ini_path().c_str(), VX_WIZARD_STYLE_DIR "\\Style.ini", FALSE));
}

TEST_F(StyleWizard, DeleteAndRenameOnTheFirstPageTouchOnlyTheirStyle) {
  // The font values "[Blue]" and "[Green]" look like section headers on purpose: deleting Blue and
  // renaming Green must leave them alone. The list box sorts the names, while the file keeps its
  // own order and closes the gap in the numbers, so Style 3=Green ends as Style 2=Teal.
  ini("[Vexlanes Styles]\r\nStyle 1=Red\r\nStyle 2=Blue\r\nStyle 3=Green\r\n"
      "[Red]\r\nTitle Font=[Blue]\r\n[Blue]\r\nSort By=3\r\n[Green]\r\nSort By=2\r\nTitle Font=[Green]\r\n");
  Seen seen = run([](const Sheet& s, Seen& seen) {
    seen["first"] = s.list();
    s.select_style("Blue");
    s.click(IDC_STYLE_DELETE);
    seen["after delete"] = s.list();
    auto rename_to = [&](const char* name) {
      s.select_style("Green");
      // Posted, because the handler runs a modal dialog: a sent message would not return until
      // that dialog closed, and this thread is the one that has to work it.
      PostMessageA(s.page(), WM_COMMAND, MAKEWPARAM(IDC_STYLE_RENAME, BN_CLICKED),
                   reinterpret_cast<LPARAM>(s.item(IDC_STYLE_RENAME)));
      vxtest::WindowQuery q;
      q.title = "Rename Style";
      q.process_id = GetCurrentProcessId();
      HWND dialog = vxtest::wait_for_window(q, kBound);
      if (!dialog) return;
      seen["rename shows"] = vxtest::window_text(GetDlgItem(dialog, IDC_STYLE_OLD_NAME));
      seen["ok before typing"] = IsWindowEnabled(GetDlgItem(dialog, IDOK)) ? "enabled" : "disabled";
      SetDlgItemTextA(dialog, IDC_STYLE_NEW_NAME, name);
      if (std::string(name) == "Teal") s.shot("style_wizard_rename");
      // Posted as well, since a refusal puts up a message box before the handler returns.
      PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      vxtest::wait_window_gone(dialog, kBound);
    };
    rename_to("Red");  // in use: refused with a box
    seen["after refused rename"] = s.list();
    rename_to("Teal");
    // The dialog can be gone a moment before the list has been filled again.
    poll([&] { return s.list() == "Red,Teal"; });
    seen["after rename"] = s.list();
  });
  EXPECT_EQ(seen["first"], "Blue,Green,Red");
  EXPECT_EQ(seen["after delete"], "Green,Red");
  EXPECT_EQ(seen["rename shows"], "Green");
  EXPECT_EQ(seen["ok before typing"], "disabled");
  EXPECT_EQ(seen["after refused rename"], "Green,Red");
  EXPECT_EQ(seen["after rename"], "Red,Teal");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_NE(boxes_.boxes()[0].text.find("already exists"), std::string::npos) << boxes_.boxes()[0].text;
  EXPECT_EQ(ini(), "[Vexlanes Styles]\r\nStyle 1=Red\r\nStyle 2=Teal\r\n"
                   "[Red]\r\nTitle Font=[Blue]\r\n[Teal]\r\nSort By=2\r\nTitle Font=[Green]\r\n");
}

TEST_F(StyleWizard, ANewStyleUnderAnExistingNameAsksFirstAndStaysOpenOnNo) {
  const std::string before = "[Vexlanes Styles]\r\nStyle 1=Blue\r\n[Blue]\r\nSort By=3\r\n";
  ini(before);
  Seen seen = run([](const Sheet& s, Seen& seen) {
    // The file already holds a style, so new mode has to be chosen. Without it, saving as Blue
    // would be a plain modification and ask nothing.
    s.click(IDC_STYLE_NEW);
    // Five presses lead from the first page to the sixth, where the name is given.
    for (int i = 0; i < 5; ++i) s.next();
    s.set_text(IDC_STYLE_SAVE_NAME, "Blue");
    s.command(IDC_STYLE_SAVE_NAME, CBN_EDITCHANGE);
    poll([&] { return s.finish_enabled(); });
    // Sent, so it returns only after the question has been answered No, and the next line sees the
    // outcome. The wizard is still open then, and run() cancels it.
    SendMessageA(s.sheet, PSM_PRESSBUTTON, PSBTN_FINISH, 0);
    seen["open after no"] = IsWindow(s.sheet) && s.page() ? "yes" : "no";
  });
  EXPECT_EQ(seen["open after no"], "yes");
  ASSERT_EQ(boxes_.boxes().size(), 1u);
  EXPECT_EQ(boxes_.boxes()[0].text, "Blue already existed, do you want to overwrite it?");
  EXPECT_EQ(boxes_.boxes()[0].caption, "Vexlanes Style Widzard");
  EXPECT_EQ(ini(), before);
}

// ---- The preview, painted into a bitmap of our own ------------------------

struct Canvas {
  static constexpr int kW = 200, kH = 260;
  HDC dc = CreateCompatibleDC(nullptr);
  DWORD* bits = nullptr;
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas() {
    BITMAPINFO info = {};
    // The negative height puts the top row first in memory, so at() can index from the top. At 32
    // bits a pixel the rows need no padding: point (20, 140) is bits[140 * 200 + 20].
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, -kH, 1, 32, BI_RGB};
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    old = SelectObject(dc, bitmap);
  }
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // GDI may still hold drawing calls in a batch, so they are flushed before the memory is read. A
  // pixel is stored as 0x00RRGGBB while a COLORREF is 0x00BBGGRR, hence the swap through RGB.
  COLORREF at(int x, int y) {
    GdiFlush();
    DWORD p = bits[y * kW + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
};

// The order is a rotation: it starts at the letter of the sort column and wraps round, so column 2
// gives C, D, A, B.
TEST(StylePreview, RowsFollowTheSortColumn) {
  EXPECT_EQ(vxh::PreviewRowOrder(0), "ABCD");
  EXPECT_EQ(vxh::PreviewRowOrder(1), "BCDA");
  EXPECT_EQ(vxh::PreviewRowOrder(2), "CDAB");
  EXPECT_EQ(vxh::PreviewRowOrder(3), "DABC");
}

TEST(StylePreview, FrameWidthDecidesTheBordersAndThePageTakesItsColour) {
  vxh::StyleSettings s;
  vxh::StyleSettings_Reset(s, nullptr);
  // The last rectangle is the table, from x = 20 and y = 80. The points probed below are counted
  // from that corner.
  const vxh::PreviewParts parts = {{10, 5, 190, 25}, {10, 30, 190, 50}, {10, 55, 190, 65}, {20, 80, 180, 230}};
  const COLORREF page = RGB(0x80, 0xFF, 0xFF), white = RGB(255, 255, 255), grey = RGB(0x80, 0x80, 0x80);
  // Comes to 140, ten pixels into the band from 130 to 155 and so clear of its edges.
  const int row_y = 80 + 2 * 25 + 10;  // inside the second sample row, H = 25
  // Width 0 draws no border, so the table's left edge already has the cell's grey. Width 1 puts a
  // white line at x = 20, and width 2 makes the white reach out to x = 18 as well.
  struct Case {
    int width;
    COLORREF outer;  // just left of the table
    COLORREF cell;   // the table's left edge, on a row
  } cases[] = {{0, page, RGB(0xC0, 0xC0, 0xC0)}, {1, page, white}, {2, white, white}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    Canvas canvas;
    s.frame_width = c.width;
    vxh::PaintStylePreview(canvas.dc, Canvas::kW, Canvas::kH, parts, s);
    EXPECT_EQ(canvas.at(2, 2), page);
    EXPECT_EQ(canvas.at(20 - 2, row_y), c.outer);
    EXPECT_EQ(canvas.at(20, row_y), c.cell);
    // The darker grey line just inside the white one exists only when there is a border.
    if (c.width) {
      EXPECT_EQ(canvas.at(21, row_y), grey);
    }
  }
}

TEST(StyleImageChoice, AFileInTheImagesFolderIsUsedInPlaceAndAFailedCopyIsReported) {
  vxtest::TempFolder dir;
  // Ends in a backslash, as file names are appended to it directly.
  const std::string images = dir.file("Base\\Images\\");
  dir.write("Base\\Images\\logo.gif", "GIF89a");
  dir.write("elsewhere\\Paper.jpg", "jpeg");
  std::string name = "old.gif", error;
  EXPECT_TRUE(vxh::AdoptStyleImage(images, images + "logo.gif", name, &error));
  EXPECT_EQ(name, "logo.gif");
  EXPECT_EQ(dir.read("Base\\Images\\logo.gif"), "GIF89a");
  // A file from elsewhere is copied into the images folder, and the style keeps the bare name,
  // without a path.
  EXPECT_TRUE(vxh::AdoptStyleImage(images, dir.file("elsewhere\\Paper.jpg"), name, &error));
  EXPECT_EQ(name, "Paper.jpg");
  EXPECT_EQ(dir.read("Base\\Images\\Paper.jpg"), "jpeg");
  // On failure the name keeps its last good value, and the error says which file was meant.
  EXPECT_FALSE(vxh::AdoptStyleImage(images, dir.file("elsewhere\\missing.gif"), name, &error));
  EXPECT_EQ(name, "Paper.jpg");
  EXPECT_NE(error.find("missing.gif"), std::string::npos) << error;
}

}  // namespace
