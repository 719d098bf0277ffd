// The module as the host drives it: vxm_alrt.dll copied into a folder of the
// test's own (its profiles, INI and log live beside it), bound with
// GetProcAddress, its functions reached through IsFunctionSupported. And the
// profile list of the module object against a full profile folder.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "alert_program_support.h"
#include "monitor_module.h"
#include "protocol_table.h"
#include "vx_protocol.h"
#include "vx_testkit.h"

#include <tlhelp32.h>
#include <commctrl.h>
#include <prsht.h>

namespace {

using namespace vxalrt;

// Polls every 50 ms and checks once more after the deadline, so a condition met during the last
// sleep still counts. The unsigned subtraction stays right when GetTickCount wraps past zero. It
// only sleeps and pumps no messages, so waits on the details pane go through vxtest::pump_messages
// instead.
bool WaitUntil(const std::function<bool()>& done, int timeout_ms = 20000) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < static_cast<DWORD>(timeout_ms); Sleep(50))
    if (done()) return true;
  return done();
}

// A thread snapshot covers the whole system whatever process id is passed, so the count comes from
// filtering on the owner.
int ThreadsOfThisProcess() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  // Thread32First fails unless dwSize, the first member, holds the structure's size.
  THREADENTRY32 t{sizeof t};
  int n = 0;
  for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == GetCurrentProcessId()) ++n;
  CloseHandle(snap);
  return n;
}

struct ProfileSpec {
  const char* description;
  const char* type;
  const char* host;
  int port;
  bool disabled;
};

