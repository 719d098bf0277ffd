// FTP4W32.DLL against real FTP servers on 127.0.0.1 (see ftp_test_server.py),
// loaded by full path and bound by name as the engine binds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ftp4w32.h"
#include "vx_testkit.h"

namespace {

// Drives the DLL through its exports only, against test servers whose ports, root folder and
// account come from FTP_STATE_FILE. The Ftp fixture loads the library once, binds its functions
// into Api and puts FtpInit and FtpRelease around each test. Files are planted and checked
// directly under the server's root, so the contents at both ends can be compared. Asynchronous
// transfers report to a NoteWindow, whose messages reach g_notes only while the test thread pumps;
// a test must therefore pump to learn that a transfer has ended.
const char* const kExports[] = {"FtpRelease",   "FtpInit",       "FtpBytesToBeTransferred", "FtpSetDefaultPort",
                                "FtpSetDefaultTimeOut", "FtpLogin", "FtpOpenConnection", "FtpCloseConnection",
                                "FtpLocalClose", "FtpRecvFile",  "FtpSendFile",   "FtpDir",
                                "FtpSetAsynchronousMode", "FtpSetSynchronousMode", "FtpAbort", "FtpPWD",
                                "FtpCWD",       "FtpSetPassiveMode"};

// The pointer types are taken from the declarations in ftp4w32.h, so a changed signature shows up
// when the tests are compiled. The pointers stay null until Bind fills them.
struct Api {
  decltype(&FtpInit) Init;
  decltype(&FtpRelease) Release;
  decltype(&FtpBytesToBeTransferred) BytesToBeTransferred;
  decltype(&FtpSetDefaultPort) SetDefaultPort;
  decltype(&FtpSetDefaultTimeOut) SetDefaultTimeOut;
  decltype(&FtpLogin) Login;
  decltype(&FtpCloseConnection) CloseConnection;
  decltype(&FtpLocalClose) LocalClose;
  decltype(&FtpRecvFile) RecvFile;
  decltype(&FtpSendFile) SendFile;
  decltype(&FtpDir) Dir;
  decltype(&FtpSetAsynchronousMode) SetAsynchronousMode;
  decltype(&FtpSetSynchronousMode) SetSynchronousMode;
  decltype(&FtpAbort) Abort;
  decltype(&FtpPWD) PWD;
  decltype(&FtpCWD) CWD;
  decltype(&FtpSetPassiveMode) SetPassiveMode;
};

template <typename F>
void Bind(HMODULE lib, F& f, const char* name) {
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  // A failed ASSERT leaves only this function; the caller goes on to bind the next name.
  ASSERT_NE(f, nullptr) << name;
}

// A missing key or file gives an empty string, which SetUp uses to notice that no server is
// described.
std::string Ini(const char* key) {
  char buf[300] = {};
  GetPrivateProfileStringA("server", key, "", buf, sizeof buf, FTP_STATE_FILE);
  return buf;
}

// Sharing for writing lets the file be opened even while another handle still writes to it. A file
// that cannot be opened gives a marker text, so it cannot pass for an empty one.
std::string ReadAll(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string out;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return out;
}

// CREATE_ALWAYS replaces what an earlier run left under the server's root. The handle is closed
// before returning, since it shares the file with nobody and the server could not open it.
void WriteAll(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
  DWORD put = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
  CloseHandle(h);
}

// Every byte value, CR and LF in all orders: a text-mode transfer would
// change it.
std::string BinaryBytes(size_t n) {
  std::string s(n, '\0');
  // 131 is odd, so any 256 neighbours with the same i / 977 take each byte value once. The
  // quotient shifts the pattern by one every 977 bytes, so blocks that are lost or swapped do not
  // look alike. Bytes 0, 1 and 2 are 0, 131 and 6.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 255);
  return s;
}

// "a\r\nb\r\n" gives two entries, as getline returns no empty line after the last newline. An
// empty text gives none, which the pattern without a match relies on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

// A hidden window that records the notifications of a transfer.
constexpr UINT kNotify = WM_USER + 80;
// Filled by NoteProc on the thread that created the window, the same one that reads it, so it
// needs no lock.
std::vector<std::pair<WPARAM, LPARAM>> g_notes;
std::function<void(LPARAM)> g_on_done;  // called for each completion, as a caller chains files

// wParam 1 is the completion, with the result code in lParam; other values count as progress. The
// note is stored before g_on_done runs, so the callback may start another transfer.
LRESULT CALLBACK NoteProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kNotify) {
    g_notes.emplace_back(w, l);
    if (w == 1 && g_on_done) g_on_done(l);
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// A message-only window that lives as long as one transfer test. It must be created on the thread
// that pumps, because Windows delivers posted messages to the creating thread. Since all windows
// share g_notes, only one should exist at a time.
class NoteWindow {
 public:
  NoteWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = NoteProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "Ftp4wTestNotes";
    // From the second window on this call fails because the class exists already; CreateWindowA
    // then uses the registered one.
    RegisterClassA(&wc);
    hwnd_ = CreateWindowA("Ftp4wTestNotes", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Drops the notes of an earlier transfer; an old completion would end wait_result at once.
    g_notes.clear();
  }
  ~NoteWindow() { DestroyWindow(hwnd_); }
  HWND get() const { return hwnd_; }

  bool finished() const {
    return std::any_of(g_notes.begin(), g_notes.end(), [](auto& n) { return n.first == 1; });
  }
  // The result of the transfer, after pumping until it came (bounded).
  LPARAM wait_result(int ms = 60000) {
    // Stops at the first completion, so progress notes that arrived before it are in g_notes by
    // then.
    vxtest::pump_messages(ms, [this] { return finished(); });
    for (auto& n : g_notes)
      if (n.first == 1) return n.second;
    return 0x7fffffff;  // never finished
  }
  std::vector<LPARAM> progress() const {
    std::vector<LPARAM> out;
    for (auto& n : g_notes)
      if (n.first != 1) out.push_back(n.second);
    return out;
  }

 private:
  HWND hwnd_ = nullptr;
};

// The library and its function pointers are shared by the whole suite, while each test gets its
// own temporary folder and its own FtpInit. The DLL stays loaded between tests, so a test has to
// set any mode it depends on or take those of SetUp.
class Ftp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    lib_ = LoadLibraryA(vxtest::product_file("FTP4W32.DLL").c_str());
    ASSERT_NE(lib_, nullptr);
    Bind(lib_, api_.Init, "FtpInit");
    Bind(lib_, api_.Release, "FtpRelease");
    Bind(lib_, api_.BytesToBeTransferred, "FtpBytesToBeTransferred");
    Bind(lib_, api_.SetDefaultPort, "FtpSetDefaultPort");
    Bind(lib_, api_.SetDefaultTimeOut, "FtpSetDefaultTimeOut");
    Bind(lib_, api_.Login, "FtpLogin");
    Bind(lib_, api_.CloseConnection, "FtpCloseConnection");
    Bind(lib_, api_.LocalClose, "FtpLocalClose");
    Bind(lib_, api_.RecvFile, "FtpRecvFile");
    Bind(lib_, api_.SendFile, "FtpSendFile");
    Bind(lib_, api_.Dir, "FtpDir");
    Bind(lib_, api_.SetAsynchronousMode, "FtpSetAsynchronousMode");
    Bind(lib_, api_.SetSynchronousMode, "FtpSetSynchronousMode");
    Bind(lib_, api_.Abort, "FtpAbort");
    Bind(lib_, api_.PWD, "FtpPWD");
    Bind(lib_, api_.CWD, "FtpCWD");
    Bind(lib_, api_.SetPassiveMode, "FtpSetPassiveMode");
  }

  void SetUp() override {
    ASSERT_FALSE(Ini("port").empty()) << "no FTP test server described in " << FTP_STATE_FILE;
    root_ = Ini("root");
    user_ = Ini("user");
    password_ = Ini("password");
    ASSERT_EQ(api_.Init(nullptr), 0);
    // Time-out and modes are set anew, so that no test depends on what the one before it chose.
    api_.SetDefaultTimeOut(20);
    api_.SetSynchronousMode();
    api_.SetPassiveMode(FALSE);
  }
  void TearDown() override {
    // The close comes first: FtpRelease with a connection still open answers
    // FTP4W_RELEASE_WITHOUT_CLOSE. The results are ignored because many tests have closed already.
    api_.LocalClose();
    api_.Release();
  }

  // port_key is a key of the state file, not a port number, and so picks the server to talk to. A
  // null password stands for the right one, while an empty string is passed on as it is.
  int Login(const std::string& port_key = "port", const char* password = nullptr) {
    api_.SetDefaultPort(atoi(Ini(port_key.c_str()).c_str()));
    return api_.Login("127.0.0.1", user_.c_str(), password ? password : password_.c_str(), nullptr, 0);
  }
  std::string Root(const std::string& rel) const { return root_ + "\\" + rel; }
  // Logs in and turns to asynchronous transfers, as the engine does before a file.
  void LoginForTransfers(BOOL passive, const std::string& port_key = "port") {
    // A failed ASSERT ends only this helper, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(Login(port_key), 0);
    api_.SetAsynchronousMode();
    api_.SetPassiveMode(passive);
  }

  static HMODULE lib_;
  static Api api_;
  std::string root_, user_, password_;
  vxtest::TempFolder tmp_;
};

