// The print job on a metafile made for the printer's resolution: the text
// records give each line's place and page.
#include <gtest/gtest.h>
#include <windows.h>

#include <commdlg.h>

#include <string>
#include <vector>

#include "ctlkit4.h"
#include "vx_base_settings.h"
#include "vx_host_message.h"
#include "vx_language_resources.h"
#include "vx_printing.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"
#include "vx_text_viewer.h"

namespace {

// One text output record as Record saw it. The page counts from 0, so the text of "Page 1 of 2"
// has page 0. Position, colour and weight are those in force when the text was drawn.
struct Text {
  int page;
  int x, y;
  std::string text;
  COLORREF colour;
  int weight;
};

// Page ends are marked in the metafile by a comment.
int MarkPage(void*, HDC dc) {
  // Record counts comment records without reading their bytes, so one comment per page end is what
  // moves the page number on.
  GdiComment(dc, 4, reinterpret_cast<const BYTE*>("PAGE"));
  return 1;
}
int Yes(void*, HDC) { return 1; }
int StartDocYes(void*, HDC, const DOCINFOA*) { return 1; }

// State that Record carries from one metafile record to the next, since a text record holds
// neither its colour nor its font's weight. The starting values, black and 400, stand until a
// record changes them. The caller owns the vector behind out.
struct Walk {
  std::vector<Text>* out;
  int page = 0;
  COLORREF colour = 0;
  std::vector<int> weights;  // by object index
  int weight = 400;
};

// Called by EnumEnhMetaFile for each record in drawing order. Colour and font records only update
// the Walk; a text record copies the current state into a Text.
int CALLBACK Record(HDC, HANDLETABLE*, const ENHMETARECORD* r, int, LPARAM p) {
  auto* w = reinterpret_cast<Walk*>(p);
  switch (r->iType) {
    case EMR_GDICOMMENT:
      ++w->page;
      break;
    case EMR_SETTEXTCOLOR:
      w->colour = reinterpret_cast<const EMRSETTEXTCOLOR*>(r)->crColor;
      break;
    case EMR_EXTCREATEFONTINDIRECTW: {
      auto* f = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(r);
      // Object indexes need not come in sequence, so gaps are filled with the normal weight: index
      // 3 on an empty vector gives four entries, the first three 400. A later font under the same
      // index replaces the weight.
      if (w->weights.size() <= f->ihFont) w->weights.resize(f->ihFont + 1, 400);
      w->weights[f->ihFont] = f->elfw.elfLogFont.lfWeight;
      break;
    }
    case EMR_SELECTOBJECT: {
      const DWORD k = reinterpret_cast<const EMRSELECTOBJECT*>(r)->ihObject;
      // A stock object's index has its top bit set and so lies past the end of the vector;
      // selecting one leaves the weight as it was.
      if (k < w->weights.size()) w->weight = w->weights[k];
      break;
    }
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
      // The ANSI and wide records share one layout. The string's offset is in bytes from the start
      // of the record, and its length is nChars, not a terminator.
      auto* t = reinterpret_cast<const EMREXTTEXTOUTA*>(r);
      const char* base = reinterpret_cast<const char*>(r);
      std::string s;
      if (r->iType == EMR_EXTTEXTOUTW) {
        auto* wide = reinterpret_cast<const wchar_t*>(base + t->emrtext.offString);
        // Keeping the low byte of each wide character is enough for the plain ASCII that these
        // tests print.
        for (DWORD k = 0; k < t->emrtext.nChars; ++k) s += static_cast<char>(wide[k]);
      } else {
        s.assign(base + t->emrtext.offString, t->emrtext.nChars);
      }
      w->out->push_back({w->page, t->emrtext.ptlReference.x, t->emrtext.ptlReference.y, s, w->colour, w->weight});
      break;
    }
  }
  // Zero would stop the enumeration and lose the remaining records.
  return 1;
}