// The module in a folder of its own, with the profiles written as files.
class ModuleCopy {
 public:
  // Lays out the whole folder before the library is loaded: binaries, protocol table, INI and
  // profile files are in place by the time module code can run. disable_module is written as text
  // into the INI, "1" being the run with monitoring switched off.
  explicit ModuleCopy(const std::vector<ProfileSpec>& profiles, const char* disable_module = "0") {
    for (const char* f : {"vxm_alrt.dll", "vx_logstat.dll"})
      CopyFileA(vxtest::product_file(f).c_str(), folder_.file(f).c_str(), FALSE);
    CreateDirectoryA(folder_.file("vxm_alrt").c_str(), nullptr);
    CreateDirectoryA(folder_.file("vxm_alrt\\datfiles").c_str(), nullptr);
    CopyFileA(alerttest::ShippedProtocolTable().c_str(), folder_.file("vxm_alrt\\ipmon.ini").c_str(), FALSE);
    std::string ini = folder_.file("vxm_alrt\\vxm_alrt.ini");
    WritePrivateProfileStringA("General", "Thread", "2", ini.c_str());
    WritePrivateProfileStringA("General", "StartupDelay", "0", ini.c_str());
    WritePrivateProfileStringA("General", "DisableAlertModule", disable_module, ini.c_str());
    // Comes before the loop, which turns type names such as "HTTP" into monitor types.
    alerttest::LoadShippedProtocols();
    int n = 0;
    for (const ProfileSpec& spec : profiles) {
      AlertProfile p;
      p.NewID();
      p.SetDescription(spec.description);
      MonitorConfig* c = p.GetMonitorConfig();
      c->MonitorType = GetProtocolMonitorType(spec.type);
      c->SetHostName(spec.host);
      c->PortID = spec.port;
      c->PollTime = 1;
      c->PollTimeUnit = 0;
      c->Disabled = spec.disabled;
      char name[64];
      // Files are numbered in the order of the specs, so the second spec becomes lert0001.amp. The
      // tests count on Records() returning the same order.
      snprintf(name, sizeof name, "vxm_alrt\\datfiles\\lert%04d.amp", n++);
      EXPECT_TRUE(p.Write(folder_.file(name).c_str()));
    }
    module_ = LoadLibraryA(folder_.file("vxm_alrt.dll").c_str());
    EXPECT_NE(module_, nullptr);
    init_ = Bind<InitializeSupportLibraryProc>("InitializeSupportLibrary");
    supported_ = Bind<IsFunctionSupportedProc>("IsFunctionSupported");
  }
  // The destructor body runs before the members are destroyed, so the library is unloaded while
  // folder_ still exists. It doesn't shut the module down; each test calls FN_VXM_ShutDown itself
  // before the copy goes out of scope.
  ~ModuleCopy() {
    if (module_) FreeLibrary(module_);
  }
  template <class T>
  T Bind(const char* name) {
    // The step through void* keeps compilers from warning about a cast between unrelated function
    // pointer types.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }
  template <int N>
  typename ModuleFunctionType<N>::type Function() {
    // N selects both the number asked for and the signature it is cast to, so the two can't drift
    // apart at a call. An unsupported number gives a null pointer, which callers must not call.
    return reinterpret_cast<typename ModuleFunctionType<N>::type>(supported_(N));
  }
  void Initialize() {
    INT32 a = 0, b = 0, kind = 0;
    char name[VX_MODULE_DISPLAY_NAME_LEN] = "";
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(init_(nullptr, &a, &b, &kind, name));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(kind, 4);
    EXPECT_STREQ(name, "Alerting && Monitoring");
  }
  // Walks the module's list the way the host does: null asks for the first record, and each record
  // returned is passed back to get the next, until MR_EndOfList. The pointers belong to the
  // module, so a list taken before a deletion must be fetched again.
  std::vector<PROFILE*> Records() {
    std::vector<PROFILE*> records;
    PROFILE* previous = nullptr;
    // The bound keeps a list that never reports its end from hanging the test.
    for (int i = 0; i < 100; ++i) {
      PROFILE* out = nullptr;
      INT_PTR r = Function<FN_VXM_FindProfile>()(nullptr, previous, nullptr, &out);
      if (r == MR_EndOfList) break;
      EXPECT_EQ(r, MR_Done);
      records.push_back(out);
      previous = out;
    }
    return records;
  }
  // One list row, its five columns separated by tabs. The optional result receives the function's
  // return value, which the tests see as 1 before an entry exists, 0 for a profile that is up and
  // 3 for a disabled one.
  std::string Row(PROFILE* record, INT_PTR* result = nullptr) {
    char text[600] = "";
    INT_PTR r = Function<FN_VXM_GetMainListText>()(record, text, sizeof text);
    if (result) *result = r;
    return text;
  }
  HMODULE module_ = nullptr;
  vxtest::TempFolder folder_;
  InitializeSupportLibraryProc init_ = nullptr;
  IsFunctionSupportedProc supported_ = nullptr;
};

TEST(ModuleProtocol, OffersOnlyTheFunctionsItHas) {
  ModuleCopy m({});
  ASSERT_NE(m.supported_, nullptr);
  std::set<int> offered{1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 14, 22, 23, 26, 29, 30, 31, 32};
  // Goes past both ends of the set and through its gaps, so 0, 6, 10 and 33 to 40 must come back
  // null.
  for (int n = 0; n <= 40; ++n) EXPECT_EQ(m.supported_(n) != nullptr, offered.count(n) == 1) << n;
  m.Initialize();
  // The same help text whatever number the host asks about.
  for (INT32 number : {0, 2, 4, 17}) {
    auto text = reinterpret_cast<const char*>(m.Function<FN_VXM_GetProfileHelp>()(number, 1000));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Report on server health and server accessibility. Monitors servers and generate alerts on "
                       "server events.");
  }
  EXPECT_EQ(m.Function<FN_VXM_ShutDown>()(), MR_Done);
}

