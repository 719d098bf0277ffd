// Handing documents to a browser: the DDE conversation against a server of
// the test's own registered under a browser's service name, and the default
// handler reached through vx_ui.
#include <windows.h>
#include <ddeml.h>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browser.h"
#include "vx_testkit.h"

namespace {

// A browser's DDE side in a thread of its own: answers WWW_Activate and
// WWW_OpenURL requests under one service name with a window id, and
// records "topic|item" for each request.
class FakeBrowser {
 public:
  // Returns only when the server thread has registered its service, as a client that connects
  // earlier would find no server. The service name is kept as a pointer, so it must outlive this
  // object; the tests pass literals.
  explicit FakeBrowser(const char* service) : service_(service) {
    thread_ = std::thread([this] { run(); });
    while (!ready_) Sleep(1);
  }
  // WM_QUIT ends the message loop in run, which then takes down its DDE instance on the thread
  // that created it. The join keeps the members alive until that is done.
  ~FakeBrowser() {
    PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
    thread_.join();
  }
  // Returns a copy made under the lock, since the server thread adds to the list.
  std::vector<std::string> requests() {
    std::lock_guard<std::mutex> l(lock_);
    return requests_;
  }

 private:
  // DDEML passes no pointer of ours to its callback, so the object comes from current_. Only one
  // FakeBrowser can therefore exist at a time.
  static HDDEDATA CALLBACK callback(UINT type, UINT format, HCONV, HSZ topic, HSZ item, HDDEDATA, ULONG_PTR,
                                    ULONG_PTR) {
    FakeBrowser* self = current_;
    switch (type) {
      case XTYP_CONNECT:
        // A nonzero answer accepts the conversation; topics other than the two are refused.
        return reinterpret_cast<HDDEDATA>(static_cast<INT_PTR>(
            DdeCmpStringHandles(topic, self->activate_) == 0 || DdeCmpStringHandles(topic, self->open_) == 0));
      case XTYP_REQUEST: {
        if (format != CF_TEXT) return nullptr;
        char t[64] = {}, i[512] = {};
        DdeQueryStringA(self->instance_, topic, t, sizeof t, CP_WINANSI);
        DdeQueryStringA(self->instance_, item, i, sizeof i, CP_WINANSI);
        {
          std::lock_guard<std::mutex> l(self->lock_);
          self->requests_.push_back(std::string(t) + "|" + i);
        }
        DWORD window_id = 77;
        // The reply holds the four raw bytes of the number, although its format is CF_TEXT. DDEML
        // takes over the handle once the callback returns it.
        return DdeCreateDataHandle(self->instance_, reinterpret_cast<LPBYTE>(&window_id), sizeof window_id, 0,
                                   item, CF_TEXT, 0);
      }
    }
    return nullptr;
  }
  // DDEML ties an instance to the thread that initializes it and delivers its callbacks through
  // that thread's message loop, so setup, loop and cleanup all stay here. current_ is set before
  // DdeInitializeA because the callback needs it, and ready_ comes last, after the service is
  // registered.
  void run() {
    thread_id_ = GetCurrentThreadId();
    current_ = this;
    DdeInitializeA(&instance_, callback, APPCLASS_STANDARD | CBF_SKIP_REGISTRATIONS | CBF_SKIP_UNREGISTRATIONS, 0);
    HSZ service = DdeCreateStringHandleA(instance_, service_, CP_WINANSI);
    activate_ = DdeCreateStringHandleA(instance_, "WWW_Activate", CP_WINANSI);
    open_ = DdeCreateStringHandleA(instance_, "WWW_OpenURL", CP_WINANSI);
    DdeNameService(instance_, service, nullptr, DNS_REGISTER);
    ready_ = true;
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    DdeNameService(instance_, service, nullptr, DNS_UNREGISTER);
    for (HSZ h : {service, activate_, open_}) DdeFreeStringHandle(instance_, h);
    DdeUninitialize(instance_);
  }