// Runs the print job with callbacks in place of the spooler's calls and reads the result back from
// a metafile. A test writes margins or quality with Settings, loads the view with Show, then calls
// Print and looks up runs of text with Find.
class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    PRINTDLGA pd = {sizeof pd};
    // PD_RETURNDEFAULT gives the default printer without showing a dialog. PD_RETURNIC gives an
    // information context, which answers questions about the device but does not draw.
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
    // A skip here leaves out the test body, but TearDown still runs, so it must cope with handles
    // that are still null.
    if (!PrintDlgA(&pd) || !pd.hDC) GTEST_SKIP() << "no printer: the test set-up starts its PDF printer";
    printer_ = pd.hDC;
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    ctlkit_ = LoadLibraryA(vxtest::product_file("ctlkit4.dll").c_str());
    auto init = reinterpret_cast<CtlKitInitializeProc>(
        reinterpret_cast<void*>(GetProcAddress(ctlkit_, MAKEINTRESOURCEA(CTLKIT4_ORDINAL_INITIALIZE))));
    ASSERT_TRUE(init && init(GetModuleHandleA(nullptr)));
    language_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    vxh::SetLanguageResources(language_, 1033);
    // Settings writes to this same file, so the job reads the keys that the test has set.
    vxh::SetPrintSettingsFile(folder_.file("print.ini"));
    vxh::SetUnattendedRun(false);
    parent_ = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    view_ = CreateWindowA(TEXTVIEW_CLASS, "", WS_CHILD, 0, 0, 380, 260, parent_, nullptr, nullptr, nullptr);
    vxh::MakeViewerFontSlots("Courier New", 10, FIXED_PITCH | FF_MODERN, records_);
    // The slot codes in the text count from 1, so record 0 goes to slot 1 and slots_[0] stays
    // zeroed. This is why the array has 17 entries for 16 fonts.
    for (int s = 0; s < 16; ++s) slots_[s + 1].record = records_[s];
  }
  void TearDown() override {
    // Destroying the parent also destroys view_, its child window.
    if (parent_) DestroyWindow(parent_);
    // The language, like the settings file below, is set for the whole process, so it is cleared
    // before another test runs.
    vxh::SetLanguageResources(nullptr, 0);
    vxh::SetPrintSettingsFile("");
    if (printer_) DeleteDC(printer_);
  }
  void Settings(const char* key, const char* value) {
    // Replaces one key and leaves the others, so settings add up within a test.
    WritePrivateProfileStringA("Printing", key, value, folder_.file("print.ini").c_str());
  }
  void Show(const std::string& text) {
    const std::string path = folder_.write("text.txt", text);
    SendMessageA(view_, TVM_SHOWFILE, 0, reinterpret_cast<LPARAM>(path.c_str()));
  }
  static std::string Lines(int n) {
    std::string text;
    for (int k = 0; k < n; ++k) text += "line " + std::to_string(k) + "\r\n";
    return text;
  }
  // Prints on a metafile of the printer's resolution; the text records.
  std::vector<Text> Print(int from = 0, int to = 0, int tab_count = 0, const WORD* tabs = nullptr,
                          vxh::PrintOutcome* outcome = nullptr) {
    // The printer is the reference device, which gives the metafile its resolution; positions can
    // then be compared with dpi_x and dpi_y. Without a file name the metafile stays in memory.
    HDC dc = CreateEnhMetaFileA(printer_, nullptr, nullptr, nullptr);
    const vxh::PrintPages pages = {StartDocYes, Yes, MarkPage, Yes, nullptr};
    const vxh::PrintOutcome o = vxh::PrintViewerLines(dc, pages, view_, 16, slots_, tab_count, tabs, from, to);
    if (outcome) *outcome = o;
    // Closing ends the use of dc and gives a handle that must be deleted after the walk.
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    std::vector<Text> texts;
    Walk walk{&texts};
    EnumEnhMetaFile(nullptr, emf, Record, &walk, nullptr);
    DeleteEnhMetaFile(emf);
    return texts;
  }
  // Finds the first run that matches exactly, or null. The pointer leads into texts and is lost
  // when that vector is assigned again.
  const Text* Find(const std::vector<Text>& texts, const std::string& s) {
    for (const Text& t : texts)
      if (t.text == s) return &t;
    return nullptr;
  }
  int dpi_x() const { return GetDeviceCaps(printer_, LOGPIXELSX); }
  int dpi_y() const { return GetDeviceCaps(printer_, LOGPIXELSY); }

  vxtest::TempFolder folder_;
  HDC printer_ = nullptr;
  HMODULE ctlkit_ = nullptr, language_ = nullptr;
  HWND parent_ = nullptr, view_ = nullptr;
  PrinterFontRecord records_[16];
  vxh::FontSlot slots_[17] = {};
};