// The details pane as the host drives it: created by the first call in the
// host's information area, filled with the selected profile, and kept
// current from the workers' cycles while the test's thread pumps messages.
TEST(ModuleProtocol, DetailsPaneFollowsTheSelectedProfile) {
  // Declared before the module so that it is destroyed after it; the port stays open for as long
  // as probes can run.
  alerttest::Listener up;
  ModuleCopy m({{"Mail relay", "HTTP", "127.0.0.1", up.port(), false},
                {"", "HTTP", "127.0.0.1", 1, false}});
  m.Initialize();
  // The host window is never shown, so IsWindowVisible would be false for any child. That is why
  // the test reads the pane's own WS_VISIBLE bit.
  HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 80, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(host, nullptr);
  std::vector<PROFILE*> records = m.Records();
  ASSERT_EQ(records.size(), 2u);
  auto update = m.Function<FN_VXM_UpdatePanel>();
  // Looked up afresh on each call, by the system class of dialogs, so it also shows when the pane
  // is gone.
  auto pane_of = [&] { return FindWindowExA(host, nullptr, "#32770", nullptr); };
  auto text = [&](int id) { return vxtest::window_text(GetDlgItem(pane_of(), id)); };

  // Before monitoring starts the profile has no entry yet.
  ASSERT_EQ(update(host, records[0], nullptr, 1), MR_Done);
  HWND pane = pane_of();
  ASSERT_NE(pane, nullptr);
  auto style = [&] { return static_cast<DWORD>(GetWindowLongA(pane, GWL_STYLE)); };
  EXPECT_EQ(style() & (WS_CHILD | WS_VISIBLE), static_cast<DWORD>(WS_CHILD | WS_VISIBLE));
  RECT r;
  ASSERT_TRUE(GetWindowRect(pane, &r));
  POINT at = {r.left, r.top};
  // The pane's rectangle is in screen coordinates; converted, its corner lies 2 pixels in from the
  // host's client area.
  ScreenToClient(host, &at);
  EXPECT_EQ(at.x, 2);
  EXPECT_EQ(at.y, 2);
  EXPECT_EQ(text(1054), "Mail relay");
  EXPECT_EQ(text(15005), "n/a");
  EXPECT_EQ(text(15006), "n/a");

  EXPECT_EQ(m.Function<FN_VXM_StartService>()(), MR_Done);
  // The workers' cycles reach the pane; the time is the next poll's hh:mm:ss.
  auto is_time = [](const std::string& t) {
    // Checks the shape only: "12:34:56" passes, while "n/a" fails on its length.
    return t.size() == 8 && t[2] == ':' && t[5] == ':' && isdigit(static_cast<unsigned char>(t[0]));
  };
  // The windows belong to this thread, and messages sent from worker threads are delivered only
  // while it handles messages, so a plain sleep would not do here.
  vxtest::pump_messages(20000, [&] { return text(15005) == "Up" && is_time(text(15006)); });
  EXPECT_EQ(text(15005), "Up");
  EXPECT_TRUE(is_time(text(15006))) << text(15006);

  // Another selection while hidden: the pane still changes, and only the
  // newly selected profile's cycles reach it.
  ASSERT_EQ(update(host, records[1], records[0], 2), MR_Done);
  EXPECT_EQ(pane_of(), pane);  // one pane for the module's life
  EXPECT_EQ(style() & WS_VISIBLE, 0u);
  EXPECT_EQ(text(1054), "n/a");  // an empty description
  // A prefix match, because the status can carry a suffix, as in "Down / Verifying".
  vxtest::pump_messages(20000, [&] { return text(15005).find("Down") == 0; });
  EXPECT_EQ(text(15005).find("Down"), 0u) << text(15005);
  // Leaves time for cycles of the first profile to arrive. Its listener is still open, so one that
  // wrongly reached the pane would show as "Up".
  vxtest::pump_messages(3000);
  EXPECT_NE(text(15005), "Up");

  // Without a record nothing changes.
  ASSERT_EQ(update(host, records[0], records[1], 3), MR_Done);
  // (A probe under way shows as "Testing...".)
  auto shows_up = [&] { return text(15005) == "Up" || text(15005) == "Testing..."; };
  EXPECT_EQ(text(1054), "Mail relay");
  EXPECT_TRUE(shows_up()) << text(15005);
  ASSERT_EQ(update(host, nullptr, records[0], 3), MR_Done);
  EXPECT_EQ(text(1054), "Mail relay");
  EXPECT_TRUE(shows_up()) << text(15005);

  // Must come before DestroyWindow(host), which takes child windows with it and would hide whether
  // the module had destroyed the pane itself.
  EXPECT_EQ(m.Function<FN_VXM_ShutDown>()(), MR_Done);
  EXPECT_EQ(pane_of(), nullptr);  // function 14 destroys it
  DestroyWindow(host);
}