HMODULE Ftp::lib_ = nullptr;
Api Ftp::api_{};

// Uses no fixture, so it runs without a test server. It also covers FtpOpenConnection, for which
// Api has no pointer.
TEST(Ftp4w32Exports, EveryNameTheEngineBindsIsExported) {
  HMODULE lib = LoadLibraryA(vxtest::product_file("FTP4W32.DLL").c_str());
  ASSERT_NE(lib, nullptr);
  for (const char* name : kExports) EXPECT_NE(GetProcAddress(lib, name), nullptr) << name;
  FreeLibrary(lib);
}

TEST_F(Ftp, LoginAnswersTheResultCodeOfEachOutcome) {
  struct Case {
    const char* what;
    const char* port_key;
    const char* user;
    const char* password;
    int expected;
  } cases[] = {
      {"good", "port", nullptr, nullptr, 0},
      {"wrong password", "port", nullptr, "not-it", FTP4W_LOGIN_REFUSED},
      {"unknown user", "port", "nobody", nullptr, FTP4W_LOGIN_REFUSED},
      {"no password given", "port", nullptr, "", FTP4W_LOGIN_REFUSED},
  };
  // A null user or password stands for the right one, so each row spoils at most one value. The
  // good row must close its session again, or the next login would answer FTP4W_SESSION_USED.
  for (const Case& c : cases) {
    api_.SetDefaultPort(atoi(Ini(c.port_key).c_str()));
    int rc = api_.Login("127.0.0.1", c.user ? c.user : user_.c_str(), c.password ? c.password : password_.c_str(),
                        nullptr, 0);
    EXPECT_EQ(rc, c.expected) << c.what;
    if (rc == 0) {
      EXPECT_EQ(api_.Login("127.0.0.1", user_.c_str(), password_.c_str(), nullptr, 0), FTP4W_SESSION_USED);
      EXPECT_EQ(api_.CloseConnection(), 0);
    }
  }
  char dir[64];
  // The last row was a refused login, which must leave no usable connection behind.
  EXPECT_EQ(api_.PWD(dir, sizeof dir), FTP4W_NOT_CONNECTED);

  // Nobody listens on a port we just gave back.
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  // Port 0 makes the system pick a free port, and getsockname then tells which.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  closesocket(s);
  api_.SetDefaultPort(ntohs(a.sin_port));
  EXPECT_EQ(api_.Login("127.0.0.1", user_.c_str(), password_.c_str(), nullptr, 0), FTP4W_NO_FTP_SERVER);
}

