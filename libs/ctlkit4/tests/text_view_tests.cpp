// The text-view control through its messages, as the viewers drive it.
#include <gtest/gtest.h>

#include <string>

#include "ctlkit4.h"
#include "ctlkit4_text_view.h"
#include "vx_testkit.h"

namespace {

// Drives a live text-view window by messages and checks its answers on line splitting, codes, long
// lines, growing files, searches and settings. Each test gets a window of its own: SetUp loads the
// library and calls its initialise export before it creates the view, and TearDown destroys the
// windows before the release export and FreeLibrary, because the class belongs to the library.
// Show writes a file and has the control open it, and the tests then read the result back through
// Send and Line.
class TextView : public ::testing::Test {
 protected:
  void SetUp() override {
    library_ = LoadLibraryA(vxtest::product_file("ctlkit4.dll").c_str());
    ASSERT_NE(library_, nullptr);
    auto init = reinterpret_cast<CtlKitInitializeProc>(
        reinterpret_cast<void*>(GetProcAddress(library_, MAKEINTRESOURCEA(CTLKIT4_ORDINAL_INITIALIZE))));
    ASSERT_TRUE(init && init(GetModuleHandleA(nullptr)));
    parent_ = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    view_ = CreateWindowA(TEXTVIEW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 380, 260, parent_, nullptr,
                          nullptr, nullptr);
    ASSERT_NE(view_, nullptr);
  }
  void TearDown() override {
    // Destroying the parent takes the child view with it; a test that has already done so sets
    // parent_ to null.
    if (parent_) DestroyWindow(parent_);
    auto release = reinterpret_cast<CtlKitReleaseProc>(
        reinterpret_cast<void*>(GetProcAddress(library_, MAKEINTRESOURCEA(CTLKIT4_ORDINAL_RELEASE))));
    if (release) release(GetModuleHandleA(nullptr));
    FreeLibrary(library_);
  }
  LRESULT Send(UINT m, WPARAM w = 0, LPARAM l = 0) { return SendMessageA(view_, m, w, l); }
  bool Show(const std::string& bytes) {
    path_ = folder_.write("text.txt", bytes);
    return Send(TVM_SHOWFILE, 0, reinterpret_cast<LPARAM>(path_.c_str())) != 0;
  }
  // Asks twice: with no buffer the answer is the length, then the text is fetched into length + 1
  // bytes and the terminator is dropped again. For "two" that is 3, then a size of 4.
  std::string Line(DWORD line, bool codes) {
    TEXTVIEW_LINE ask = {line, codes, nullptr, 0};
    const size_t n = static_cast<size_t>(Send(TVM_GETLINE, 0, reinterpret_cast<LPARAM>(&ask)));
    std::string text(n + 1, '\0');
    ask.text = text.data();
    ask.size = static_cast<DWORD>(text.size());
    EXPECT_EQ(static_cast<size_t>(Send(TVM_GETLINE, 0, reinterpret_cast<LPARAM>(&ask))), n);
    text.resize(n);
    return text;
  }