// With monitoring switched off the pane says so.
TEST(ModuleProtocol, DetailsPaneSaysWhenMonitoringIsOff) {
  ModuleCopy m({{"Mail relay", "HTTP", "127.0.0.1", 1, false}}, "1");
  m.Initialize();
  HWND host = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 80, nullptr, nullptr, nullptr, nullptr);
  std::vector<PROFILE*> records = m.Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(m.Function<FN_VXM_StartService>()(), MR_Done);
  // Waits until the entry exists, so the pane can show the state from its very first call, with no
  // messages pumped.
  ASSERT_TRUE(WaitUntil([&] { return m.Row(records[0]).find("\tn/a\tn/a") == std::string::npos; }));
  ASSERT_EQ(m.Function<FN_VXM_UpdatePanel>()(host, records[0], nullptr, 1), MR_Done);
  HWND pane = FindWindowExA(host, nullptr, "#32770", nullptr);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(vxtest::window_text(GetDlgItem(pane, 15005)), "Alerting and Monitoring System is Disabled");
  EXPECT_EQ(m.Function<FN_VXM_ShutDown>()(), MR_Done);
  DestroyWindow(host);
}

TEST(ModuleProtocol, ListsProfilesWithLiveStatesAndEndsEveryThreadAtShutDown) {
  alerttest::Listener up;
  // Taken after the listener is set up and before the library is loaded, so the equal count at the
  // end speaks for the module's threads alone.
  int threads_before = ThreadsOfThisProcess();
  ModuleCopy m({{"Web up", "HTTP", "127.0.0.1", up.port(), false},
                {"Web down", "HTTP", "127.0.0.1", 1, false},
                {"Off", "HTTP", "127.0.0.1", up.port(), true}});
  m.Initialize();
  char columns[200] = "";
  // A null record asks for the column headings instead of a row: pairs of a number and a title,
  // separated by tabs.
  EXPECT_EQ(m.Function<FN_VXM_GetMainListText>()(nullptr, columns, sizeof columns), 0);
  EXPECT_STREQ(columns, "220,Profile Description\t50,Type\t150,Host/Device\t50,Status\t150,Last Time Status Changed");

  std::vector<PROFILE*> records = m.Records();
  ASSERT_EQ(records.size(), 3u);
  INT_PTR r = 0;
  EXPECT_EQ(m.Row(records[0], &r), "Web up\tHTTP\t127.0.0.1\tn/a\tn/a");  // no entry before the start
  EXPECT_EQ(r, 1);

  EXPECT_EQ(m.Function<FN_VXM_StartService>()(), MR_Done);
  ASSERT_TRUE(WaitUntil([&] { return m.Row(records[0]).find("\tUp\t") != std::string::npos; }));
  m.Row(records[0], &r);
  EXPECT_EQ(r, 0);
  // The tabs on both sides make the match cover the whole status column; "Down" alone would not
  // pass.
  ASSERT_TRUE(WaitUntil([&] { return m.Row(records[1]).find("\tDown / Verifying\t") != std::string::npos; }));
  EXPECT_EQ(m.Row(records[2], &r), "Off\tHTTP\t127.0.0.1\tDisabled\tn/a");
  EXPECT_EQ(r, 3);
  // Two enabled profiles are being watched, so the answer is 0.
  EXPECT_EQ(m.Function<FN_VXM_IsShutDownOK>()(), 0);

  // Column 4 is a consistent order: antisymmetric, and the disabled
  // profile is the oldest.
  auto compare = m.Function<FN_VXM_CompareFunc>();
  for (PROFILE* a : records)
    for (PROFILE* b : records) {
      // The loops also compare each record with itself, where ab == -ba can hold only for 0.
      INT_PTR ab = compare(a, b, 4), ba = compare(b, a, 4);
      EXPECT_TRUE(ab >= -1 && ab <= 1);
      EXPECT_EQ(ab, -ba);
    }
  EXPECT_EQ(compare(records[2], records[0], 4), -1);
  EXPECT_EQ(compare(records[0], records[2], 4), 1);
  EXPECT_EQ(compare(records[0], records[1], 0), 1);  // "Web up" after "Web down"
  EXPECT_EQ(compare(records[1], records[0], 0), -1);

  // Deleting a profile removes its file and its row.
  EXPECT_EQ(m.Function<FN_VXM_DeleteProfile>()(nullptr, records[1]), MR_Done);
  // Fetched again, since records[1] must not be used after its deletion.
  EXPECT_EQ(m.Records().size(), 2u);
  EXPECT_FALSE(m.folder_.exists("vxm_alrt\\datfiles\\lert0001.amp"));

  EXPECT_EQ(m.Function<FN_VXM_ShutDown>()(), MR_Done);
  EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
  EXPECT_TRUE(m.folder_.exists("vxm_alrt\\vxm_alrt.log"));
}