TEST_F(Ftp, LoginToAServerThatStopsAnsweringTimesOut) {
  // The short time-out keeps the test quick. Afterwards the half-made connection must be gone, as
  // the answer to FtpPWD shows.
  api_.SetDefaultTimeOut(2);
  EXPECT_EQ(Login("silent_port"), FTP4W_TIMEOUT);
  char dir[64];
  EXPECT_EQ(api_.PWD(dir, sizeof dir), FTP4W_NOT_CONNECTED);
}

TEST_F(Ftp, AbortFromAnotherThreadStopsABlockingLoginAndTheNextCommands) {
  api_.SetDefaultTimeOut(120);
  // The start value is none of the expected results, so a login that never stored one would be
  // noticed.
  std::atomic<int> result{12345};
  std::atomic<bool> ended{false};
  std::thread login([&] {
    result = Login("silent_port");
    ended = true;
  });
  // Asked again until it ends, as a caller does (the first ask may come
  // before the login has begun); far fewer rounds than its 120 s time-out.
  for (int k = 0; k < 400 && !ended; ++k) {
    EXPECT_EQ(api_.Abort(), 0);
    Sleep(50);
  }
  login.join();
  EXPECT_EQ(result.load(), FTP4W_ABORTED);
  char dir[64];
  // The abort outlasts the login: commands go on failing until the connection is closed, which
  // FtpLocalClose does below.
  EXPECT_NE(api_.PWD(dir, sizeof dir), 0);
  // A new connection starts afresh.
  api_.LocalClose();
  ASSERT_EQ(Login(), 0);
  EXPECT_EQ(api_.PWD(dir, sizeof dir), 0);
}