  vxtest::TempFolder folder_;
  std::string path_;
  HMODULE library_ = nullptr;
  HWND parent_ = nullptr, view_ = nullptr;
};

TEST_F(TextView, LinesAndTheirEndsCodesAndCopies) {
  // A code's argument may be a CR or LF and never ends a line; CR LF and LF
  // both end lines; the last line needs no end.
  ASSERT_TRUE(Show(std::string("one\r\ntwo\n\x01\n red\x01\x01 x\r\n\x02\r\x02\x14tabs\r\nlast")));
  EXPECT_EQ(Send(TVM_LINECOUNT), 5);
  EXPECT_EQ(Line(1, false), "one");
  EXPECT_EQ(Line(2, true), "two");
  EXPECT_EQ(Line(3, true), std::string("\x01\n red\x01\x01 x"));
  // A code is a pair, \x01 and one argument byte. Dropping the pairs 01 0A and 01 01 leaves " red
  // x".
  EXPECT_EQ(Line(3, false), " red x");
  EXPECT_EQ(Line(4, true), std::string("\x02\r\x02\x14tabs"));
  EXPECT_EQ(Line(5, false), "last");
  // A text with codes answers 2; the plain one in the next test answers 1.
  EXPECT_EQ(Send(TVM_GETKIND), 2);

  // By number and as the current line, into fixed buffers.
  char buffer[TEXTVIEW_LINE_MAX];
  EXPECT_EQ(Send(TVM_COPYLINE, 2, reinterpret_cast<LPARAM>(buffer)), 3);
  EXPECT_STREQ(buffer, "two");
  Send(TVM_SETCURRENT, 5);
  EXPECT_EQ(Send(TVM_GETCURRENT), 5);
  EXPECT_EQ(Send(TVM_LINECODES, TEXTVIEW_CURRENT, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_STREQ(buffer, "last");
  EXPECT_EQ(Send(TVM_COPYLINE, 9, reinterpret_cast<LPARAM>(buffer)), 0);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(Line(0, false), "last");
}

TEST_F(TextView, ALongLineIsWholeOnAskAndCutInFixedBuffers) {
  const std::string longer(5000, 'x');
  ASSERT_TRUE(Show("plain\r\n" + longer + "\r\nend\r\n"));
  EXPECT_EQ(Send(TVM_GETKIND), 1);
  EXPECT_EQ(Line(2, false), longer);
  // The 16 extra '#' bytes show whether the control writes past the fixed size.
  std::string buffer(TEXTVIEW_LINE_MAX + 16, '#');
  // The 5000 characters are cut to leave the last place for the terminator, and the byte after it
  // must stay '#'.
  EXPECT_EQ(Send(TVM_COPYLINE, 2, reinterpret_cast<LPARAM>(buffer.data())), TEXTVIEW_LINE_MAX - 1);
  EXPECT_EQ(buffer[TEXTVIEW_LINE_MAX - 1], '\0');
  EXPECT_EQ(buffer[TEXTVIEW_LINE_MAX], '#');
}

TEST_F(TextView, ABufferFollowsAFileThatIsStillWritten) {
  const std::string path = folder_.file("growing.txt");
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              0, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // Sharing must include writing, since the writer's handle is still open; without it this open
  // fails.
  HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
  auto put = [&](const char* text) {
    DWORD n = 0;
    WriteFile(writer, text, static_cast<DWORD>(strlen(text)), &n, nullptr);
  };
  put("first\r\nsec");
  const LRESULT buffer = Send(TVM_OPENBUFFER, 0, reinterpret_cast<LPARAM>(reader));
  ASSERT_NE(buffer, 0);
  ASSERT_NE(Send(TVM_SHOWBUFFER, buffer), 0);
  // "sec" counts as a line although its end is not written yet.
  EXPECT_EQ(Send(TVM_LINECOUNT), 2);
  EXPECT_EQ(Line(2, false), "sec");
  put("ond\r");
  Send(TVM_REFRESH);
  EXPECT_EQ(Line(2, false), "second");  // the CR is the end being written
  // The LF completes an end split over two writes. The count goes from 2 to 3; taking CR and LF as
  // two ends would put an empty line between "second" and "third".
  put("\nthird\r\n");
  Send(TVM_REFRESH);
  EXPECT_EQ(Send(TVM_LINECOUNT), 3);
  EXPECT_EQ(Line(2, false), "second");
  EXPECT_EQ(Line(3, false), "third");
  CloseHandle(writer);
  // The window goes before the handle it reads through is closed, and the null parent_ keeps
  // TearDown from destroying it again.
  DestroyWindow(parent_);
  parent_ = nullptr;
  CloseHandle(reader);  // the caller's handle, never closed by the control
}

TEST_F(TextView, FindAnswersFoundNotFoundAndEndReached) {
  ASSERT_TRUE(Show("alpha\r\nBeta beta\r\n\x01\x05ga\x01\x02mma\r\ngamma\r\nlast\r\n"));
  // With go_on 0 the search takes the text from its start; with 1 it goes on behind the last
  // match. Case is ignored, so "BETA" finds "Beta".
  auto find = [&](int go_on, const char* text) { return Send(TVM_FIND, go_on, reinterpret_cast<LPARAM>(text)); };
  EXPECT_EQ(find(0, "BETA"), TEXTVIEW_FOUND);
  EXPECT_EQ(Send(TVM_GETCURRENT), 2);
  EXPECT_EQ(find(1, "beta"), TEXTVIEW_FOUND);  // the second on the same line
  EXPECT_EQ(Send(TVM_GETCURRENT), 2);
  EXPECT_EQ(find(1, "gamma"), TEXTVIEW_FOUND);  // codes inside the word are passed over
  EXPECT_EQ(Send(TVM_GETCURRENT), 3);
  EXPECT_EQ(find(1, "gamma"), TEXTVIEW_FOUND);
  EXPECT_EQ(Send(TVM_GETCURRENT), 4);
  EXPECT_EQ(find(1, "gamma"), TEXTVIEW_END_REACHED);
  EXPECT_EQ(Send(TVM_GETCURRENT), 4);  // nothing moved
  EXPECT_EQ(find(0, "alpha"), TEXTVIEW_FOUND);
  EXPECT_EQ(find(0, "delta"), TEXTVIEW_NOT_FOUND);
  EXPECT_EQ(find(1, "delta"), TEXTVIEW_END_REACHED);  // the start of line 1 is still unsearched
  ASSERT_TRUE(Show("alpha\r\n"));
  EXPECT_EQ(find(1, "delta"), TEXTVIEW_NOT_FOUND);  // a fresh text from its start: nowhere
}

TEST_F(TextView, FindCrossesReadBlocksInALargePlainText) {
  std::string text;
  const std::string filler(99, 'f');
  for (int k = 0; k < 40000; ++k) text += filler + "\r\n";  // about 4 MB: several blocks
  text += "the needle\r\n";
  ASSERT_TRUE(Show(text));
  EXPECT_EQ(Send(TVM_LINECOUNT), 40001);
  // The only match is on the last line, behind 40000 lines of 101 bytes each.
  EXPECT_EQ(Send(TVM_FIND, 0, reinterpret_cast<LPARAM>("NEEDLE")), TEXTVIEW_FOUND);
  EXPECT_EQ(Send(TVM_GETCURRENT), 40001);
  // A match may not run over a line's end.
  EXPECT_EQ(Send(TVM_FIND, 0, reinterpret_cast<LPARAM>("ff\r\nff")), TEXTVIEW_NOT_FOUND);
}

TEST_F(TextView, SlotsTabsAndPageBreaksAreTaken) {
  ASSERT_TRUE(Show("a\tb\r\n\x01\x06red bold\r\n"));
  PrinterFontRecord slot = {"Courier", 10, TEXTVIEW_STYLE_BOLD, 0, RGB(255, 0, 0)};
  // Slot 6 is accepted and answers 1; 17 and 0 are out of range and answer 0.
  EXPECT_EQ(Send(TVM_SETFONTSLOT, 6, reinterpret_cast<LPARAM>(&slot)), 1);
  EXPECT_EQ(Send(TVM_SETFONTSLOT, 17, reinterpret_cast<LPARAM>(&slot)), 0);
  EXPECT_EQ(Send(TVM_SETFONTSLOT, 0, reinterpret_cast<LPARAM>(&slot)), 0);
  int stops[20];
  for (int k = 0; k < 20; ++k) stops[k] = 40 * (k + 1);
  Send(TVM_SETTABSTOPS, 20, reinterpret_cast<LPARAM>(stops));  // the first 16 are kept
  Send(TVM_SETTABCOUNT, 2);
  Send(TVM_SETLINESPERPAGE, 1);
  UpdateWindow(view_);
  // Neither the tab, the code nor one line per page changes the number of lines.
  EXPECT_EQ(Send(TVM_LINECOUNT), 2);
}

}  // namespace
