// First-run set-up: the browser's proxy taken into VEXLANE.INI (and the
// user's proxy credentials kept for the same proxy), registry texts cut to
// their fields, and the offer to import a previous installation.
#include <windows.h>
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "base_ids.h"
#include "first_run.h"
#include "host_state.h"
#include "vx_base_settings.h"
#include "vx_language_resources.h"
#include "vx_program_folder.h"
#include "vx_testkit.h"

namespace {

constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kNavigator[] = "Software\\Netscape\\Netscape Navigator\\Proxy Information";

// Sets values of a key of the current user for the test's life and puts
// back what was there.
class PlantedValues {
 public:
  // Keeps the pointer, not a copy, so the key text must outlive the object.
  explicit PlantedValues(const char* key) : key_(key) {}
  ~PlantedValues() {
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != ERROR_SUCCESS)
      return;
    // Goes backwards because a name set twice is saved twice: the first entry holds the user's own
    // value and must be written last. For a value set to 1 and then to 0, the later entry puts
    // back 1 and the earlier one what was there before the test.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->existed)
        RegSetValueExA(k, it->name.c_str(), 0, it->type, reinterpret_cast<const BYTE*>(it->data.data()),
                       static_cast<DWORD>(it->data.size()));
      else
        RegDeleteValueA(k, it->name.c_str());
    }
    RegCloseKey(k);
  }
  // The size includes the closing NUL, which belongs to the data of a REG_SZ value.
  void text(const char* name, const std::string& value) { set(name, REG_SZ, value.c_str(), value.size() + 1); }
  void number(const char* name, DWORD value) { set(name, REG_DWORD, &value, sizeof value); }

 private:
  struct Saved {
    std::string name;
    bool existed;
    DWORD type;
    std::string data;
  };
  void set(const char* name, DWORD type, const void* data, size_t size) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key_, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    Saved s{name, false, 0, std::string(4096, '\0')};
    DWORD got = static_cast<DWORD>(s.data.size());
    // On success got holds the number of bytes read, so the resize below keeps exactly the old
    // data, with the NUL of a text. A value that was not there is kept as an empty entry, which
    // makes the destructor delete the planted one.
    s.existed = RegQueryValueExA(k, name, nullptr, &s.type, reinterpret_cast<BYTE*>(&s.data[0]), &got) == ERROR_SUCCESS;
    s.data.resize(s.existed ? got : 0);
    saved_.push_back(s);
    RegSetValueExA(k, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
    RegCloseKey(k);
  }
  const char* key_;
  std::vector<Saved> saved_;
};

// Each test gets a temporary folder of its own as the program folder, so the INI files that the
// set-up code reads and writes there start out absent.
class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    vxh::SetProgramFolderForTest(folder_.path() + "\\");
    // The flag outlives a single test. Without this a proxy found by an earlier test could satisfy
    // the check of ProxyDetectedAtStart.
    vxh::ClearProxyDetected();
  }
  void TearDown() override { vxh::SetProgramFolderForTest(""); }
  std::string key(const char* section, const char* name) const {
    char text[600] = "";
    GetPrivateProfileStringA(section, name, "<none>", text, sizeof text, folder_.file("VEXLANE.INI").c_str());
    return text;
  }
  vxtest::TempFolder folder_;
};

TEST_F(FirstRun, TheBrowsersProxyIsCutToItsHttpEntry) {
  struct Case {
    const char* browser;
    const char* server;  // Explorer's ProxyServer, or Navigator's HTTP_Proxy
    DWORD enabled;
    DWORD port;  // Navigator's only
    std::string expected;
  } cases[] = {
      {"c:\\ie\\iexplore.exe", "HTTP=Proxy.Example.com:3128;ftp=ftp.example.com:21", 1, 0, "proxy.example.com:3128"},
      {"c:\\ie\\iexplore.exe", "proxy.example.com:8080", 1, 0, "proxy.example.com:8080"},
      {"c:\\ie\\iexplore.exe", "proxy.example.com:8080", 0, 0, ""},
      {"c:\\ns\\netscape.exe", "PROXY.EXAMPLE.COM", 1, 3128, "proxy.example.com:3128"},
      {"c:\\ns\\netscape.exe", "proxy.example.com", 1, 0, "proxy.example.com"},
      {"c:\\other\\browser.exe", "proxy.example.com:8080", 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.browser) + " " + c.server);
    // The same server text goes under both keys, so the browser's path alone decides which is
    // used. For the unknown browser both are present and the answer is still empty. Declared
    // inside the loop, the two objects restore the registry before the next case plants its
    // values.
    PlantedValues explorer(kExplorer), navigator(kNavigator);
    explorer.number("ProxyEnable", c.enabled);
    explorer.text("ProxyServer", c.server);
    navigator.number("Proxy Type", c.enabled);
    navigator.text("HTTP_Proxy", c.server);
    // Navigator keeps the port in a value of its own: 3128 is appended to the host as ":3128",
    // while 0 leaves the host alone.
    navigator.number("Http_ProxyPort", c.port);
    EXPECT_EQ(vxh::BrowserProxy(c.browser), c.expected);
  }
}

