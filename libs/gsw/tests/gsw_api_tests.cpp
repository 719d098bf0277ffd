// Drives GSWDLL32 by ordinal, in the order the report writer uses, with its
// server program running for real.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>
#include <tlhelp32.h>

#include "gsw.h"
#include "vx_testkit.h"

namespace {

// Chart servers that this process started and that still run.
int own_servers() {
  // A failed snapshot answers -1 rather than 0, so a check for no servers left cannot pass by
  // mistake.
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32 e{};
  // Process32First fails unless dwSize is set beforehand.
  e.dwSize = sizeof e;
  int n = 0;
  for (BOOL ok = Process32First(snap, &e); ok; ok = Process32Next(snap, &e))
    if (e.th32ParentProcessID == GetCurrentProcessId() && lstrcmpiA(e.szExeFile, "GSW32.exe") == 0) ++n;
  CloseHandle(snap);
  return n;
}

// Each test loads the library anew and frees it afterwards. The start count, the charts and the
// pending attach live inside the DLL, so a test that starts the server also has to stop it.
class Gsw : public testing::Test {
 protected:
  void SetUp() override {
    lib_ = LoadLibraryA((vxtest::product_dir() + "\\GSWDLL32.DLL").c_str());
    ASSERT_NE(lib_, nullptr);
  }
  void TearDown() override { FreeLibrary(lib_); }
  template <typename F>
  F fn(int ordinal) {
    FARPROC p = GetProcAddress(lib_, MAKEINTRESOURCEA(ordinal));
    EXPECT_NE(p, nullptr) << ordinal;
    return reinterpret_cast<F>(reinterpret_cast<void*>(p));
  }
  static HWND server() { return FindWindowA("GS_Server", "Graphics Server"); }

  // One chart as the report writer makes it; answers ordinal 99's result.
  int draw(const std::string& path, int style, int flags, int format, int legends = 3) {
    // Half the screen's width and a third of its height, each plus a twentieth: 1920 by 1080 gives
    // 960 by 360, then 1008 by 378.
    double w = fn<GswScreenFn>(GSW_ORD_SCREEN_WIDTH)() / 2.0, h = fn<GswScreenFn>(GSW_ORD_SCREEN_HEIGHT)() / 3.0;
    w += w / 20;
    h += h / 20;
    int chart = fn<GswOpenFn>(GSW_ORD_OPEN)(0, 0, 0, 0, w, h, 1000.0, 4595, 259, "");
    // Open answers 0 when no chart was made; -1 keeps that apart from the save's own 0 or 1.
    if (!chart) return -1;
    fn<GswVoidFn>(GSW_ORD_REFRESH)();
    fn<GswIntFn>(GSW_ORD_COLOURS)(15);
    fn<GswIntFn>(GSW_ORD_FRAME)(1);
    auto ts = fn<GswTextStyleFn>(GSW_ORD_TEXT_STYLE);
    ts(2, 2, 0, 100);
    ts(3, 2, 0, 100);
    // A scale of 0 is stored as 100.
    ts(0, 2, 32, 0);
    fn<GswTextFn>(GSW_ORD_TITLE)("Most Requested Pages");
    const char* labels[] = {"1.", "2.", "3."};
    fn<GswTextsFn>(GSW_ORD_LABELS)(3, labels);
    const double values[] = {120.0, 80.5, 33.0};
    fn<GswDataFn>(GSW_ORD_DATA)(3, 1, values);
    const char* names[20];
    std::string texts[20];
    // The pointers lead into texts, which must stay unchanged until the legends call has copied
    // them.
    for (int i = 0; i < 20; ++i) names[i] = (texts[i] = std::to_string(i + 1) + ". /page" + std::to_string(i)).c_str();
    fn<GswLegendStyleFn>(GSW_ORD_LEGEND_STYLE)(0, 2, 100, 15, 2);
    fn<GswTextsFn>(GSW_ORD_LEGENDS)(legends, names);
    ts(1, 2, 0, 100);
    fn<GswTextFn>(GSW_ORD_LEFT_TITLE)("Hits");
    fn<GswTextFn>(GSW_ORD_BOTTOM_TITLE)("Pages");
    fn<GswStyleFn>(GSW_ORD_STYLE)(style, flags, 0);
    int rc = fn<GswSaveFn>(GSW_ORD_SAVE)(0, 0, 0, 0, 0, 0, 0, 0, format, 0, path.c_str());
    fn<GswVoidFn>(GSW_ORD_REFRESH)();
    EXPECT_EQ(fn<GswIntFn>(GSW_ORD_CLOSE)(chart), 0);
    return rc;
  }
  HMODULE lib_ = nullptr;
};

// With no start counted, open answers 0 and save finds no current chart, so it fails before
// touching the path. Stop refuses as well, which keeps the count from going below zero.
TEST_F(Gsw, WithoutAStartedServerNothingIsDrawn) {
  vxtest::TempFolder tmp;
  EXPECT_EQ(fn<GswOpenFn>(GSW_ORD_OPEN)(0, 0, 0, 0, 300, 200, 1000.0, 4595, 259, ""), 0);
  EXPECT_NE(fn<GswSaveFn>(GSW_ORD_SAVE)(0, 0, 0, 0, 0, 0, 0, 0, 4, 0, tmp.file("x.bmp").c_str()), 0);
  EXPECT_FALSE(tmp.exists("x.bmp"));
  EXPECT_NE(fn<GswVoidFn>(GSW_ORD_STOP)(), 0);
}

TEST_F(Gsw, StartsTheServerDrawsSavesAndStops) {
  vxtest::TempFolder tmp;
  // The start does not wait for the server; the first chart does.
  ASSERT_EQ(fn<GswStartFn>(GSW_ORD_START)("", "C"), 0);
  // While the launched server has no window yet, the attach is only noted and answered 0; the
  // first chart's wait passes it on.
  EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_ATTACH)(), 0);
  // Launches nothing, since a server is already starting or running; it only raises the count to
  // 2.
  ASSERT_EQ(fn<GswStartFn>(GSW_ORD_START)("", "C"), 0);

  // The format argument decides what is written, not the file's extension: site01.bmp receives a
  // metafile.
  std::string bmp = tmp.file("site00.bmp"), wmf = tmp.file("site01.bmp");
  EXPECT_EQ(draw(bmp, 4, 8, GSW_FORMAT_BITMAP), 0);
  HWND wnd = server();
  ASSERT_NE(wnd, nullptr);
  EXPECT_FALSE(IsWindowVisible(wnd));
  EXPECT_EQ(draw(wmf, 2, 0x9800, GSW_FORMAT_METAFILE, 20), 0);
  EXPECT_EQ(server(), wnd);
  std::string b = tmp.read("site00.bmp");
  // 54 bytes are the 14-byte file header and the 40-byte info header, so more than that means
  // pixels follow.
  ASSERT_GT(b.size(), 54u);
  BITMAPINFOHEADER h;
  memcpy(&h, b.data() + 14, sizeof h);
  int sw = GetSystemMetrics(SM_CXSCREEN) / 2, sh = GetSystemMetrics(SM_CYSCREEN) / 3;
  // Here the division drops fractions that draw keeps, hence the tolerance: a height of 800 gives
  // 279.3 here and 280 in the file.
  EXPECT_NEAR(h.biWidth, sw + sw / 20.0, 1);
  EXPECT_NEAR(h.biHeight, sh + sh / 20.0, 1);
  // The key that opens a placeable metafile, 0x9AC6CDD7, in little-endian order.
  EXPECT_EQ(tmp.read("site01.bmp").substr(0, 4), std::string("\xD7\xCD\xC6\x9A", 4));
  EXPECT_NE(draw(tmp.file("x.gif"), 4, 8, 7), 0);  // no such format
  EXPECT_NE(draw(tmp.file("no\\such\\folder\\x.bmp"), 4, 8, GSW_FORMAT_BITMAP), 0);

  EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_DETACH)(), 0);
  // Takes the count from 2 to 1, so no stop message is sent yet.
  EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_STOP)(), 0);
  EXPECT_EQ(server(), wnd);  // still started once
  EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_STOP)(), 0);
  // The window may outlast the answer to the stop message, so it is given time to go.
  vxtest::pump_messages(5000, [] { return server() == nullptr; });
  EXPECT_EQ(server(), nullptr);
}

