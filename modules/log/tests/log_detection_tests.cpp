// Finding log files as the user meets it: the module loaded through the
// host's loader from a copy of the product, function 19 called as the panel
// calls it over web-server configurations planted in the test prefix's
// registry and folders, and a new profile (function 2) starting with the
// search of FindLogs.dll over planted log folders, its status window driven
// from a second thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "box_catcher.h"
#include "host_state.h"
#include "log_ids.h"
#include "modules.h"
#include "planted_logs.h"
#include "profile_list.h"
#include "quillan.h"
#include "vx_testkit.h"

namespace {

using logtest::BoxCatcher;

// Used both to build the path of the planted notes.ini and to state what %SystemRoot% must expand
// to in the IIS case.
std::string WindowsFolder() {
  char path[MAX_PATH] = "";
  GetWindowsDirectoryA(path, MAX_PATH);
  return path;
}

std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
  // The size goes in as the buffer's capacity, with room for the terminator. The name is then put
  // in lower case, the form in which the profile texts are expected to hold it.
  DWORD size = sizeof name;
  GetComputerNameA(name, &size);
  CharLowerA(name);
  return name;
}

// Registry values planted under HKEY_LOCAL_MACHINE; every key made goes
// again (with what is under it) when the object dies.
class PlantedKeys {
 public:
  PlantedKeys() = default;
  // A copy would delete the same registry trees a second time, so copying is ruled out.
  PlantedKeys(const PlantedKeys&) = delete;
  PlantedKeys& operator=(const PlantedKeys&) = delete;
  ~PlantedKeys() {
    // Newest first, because a later entry can lie inside an earlier one. In the Netscape case the
    // first Set may record SOFTWARE\Netscape, and the second then finds that key present and
    // records only its own admin-serv key below it.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) RegDeleteTreeA(HKEY_LOCAL_MACHINE, it->c_str());
  }
  void Set(const std::string& key, const char* name, const std::string& value) {
    // The first key on the way that is not there yet is the tree to remove.
    for (size_t at = 0; at != std::string::npos;) {
      // Walks the key from its first part downwards: SOFTWARE, then SOFTWARE\Netscape, and so on.
      // When no backslash is left, find gives npos, substr returns the whole key, and the loop
      // ends after that last check.
      at = key.find('\\', at + 1);
      const std::string part = key.substr(0, at);
      HKEY h = nullptr;
      if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, part.c_str(), 0, KEY_READ, &h) == ERROR_SUCCESS) {
        RegCloseKey(h);
        continue;
      }
      // Only the topmost missing key is recorded, since deleting its tree removes everything
      // created below it. Keys that were there before are never recorded and so survive.
      made_.push_back(part);
      break;
    }
    HKEY h = nullptr;
    // This call creates all missing keys on the way at once, so the search for the first missing
    // one has to come before it. A failed ASSERT leaves only Set, not the test that called it.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    // The length of a REG_SZ value counts the terminating null, hence the added one.
    RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
  }

 private:
  std::vector<std::string> made_;
};

// A second thread that drives the windows; "" when every step ran.
using Steps = std::function<bool(std::string*)>;
// For use inside a Steps function only: it expects a string pointer named why in scope and returns
// false from the enclosing lambda. The text of the condition becomes the message that Drive passes
// on.
#define STEP(condition)                \
  if (!(condition)) {                  \
    *why = "step failed: " #condition; \
    return false;                      \
  }