TEST_F(Ftp, PwdAndCwdMoveThroughTheTree) {
  CreateDirectoryA(Root("pwd_dir").c_str(), nullptr);
  ASSERT_EQ(Login(), 0);
  char dir[300];
  ASSERT_EQ(api_.PWD(dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "/");
  EXPECT_EQ(api_.CWD("pwd_dir"), 0);
  ASSERT_EQ(api_.PWD(dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "/pwd_dir");
  EXPECT_EQ(api_.CWD("no_such_dir"), FTP4W_ACTION_NOT_TAKEN);
  char small[4];
  ASSERT_EQ(api_.PWD(small, sizeof small), 0);
  // Four bytes hold "/pw" and the terminator; the call still answers 0 although the path was cut.
  EXPECT_STREQ(small, "/pw");  // cut to the buffer, terminated
  EXPECT_EQ(api_.CWD("/"), 0);
  // Commands on the control connection end with CR LF, so this name would carry a second command;
  // it has to be refused instead of sent.
  EXPECT_EQ(api_.CWD("pwd_dir\r\nDELE x"), FTP4W_BAD_PARAMETERS);
}

// Each pattern is listed in both forms and in both connection modes. The folder also holds a text
// file and a subfolder, which none of the patterns may bring up, and "*.zip" shows that no match
// is a success with an empty file.
TEST_F(Ftp, DirWritesNamesAndLongLinesOfTheMatchingFilesInStep) {
  CreateDirectoryA(Root("logs").c_str(), nullptr);
  WriteAll(Root("logs\\a.log"), std::string(100, 'a'));
  WriteAll(Root("logs\\b.log"), std::string(2345, 'b'));
  WriteAll(Root("logs\\notes.txt"), "n");
  CreateDirectoryA(Root("logs\\sub").c_str(), nullptr);
  for (BOOL passive : {FALSE, TRUE}) {
    api_.SetPassiveMode(passive);
    ASSERT_EQ(Login(), 0);
    ASSERT_EQ(api_.CWD("/logs"), 0);
    struct Case {
      const char* pattern;
      std::set<std::string> names;
    } cases[] = {{"*.log", {"a.log", "b.log"}}, {"b.*", {"b.log"}}, {"?.log", {"a.log", "b.log"}}, {"*.zip", {}}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.pattern) + (passive ? " passive" : " active"));
      std::string shortf = tmp_.file("short.ftp"), longf = tmp_.file("long.ftp");
      ASSERT_EQ(api_.Dir(c.pattern, shortf.c_str(), 0, nullptr, 0), 0);
      ASSERT_EQ(api_.Dir(c.pattern, longf.c_str(), 1, nullptr, 0), 0);
      std::vector<std::string> names = Lines(ReadAll(shortf)), longs = Lines(ReadAll(longf));
      // Compared as sets, because the order of the names is the server's choice.
      EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.names);
      // Has to be an ASSERT, since the loop below uses one index for both lists.
      ASSERT_EQ(longs.size(), names.size());
      for (size_t i = 0; i < names.size(); ++i) {
        // Same file on the same line of both files; the size is the 5th field.
        std::istringstream fields(longs[i]);
        std::string perms, links, owner, group, size;
        fields >> perms >> links >> owner >> group >> size;
        EXPECT_EQ(longs[i].substr(longs[i].size() - names[i].size()), names[i]);
        EXPECT_EQ(size, names[i] == "a.log" ? "100" : "2345");
      }
    }
    ASSERT_EQ(api_.CloseConnection(), 0);
  }
}