// Cancel after edits on two pages (the first saved into the profile as the
// second opened) leaves the stored profile and the list row as they were.
TEST(ModuleProtocol, CancelKeepsTheStoredProfile) {
  // The profile is disabled and the service is never started, so nothing but the dialog could
  // change the file or the row.
  ModuleCopy m({{"Intranet web", "HTTP", "127.0.0.1", 8080, true}});
  m.Initialize();
  std::vector<PROFILE*> records = m.Records();
  ASSERT_EQ(records.size(), 1u);
  const std::string stored = m.folder_.read("vxm_alrt\\datfiles\\lert0000.amp");
  const std::string row = m.Row(records[0]);
  // FN_VXM_EditProfile does not return until the dialog closes, so a second thread plays the user.
  // Its messages are handled by the dialog's loop on the test's thread.
  std::thread user([] {
    HWND sheet = vxtest::wait_for_window(
        {"#32770", "Edit Alerting and Monitoring Profile", GetCurrentProcessId(), true}, 20000);
    ASSERT_NE(sheet, nullptr);
    // Asked for each time, because PSM_SETCURSEL makes another page the current one.
    auto page = [&] { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); };
    SetDlgItemTextA(page(), 1055, "Renamed");
    SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    SetDlgItemTextA(page(), 1097, "192.0.2.7");
    SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
  });
  PROFILE* out = nullptr;
  // Cancelling also returns MR_Done, so only the file and the row can show that nothing was saved.
  EXPECT_EQ(m.Function<FN_VXM_EditProfile>()(nullptr, records[0], &out), MR_Done);
  user.join();
  EXPECT_EQ(m.folder_.read("vxm_alrt\\datfiles\\lert0000.amp"), stored);
  EXPECT_EQ(m.Row(records[0]), row);
  // Guards the comparison above: two equal but empty rows would otherwise pass.
  EXPECT_NE(row.find("Intranet web"), std::string::npos);
  EXPECT_EQ(m.Function<FN_VXM_ShutDown>()(), MR_Done);
}

// Each case gets its own folder and a freshly loaded module, unloaded at the end of the iteration.
// The first two cases both have an enabled profile, yet only the sample one permits shutdown.
TEST(ModuleProtocol, ShutDownIsAllowedOnlyWhenNothingNeedsWatching) {
  struct Case {
    const char* name;
    std::vector<ProfileSpec> profiles;
    const char* disabled_module;
    INT_PTR expected;
  } cases[] = {
      {"the sample profile alone", {{"Sample Alert Profile (Local Host)", "PING", "127.0.0.1", -1, false}}, "0", 1},
      {"another enabled profile", {{"Web", "HTTP", "127.0.0.1", 80, false}}, "0", 0},
      {"only disabled profiles", {{"Web", "HTTP", "127.0.0.1", 80, true}}, "0", 1},
      {"monitoring disabled", {{"Web", "HTTP", "127.0.0.1", 80, false}}, "1", 1},
      {"no profiles", {}, "0", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleCopy m(c.profiles, c.disabled_module);
    m.Initialize();
    EXPECT_EQ(m.Function<FN_VXM_StartService>()(), MR_Done);
    std::vector<PROFILE*> records = m.Records();
    ASSERT_EQ(records.size(), c.profiles.size());
    // The entries exist once the monitor thread has built them.
    for (PROFILE* r : records)
      ASSERT_TRUE(WaitUntil([&] { return m.Row(r).find("\tn/a\tn/a") == std::string::npos; }));
    EXPECT_EQ(m.Function<FN_VXM_IsShutDownOK>()(), c.expected);
    EXPECT_EQ(m.Function<FN_VXM_ShutDown>()(), MR_Done);
  }
}

// Supplies the protocol table but no INI, so the first MonitorModule built on the folder finds no
// settings there. These tests construct the object directly instead of loading vxm_alrt.dll.
class ProfileFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryA(folder_.file("vxm_alrt").c_str(), nullptr);
    CopyFileA(alerttest::ShippedProtocolTable().c_str(), folder_.file("vxm_alrt\\ipmon.ini").c_str(), FALSE);
  }
  vxtest::TempFolder folder_;
};