// All tests of the suite share one copy of the product and one loading of its modules, so a test
// that changes the folder, the environment or the list of profiles has to put it back before the
// next one runs.
class LogDetection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Lives only while the modules load; the tests set up catchers of their own later.
    auto* start_boxes = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    vxh::host().profiles.clear();
    // If loading fails, module_ stays null and SetUp fails each test before its body runs.
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_WebLog);
    delete start_boxes;
  }
  static void TearDownTestSuite() {
    vxh::host().profiles.clear();
    // The modules are shut down before the folder goes, because Windows does not delete a DLL file
    // while it is loaded.
    vxh::ShutDownModules();
    delete folder_;
  }
  void SetUp() override { ASSERT_NE(module_, nullptr); }
  void TearDown() override { DeleteListedProfiles(); }

  // Description and first server (name and path) of every listed profile,
  // sorted.
  struct Made {
    std::string description, server, path;
    // Description and path joined decide the order, so two logs with the same description, as in
    // the Netscape and Domino cases, are still ordered by their paths. The server name plays no
    // part here but does count for equality.
    bool operator<(const Made& o) const { return description + path < o.description + o.path; }
    bool operator==(const Made& o) const {
      return description == o.description && server == o.server && path == o.path;
    }
  };
  static std::vector<Made> ListedProfiles() {
    // Rebuilding first brings the host's list up to date with profiles made or deleted since the
    // last look. Entries without a module profile are skipped, and a profile without servers gives
    // empty server and path texts.
    vxh::RebuildProfileList(nullptr);
    std::vector<Made> out;
    for (PROFILE* p : vxh::host().profiles) {
      const auto* a = static_cast<const AnalysisProfile*>(p->ModuleProfile);
      if (!a) continue;
      Made m{a->Description, "", ""};
      if (a->Servers.count) m.server = a->Servers.servers[0]->name, m.path = a->Servers.servers[0]->path;
      out.push_back(m);
    }
    // Sorted so that comparisons do not depend on the order in which the host lists the profiles.
    std::sort(out.begin(), out.end());
    return out;
  }
  static void DeleteListedProfiles() {
    vxh::RebuildProfileList(nullptr);
    auto remove = module_->function<FN_VXM_DeleteProfile>();
    for (PROFILE* listed : vxh::host().profiles) remove(nullptr, listed);
    // A second rebuild, so that the list no longer holds the entries just deleted.
    vxh::RebuildProfileList(nullptr);
  }

  // Runs `call` here while `steps` drive its windows from another thread.
  static std::string Drive(const std::function<void()>& call, const Steps& steps) {
    // The steps run on the second thread while the call stays on the test's own thread, where its
    // modal windows pump their messages. Capturing steps by reference holds because get() below
    // waits for the driver before Drive returns.
    auto driver = std::async(std::launch::async, [&] {
      std::string why;
      // Success gives an empty text. A driver that returns false without a reason still yields a
      // non-empty one, so callers can simply compare the result with "".
      return steps(&why) ? std::string() : why.empty() ? std::string("driver failed") : why;
    });
    call();
    return driver.get();
  }

  static vxtest::TempFolder* folder_;
  static const vxh::ModuleEntry* module_;
};
vxtest::TempFolder* LogDetection::folder_ = nullptr;
const vxh::ModuleEntry* LogDetection::module_ = nullptr;

// The part of the message that follows the number of logs found; the cases put their own count in
// front.
constexpr char kDetectedText[] =
    " log files. These log files will appear in the list of log files on the main Vexlanes window.";