TEST_F(Ftp, BinaryDownloadArrivesByteExactWithProgressAndCompletion) {
  // 3145745 bytes, 17 more than three buffers of kChunk, so the end of the file falls inside a
  // buffer.
  const std::string bytes = BinaryBytes(3 * 1024 * 1024 + 17);
  WriteAll(Root("data.bin"), bytes);
  for (BOOL passive : {FALSE, TRUE}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    ASSERT_NO_FATAL_FAILURE(LoginForTransfers(passive));
    NoteWindow notes;
    std::string local = tmp_.file(passive ? "p.bin" : "a.bin");
    ASSERT_EQ(api_.RecvFile("/data.bin", local.c_str(), 'I', 1, notes.get(), kNotify), 0);
    // The size is known as soon as the call returns, because SIZE is answered before the worker
    // starts.
    EXPECT_EQ(api_.BytesToBeTransferred(), static_cast<long>(bytes.size()));
    EXPECT_EQ(notes.wait_result(), 0);
    EXPECT_TRUE(ReadAll(local) == bytes) << "local copy differs";
    std::vector<LPARAM> progress = notes.progress();
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.front(), 0);
    // The last progress note may stay below the full size, as updates are spaced out in time; only
    // its upper bound is certain.
    EXPECT_LE(progress.back(), static_cast<LPARAM>(bytes.size()));
    api_.SetSynchronousMode();
    EXPECT_EQ(api_.CloseConnection(), 0);
  }
}