TEST_F(Printing, PagesCarryTheirFootersAndTheRangeChoosesItsLines) {
  Settings("TopMargin", "12");
  Show(Lines(150));
  // Lines per page from the font and margins, as the job measures them.
  const int per_page = vxh::PageLineCount(printer_, "Courier New", 10, FIXED_PITCH | FF_MODERN, vxh::ReadPrintSettings());
  // The half page used below needs at least one line, and per_page / 2 would be 0 for a single
  // line.
  ASSERT_GT(per_page, 2);
  Show(Lines(2 * per_page));
  std::vector<Text> texts = Print();
  const Text* one = Find(texts, "Page 1 of 2");
  const Text* two = Find(texts, "Page 2 of 2");
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->page, 0);
  EXPECT_EQ(two->page, 1);
  EXPECT_EQ(Find(texts, "line " + std::to_string(per_page))->page, 1);
  EXPECT_EQ(Find(texts, "Page 3 of 2"), nullptr);

  // Page 2 to 2 of a text of two and a half pages.
  Show(Lines(2 * per_page + per_page / 2));
  texts = Print(2, 2);
  EXPECT_EQ(Find(texts, "line " + std::to_string(per_page - 1)), nullptr);
  EXPECT_NE(Find(texts, "line " + std::to_string(per_page)), nullptr);
  EXPECT_NE(Find(texts, "line " + std::to_string(2 * per_page - 1)), nullptr);
  EXPECT_EQ(Find(texts, "line " + std::to_string(2 * per_page)), nullptr);
  EXPECT_NE(Find(texts, "Page 2 of 3"), nullptr);
}

TEST_F(Printing, MarginsPlaceTheText) {
  // The margin strings as they stand in the settings file, with the expected distance as a
  // fraction of an inch. At 600 dots per inch, left "34" must give 600 * 3 / 4 = 450 and top "5"
  // must give 0.
  struct Case {
    const char* left;
    const char* top;
    int x_num, x_den, y_num, y_den;
  } cases[] = {{"34", "12", 3, 4, 1, 2}, {"15", "15", 1, 5, 1, 5}, {"10", "5", 1, 1, 0, 1}};
  Show("first\r\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.left);
    Settings("LeftMargin", c.left);
    Settings("TopMargin", c.top);
    const std::vector<Text> texts = Print();
    const Text* first = Find(texts, "first");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, dpi_x() * c.x_num / c.x_den);
    EXPECT_EQ(first->y, dpi_y() * c.y_num / c.y_den);
  }
}

TEST_F(Printing, SlotsSwitchFontAndColourAsTheQualityAllows) {
  // Slot 6 is bold red; slot 1 black keeps the line's starting colour.
  Show("plain \x01\x06red bold\x01\x01 back\r\n");
  // Quality "1" drops the colour, "2" drops the bold weight, "3" drops both, and "0" keeps both.
  struct Case {
    const char* quality;
    COLORREF red_colour;
    int red_weight;
  } cases[] = {{"0", RGB(255, 0, 0), FW_BOLD}, {"1", 0, FW_BOLD}, {"2", RGB(255, 0, 0), FW_NORMAL}, {"3", 0, FW_NORMAL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quality);
    Settings("Quality", c.quality);
    const std::vector<Text> texts = Print();
    const Text* red = Find(texts, "red bold");
    // The slot codes split the line into separate runs, and this run keeps its leading space.
    const Text* back = Find(texts, " back");
    ASSERT_TRUE(red && back);
    EXPECT_EQ(red->colour, c.red_colour);
    EXPECT_EQ(red->weight, c.red_weight);
    EXPECT_EQ(back->colour, 0u);
    EXPECT_GT(back->x, red->x);
  }
}