TEST_F(LogDetection, EachConfiguredServerGivesItsProfilesAndTheMessageCountsThem) {
  const std::string windows = WindowsFolder();
  const std::string iis = "SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters";
  // Written with forward slashes, while the file itself is planted through a path with
  // backslashes; both name the same folder.
  const std::string conf = folder_->file("netscape/https-www1/config");
  struct Case {
    const char* name;
    std::function<void(PlantedKeys&)> plant;
    std::vector<Made> made;
    std::string caption, text;
  };
  // A server found without a usable log is not the same as no server: the empty LogFileDirectory
  // gives the caption for detected logs with a count of 0, whereas the first case gives the other
  // caption and text.
  const std::vector<Case> cases = {
      {"nothing", [](PlantedKeys&) {}, {}, "No Log Files Detected",
       "Vexlanes did not detect any log files.  No IIS, Netscape, O'Reilly, or CBuilder web servers were detected "
       "on this system."},
      {"IIS in the Windows folder",
       [&](PlantedKeys& k) { k.Set(iis, "LogFileDirectory", "%SystemRoot%\\System32\\LogFiles"); },
       {{"IIS Log File", "LocalMachine", windows + "\\System32\\LogFiles\\in*.log"}}, "Log Files Were Detected",
       "Vexlanes found 1" + std::string(kDetectedText)},
      {"IIS without a log folder", [&](PlantedKeys& k) { k.Set(iis, "LogFileDirectory", ""); }, {},
       "Log Files Were Detected", "Vexlanes found 0" + std::string(kDetectedText)},
      {"Netscape obj.conf, quoted and plain",
       [&](PlantedKeys& k) {
         k.Set("SOFTWARE\\Netscape\\Enterprise\\3.5.1\\https-www1", "ConfigurationPath", conf);
         // Both keys point to the same configuration, yet only https-www1 yields profiles. If
         // admin-serv counted too, the message would not say 2.
         k.Set("SOFTWARE\\Netscape\\Enterprise\\3.5.1\\admin-serv", "ConfigurationPath", conf);
         // The first path is quoted and contains a space, the second ends at the next blank. The
         // third line also has an access entry, but its function is load-types, so it must give no
         // profile.
         folder_->write("netscape\\https-www1\\config\\obj.conf",
                        "# Netscape\n"
                        "Init fn=\"flex-init\" access=\"C:/Netscape/Server Logs/access\" format.access=\"%Ses->client.ip%\"\n"
                        "Init fn=flex-init access=C:\\logs\\plain.log other=1 format.access=\"%Req->vars.auth-user%\"\n"
                        "Init fn=load-types mime-types=mime.types access=C:\\not\\this.log\n");
       },
       {{"Netscape Log File https-www1", "LocalMachine", "C:/Netscape/Server Logs/access"},
        {"Netscape Log File https-www1", "LocalMachine", "C:\\logs\\plain.log"}},
       "Log Files Were Detected", "Vexlanes found 2" + std::string(kDetectedText)},
      {"Domino, two access logs",
       [&](PlantedKeys&) {
         // Notes.ini leads to the Domino folder, whose domino.cnf names the logs. The accesslog
         // keyword counts in either spelling, errorlog is passed over, and each path gets .*
         // appended.
         WritePrivateProfileStringA("Notes", "Directory", folder_->file("domino").c_str(),
                                    (windows + "\\notes.ini").c_str());
         folder_->write("domino\\domino.cnf",
                        "# Domino\r\naccesslog C:\\Domino\\access\r\nerrorlog C:\\Domino\\errors\r\n"
                        "AccessLog D:\\logs\\second\r\n");
       },
       {{"Lotus Domino Log File", "LocalMachine", "C:\\Domino\\access.*"},
        {"Lotus Domino Log File", "LocalMachine", "D:\\logs\\second.*"}},
       "Log Files Were Detected", "Vexlanes found 2" + std::string(kDetectedText)},
      {"C-Builder servers and WebSite",
       [&](PlantedKeys& k) {
         const std::string servers = "Software\\InternetFactory\\CBuilder\\HTTP\\Servers\\";
         k.Set(servers + "1", "Description", "Shop server");
         k.Set(servers + "1", "LogFile", "C:\\CBuilder\\shop.log");
         k.Set(servers + "2", "Description", "Intranet server");
         k.Set(servers + "2", "LogFile", "C:\\CBuilder\\intra.log");
         // The expected path is put together from two keys: ServerRoot, then LogDir, then
         // TransferLog, giving C:\WebSite\logs\access.log.
         const std::string site = "Software\\OReilly\\WebServer\\CurrentVersion";
         k.Set(site, "ServerRoot", "C:\\WebSite");
         k.Set(site + "\\Logs", "LogDir", "logs");
         k.Set(site + "\\Logs", "TransferLog", "access.log");
       },
       {{"Intranet server", "LocalMachine", "C:\\CBuilder\\intra.log"},
        {"O'Reilly WebSite Log File", "LocalMachine", "C:\\WebSite\\logs\\access.log"},
        {"Shop server", "LocalMachine", "C:\\CBuilder\\shop.log"}},
       "Log Files Were Detected", "Vexlanes found 3" + std::string(kDetectedText)},
      {"texts longer than their fields",
       [&](PlantedKeys& k) {
         const std::string server = "Software\\InternetFactory\\CBuilder\\HTTP\\Servers\\1";
         k.Set(server, "Description", std::string(120, 'd'));
         k.Set(server, "LogFile", "C:\\CBuilder\\long.log");
         k.Set("SOFTWARE\\Netscape\\Enterprise\\3.5.1\\https-www1", "ConfigurationPath", conf);
         folder_->write("netscape\\https-www1\\config\\obj.conf",
                        "Init fn=flex-init access=C:\\" + std::string(300, 'a') + " format.access=\"%Ses->client.ip%\"\n");
       },
       {{std::string(79, 'd'), "LocalMachine", "C:\\CBuilder\\long.log"},
        {"Netscape Log File https-www1", "LocalMachine", "C:\\" + std::string(252, 'a')}},
       "Log Files Were Detected", "Vexlanes found 2" + std::string(kDetectedText)},
  };
  auto detect = module_->function<FN_VXM_AutoDetectProfiles>();
  ASSERT_NE(detect, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The planted keys last only for this block. They are gone before the profiles are compared,
      // so the list must come from what the detection stored and not from the registry.
      PlantedKeys keys;
      c.plant(keys);
      BoxCatcher boxes;
      detect(nullptr);
      ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
      EXPECT_EQ(boxes.boxes()[0].caption, c.caption);
      EXPECT_EQ(boxes.boxes()[0].text, c.text);
    }
    // PlantedKeys does not cover this file. Left in place, it would make the cases after Domino
    // find the Domino logs again.
    DeleteFileA((windows + "\\notes.ini").c_str());
    std::vector<Made> expected = c.made;
    // Brings the table's entries into the order that ListedProfiles uses.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListedProfiles(), expected);
    for (const Made& m : ListedProfiles()) EXPECT_EQ(m.server, "LocalMachine");
    DeleteListedProfiles();
  }
}