// A stop that comes before the launched server is up still ends it, rather
// than leaving it running with no one to stop it.
TEST_F(Gsw, AStopRightAfterTheStartLeavesNoServerBehind) {
  ASSERT_EQ(fn<GswStartFn>(GSW_ORD_START)("", "C"), 0);
  EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_ATTACH)(), 0);
  // If the attach is still pending, this merely cancels it and the server hears of neither call.
  EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_DETACH)(), 0);
  EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_STOP)(), 0);
  // Counts processes, not windows, so a server whose window is not up yet would still be noticed.
  vxtest::pump_messages(10000, [] { return own_servers() == 0; });
  EXPECT_EQ(own_servers(), 0);
}

// Start and stop as often as a process likes, each start right after the
// last stop: every round draws, and no server is left behind.
TEST_F(Gsw, StartAndStopAgainAndAgain) {
  vxtest::TempFolder tmp;
  // Every round takes the count from 0 to 1 and back, so each last stop really asks the server to
  // end.
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(fn<GswStartFn>(GSW_ORD_START)("", "C"), 0) << round;
    EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_ATTACH)(), 0) << round;
    EXPECT_EQ(draw(tmp.file("round.bmp"), 4, 8, GSW_FORMAT_BITMAP), 0) << round;
    EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_DETACH)(), 0) << round;
    EXPECT_EQ(fn<GswVoidFn>(GSW_ORD_STOP)(), 0) << round;
  }
  vxtest::pump_messages(10000, [] { return own_servers() == 0 && server() == nullptr; });
  EXPECT_EQ(own_servers(), 0);
  EXPECT_EQ(server(), nullptr);
}

// Checks only that each ordinal resolves; nothing is called, so no server is needed.
TEST_F(Gsw, ExportsEveryOrdinalTheEngineCalls) {
  for (int ord : {1, 2, 4, 5, 11, 15, 17, 18, 99, 124, 125, 126, 127, 133, 134, 135, 136, 137, 138, 199, 200})
    EXPECT_NE(GetProcAddress(lib_, MAKEINTRESOURCEA(ord)), nullptr) << ord;
}

}  // namespace