TEST_F(Printing, TabStopsAndLongLines) {
  Settings("LeftMargin", "10");
  const std::string longer(5000, 'w');
  Show("a\tb\r\n" + longer + "\r\n");
  const WORD tabs[] = {10, 20};
  const std::vector<Text> texts = Print(0, 0, 2, tabs);
  // The tab unit depends on the font's width at the printer's resolution, so the test measures
  // slot 1's font on the printer itself. The old font is selected back before the delete, as a
  // font must not be deleted while selected.
  HFONT font = vxh::CreatePrinterFont(printer_, &records_[0]);
  HGDIOBJ was = SelectObject(printer_, font);
  TEXTMETRICA tm = {};
  GetTextMetricsA(printer_, &tm);
  SelectObject(printer_, was);
  DeleteObject(font);
  // A tab column is the average width plus a third, in whole units: a width of 60 gives 80, so the
  // stop at 10 lies 800 right of the margin.
  const int unit = tm.tmAveCharWidth + tm.tmAveCharWidth / 3;
  const Text* a = Find(texts, "a");
  const Text* b = Find(texts, "b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->x, dpi_x());
  EXPECT_EQ(b->x, dpi_x() + 10 * unit);
  // The long line goes out whole; the page edge cuts it.
  ASSERT_NE(Find(texts, longer), nullptr);
}

// Cancel in the progress dialog as page 3 of 10 starts.
int g_pages_started = 0;
// Stands in as the page-start callback. SendMessageA returns only after the dialog has handled the
// cancel, so the job is already cancelled when page 3 draws its lines.
int CancelOnThird(void*, HDC) {
  if (++g_pages_started == 3) {
    vxtest::WindowQuery query;
    query.title = "Printing";
    // The process id keeps another program's window of the same title from being picked.
    query.process_id = GetCurrentProcessId();
    HWND progress = vxtest::find_window(query);
    EXPECT_NE(progress, nullptr);
    vxtest::take_screenshot("printing_progress");
    if (progress) SendMessageA(progress, WM_COMMAND, IDCANCEL, 0);
  }
  // Success even on page 3, so that the stop comes from the dialog and not from a failed callback.
  return 1;
}

TEST_F(Printing, CancelOnPageThreeKeepsThePagesBeforeAndThePageUnderWay) {
  const int per_page = vxh::PageLineCount(printer_, "Courier New", 10, FIXED_PITCH | FF_MODERN, vxh::ReadPrintSettings());
  Show(Lines(10 * per_page));
  HDC dc = CreateEnhMetaFileA(printer_, nullptr, nullptr, nullptr);
  // The counter is global and must start at 0 for the third call to be page 3.
  g_pages_started = 0;
  const vxh::PrintPages pages = {StartDocYes, CancelOnThird, MarkPage, Yes, nullptr};
  EXPECT_EQ(vxh::PrintViewerLines(dc, pages, view_, 16, slots_, 0, nullptr, 0, 0), vxh::PrintOutcome::kCancelled);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  std::vector<Text> texts;
  Walk walk{&texts};
  EnumEnhMetaFile(nullptr, emf, Record, &walk, nullptr);
  DeleteEnhMetaFile(emf);
  EXPECT_EQ(walk.page, 3);  // three pages ended
  EXPECT_NE(Find(texts, "Page 3 of 10"), nullptr);
  EXPECT_NE(Find(texts, "line " + std::to_string(3 * per_page - 1)), nullptr);
  EXPECT_EQ(Find(texts, "line " + std::to_string(3 * per_page)), nullptr);
  EXPECT_TRUE(IsWindowEnabled(view_));
}

TEST_F(Printing, NoRoomForALinePrintsNothingAndSaysWhy) {
  // Together the two margins leave no height for a line.
  Settings("TopMargin", "90");
  Settings("BottomMargin", "90");
  Show(Lines(3));
  // Must exist before the job runs, because the message would otherwise open a modal box and wait
  // for an answer.
  vxtest::MessageBoxCatcher boxes;
  vxh::PrintOutcome outcome = vxh::PrintOutcome::kPrinted;
  const std::vector<Text> texts = Print(0, 0, 0, nullptr, &outcome);
  EXPECT_EQ(outcome, vxh::PrintOutcome::kNoRoom);
  // Not even a footer goes out.
  EXPECT_TRUE(texts.empty());
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("no room"), std::string::npos);
  EXPECT_EQ(vxh::GetPrinterPageLineCount("Courier New", 10, FIXED_PITCH | FF_MODERN), 0);
}

}  // namespace