// The search's status window is left to the driver: a window of this
// thread that, when posted kHold, pumps until the driver is done with it,
// so the search stands still inside its callback meanwhile.
constexpr UINT kHold = WM_APP + 7;
// Set by the driver to end the hold. HoldProc polls it on the test's thread.
HANDLE g_release = nullptr;

LRESULT CALLBACK HoldProc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
  if (message != kHold) return DefWindowProcA(w, message, wp, lp);
  // Polls with a zero wait and pumps in between, since a blocking wait would also stop the status
  // window, which belongs to the same thread. The limit of 3000 rounds ends the hold even if the
  // event is never set.
  for (int i = 0; i < 3000 && WaitForSingleObject(g_release, 0) == WAIT_TIMEOUT; ++i) vxtest::pump_messages(10);
  return 0;
}

TEST_F(LogDetection, ANewProfileStartsWithTheSearchForTheSitesLogs) {
  const std::string computer = ComputerName();
  auto edit = module_->function<FN_VXM_EditProfile>();
  ASSERT_NE(edit, nullptr);

  // Found: one profile per log, the first handed back, the others to the host.
  {
    planted::Folders folders(true, true, 3);
    BoxCatcher boxes;
    PROFILE* made = nullptr;
    const INT_PTR result = edit(nullptr, nullptr, &made);
    ASSERT_EQ(result, MR_Done) << boxes.all();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(std::string(made->Name), "Access log for " + computer);
    const auto* first = static_cast<const AnalysisProfile*>(made->ModuleProfile);
    EXPECT_EQ(std::string(first->HomePageBaseDir), "http://" + computer + "/");
    EXPECT_EQ(first->Servers.protocol, static_cast<UINT32>(LOGPROTOCOL_FILE));
    // One box reports the whole search, not one for each log.
    ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
    EXPECT_EQ(boxes.boxes()[0].caption, "Log Files Found");
    std::vector<Made> expected = {
        {"Access log for " + computer, "Remote", planted::Folders::IisFolder() + "\\ex*.log"},
        {"Access log for www.example.org", "Remote", planted::Folders::ApacheRoot() + "\\logs\\access.log"}};
    std::sort(expected.begin(), expected.end());
    std::vector<Made> listed = ListedProfiles();
    // Paths are compared in lower case, as Windows treats them alike in either case. Changing them
    // after the sort does no harm, because the differing descriptions already settle the order.
    for (Made& m : listed) CharLowerA(m.path.data());
    for (Made& m : expected) CharLowerA(m.path.data());
    EXPECT_EQ(listed, expected);
    DeleteListedProfiles();
  }

  // Cancel in the status window gives the new profile up; its picture is
  // taken while the search stands.
  {
    planted::Folders folders(true, true, 400);
    WNDCLASSA wc{};
    wc.lpfnWndProc = HoldProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "vx_hold_search";
    RegisterClassA(&wc);
    // A message-only window has no place on the screen. It must be created on this thread, so that
    // the search's own message loop delivers kHold to it.
    HWND hold = CreateWindowA("vx_hold_search", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Manual reset, so the event stays set once signalled.
    g_release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    BoxCatcher boxes;
    PROFILE* made = nullptr;
    INT_PTR result = -1;
    std::string status_text;
    const std::string why = Drive([&] { result = edit(nullptr, nullptr, &made); }, [&](std::string* why) {
      HWND status = vxtest::wait_for_window({"#32770", "Searching For Log Files...", GetCurrentProcessId(), true}, 10000);
      // Posted before the first STEP so that the search is stopped as early as possible; without a
      // status window there is nothing to hold.
      if (status) PostMessageA(hold, kHold, 0, 0);
      STEP(status);
      // Gives the window time to draw before its text is read and its picture taken.
      vxtest::pump_messages(300);
      status_text = vxtest::window_text(GetDlgItem(status, IDT_FIND_STATUS));
      vxtest::take_screenshot("find_logs_status");
      // Cancel is queued while the search still stands and before the event lets it go on, so the
      // search cannot finish first.
      PostMessageA(status, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      SetEvent(g_release);
      STEP(vxtest::wait_window_gone(status, 10000));
      return true;
    });
    SetEvent(g_release);
    CloseHandle(g_release);
    // Windows lets only the creating thread destroy a window, so this happens here and not in the
    // driver. It comes before the first ASSERT, which would leave the test.
    DestroyWindow(hold);
    ASSERT_EQ(why, "");
    EXPECT_EQ(result, MR_Cancelled);
    EXPECT_EQ(made, nullptr);
    // With a start of 0, rfind tries only the beginning of the text, so this checks the prefix.
    EXPECT_EQ(status_text.rfind("Searching ", 0), 0u) << status_text;
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.all();
    EXPECT_TRUE(ListedProfiles().empty());
  }
}

// Each found log becomes a profile of its kind and location; texts that
// fill their fields to the last byte are cut to the profile's fields.
TEST_F(LogDetection, FoundLogsBecomeProfilesWithTheirLocationsAndLogins) {
  const std::string library = folder_->file("FindLogs.dll");
  // The real library is set aside under another name and a substitute takes its place in the
  // shared folder, to be swapped back further down.
  ASSERT_TRUE(MoveFileA(library.c_str(), (library + ".ours").c_str()));
  ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("fake_findlogs.dll").c_str(), library.c_str(), FALSE));
  BoxCatcher boxes;
  PROFILE* made = nullptr;
  const INT_PTR result = module_->function<FN_VXM_EditProfile>()(nullptr, nullptr, &made);
  ASSERT_EQ(result, MR_Done) << boxes.all();
  ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.all();
  EXPECT_EQ(boxes.boxes()[0].text,
            "Vexlanes successfully located your log file(s). Report profile(s) for your log file(s) have been added.");
  vxh::RebuildProfileList(nullptr);
  std::vector<const AnalysisProfile*> listed;
  for (PROFILE* p : vxh::host().profiles) listed.push_back(static_cast<const AnalysisProfile*>(p->ModuleProfile));
  // The order by description matches the expected table: Access, Agent, Referrer.
  std::sort(listed.begin(), listed.end(),
            [](const AnalysisProfile* a, const AnalysisProfile* b) { return strcmp(a->Description, b->Description) < 0; });
  // Cut to the fields, as the profile file keeps them (one character less
  // than the record's field).
  const std::string xs(251, 'x');
  const struct {
    std::string description;
    UINT32 protocol;
    std::string path, user, password, base, pages;
    int dns, database;
  } expected[] = {
      {"Access log for www.example.net", LOGPROTOCOL_ODBC, "LogsDSN", "", "", "http://www.example.net/", "", 0, 0},
      {"Agent log for " + xs.substr(0, 65), LOGPROTOCOL_HTTP, "www.example.net/logs/agent.log",
       std::string(SERVERINFO_USER_LEN - 2, 'u'), "", "http://" + xs, std::string(PROFILE_HOMEPAGE_LEN - 2, 'h'), 0, 0},
      {"Referrer log for www.example.net", LOGPROTOCOL_FTP, "ftp.example.net/logs/ref.log", "anna", "secret",
       "http://www.example.net/", "start.htm", 1, 1},
  };
  // Has to hold before the loop, which uses one index for both lists.
  ASSERT_EQ(listed.size(), std::size(expected));
  for (size_t i = 0; i < listed.size(); ++i) {
    const AnalysisProfile* p = listed[i];
    const auto& e = expected[i];
    SCOPED_TRACE(e.description);
    EXPECT_EQ(p->Description, e.description);
    EXPECT_EQ(p->Servers.protocol, e.protocol);
    // Checked with ASSERT because the next lines read the first server.
    ASSERT_EQ(p->Servers.count, 1u);
    EXPECT_STREQ(p->Servers.servers[0]->name, "Remote");
    EXPECT_EQ(p->Servers.servers[0]->path, e.path);
    EXPECT_EQ(p->Servers.servers[0]->username, e.user);
    EXPECT_EQ(p->Servers.servers[0]->password, e.password);
    EXPECT_EQ(p->HomePageBaseDir, e.base);
    EXPECT_EQ(p->HomePageDefaults, e.pages);
    // The login found for the log is also used for the home page, whose field has its own length.
    // A short name such as anna passes through substr whole.
    EXPECT_EQ(p->HomePageUsername, e.user.substr(0, PROFILE_HOMEPAGE_USER_LEN - 2));
    EXPECT_EQ(p->DNSLookup, e.dns);
    EXPECT_EQ(p->BrisklaneFlag, e.database);
  }
  // Needed before the second run, and only now, because listed points into these profiles.
  DeleteListedProfiles();

  // Instructions on offer: a No to them leads to the ordinary sheet.
  SetEnvironmentVariableA("FAKE_FINDLOGS_RESULT", "3");
  BoxCatcher no(IDNO);
  INT_PTR second = -1;
  const std::string why = Drive([&] { second = module_->function<FN_VXM_EditProfile>()(nullptr, nullptr, &made); },
                                [&](std::string* why) {
                                  HWND sheet = nullptr;
                                  // Up to 500 looks, 20 ms apart, make about ten seconds. The
                                  // sheet is told from other dialogs by its tab control, not by
                                  // its title.
                                  for (int i = 0; i < 500 && !sheet; ++i, Sleep(20))
                                    if (HWND w = vxtest::find_window({"#32770", "", GetCurrentProcessId(), true}))
                                      if (FindWindowExA(w, nullptr, "SysTabControl32", nullptr)) sheet = w;
                                  STEP(sheet);
                                  // Posted, not sent, so the driver does not wait on the other
                                  // thread while the sheet closes.
                                  PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                                  STEP(vxtest::wait_window_gone(sheet, 10000));
                                  return true;
                                });
  // A null value removes the variable. It and the real library are restored before the first
  // ASSERT, so a failure here does not reach the tests that follow.
  SetEnvironmentVariableA("FAKE_FINDLOGS_RESULT", nullptr);
  DeleteFileA(library.c_str());
  MoveFileA((library + ".ours").c_str(), library.c_str());
  ASSERT_EQ(why, "");
  EXPECT_EQ(second, MR_Cancelled);
  ASSERT_EQ(no.boxes().size(), 1u) << no.all();
  EXPECT_EQ(no.boxes()[0].caption, "View Instructions for Locating Log Files?");
}