  static inline FakeBrowser* current_ = nullptr;
  const char* service_;
  DWORD instance_ = 0, thread_id_ = 0;
  HSZ activate_ = nullptr, open_ = nullptr;
  std::atomic<bool> ready_{false};
  std::mutex lock_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// The activation must come first and the URL second. The path arrives as a file URL, with '|' for
// the drive's colon and forward slashes.
TEST(Browser, NetscapeIsActivatedThenHandedTheFileUrl) {
  FakeBrowser netscape("NETSCAPE");
  EXPECT_EQ(vxh::OpenURLInBrowser("C:\\Reports\\index.htm"), 1);
  EXPECT_EQ(netscape.requests(), (std::vector<std::string>{
                                     "WWW_Activate|0xFFFFFFFF,0",
                                     "WWW_OpenURL|\"file:///C|/Reports/index.htm\",\"\",0,3,\"\",\"\",\"\""}));
}

// No NETSCAPE service exists here, so the only request goes to IEXPLORE, without an activation
// before it. The capital letters of the scheme are kept.
TEST(Browser, InternetExplorerTakesTheUrlWhenNetscapeIsNotRunning) {
  FakeBrowser ie("IEXPLORE");
  EXPECT_EQ(vxh::OpenURLInBrowser("HTTP://127.0.0.1/report.htm"), 1);
  EXPECT_EQ(ie.requests(), (std::vector<std::string>{"WWW_OpenURL|\"HTTP://127.0.0.1/report.htm\",\"\","
                                                     "0xFFFFFFFF,0,\"\",\"\",\"\",\"Vexlanes\""}));
}

TEST(Browser, NoBrowserRunningAnswersZero) { EXPECT_EQ(vxh::OpenURLInBrowser("C:\\Reports\\index.htm"), 0); }

// A known scheme is recognized in any case and left as written. From a registry command only the
// program's path remains, in capitals and without quotes or arguments; a folder gets the default
// program name added, and an empty pair of quotes gives an empty path.
TEST(Browser, TargetsAndRegistryCommands) {
  EXPECT_EQ(vxh::BrowserTarget("C:\\Reports\\index.htm"), "file:///C|/Reports/index.htm");
  EXPECT_EQ(vxh::BrowserTarget("ftp://127.0.0.1/a"), "ftp://127.0.0.1/a");
  EXPECT_EQ(vxh::BrowserTarget("Https://127.0.0.1/"), "Https://127.0.0.1/");
  EXPECT_EQ(vxh::BrowserPathFromCommand("\"C:\\Program Files\\Web\\browse.exe\" -nohome \"%1\"", "NETSCAPE.EXE"),
            "C:\\PROGRAM FILES\\WEB\\BROWSE.EXE");
  EXPECT_EQ(vxh::BrowserPathFromCommand("c:\\web\\browse.exe %1", "NETSCAPE.EXE"), "C:\\WEB\\BROWSE.EXE");
  EXPECT_EQ(vxh::BrowserPathFromCommand("C:\\Netscape\\Program", "NETSCAPE.EXE"),
            "C:\\NETSCAPE\\PROGRAM\\NETSCAPE.EXE");
  EXPECT_EQ(vxh::BrowserPathFromCommand("\"\"", "NETSCAPE.EXE"), "");
}

// The http handler of this Wine prefix, replaced for one test and put back.
class HttpHandler {
 public:
  explicit HttpHandler(const std::string& exe) {
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    char old[1024] = {};
    // One byte is held back so that the old command ends in a zero even if the registry value was
    // stored without one.
    DWORD size = sizeof old - 1;
    had_ = RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    old_ = old;
    set("\"" + exe + "\" \"%1\"");
  }
  ~HttpHandler() {
    // If there was no command before, the value is deleted, so that the key does not end up with
    // an empty one.
    if (had_) set(old_);
    else RegDeleteValueA(key_, nullptr);
    RegCloseKey(key_);
  }

 private:
  void set(const std::string& command) {
    // The size of a REG_SZ value includes its closing zero, hence the + 1.
    RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                   static_cast<DWORD>(command.size() + 1));
  }
  static constexpr const char* kKey = "Software\\Classes\\http\\shell\\open\\command";
  HKEY key_ = nullptr;
  bool had_ = false;
  std::string old_;
};

// The recorder is copied into the temporary folder, where the test then looks for its output file.
// The handler is declared after the folder and so destroyed first, which puts the registry back
// before the folder object goes.
TEST(Browser, AReportPathReachesTheDefaultHandler) {
  vxtest::TempFolder dir;
  ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("url_recorder.exe").c_str(), dir.file("url_recorder.exe").c_str(),
                        FALSE));
  std::string report = dir.write("Reports\\index.htm", "<html></html>");
  HttpHandler handler(dir.file("url_recorder.exe"));
  ASSERT_TRUE(vxh::OpenHTMDocument(nullptr, report.c_str(), SW_SHOWNORMAL));
  std::string seen;
  // The recorder runs as a separate process, so its file may appear late or still be empty at
  // first. The test polls for some content for up to ten seconds.
  vxtest::pump_messages(10000, [&] {
    seen = dir.exists("url_recorder.txt") ? dir.read("url_recorder.txt") : "";
    return !seen.empty();
  });
  // Looks for the path anywhere in the recorded text, so other text around it does not matter.
  EXPECT_NE(seen.find(report), std::string::npos) << seen;
}

}  // namespace