// A registry text longer than the 100-byte field is cut, never copied whole.
TEST_F(FirstRun, AnOverlongProxyTextIsCutToItsField) {
  PlantedValues explorer(kExplorer);
  explorer.number("ProxyEnable", 1);
  explorer.text("ProxyServer", std::string(300, 'a') + ":3128");
  // The 99 letters and a NUL fill the field, so the port behind the 300 letters is lost. A bare
  // file name without a folder is enough to pick Explorer.
  EXPECT_EQ(vxh::BrowserProxy("iexplore.exe"), std::string(99, 'a'));
}

TEST_F(FirstRun, StoredProxyCredentialsStayForTheSameProxy) {
  struct Case {
    const char* stored_proxy;
    const char* taken;
    const char* auth_after;
  } cases[] = {
      {"proxy.example.com:3128", "proxy.example.com:3128", "kept"},
      {"PROXY.example.com:3128", "proxy.example.com:3128", "kept"},
      {"proxy.example.com:8080", "proxy.example.com:3128", ""},
      {"", "proxy.example.com:3128", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored_proxy);
    // Every case rewrites the whole file. ProxyEnable starts as FALSE, so the TRUE checked below
    // must come from the call.
    folder_.write("VEXLANE.INI", std::string("[Defaults]\r\nHTTPProxy=") + c.stored_proxy +
                                     "\r\nHTTPProxyAuth=kept\r\nProxyEnable=FALSE\r\n");
    EXPECT_TRUE(vxh::TakeBrowserProxy(c.taken));
    EXPECT_EQ(key("Defaults", "HTTPProxy"), c.taken);
    EXPECT_EQ(key("Defaults", "ProxyEnable"), "TRUE");
    // Host names are compared without regard to case, so PROXY.example.com keeps the credentials.
    // Port 8080 against 3128 counts as another proxy, and the credentials are then emptied, so
    // that they do not go to a server they were not entered for.
    EXPECT_EQ(key("Defaults", "HTTPProxyAuth"), c.auth_after);
  }
  // No proxy from the browser: nothing changes.
  const std::string before = folder_.read("VEXLANE.INI");
  EXPECT_FALSE(vxh::TakeBrowserProxy(""));
  EXPECT_EQ(folder_.read("VEXLANE.INI"), before);
}

TEST_F(FirstRun, StartupSetupTakesTheProxyOfTheStoredBrowser) {
  PlantedValues explorer(kExplorer);
  explorer.number("ProxyEnable", 1);
  explorer.text("ProxyServer", "http=proxy.example.com:3128;ftp=ftp.example.com:21");
  folder_.write("VEXLANE.INI", "[Browser]\r\nPath=C:\\IE\\IEXPLORE.EXE\r\n");
  // The stored path leads to Explorer's settings, in spite of its capitals, and the http entry
  // found there ends up in [Defaults]. The values must be planted and the file written before this
  // call.
  EXPECT_EQ(vxh::StartupSetup(nullptr), 1);
  EXPECT_EQ(key("Defaults", "HTTPProxy"), "proxy.example.com:3128");
  EXPECT_TRUE(vxh::ProxyDetectedAtStart());
  EXPECT_EQ(vxh::BrowserKind(), 1);
}

TEST_F(FirstRun, PreviousInstallationTests) {
  const std::string here = folder_.path();
  struct Case {
    std::string prev;
    int unimported;
    int new_location;
  } cases[] = {
      {"", 0, 1},
      {"[Previous]\r\nMigrated=0\r\nInstallPath=C:\\Old\\\r\n", 1, 1},
      {"[Previous]\r\nMigrated=1\r\nInstallPath=C:\\Old\\\r\n", 0, 1},
      {"[Previous]\r\nMigrated=0\r\nInstallPath=" + here + "\r\n", 1, 0},
      {"[Previous]\r\nMigrated=0\r\nInstallPath=" + here + "\r\nInstallPath2=C:\\Older\r\n", 1, 1},
      {"[Previous]\r\nMigrated=0\r\nInstallPath=" + here + "\r\nInstallPath2=" + here + "\\\r\n", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prev);
    // The cases share one folder, so the file of the last one has to go first. The case with an
    // empty text needs no file at all: nothing to import, and a new location.
    DeleteFileA(folder_.file("vx_prev.ini").c_str());
    if (!c.prev.empty()) folder_.write("vx_prev.ini", c.prev);
    EXPECT_EQ(vxh::HasUnimportedPreviousInstall(), c.unimported);
    // A closing backslash makes no difference to the comparison. InstallPath naming this folder is
    // not enough when InstallPath2 names another: the fifth case still counts as a new location.
    EXPECT_EQ(vxh::IsNewInstallLocation(), c.new_location);
  }
  EXPECT_EQ(vxh::ReadShowImportDialog(), 1);
  vxh::SetDontShowImportDialog();
  // The two have opposite senses: the key stores "do not display", the function answers whether to
  // show. So the stored 1 reads back as 0, and with no key the answer is 1.
  EXPECT_EQ(vxh::ReadShowImportDialog(), 0);
  EXPECT_EQ(key("Defaults", "DontDisplayImportDlg"), "1");
}