// Without the library, or with the search turned off, the sheet opens as
// before, without a word.
TEST_F(LogDetection, WithoutTheSearchTheNewProfileSheetOpens) {
  planted::Folders folders(true, false, 0);
  const std::string ini = folder_->file("vxm_log\\vxm_log.ini"), library = folder_->file("FindLogs.dll");
  // Each reset undoes its set: a null value deletes the ini entry, and the library gets its name
  // back.
  const struct {
    const char* name;
    std::function<void()> set, reset;
  } cases[] = {
      {"search off", [&] { WritePrivateProfileStringA("Defaults", "DisableRemoteLogFileSearch", "1", ini.c_str()); },
       [&] { WritePrivateProfileStringA("Defaults", "DisableRemoteLogFileSearch", nullptr, ini.c_str()); }},
      {"no library", [&] { MoveFileA(library.c_str(), (library + ".away").c_str()); },
       [&] { MoveFileA((library + ".away").c_str(), library.c_str()); }},
  };
  auto edit = module_->function<FN_VXM_EditProfile>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    BoxCatcher boxes;
    PROFILE* made = nullptr;
    INT_PTR result = -1;
    // Written by the driver and read only after Drive has returned, when the other thread is done
    // with it.
    bool searched = false;
    const std::string why = Drive([&] { result = edit(nullptr, nullptr, &made); }, [&](std::string* why) {
      HWND sheet = nullptr;
      for (int i = 0; i < 500 && !sheet; ++i) {
        // Looked for in each round before the sheet, so a search that runs ahead of the sheet is
        // noticed and fails the test.
        searched = searched || vxtest::find_window({"#32770", "Searching For Log Files...", GetCurrentProcessId()});
        HWND w = vxtest::find_window({"#32770", "", GetCurrentProcessId(), true});
        if (w && FindWindowExA(w, nullptr, "SysTabControl32", nullptr)) sheet = w;
        Sleep(20);
      }
      STEP(sheet);
      PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
      STEP(vxtest::wait_window_gone(sheet, 10000));
      return true;
    });
    // Comes before the ASSERT so that the shared folder is restored even when the driver failed.
    c.reset();
    ASSERT_EQ(why, "");
    EXPECT_EQ(result, MR_Cancelled);
    EXPECT_FALSE(searched);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.all();
    EXPECT_TRUE(ListedProfiles().empty());
  }
}

}  // namespace