namespace {

// The shared viewer routines on a bare text-view control in a window that
// stands in for the viewer dialog.
class ViewerText : public ::testing::Test {
 protected:
  void SetUp() override {
    ctlkit_ = LoadLibraryA(vxtest::product_file("ctlkit4.dll").c_str());
    auto init = reinterpret_cast<CtlKitInitializeProc>(
        reinterpret_cast<void*>(GetProcAddress(ctlkit_, MAKEINTRESOURCEA(CTLKIT4_ORDINAL_INITIALIZE))));
    ASSERT_TRUE(init && init(GetModuleHandleA(nullptr)));
    dialog_ = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // SetViewerFont is given the dialog and not the view, so the view needs the control id that
    // the viewer dialog uses.
    view_ = CreateWindowA(TEXTVIEW_CLASS, "", WS_CHILD, 0, 0, 380, 260, dialog_,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(vxh::kViewerTextId)), nullptr, nullptr);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    if (dialog_) DestroyWindow(dialog_);
  }
  void Show(const std::string& text) {
    const std::string path = folder_.write("text.txt", text);
    SendMessageA(view_, TVM_SHOWFILE, 0, reinterpret_cast<LPARAM>(path.c_str()));
  }
  // Saves the view's lines and returns the file's content. With coded set, tabs and slot codes
  // stay as they are; without it, tabs become spaces and the codes are dropped.
  std::string Write(bool coded, int tab_count, const WORD* tabs) {
    const std::string path = folder_.file("out.txt");
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_TRUE(vxh::WriteViewerLines(view_, out, coded, tab_count, tabs, nullptr, nullptr));
    // The file was opened without sharing, so it must be closed before it can be read back.
    CloseHandle(out);
    return folder_.read("out.txt");
  }

  vxtest::TempFolder folder_;
  HMODULE ctlkit_ = nullptr;
  HWND dialog_ = nullptr, view_ = nullptr;
};

TEST_F(ViewerText, SavingExpandsTabsDropsBlankLinesAndKeepsLongLinesWhole) {
  const std::string longer(5000, 'x');
  Show("a\tb\r\n\r\nc\td\te\r\n\x01\x05" + longer + "\r\n");
  // One stop at column 8: "a" is padded with seven spaces before "b". In the third line "d" lands
  // on column 8, and the next tab finds no stop, so "e" follows directly.
  const WORD tabs[] = {8};
  // A tab past the last stop adds nothing.
  EXPECT_TRUE(Write(false, 1, tabs) == "a       b\r\nc       de\r\n" + longer + "\r\n");
  EXPECT_TRUE(Write(true, 1, tabs) == "a\tb\r\nc\td\te\r\n\x01\x05" + longer + "\r\n");
}

TEST_F(ViewerText, TabStopsComeFromTheFirstLinesMarks) {
  // Each mark is byte 2 followed by a column, so the first case gives 10 and 20. A first line
  // without marks gets a stop at every eighth column up to 80, and tab_marks is false.
  struct Case {
    std::string first;
    bool marks;
    std::vector<WORD> tabs;
  } cases[] = {
      {"\x02\x0A\x02\x14 head", true, {10, 20}},
      {"plain", false, {8, 16, 24, 32, 40, 48, 56, 64, 72, 80}},
      {std::string(), true, {}},  // 20 marks: the first 16
  };
  // The columns include 10 and 13, the line-end bytes; after a mark they must count as stops and
  // not end the line.
  for (int k = 1; k <= 20; ++k) cases[2].first += std::string("\x02") + static_cast<char>(k);
  for (int k = 1; k <= 16; ++k) cases[2].tabs.push_back(static_cast<WORD>(k));
  for (const Case& c : cases) {
    Show(c.first + "\r\nbody\r\n");
    vxh::ViewerFontResult r;
    HFONT font = vxh::SetViewerFont(&r, dialog_, nullptr, "Courier New", 10);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(r.tab_marks, c.marks);
    EXPECT_EQ(std::vector<WORD>(r.tabs, r.tabs + r.tab_count), c.tabs);
    EXPECT_GT(r.lines_per_page, 0);
    // The view lets go of the font before it is deleted; the caller owns what SetViewerFont
    // returns.
    SendMessageA(view_, WM_SETFONT, 0, FALSE);
    DeleteObject(font);
  }
}

TEST(Unattended, PrintMessagesGoToTheLogNotABox) {
  vxtest::MessageBoxCatcher boxes;
  vxh::SetUnattendedRun(true);
  EXPECT_FALSE(AbortFunc(nullptr, 1));
  // The switch holds for the whole process. It is turned back before the second call, which must
  // show a box, and the check between the two proves that the first call showed none.
  vxh::SetUnattendedRun(false);
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_FALSE(AbortFunc(nullptr, 1));  // interactive: the box
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "AbortFunc != 0");
}

}  // namespace