// Adds what the question needs: the texts and dialogs of BASE.RSL, a previous installation not yet
// imported, and a window in the place of the panel. The import program is left to each test, since
// the offer depends on it.
class ImportOffer : public FirstRun {
 protected:
  void SetUp() override {
    FirstRun::SetUp();
    base_ = LoadLibraryA(vxtest::product_file("BASE.RSL").c_str());
    // A failure here skips the test body, but googletest still runs TearDown.
    ASSERT_NE(base_, nullptr);
    vxh::SetLanguageResources(base_, 1033);
    folder_.write("vx_prev.ini", "[Previous]\r\nMigrated=0\r\nInstallPath=C:\\Old\\\r\n");
    // A plain STATIC window is enough: the default handling of WM_CLOSE destroys it, which the
    // tests can see with IsWindow.
    panel_ = CreateWindowExA(0, "STATIC", "Panel", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    if (IsWindow(panel_)) DestroyWindow(panel_);
    // The module is withdrawn before FreeLibrary, so that no later load goes to an unloaded
    // library.
    vxh::SetLanguageResources(nullptr, 0);
    FreeLibrary(base_);
    FirstRun::TearDown();
  }
  void plant_import_program() {
    ASSERT_TRUE(
        CopyFileA(vxtest::test_bin_file("url_recorder.exe").c_str(), folder_.file("vximport.exe").c_str(), FALSE));
  }
  // Answers the import question from beside: the button, and the "Do not
  // ask again" box first when wanted. False when no question came.
  static std::future<bool> answer(int button, bool dont_ask, bool picture) {
    // The question holds the test's own thread until it is answered, so the answer has to come
    // from a second one. Callers must keep the future: the destructor of one from std::async waits
    // for the task, and a dropped one would wait here before the question is even asked.
    return std::async(std::launch::async, [=] {
      HWND q = vxtest::wait_for_window({"#32770", "Import Settings", GetCurrentProcessId(), true}, 20000);
      if (!q) return false;
      // The box is set before the button is posted, because the button ends the dialog.
      // BM_SETCHECK sends the dialog no click notification.
      if (dont_ask) SendDlgItemMessageA(q, IDC_IMPORT_DONT_ASK, BM_SETCHECK, BST_CHECKED, 0);
      if (picture) vxtest::take_screenshot("import_question");
      PostMessageA(q, WM_COMMAND, button, 0);
      return true;
    });
  }
  HMODULE base_ = nullptr;
  HWND panel_ = nullptr;
};

TEST_F(ImportOffer, NoImportProgramNoOffer) { EXPECT_EQ(vxh::OfferSettingsImport(panel_), 0); }

// The helper thread must be waiting before the offer is made, as the offer returns only after the
// answer.
TEST_F(ImportOffer, ImportStartsTheProgramAndClosesThePanel) {
  plant_import_program();
  auto answered = answer(IDC_IMPORT_NOW, false, true);
  EXPECT_EQ(vxh::OfferSettingsImport(panel_), 1);
  EXPECT_TRUE(answered.get());
  // The panel belongs to this thread, so its WM_CLOSE is handled only while messages are pumped
  // here.
  vxtest::pump_messages(20000, [&] { return !IsWindow(panel_); });
  EXPECT_FALSE(IsWindow(panel_));  // WM_CLOSE reached it
  // The started program runs on its own. Its file may exist before it has any text, so the wait is
  // for content too.
  vxtest::pump_messages(20000, [&] { return folder_.exists("url_recorder.txt") && !folder_.read("url_recorder.txt").empty(); });
  EXPECT_NE(folder_.read("url_recorder.txt").find("vximport.exe"), std::string::npos);
}

// The second offer has to return without a dialog, since the helper thread answers just one. The
// panel still stands and no program has left a record.
TEST_F(ImportOffer, DoNotAskAgainWithNotNowStopsTheOfferForGood) {
  plant_import_program();
  auto answered = answer(IDC_IMPORT_NOT_NOW, true, false);
  EXPECT_EQ(vxh::OfferSettingsImport(panel_), 0);
  EXPECT_TRUE(answered.get());
  EXPECT_EQ(key("Defaults", "DontDisplayImportDlg"), "1");
  EXPECT_EQ(vxh::OfferSettingsImport(panel_), 0);  // asks nothing: no answer is waiting
  EXPECT_TRUE(IsWindow(panel_));
  EXPECT_FALSE(folder_.exists("url_recorder.txt"));
}

}  // namespace