TEST_F(ProfileFolder, NewNamesFillGapsAndRefuseWhenAllAreTaken) {
  folder_.write("vxm_alrt\\datfiles\\lert0000.amp", "");
  folder_.write("vxm_alrt\\datfiles\\lert0002.amp", "");
  {
    // The inner block ends this module before the folder is filled, so the second one starts from
    // the full folder. The path is passed with its trailing backslash.
    MonitorModule module(folder_.path() + "\\", vxtest::product_file("vx_logstat.dll"));
    std::string name;
    // With 0000 and 0002 taken, the lowest free number is 1, not the one after the highest.
    ASSERT_TRUE(module.MakeNewProfileFileName(name));
    EXPECT_EQ(name, folder_.file("vxm_alrt\\datfiles\\lert0001.amp"));
  }
  // Every name taken; as folders, so that loading them reads no profile.
  for (int n = 0; n < kProfileNameCount; ++n) {
    char name[64];
    snprintf(name, sizeof name, "vxm_alrt\\datfiles\\lert%04d.amp", n);
    // Fails for 0000 and 0002, where files already exist, which does no harm: those names are
    // taken either way.
    CreateDirectoryA(folder_.file(name).c_str(), nullptr);
  }
  MonitorModule module(folder_.path() + "\\", vxtest::product_file("vx_logstat.dll"));
  size_t before = module.Profiles().size();
  auto profile = std::make_shared<AlertProfile>();
  profile->SetDescription("One too many");
  // Starts as a non-null dummy so that the check below proves the failing call itself writes null.
  PROFILE* out = reinterpret_cast<PROFILE*>(1);
  std::string message;
  EXPECT_FALSE(module.CommitNewProfile(profile, &out, &message));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(message, kNoFreeProfileName);
  EXPECT_EQ(module.Profiles().size(), before);
  EXPECT_TRUE(module.Engine().Entries().empty());
  // %04d is only a minimum width, so a number past 9999 would give a five-digit name instead of
  // being refused.
  EXPECT_FALSE(folder_.exists("vxm_alrt\\datfiles\\lert10000.amp"));
}

TEST_F(ProfileFolder, FirstStartWritesTheIniAndDropsPendingAudioAlerts) {
  // Both files are in the queue before the module is constructed; only the .aap one may be removed
  // by the start.
  folder_.write("vxm_alrt\\queue\\a0001.aap", "x");
  folder_.write("vxm_alrt\\queue\\e0001.aep", "x");
  MonitorModule module(folder_.path() + "\\", vxtest::product_file("vx_logstat.dll"));
  std::string ini = folder_.file("vxm_alrt\\vxm_alrt.ini");
  char wave[64];
  // The default is empty here and -1 below, so a key missing from the INI fails the check rather
  // than passing on its default.
  GetPrivateProfileStringA("General", "DefaultAlertWave", "", wave, sizeof wave, ini.c_str());
  EXPECT_STREQ(wave, "alarm.wav");
  // Only the first element names std::pair; the list's type is deduced from it, which lets the
  // others be bare braces.
  for (auto [key, value] : {std::pair{"AlertRetryCount", 3}, {"GenerateStartupAlerts", 1}, {"MajorVersion", 1},
                            {"MinorVersion", 1}})
    EXPECT_EQ(GetPrivateProfileIntA("General", key, -1, ini.c_str()), value) << key;
  EXPECT_FALSE(folder_.exists("vxm_alrt\\queue\\a0001.aap"));
  EXPECT_TRUE(folder_.exists("vxm_alrt\\queue\\e0001.aep"));
  EXPECT_TRUE(folder_.exists("vxm_alrt\\state"));
}

}  // namespace
