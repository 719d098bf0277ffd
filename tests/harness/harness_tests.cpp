// Proves the test harness itself under Wine: windows under Xvfb, caught
// message boxes, the installed-product tree and binding exports by name.
#include <gtest/gtest.h>

#include "vx_testkit.h"

// GetWindowTextA returns the title given at creation, so reading "harness" back shows that the
// window exists and keeps its text.
TEST(Harness, WindowIsCreatedUnderTheDisplay) {
  HWND w = CreateWindowExA(0, "STATIC", "harness", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(w, nullptr) << "no display: is DISPLAY set and Xvfb running?";
  ShowWindow(w, SW_SHOW);
  vxtest::pump_messages(50);
  char text[32] = {};
  GetWindowTextA(w, text, sizeof text);
  EXPECT_STREQ(text, "harness");
  DestroyWindow(w);
}

TEST(Harness, MessageBoxIsCaughtAndAnswered) {
  // The catcher's hook covers the thread that makes it, so the catcher must exist before
  // MessageBoxA blocks on that same thread. The answer is posted as the box is activated, which
  // lets the modal call return.
  vxtest::MessageBoxCatcher catcher(IDNO);
  int answer = MessageBoxA(nullptr, "Delete the profile?", "Vexlane", MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(answer, IDNO);
  ASSERT_EQ(catcher.boxes().size(), 1u);
  EXPECT_EQ(catcher.boxes()[0].caption, "Vexlane");
  EXPECT_EQ(catcher.boxes()[0].text, "Delete the profile?");

  // The answer is used when a box is activated, so it is changed before the next call: this box
  // has no No button to press.
  catcher.set_answer(IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Report failed", "Vexlanes", MB_OK), IDOK);
  ASSERT_EQ(catcher.boxes().size(), 2u);
  EXPECT_EQ(catcher.boxes()[1].text, "Report failed");
}

TEST(Harness, ProductDllLoadsFromTheTreeAndBindsByName) {
  std::string path = vxtest::product_file("vx_ui.dll");
  HMODULE lib = LoadLibraryA(path.c_str());
  ASSERT_NE(lib, nullptr) << path;
  using BufCopy = void(WINAPI*)(char*, const char*, int);
  auto copy = reinterpret_cast<BufCopy>(reinterpret_cast<void*>(GetProcAddress(lib, "VXUI_BufCopy")));
  ASSERT_NE(copy, nullptr);
  char out[4];
  // The size counts the terminator: with 4 bytes, three characters of "abcdef" and a null fit.
  copy(out, "abcdef", sizeof out);
  EXPECT_STREQ(out, "abc");
  FreeLibrary(lib);
}

TEST(Harness, TempFolderIsPrivateAndRemoved) {
  // The path is copied out of the inner block so that it can still be checked after the folder
  // object's destructor has run.
  std::string kept;
  {
    vxtest::TempFolder t;
    kept = t.path();
    t.write("sub\\a.txt", "hello");
    EXPECT_EQ(t.read("sub\\a.txt"), "hello");
  }
  EXPECT_EQ(GetFileAttributesA(kept.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Harness, LoopbackServerAnswersOn127001) {
  vxtest::LoopbackServer server([](SOCKET s) {
    std::string req = vxtest::LoopbackServer::receive(s);
    vxtest::LoopbackServer::send_all(s, "echo:" + req);
  }, 1);
  ASSERT_NE(server.port(), 0);
  // Winsock is started by the server's constructor, so this socket can be created only after the
  // server.
  SOCKET c = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(server.port());
  ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  vxtest::LoopbackServer::send_all(c, "GET / HTTP/1.0\r\n\r\n");
  // With an empty terminator the read goes on until the server closes the connection, 1024 bytes
  // have come or 3 seconds pass.
  std::string reply = vxtest::LoopbackServer::receive(c, "", 1024, 3000);
  closesocket(c);
  EXPECT_EQ(reply, "echo:GET / HTTP/1.0\r\n\r\n");
}

// Tests run side by side on one display: a catcher presses only the buttons
// of the program it was given, and one given no program (id 0) none at all.
TEST(Harness, ForeignBoxCatcherAnswersOnlyTheProgramItWasGiven) {
  const std::string box = vxtest::test_bin_file("harness_box.exe");
  vxtest::Program first(box, "first"), second(box, "second");
  ASSERT_TRUE(first.started());
  ASSERT_TRUE(second.started());
  // Both boxes must be up before a catcher starts, or the second one staying open would prove
  // nothing.
  for (DWORD pid : {first.id(), second.id()})
    ASSERT_NE(vxtest::wait_for_window({"#32770", "Harness box", pid, true}, 30000), nullptr);

  vxtest::ForeignBoxCatcher nobody(0);
  {
    // The inner block ends this catcher before the second program gets its own. Cancel is chosen
    // so that the exit code differs from the OK expected of the second program.
    vxtest::ForeignBoxCatcher of_first(first.id(), IDCANCEL);
    ASSERT_TRUE(first.wait(30000));
    EXPECT_EQ(first.exit_code(), static_cast<DWORD>(IDCANCEL));
    ASSERT_EQ(of_first.boxes().size(), 1u);
    EXPECT_EQ(of_first.boxes()[0].caption, "Harness box");
    EXPECT_EQ(of_first.boxes()[0].text, "first");
    EXPECT_FALSE(second.wait(500)) << "the other program's box was answered";
  }
  EXPECT_TRUE(nobody.boxes().empty());

  // The second box is still open from before, so this also shows that a catcher answers a box
  // older than itself.
  vxtest::ForeignBoxCatcher of_second(second.id());
  ASSERT_TRUE(second.wait(30000));
  EXPECT_EQ(second.exit_code(), static_cast<DWORD>(IDOK));
  EXPECT_TRUE(nobody.boxes().empty());
}