TEST_F(Ftp, FilesChainedFromTheCompletionMessageAllArrive) {
  const std::vector<std::string> names = {"chain0.log", "chain1.log", "chain2.log"};
  std::vector<std::string> contents;
  for (size_t i = 0; i < names.size(); ++i) {
    // The files have 200000, 400001 and 600002 bytes, so one that arrives under a wrong name
    // differs in length already.
    contents.push_back(BinaryBytes(200000 * (i + 1) + i));
    WriteAll(Root(names[i]), contents.back());
  }
  ASSERT_NO_FATAL_FAILURE(LoginForTransfers(TRUE));
  NoteWindow notes;
  std::vector<LPARAM> results;
  auto start = [&](size_t i) {
    return api_.RecvFile(names[i].c_str(), tmp_.file(names[i]).c_str(), 'I', 1, notes.get(), kNotify);
  };
  // The next file starts inside the window procedure that hears the last one end.
  g_on_done = [&](LPARAM result) {
    // The result is stored first, so results.size() is the index of the next file: after the first
    // completion it is 1, which starts chain1.log. After the third nothing more starts.
    results.push_back(result);
    if (results.size() < names.size()) {
      EXPECT_EQ(start(results.size()), 0);
    }
  };
  ASSERT_EQ(start(0), 0);
  vxtest::pump_messages(60000, [&] { return results.size() == names.size(); });
  // The callback refers to local variables of this test, so it must not outlive them.
  g_on_done = nullptr;
  EXPECT_EQ(results, std::vector<LPARAM>(names.size(), 0));
  for (size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(ReadAll(tmp_.file(names[i])) == contents[i]) << names[i];
  api_.SetSynchronousMode();
  EXPECT_EQ(api_.CloseConnection(), 0);
}

TEST_F(Ftp, SynchronousDownloadReturnsItsResult) {
  const std::string bytes = BinaryBytes(70000);
  WriteAll(Root("sync.bin"), bytes);
  ASSERT_EQ(Login(), 0);
  std::string local = tmp_.file("sync.bin");
  EXPECT_EQ(api_.RecvFile("sync.bin", local.c_str(), 'I', 0, nullptr, 0), 0);
  EXPECT_TRUE(ReadAll(local) == bytes);
  // A file the server lacks is refused at once and leaves the local copy.
  EXPECT_EQ(api_.RecvFile("missing.bin", local.c_str(), 'I', 0, nullptr, 0), FTP4W_SERVER_CANT_OPEN);
  EXPECT_TRUE(ReadAll(local) == bytes);
  // The session still answers after the refusal.
  char dir[300];
  EXPECT_EQ(api_.PWD(dir, sizeof dir), 0);
  // The type is checked before the local file is opened or a command is sent.
  EXPECT_EQ(api_.RecvFile("sync.bin", local.c_str(), 'X', 0, nullptr, 0), FTP4W_BAD_PARAMETERS);
}

TEST_F(Ftp, UploadArrivesWhole) {
  // One full buffer of 1 MiB and a rest of 3 bytes, so the upload takes two rounds.
  const std::string bytes = BinaryBytes(1024 * 1024 + 3);
  std::string local = tmp_.write("up.bin", bytes);
  for (BOOL passive : {FALSE, TRUE}) {
    SCOPED_TRACE(passive ? "passive" : "active");
    ASSERT_NO_FATAL_FAILURE(LoginForTransfers(passive));
    NoteWindow notes;
    const char* remote = passive ? "up_p.bin" : "up_a.bin";
    ASSERT_EQ(api_.SendFile(local.c_str(), remote, 'I', 1, notes.get(), kNotify), 0);
    EXPECT_EQ(api_.BytesToBeTransferred(), static_cast<long>(bytes.size()));
    EXPECT_EQ(notes.wait_result(), 0);
    // Can be compared at once: the completion is posted only after the server's final reply.
    EXPECT_TRUE(ReadAll(Root(remote)) == bytes) << "uploaded file differs";
    EXPECT_EQ(api_.CloseConnection(), 0);
  }
  ASSERT_EQ(Login(), 0);
  api_.SetSynchronousMode();
  EXPECT_EQ(api_.SendFile(tmp_.file("absent.bin").c_str(), "x.bin", 'I', 0, nullptr, 0), FTP4W_CANT_OPEN_FILE);
}

TEST_F(Ftp, AbortStopsARunningTransferAndTheSessionGoesOn) {
  WriteAll(Root("slow.bin"), BinaryBytes(4 * 1024 * 1024));
  ASSERT_NO_FATAL_FAILURE(LoginForTransfers(TRUE, "slow_port"));
  NoteWindow notes;
  std::string local = tmp_.file("slow.bin");
  ASSERT_EQ(api_.RecvFile("slow.bin", local.c_str(), 'I', 1, notes.get(), kNotify), 0);
  // Waits for the first progress note, so that the abort meets a transfer whose data is already
  // flowing.
  vxtest::pump_messages(30000, [&] { return !notes.progress().empty(); });
  ASSERT_FALSE(notes.progress().empty());
  // The running transfer owns the control connection.
  char busy[300];
  EXPECT_EQ(api_.PWD(busy, sizeof busy), FTP4W_CMD_IN_PROGRESS);
  EXPECT_EQ(api_.RecvFile("slow.bin", tmp_.file("second.bin").c_str(), 'I', 1, notes.get(), kNotify),
            FTP4W_CMD_IN_PROGRESS);
  EXPECT_EQ(api_.Abort(), 0);
  EXPECT_EQ(notes.wait_result(), FTP4W_ABORTED);
  // What had arrived before the abort stays on disk, shorter than the 4 MiB original.
  EXPECT_LT(ReadAll(local).size(), 4u * 1024 * 1024);
  char dir[300];
  // Shows that the answers to ABOR were all read: one left over would be taken for the reply to
  // this command.
  EXPECT_EQ(api_.PWD(dir, sizeof dir), 0);
  EXPECT_STREQ(dir, "/");
  EXPECT_EQ(api_.CloseConnection(), 0);
}

TEST_F(Ftp, TransferFromAServerThatStopsSendingTimesOut) {
  WriteAll(Root("stall.bin"), "never sent");
  api_.SetDefaultTimeOut(2);
  ASSERT_NO_FATAL_FAILURE(LoginForTransfers(TRUE));
  NoteWindow notes;
  std::string local = tmp_.file("stall.bin");
  // Answers 0 because the server accepts the file; the stall shows only later, in the worker, as
  // the result of the transfer.
  ASSERT_EQ(api_.RecvFile("stall.bin", local.c_str(), 'I', 1, notes.get(), kNotify), 0);
  EXPECT_EQ(notes.wait_result(30000), FTP4W_TIMEOUT);
  // Closing after a failed transfer never hangs; a failure is answered by
  // the local close.
  if (api_.CloseConnection() != 0) {
    EXPECT_EQ(api_.LocalClose(), 0);
  }
}

TEST_F(Ftp, ReleaseWithoutInitAndCallsBeforeInit) {
  // The first call pairs with the FtpInit of SetUp; the second has none left to match.
  EXPECT_EQ(api_.Release(), 0);
  EXPECT_EQ(api_.Release(), FTP4W_RELEASE_WITHOUT_INIT);
  EXPECT_EQ(Login(), FTP4W_NOT_INITIALIZED);
  ASSERT_EQ(api_.Init(nullptr), 0);
  ASSERT_EQ(Login(), 0);
  // The code reports the open connection, yet the release has taken effect: FtpInit works again
  // right after it, which also gives TearDown something to release.
  EXPECT_EQ(api_.Release(), FTP4W_RELEASE_WITHOUT_CLOSE);
  ASSERT_EQ(api_.Init(nullptr), 0);
}

}  // namespace
