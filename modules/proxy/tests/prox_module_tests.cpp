// The proxy module as the host loads it: from a copy of the installed
// product through the host's own module loader, its functions called as
// the panel calls them, and its wizard and sheet driven from a second
// thread with the messages a user's clicks send. What the sheet saved is
// read back from the profile files.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <future>
#include <atomic>
#include <thread>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "host_state.h"
#include "modules.h"
#include "profile_list.h"
#include "prox_ids.h"
#include "vx_remote_request.h"
#include "vx_remote_status.h"
#include "vx_scheduler.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

// Answers the module's message boxes on this thread, leaving the sheets
// and the module's own dialogs to the driver.
class BoxCatcher {
 public:
  struct Box {
    std::string caption, text;
  };
  // The hook covers the constructing thread alone, so make the catcher on the thread that will
  // make the modal call. The hook procedure takes no context, which is why the instance is kept in
  // current_. The catcher made last receives the boxes and clears current_ as it ends, so read an
  // outer catcher's boxes before making a nested one.
  explicit BoxCatcher(int answer) : answer_(answer) {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~BoxCatcher() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  std::vector<Box> boxes() {
    // Drivers read the boxes from their own thread while the hook adds to them on the GUI thread,
    // so the list is copied under the lock.
    std::lock_guard<std::mutex> hold(lock_);
    return boxes_;
  }
  std::string texts() {
    std::string all;
    for (const Box& b : boxes()) all += b.text + "|";
    return all;
  }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    // HCBT_ACTIVATE arrives just before the window is activated. The hook looks on and passes the
    // call along, so the activation itself goes ahead.
    if (code == HCBT_ACTIVATE && current_) current_->OnActivate(reinterpret_cast<HWND>(wp));
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  // A window counts as a message box when it is a captioned dialog that has not been caught before
  // and holds none of the controls listed below. It is then recorded and answered without being
  // looked up by title, so an unexpected box shows up in boxes() and does not leave the test
  // hanging.
  void OnActivate(HWND w) {
    // A scheduled run's own dialog is never shown: it is no box.
    if (vxtest::window_class(w) != "#32770" || GetPropA(w, "vx_caught") || !(GetWindowLongA(w, GWL_STYLE) & WS_CAPTION))
      return;
    // The module's own dialogs are told from message boxes by a control that a box does not have;
    // the tab control stands for the property sheets. A further dialog that a driver is to work
    // needs its control added here, or it is recorded as a box and sent the answer.
    if (FindWindowExA(w, nullptr, "SysTabControl32", nullptr) || GetDlgItem(w, IDR_PICK_INCLUDE) ||
        GetDlgItem(w, IDE_FILTER_NAME) || GetDlgItem(w, IDE_LOGIN_USER) || GetDlgItem(w, IDB_PROGRESS_CANCEL) ||
        GetDlgItem(w, IDE_MEMORIZE_NAME) || GetDlgItem(w, IDL_FTP_FILES))
      return;
    // A box can be activated more than once, for example when the focus comes back to it. The mark
    // on the window keeps it to one entry and one answer.
    SetPropA(w, "vx_caught", reinterpret_cast<HANDLE>(1));
    {
      std::lock_guard<std::mutex> hold(lock_);
      boxes_.push_back({vxtest::window_text(w), vxtest::message_box_text(w)});
    }
    // Posted, because the box is still in the middle of its activation here; its own message loop
    // takes the command once it runs. The answer has to be a button the box has, such as IDYES for
    // a yes or no question.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, answer_)));
  }
  static inline BoxCatcher* current_ = nullptr;
  HHOOK hook_ = nullptr;
  int answer_;
  std::mutex lock_;
  std::vector<Box> boxes_;
};

// ---- Driving dialogs from a second thread ------------------------------------------

std::string Text(HWND window) {
  // For a window of this process GetWindowText sends WM_GETTEXT, so from the driver's thread the
  // call waits until the GUI thread takes messages. Text beyond 511 characters is cut.
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Matches the start of the caption, so "Add Proxy Log Profile -- " finds the wizard whatever
// follows the dashes. Windows of other processes are passed over, which keeps a second test run on
// the same desktop from being driven by mistake. Hidden windows do not count, so a dialog is found
// once it shows.
HWND FindDialog(const std::string& prefix) {
  struct Search {
    std::string prefix;
    HWND found = nullptr;
  } search{prefix, nullptr};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || Text(w).rfind(s->prefix, 0) != 0) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitDialog(const std::string& prefix) {
  // Looks 500 times with 20 ms between, about 10 seconds, and gives null after that, which a STEP
  // turns into a named failure.
  for (int i = 0; i < 500; ++i) {
    if (HWND w = FindDialog(prefix)) return w;
    Sleep(20);
  }
  return nullptr;
}

bool WaitGone(HWND w) {
  // Waits about 10 seconds at most. Buttons are posted, so a dialog is still there for a moment
  // after the press that closes it.
  for (int i = 0; i < 500 && IsWindow(w); ++i) Sleep(20);
  return !IsWindow(w);
}

HWND CurrentPage(HWND sheet) { return reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }

// The current page once it is the one holding control `id`.
HWND WaitPage(HWND sheet, int id) {
  // Waits about 5 seconds for the page change, since Press only posts it. The id must be one that
  // a single page has, such as IDE_DESCRIPTION for the first page. To prove that a page was not
  // left, pause first: the old page would satisfy this at once.
  for (int i = 0; i < 250; ++i) {
    HWND page = CurrentPage(sheet);
    if (page && GetDlgItem(page, id)) return page;
    Sleep(20);
  }
  return nullptr;
}

// Posted and not sent: the press may raise a message box or another modal dialog, and a sent
// message would hold the driver until that was closed. A caller that needs the result has to wait
// for it.
void Press(HWND sheet, int button) { PostMessageA(sheet, PSM_PRESSBUTTON, button, 0); }
// Posted for the same reason: a click such as Add opens a dialog that this very thread has to fill
// in and close.
void Click(HWND window, int id) { PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id))); }
// The text is set by a sent message, so it is in place when this returns, ahead of a Press or
// Click posted afterwards.
void SetText(HWND page, int id, const std::string& text) { SetWindowTextA(GetDlgItem(page, id), text.c_str()); }
std::string GetText(HWND page, int id) { return Text(GetDlgItem(page, id)); }
void Choose(HWND page, int combo, int index) {
  // Setting the selection by message does not notify the page, so the CBN_SELCHANGE a user's
  // choice would cause is sent by hand. Without it the page would go on with the old choice, for
  // instance with the old scheme's button caption.
  SendDlgItemMessageA(page, combo, CB_SETCURSEL, index, 0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, combo)));
}
void Check(HWND page, int id, bool on) {
  // A click toggles the box, so it is sent only when the state differs from the one wanted.
  // BM_CLICK also notifies the page, which lets it react as to a user's click.
  if ((IsDlgButtonChecked(page, id) == BST_CHECKED) != on) SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0);
}

void Shot(HWND window, const std::string& name) {
  // Each WM_NULL comes back once the window's thread is taking messages again, and the pauses
  // leave it time to paint before the picture is taken.
  for (int i = 0; i < 5; ++i) SendMessageA(window, WM_NULL, 0, 0), Sleep(30);
  vxtest::take_screenshot(name);
}

// Runs the steps beside the modal call; should they fail, every dialog of
// the process is cancelled so the call returns.
class Driver {
 public:
  // Make the driver before the modal call: std::async with launch::async starts the steps on a
  // thread of their own, where they wait for the dialog to show. Call Finish after the modal call
  // has returned. If a test leaves early, the future's destructor still waits for the thread, so
  // what the steps captured by reference must be declared before the driver.
  explicit Driver(std::function<bool(std::string*)> steps) {
    future_ = std::async(std::launch::async, [steps] {
      std::string why;
      // A failed step cancels the visible dialogs ten times over, 100 ms apart, because closing
      // one dialog can bring another back or let a new one appear. That frees the modal call on
      // the test's thread, which would otherwise keep Finish from being reached.
      const bool ok = steps(&why);
      if (!ok)
        for (int i = 0; i < 10; ++i, Sleep(100))
          EnumWindows(
              [](HWND w, LPARAM) -> BOOL {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                if (pid == GetCurrentProcessId() && IsWindowVisible(w) && vxtest::window_class(w) == "#32770")
                  PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                return TRUE;
              },
              0);
      return ok ? std::string() : why.empty() ? std::string("driver failed") : why;
    });
  }
  // Gives an empty string on success, else the step that failed. The future hands over its result
  // once, so call this a single time per driver.
  std::string Finish() { return future_.get(); }

 private:
  std::future<std::string> future_;
};

// For use inside a driver's steps, where `why` is in scope. It ends the steps with the text of the
// condition, since a gtest ASSERT could not return from a lambda that gives a bool.
#define STEP(condition)                \
  if (!(condition)) {                  \
    *why = "step failed: " #condition; \
    return false;                      \
  }

// Comma-format proxy lines, dates day first.
std::string CommaLog(const std::vector<std::string>& dates) {
  // Makes one record per date, alike but for the date, so the span between two records is a whole
  // number of days. The dates are written as given: "02/03/2024" is 2 March.
  std::string text;
  for (const std::string& d : dates)
    text += "10.0.0.1, bob, Mozilla/4.0, Y, " + d + ", 10:20:30, W3Proxy, PROXY1, -, www.example.com, 192.0.2.5, 80, "
            "15, 300, 4096, http, -, -, http://www.example.com/a.html, -, -, Inet, 200\r\n";
  return text;
}

INT_PTR WINAPI NoSplash(const char*) { return 0; }

// Declared first, so it runs before the suite below loads the module for
// good: with every client slot of the engine taken, the module says which
// library refused it and does not load.
TEST(ProxModuleStart, ARefusedRegistrationNamesTheEngineAndTheModuleDoesNotLoad) {
  vxtest::TempFolder folder;
  folder.copy_product();
  // Slots are held by the loaded engine, so this loads the engine of the same product copy the
  // module is then loaded from. The altered search path lets the library find its own dependencies
  // in that folder.
  HMODULE engine = LoadLibraryExA(folder.file("Brokkan.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(engine, nullptr);
  using Register = short(WINAPI*)(WORD, WORD, void*, DWORD*, HINSTANCE, HINSTANCE, DWORD, HANDLE, void*);
  using DeRegister = void(WINAPI*)(short);
  auto reg = reinterpret_cast<Register>(reinterpret_cast<void*>(GetProcAddress(engine, "RIR_Register")));
  auto dereg = reinterpret_cast<DeRegister>(reinterpret_cast<void*>(GetProcAddress(engine, "RIR_DeRegister")));
  ASSERT_TRUE(reg && dereg);
  std::vector<short> slots;
  // Registers until the engine answers -1, which is the refusal the module has to meet. The bound
  // of 8 ends the loop should no refusal come.
  for (short slot; (slot = reg(60, 17742, nullptr, nullptr, engine, engine, 0, nullptr, nullptr)) != -1 && slots.size() < 8;)
    slots.push_back(slot);
  ASSERT_FALSE(slots.empty());
  {
    vxtest::MessageBoxCatcher boxes;
    // LoadModule takes the result of a folder search; the file name is the one field filled in
    // here, as though the search had found the module.
    WIN32_FIND_DATAA found = {};
    lstrcpyA(found.cFileName, "VXM_PROX.dll");
    EXPECT_FALSE(vxh::LoadModule(folder.path(), found));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, "Error!");
    EXPECT_EQ(boxes.boxes()[0].text, "Failed to register with Brokkan.dll");
  }
  EXPECT_EQ(vxh::FindModuleByKind(MK_Proxy), nullptr);
  // The slots go back and the library is let go, or the module could not register in the suites
  // that follow.
  for (short slot : slots) dereg(slot);
  FreeLibrary(engine);
}

class ProxModule : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Holds the boxes raised while the modules load, so that none waits for a click. It ends with
    // the loading, and each test then sets up its own catcher.
    auto* start_boxes = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    vxh::host().profiles.clear();
    // On a failed load module_ stays null and SetUp fails every test of the suite, in place of a
    // crash at the first call through it.
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_Proxy);
    delete start_boxes;
  }
  static void TearDownTestSuite() {
    vxh::host().profiles.clear();
    // The modules are shut down before the folder goes, since Windows does not delete the file of
    // a library that is still loaded.
    vxh::ShutDownModules();
    delete folder_;
  }
  void SetUp() override { ASSERT_NE(module_, nullptr); }
  void TearDown() override {
    auto remove = module_->function<FN_VXM_DeleteProfile>();
    // The list is built again first, so that profiles a test wrote or made since its last rebuild
    // are deleted as well. The last rebuild leaves the host's list without them for the next test,
    // as the suite shares one folder and one loaded module.
    vxh::RebuildProfileList(nullptr);
    for (PROFILE* p : vxh::host().profiles)
      if (p->Kind == MK_Proxy) remove(nullptr, p);
    vxh::RebuildProfileList(nullptr);
  }

  static std::string Datfile(const std::string& name) { return "vxm_prox\\datfiles\\" + name; }
  // A profile file with these keys after its log path, and the filter
  // every profile has.
  void WriteProfileWith(const std::string& file, const std::string& description, const std::string& log,
                        const std::string& keys) {
    // The keys are put between the log path and the filter section, so each must end with its own
    // CR LF; otherwise "[Filter1]" would run on into the last value.
    folder_->write(Datfile(file), "[Profile]\r\nDescription=" + description + "\r\nLogFilePath=" + log + "\r\n" +
                                      keys + "[Filter1]\r\nName=Include Everything\r\nFilterType=include\r\n");
  }
  void WriteProfile(const std::string& file, const std::string& description, const std::string& log) {
    WriteProfileWith(file, description, log, "LogFileFormat=5\r\n");
  }
  PROFILE* Listed(const std::string& name) {
    // The pointer is an entry of the host's list, so look a profile up after the rebuild that
    // lists it. The name has to be the listed one, which is cut at 79 characters.
    for (PROFILE* p : vxh::host().profiles)
      if (name == p->Name) return p;
    return nullptr;
  }
  // ModuleText2 of an entry holds the profile's file name, such as "0000000A.prx", which leads
  // back to the file in the datfiles folder.
  std::string Stored(const PROFILE* entry) { return folder_->read(Datfile(entry->ModuleText2)); }
  // The real-time update event the module offers the host for `entry`.
  SCHEDULE_EVENT* RealtimeEventOf(const PROFILE* entry) {
    // The enumeration keeps its place between calls and starts over after its end. The first end
    // may close a round that was already under way, so the event counts as absent after the
    // second, when one whole round has been seen. The bound of 40 calls stops an enumeration that
    // does not end.
    auto find = module_->function<FN_PSL_FindScheduledEvent>();
    SCHEDULE_EVENT* event = nullptr;
    // Two rounds: an enumeration an earlier test left part-way ends first.
    for (int i = 0, ends = 0; i < 40 && ends < 2; ++i) {
      if (find(nullptr, nullptr, &event) != MR_Done) ++ends;
      else if (event && event->Realtime && event->Profile == entry) return event;
    }
    return nullptr;
  }
  static std::string Key(const std::string& text, const std::string& key) {
    // The line break before the key keeps a longer key that ends in the same letters from
    // matching. In "[Profile]\r\nDNSLookup=0\r\n" the match is at 9, and 9 + 9 + 3 = 21 is the
    // value: 2 for the line break and 1 for '='. The first match in the text counts, whatever its
    // section.
    const size_t at = text.find("\r\n" + key + "=");
    if (at == std::string::npos) return "(none)";
    const size_t from = at + key.size() + 3;
    return text.substr(from, text.find("\r\n", from) - from);
  }

  static inline vxtest::TempFolder* folder_ = nullptr;
  static inline const vxh::ModuleEntry* module_ = nullptr;
};

TEST_F(ProxModule, LoadsAsProxyAnalysisWithItsFunctionTable) {
  EXPECT_EQ(module_->kind, MK_Proxy);
  EXPECT_STREQ(module_->display_name, "Proxy Analysis");
  // The loop below compares both ways: a function missing from the table fails, and so does one
  // offered that is not in this set. A function added to the module has to be added here.
  const std::set<int> offered = {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 21, 22, 23, 25, 26, 28, 34};
  for (int n = 1; n <= 39; ++n) EXPECT_EQ(module_->is_function_supported(n) != nullptr, offered.count(n) == 1) << n;
  for (int n : {6, 10, 17, 20, 33}) EXPECT_EQ(module_->is_function_supported(n), nullptr) << n;
  const char* help = reinterpret_cast<const char*>(module_->function<FN_VXM_GetProfileHelp>()(FN_VXM_GetProfileHelp, 400));
  EXPECT_STREQ(help, "Analyze and report on Internet usage by your organization: bandwidth, cache utilization, "
                     "productivity monitoring, and security.");
  EXPECT_EQ(module_->function<FN_VXM_IsHiddenFromPanel>()(), 0);
  // 10 is kept and still answered 0; 11 is not kept.
  EXPECT_EQ(module_->supply_callback(CB_HostRealtimeProgress, nullptr), 0);
  EXPECT_EQ(module_->supply_callback(CB_HostFindScheduledEvent, nullptr), 0);
  EXPECT_EQ(module_->supply_callback(CB_HostSetSplashText, to_host_proc<CB_HostSetSplashText>(NoSplash)), 1);
}

TEST_F(ProxModule, ProfilesAreListedWithTheirLogsFactsAndNoTimesForAnUnreadableLog) {
  // The records lie on 2, 5 and 20 March, so the list's start and end must be 18 days apart, which
  // is the 18 * 86400 seconds checked below.
  const std::string log = folder_->write("logs\\proxy.log", CommaLog({"02/03/2024", "05/03/2024", "20/03/2024"}));
  WriteProfile("0000000A.prx", "Bravo proxy", log);
  WriteProfile("0000000B.prx", "Alpha proxy", folder_->file("logs\\none.log"));
  folder_->write(Datfile("0000000C.prx"), "");  // unreadable: left out, the rest still listed
  WriteProfile("0000000D.prx", "Charlie proxy", "ftp://127.0.0.1/logs/proxy.log");
  vxh::RebuildProfileList(nullptr);
  std::vector<std::string> names;
  for (PROFILE* p : vxh::host().profiles)
    if (p->Kind == MK_Proxy) names.push_back(p->Name);
  EXPECT_EQ(names.size(), 3u);

  auto refresh = module_->function<FN_VXM_RefreshProfile>();
  struct Case {
    const char* name;
    const char* file;
    // The small readable log shows as size 1. The missing file and the FTP log show 0 and have no
    // times, yet refreshing them is still answered MR_Done.
    INT32 size;
    bool times;
  } cases[] = {
      {"Bravo proxy", "0000000A.prx", 1, true},
      {"Alpha proxy", "0000000B.prx", 0, false},
      {"Charlie proxy", "0000000D.prx", 0, false},
  };
  for (const Case& c : cases) {
    PROFILE* entry = Listed(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(refresh(nullptr, entry), MR_Done);
    EXPECT_EQ(entry->Version, 1);
    EXPECT_EQ(entry->Kind, MK_Proxy);
    EXPECT_STREQ(entry->ModuleText2, c.file);
    EXPECT_EQ(entry->ListSize, c.size) << c.name;
    // Both ends are compared with the flag together, so a missing log that kept one stray time
    // would not be caught by this alone, while a readable one must have both.
    EXPECT_EQ(entry->ListStart != 0 && entry->ListEnd != 0, c.times) << c.name;
    if (c.times) {
      EXPECT_EQ(entry->ListEnd - entry->ListStart, 18 * 86400) << c.name;
    }
  }
  EXPECT_STREQ(Listed("Charlie proxy")->Detail, "ftp://127.0.0.1/logs/proxy.log");
}

TEST_F(ProxModule, TheWizardChecksEachPageAndSavesWhatWasEntered) {
  const std::string log = folder_->write("logs\\squid.log", CommaLog({"02/03/2024"}));
  BoxCatcher boxes(IDOK);
  Driver driver([&](std::string* why) {
    HWND sheet = WaitDialog("Add Proxy Log Profile -- ");
    STEP(sheet);
    HWND page = WaitPage(sheet, IDE_DESCRIPTION);
    STEP(page);
    Shot(sheet, "prox_wizard_1_title_url");
    // No description, then no path, then a path that is no URL.
    Press(sheet, PSBTN_NEXT);
    // The press is posted, so the pause gives the page time to refuse it. Checked at once,
    // WaitPage would find the first page simply because nothing had happened yet.
    Sleep(300);
    STEP(WaitPage(sheet, IDE_DESCRIPTION));
    SetText(page, IDE_DESCRIPTION, "Squid wizard");
    Press(sheet, PSBTN_NEXT);
    Sleep(300);
    Choose(page, IDC_LOG_SCHEME, 1);  // ftp
    // A path that begins with a backslash leaves the FTP address without a host, so MakeUrl
    // refuses it and the third box appears.
    SetText(page, IDE_LOG_PATH, "\\no\\host");
    Press(sheet, PSBTN_NEXT);
    Sleep(300);
    STEP(WaitPage(sheet, IDE_DESCRIPTION));
    // Going back to the file scheme must bring the Browse caption back too, which shows that the
    // page followed the notification Choose sends.
    Choose(page, IDC_LOG_SCHEME, 0);
    STEP(GetText(page, IDB_LOG_BROWSE) == "&Browse...");
    SetText(page, IDE_LOG_PATH, log);
    // Entry 7 is the last of the format list; the profile is checked below for LogFileFormat=7,
    // position and stored value being the same.
    Choose(page, IDC_LOG_FORMAT, 7);
    Press(sheet, PSBTN_NEXT);
    page = WaitPage(sheet, IDC_DNS_MODE);
    STEP(page);
    Shot(sheet, "prox_wizard_2_dns");
    Choose(page, IDC_DNS_MODE, 0);
    Press(sheet, PSBTN_NEXT);
    page = WaitPage(sheet, IDL_FILTERS);
    STEP(page);
    // An exclude filter for one site.
    Click(page, IDB_FILTER_ADD);
    HWND pick = WaitDialog("Add a Report Filter...");
    STEP(pick);
    Shot(pick, "prox_wizard_pick_filter");
    // BM_SETCHECK does not clear the other radio button of a group, as a user's click would, so
    // both are set by hand.
    SendDlgItemMessageA(pick, IDR_PICK_INCLUDE, BM_SETCHECK, BST_UNCHECKED, 0);
    SendDlgItemMessageA(pick, IDR_PICK_EXCLUDE, BM_SETCHECK, BST_CHECKED, 0);
    Click(pick, IDOK);
    HWND edit = WaitDialog("Add an exclude filter");
    STEP(edit);
    STEP(GetText(edit, IDE_FILTER_NAME) == "Exclude Filter 1");
    // The other fields are emptied so that the filter rests on the site alone, whatever the dialog
    // filled in beforehand.
    SetText(edit, IDE_FILTER_USERS, "");
    SetText(edit, IDE_FILTER_SITES, "blocked.example.com");
    SetText(edit, IDE_FILTER_KEYWORDS, "");
    SetText(edit, IDE_FILTER_AUTH, "");
    Shot(edit, "prox_wizard_edit_filter");
    Click(edit, IDOK);
    STEP(WaitGone(edit));
    STEP(SendDlgItemMessageA(page, IDL_FILTERS, LB_GETCOUNT, 0, 0) == 1);
    Shot(sheet, "prox_wizard_3_filters");
    Press(sheet, PSBTN_NEXT);
    page = WaitPage(sheet, IDX_DATABASE);
    STEP(page);
    Check(page, IDX_DATABASE, true);
    Check(page, IDX_REALTIME, true);
    Check(page, IDX_BACKGROUND, true);
    Choose(page, IDC_FREQUENCY, 0);
    // 60 is one above the range of 5 to 59. The refusal also puts the field back to 5, which is
    // looked for after the first Finish and is the interval found in the saved profile.
    SetText(page, IDE_INTERVAL, "60");
    SetText(page, IDE_SAVE_AS, "report.htm");
    Shot(sheet, "prox_wizard_4_database");
    Press(sheet, PSBTN_FINISH);
    Sleep(300);
    // The old page pointer is still good: the refused Finish left the wizard on the Database page.
    // The save name is then changed to a wrong extension for the second refusal.
    STEP(WaitPage(sheet, IDX_DATABASE) && GetText(page, IDE_INTERVAL) == "5");
    SetText(page, IDE_SAVE_AS, "report.txt");
    Press(sheet, PSBTN_FINISH);
    Sleep(300);
    STEP(WaitPage(sheet, IDX_DATABASE));
    SetText(page, IDE_SAVE_AS, "report.htm");
    Press(sheet, PSBTN_FINISH);
    STEP(WaitGone(sheet));
    return true;
  });
  PROFILE* made = nullptr;
  // With no entry given the call adds a profile and hands back the new entry through its last
  // argument. It returns when the wizard closes, with the driver working the pages meanwhile.
  const INT_PTR answer = module_->function<FN_VXM_EditProfile>()(nullptr, nullptr, &made);
  // Checked before the answer, because a failed driver cancels the wizard and the text of its step
  // says more than a wrong return code.
  ASSERT_EQ(driver.Finish(), "");
  ASSERT_EQ(answer, MR_Done);
  ASSERT_NE(made, nullptr);
  // Each refused step said why, in order.
  const std::vector<BoxCatcher::Box> said = boxes.boxes();
  const char* const expected[] = {"Please enter a description", "Please specify a full path",
                                  "The URL path you supplied is invalid", "The valid range is 5 to 59",
                                  "you must also use a '.HTM' extension"};
  // Five refusals are expected: no description, no path, a bad URL, an interval out of range and a
  // wrong extension. Their order is the order of the driver's steps.
  ASSERT_EQ(said.size(), 5u) << boxes.texts();
  for (size_t i = 0; i < said.size(); ++i) EXPECT_NE(said[i].text.find(expected[i]), std::string::npos) << said[i].text;

  EXPECT_STREQ(made->Name, "Squid wizard");
  const std::string stored = Stored(made);
  EXPECT_EQ(Key(stored, "Description"), "Squid wizard");
  // The wizard saves the local path with its scheme in front, while the profiles the tests write
  // by hand hold the bare path; the module accepts both forms.
  EXPECT_EQ(Key(stored, "LogFilePath"), "file:///" + log);
  EXPECT_EQ(Key(stored, "LogFileFormat"), "7");
  EXPECT_EQ(Key(stored, "DNSLookup"), "0");
  EXPECT_EQ(Key(stored, "Brisklane"), "1");
  EXPECT_EQ(Key(stored, "RealtimeAnalysis"), "1");
  EXPECT_EQ(Key(stored, "RealtimeReports"), "1");
  EXPECT_EQ(Key(stored, "RealtimeReportInterval"), "5");
  EXPECT_EQ(Key(stored, "RealtimeReportFrequency"), "0");
  EXPECT_EQ(Key(stored, "ReportSaveToPath"), "report.htm");
  EXPECT_NE(stored.find("Exclude Filter 1"), std::string::npos);
  EXPECT_NE(stored.find("blocked.example.com"), std::string::npos);
  // The new profile shows its log at once.
  EXPECT_EQ(made->ListSize, 1);
  EXPECT_NE(made->ListStart, 0);
  // The entry handed back for a new profile is the caller's to free. It is not the one TearDown
  // finds in the rebuilt list.
  free(made);
}

TEST_F(ProxModule, ACancelledEditLeavesTheProfileAndRealTimeNeedsALocalLog) {
  const std::string log = folder_->write("logs\\edit.log", CommaLog({"02/03/2024"}));
  WriteProfileWith("00000010.prx", "Edited proxy", log,
                   "Brisklane=1\r\nRealtimeAnalysis=1\r\nRealtimeReportInterval=5\r\nReportSaveToPath=rt.htm\r\n");
  vxh::RebuildProfileList(nullptr);
  PROFILE* entry = Listed("Edited proxy");
  ASSERT_NE(entry, nullptr);
  const std::string before = Stored(entry);
  BoxCatcher boxes(IDOK);
  Driver driver([&](std::string* why) {
    HWND sheet = WaitDialog("Edit Proxy Log Profile");
    STEP(sheet);
    // An edit opens at the page used last, which an earlier test may have changed, so the first
    // page is chosen outright.
    PropSheet_SetCurSel(sheet, nullptr, 0);
    HWND page = WaitPage(sheet, IDE_DESCRIPTION);
    STEP(page);
    SetText(page, IDE_DESCRIPTION, "Renamed proxy");
    Choose(page, IDC_LOG_SCHEME, 1);
    STEP(GetText(page, IDB_LOG_BROWSE) == "&Details...");
    SetText(page, IDE_LOG_PATH, "127.0.0.1/logs/edit.log");
    Shot(sheet, "prox_sheet_1_title_url_ftp");
    // The page accepts the new path when its own fields are checked and refuses OK afterwards: the
    // profile has real-time analysis on, the Database page was not opened in this sheet, and an
    // FTP path is not a local log.
    Press(sheet, PSBTN_OK);
    Sleep(400);
    // Real-time analysis of a server's log is refused: back on the first page.
    STEP(WaitPage(sheet, IDE_DESCRIPTION));
    Press(sheet, PSBTN_CANCEL);
    STEP(WaitGone(sheet));
    return true;
  });
  const INT_PTR answer = module_->function<FN_VXM_EditProfile>()(nullptr, entry, nullptr);
  ASSERT_EQ(driver.Finish(), "");
  EXPECT_EQ(answer, MR_Cancelled);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find("only available for 'local' files"), std::string::npos);
  // The refused OK had already put the new name and path into the working copy. Cancel has to drop
  // them, so the file and the listed entry must both read as before.
  EXPECT_EQ(Stored(entry), before);
  EXPECT_STREQ(entry->Name, "Edited proxy");
  EXPECT_STREQ(entry->Detail, log.c_str());
}

TEST_F(ProxModule, ACopyIsNamedAfterItsSourceAndDeleteRemovesItsFile) {
  const std::string long_name(80, 'L');
  WriteProfile("00000020.prx", long_name, folder_->file("logs\\x.log"));
  vxh::RebuildProfileList(nullptr);
  // The list shows at most 79 characters of a description.
  PROFILE* source = Listed(long_name.substr(0, 79));
  ASSERT_NE(source, nullptr);
  BoxCatcher boxes(IDOK);
  Driver driver([&](std::string* why) {
    HWND sheet = WaitDialog("Edit Proxy Log Profile");
    STEP(sheet);
    HWND page = WaitPage(sheet, IDE_DESCRIPTION);
    STEP(page);
    // "Copy of " takes 8 of the description's 80 characters and leaves room for 72 of the source's
    // letters. The listed name is cut at 79, so it shows 71 of them.
    STEP(GetText(page, IDE_DESCRIPTION) == "Copy of " + std::string(72, 'L'));
    Press(sheet, PSBTN_OK);
    STEP(WaitGone(sheet));
    return true;
  });
  PROFILE* copy = nullptr;
  const INT_PTR answer = module_->function<FN_VXM_CopyProfile>()(nullptr, source, &copy);
  ASSERT_EQ(driver.Finish(), "");
  ASSERT_EQ(answer, MR_Done);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(std::string(copy->Name), "Copy of " + std::string(71, 'L'));
  const std::string file = copy->ModuleText2;
  EXPECT_TRUE(folder_->exists(Datfile(file)));
  EXPECT_EQ(Key(Stored(copy), "Description"), "Copy of " + std::string(72, 'L'));
  EXPECT_TRUE(folder_->exists(Datfile("00000020.prx")));

  // Deleting the copy removes the copy's file and not the source's, as the exists checks show. The
  // entry itself is still the caller's and is freed at the end.
  EXPECT_EQ(module_->function<FN_VXM_DeleteProfile>()(nullptr, copy), MR_Done);
  EXPECT_FALSE(folder_->exists(Datfile(file)));
  EXPECT_TRUE(folder_->exists(Datfile("00000020.prx")));
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
  free(copy);
}

// A control of a dialog or of one of its pages.
HWND Control(HWND dialog, int id) {
  // EnumChildWindows goes down through the children of children, while GetDlgItem sees direct
  // children alone. Controls on a page are children of the page's own dialog, not of the dialog
  // asked about. The first window with the id is taken.
  struct Search {
    int id;
    HWND found;
  } search = {id, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(child) != s->id) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The Create Report dialog of the profile once it shows, its Save To name
// set to `target`; null when it did not show.
HWND CreateReportSavingTo(const std::string& profile, const std::string& target) {
  // The wait is for the full caption with the profile's name, so a dialog left over from another
  // profile is not taken for this one.
  HWND dialog = WaitDialog("Create Report (" + profile + ")");
  HWND name = dialog ? Control(dialog, IDE_SAVE_TO_NAME) : nullptr;
  if (!name) return nullptr;
  SetWindowTextA(name, target.c_str());
  return dialog;
}

// A small proxy template and its language file: Create Report lists the
// template's sections, and the engine writes the report from it.
void WriteTemplate(vxtest::TempFolder* folder) {
  folder->write("vxm_prox\\template\\template.var",
                 "<HTML>%%GeneralStatsTotal%%\r\n%%TopUsersBeginChapter%%\r\n%%TopUsersBeginSection[TABLE, {Users "
                 "<TopUsers>}]%%\r\n<TABLE><TR><TD>%%TopUsersLabel[0]%%</TD></TR></TABLE>\r\n%%TopUsersEndSection%%\r\n"
                 "%%TopUsersEndChapter%%\r\n</HTML>\r\n");
  folder->write("vxm_prox\\template\\english.rpl", "<Users>={Users}\r\n");
}

// Create Report from the panel: Cancel writes nothing; Start writes the
// report of the profile's log where Save As names it.
TEST_F(ProxModule, CreateReportWritesTheReportWhereSaveAsNamesIt) {
  WriteTemplate(folder_);
  const std::string log = folder_->write("logs\\report.log", CommaLog({"02/03/2024", "03/03/2024"}));
  WriteProfile("00000030.prx", "Report proxy", log);
  vxh::RebuildProfileList(nullptr);
  PROFILE* entry = Listed("Report proxy");
  ASSERT_NE(entry, nullptr);
  CreateDirectoryA(folder_->file("out").c_str(), nullptr);
  const std::string target = folder_->file("out\\proxy.htm");
  auto generate = module_->function<FN_PSL_GenerateReport>();
  ASSERT_NE(generate, nullptr);
  // IDOK would close a message box, but none is expected: the list of caught boxes must be empty
  // at the end.
  BoxCatcher boxes(IDOK);
  // The cancelled run comes first, while no report exists. In the other order the file of the
  // finished run would hide whether Cancel had written one.
  const struct {
    bool start;
    INT_PTR result;
  } cases[] = {{false, MR_Cancelled}, {true, MR_Done}};
  for (const auto& c : cases) {
    Driver driver([&](std::string* why) {
      HWND dialog = CreateReportSavingTo("Report proxy", target);
      STEP(dialog);
      if (!c.start) {
        Click(dialog, IDCANCEL);
      } else {
        Shot(dialog, "prox_create_report");
        Click(dialog, IDB_CREATE_START);
      }
      // Waits up to about a minute, as the dialog stays open while the report is made. WaitGone,
      // with its 10 seconds, could give up too early.
      for (int i = 0; i < 3000 && IsWindow(dialog); ++i) Sleep(20);
      STEP(!IsWindow(dialog));
      return true;
    });
    const INT_PTR answer = generate(nullptr, entry, 1);
    ASSERT_EQ(driver.Finish(), "");
    EXPECT_EQ(answer, c.result) << boxes.texts();
    EXPECT_EQ(folder_->exists("out\\proxy.htm"), c.start);
  }
  const std::string report = folder_->read("out\\proxy.htm");
  EXPECT_EQ(report.find("<HTML>"), 0u) << report;
  // The template marks its fields with "%%", so a single one left in the output means that a field
  // was not filled in.
  EXPECT_EQ(report.find("%%"), std::string::npos) << report;
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
}

// Memorized reports: one memorized in Create Report is offered by the next,
// recalls its Save As, and Delete removes its file.
TEST_F(ProxModule, AMemorizedReportIsRecalledAndDeleted) {
  WriteTemplate(folder_);
  WriteProfile("00000031.prx", "Memo proxy", folder_->write("logs\\memo.log", CommaLog({"02/03/2024"})));
  vxh::RebuildProfileList(nullptr);
  PROFILE* entry = Listed("Memo proxy");
  ASSERT_NE(entry, nullptr);
  const std::string target = folder_->file("out\\memo.htm");
  auto generate = module_->function<FN_PSL_GenerateReport>();
  // Delete asks for confirmation, and IDYES is the button that goes ahead. Answered with IDOK, the
  // question would not be confirmed.
  BoxCatcher boxes(IDYES);
  Driver memorize([&](std::string* why) {
    HWND dialog = CreateReportSavingTo("Memo proxy", target);
    STEP(dialog);
    Click(dialog, IDB_CREATE_MEMORIZE);
    HWND ask = WaitDialog("Memorize Report...");
    STEP(ask);
    SetText(ask, IDE_MEMORIZE_NAME, "Weekly");
    Shot(ask, "prox_memorize_name");
    Click(ask, IDB_MEMORIZE_SAVE);
    STEP(WaitGone(ask));
    Click(dialog, IDCANCEL);
    STEP(WaitGone(dialog));
    return true;
  });
  // Memorizing takes effect when its name is saved, not when a report is started, so the cancelled
  // dialog still leaves one file behind.
  EXPECT_EQ(generate(nullptr, entry, 1), MR_Cancelled);
  ASSERT_EQ(memorize.Finish(), "");
  std::vector<std::string> files;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(folder_->file("vxm_prox\\DATFILES\\*.MSS").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do files.push_back(found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  // The suite shares one folder, so this count holds as long as no earlier test leaves a memorized
  // report in it.
  ASSERT_EQ(files.size(), 1u);
  const std::string stored = folder_->read("vxm_prox\\DATFILES\\" + files[0]);
  EXPECT_NE(stored.find("Weekly"), std::string::npos) << stored;

  Driver recall([&](std::string* why) {
    HWND dialog = WaitDialog("Create Report (Memo proxy)");
    STEP(dialog);
    HWND combo = GetDlgItem(dialog, IDC_CREATE_MEMORIZED);
    const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Weekly"));
    // Asks for more than "found": row 0 would be the combo's first entry and not a memorized
    // report, and CB_ERR is below 0.
    STEP(at > 0);
    Choose(dialog, IDC_CREATE_MEMORIZED, static_cast<int>(at));
    STEP(Text(Control(dialog, IDE_SAVE_TO_NAME)) == target);
    Click(dialog, IDB_CREATE_DELETE);
    // The click is only posted and the confirmation box comes in between, so the row is polled for
    // about 5 seconds until it is gone. The dialog is cancelled after that, which must not bring
    // the report back.
    for (int i = 0; i < 250 && SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                             reinterpret_cast<LPARAM>("Weekly")) != CB_ERR; ++i)
      Sleep(20);
    STEP(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("Weekly")) == CB_ERR);
    Click(dialog, IDCANCEL);
    STEP(WaitGone(dialog));
    return true;
  });
  EXPECT_EQ(generate(nullptr, entry, 1), MR_Cancelled);
  ASSERT_EQ(recall.Finish(), "");
  EXPECT_FALSE(folder_->exists("vxm_prox\\DATFILES\\" + files[0]));
  ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.texts();
  EXPECT_EQ(boxes.boxes()[0].text, "Are you sure?");
}

// Cancel in the progress dialog ends the run with no report and no message.
TEST_F(ProxModule, CancelDuringTheRunWritesNoReport) {
  WriteTemplate(folder_);
  // 300000 records make the run last long enough for the driver to find the progress dialog and
  // press Cancel before the report is finished.
  std::vector<std::string> days(300000, "04/03/2024");
  WriteProfile("00000032.prx", "Long proxy", folder_->write("logs\\long.log", CommaLog(days)));
  vxh::RebuildProfileList(nullptr);
  PROFILE* entry = Listed("Long proxy");
  ASSERT_NE(entry, nullptr);
  CreateDirectoryA(folder_->file("out").c_str(), nullptr);
  const std::string target = folder_->file("out\\long.htm");
  BoxCatcher boxes(IDOK);
  Driver driver([&](std::string* why) {
    HWND dialog = CreateReportSavingTo("Long proxy", target);
    STEP(dialog);
    Click(dialog, IDB_CREATE_START);
    HWND progress = WaitDialog("Collecting Summary Data...");
    STEP(progress);
    // Cancel is offered once the records are read.
    HWND cancel = GetDlgItem(progress, IDB_PROGRESS_CANCEL);
    // Polled every 2 ms instead of 20, since the button may be enabled for a short time only
    // before the run is over.
    for (int i = 0; i < 5000 && !IsWindowEnabled(cancel); ++i) Sleep(2);
    STEP(IsWindowEnabled(cancel));
    Click(progress, IDB_PROGRESS_CANCEL);
    // Cancelling the run closes the Create Report dialog as well, so it is the outer dialog that
    // is waited for.
    for (int i = 0; i < 3000 && IsWindow(dialog); ++i) Sleep(20);
    STEP(!IsWindow(dialog));
    return true;
  });
  EXPECT_EQ(module_->function<FN_PSL_GenerateReport>()(nullptr, entry, 1), MR_Cancelled);
  ASSERT_EQ(driver.Finish(), "");
  EXPECT_FALSE(folder_->exists("out\\long.htm"));
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
}

// A scheduled report runs by itself through the host's scheduler calls: no
// box, the report written where the event says; deleting the event removes
// its file and it is offered no more. An event whose memorized report was
// deleted still makes its report, on the defaults, and the scheduler log
// says the memorized report was missing.
TEST_F(ProxModule, AScheduledEventWritesItsReportUnattendedAndIsDeleted) {
  WriteTemplate(folder_);
  WriteProfile("00000033.prx", "Nightly proxy", folder_->write("logs\\night.log", CommaLog({"05/03/2024"})));
  vxh::RebuildProfileList(nullptr);
  ASSERT_NE(Listed("Nightly proxy"), nullptr);
  CreateDirectoryA(folder_->file("out").c_str(), nullptr);
  const std::string target = folder_->file("out\\nightly.htm");
  // SetName and SetExtension together name the profile's file, 00000033.prx. The event files must
  // be written before the first FindScheduledEvent call on the loaded module, because it reads
  // them once; the tests above in this suite do not make that call.
  folder_->write(Datfile("prx0000.pas"), "[Main]\r\nVersion=256\r\nActive=1\r\nTime=0\r\nRepeatIncrement=1\r\n"
                                         "RepeatType=2\r\nSetName=00000033\r\nSetExtension=prx\r\n"
                                         "SetDescription=Nightly proxy\r\nRemote=0\r\nSaveAs=" + target + "\r\n");
  const std::string orphan_target = folder_->file("out\\orphan.htm");
  // Differs from the first event in its save path and in naming a memorized report that does not
  // exist, so the change in behaviour can be put down to that name.
  folder_->write(Datfile("prx0001.pas"), "[Main]\r\nVersion=256\r\nActive=1\r\nTime=0\r\nRepeatIncrement=1\r\n"
                                         "RepeatType=2\r\nMemorized=Deleted weekly\r\nSetName=00000033\r\n"
                                         "SetExtension=prx\r\nSetDescription=Nightly proxy\r\nRemote=0\r\nSaveAs=" +
                                             orphan_target + "\r\n");
  SCHEDULE_EVENT* event = nullptr;
  auto find = module_->function<FN_PSL_FindScheduledEvent>();
  ASSERT_NE(find, nullptr);
  // Successive calls give the events one after another, here in the order of their file names, and
  // then MR_EndOfList. RepeatType and RepeatIncrement of the file come back as Unit and Count.
  ASSERT_EQ(find(nullptr, nullptr, &event), MR_Done);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->Profile, Listed("Nightly proxy"));
  EXPECT_EQ(event->Unit, 2);
  EXPECT_EQ(event->Count, 1);
  SCHEDULE_EVENT* orphan = nullptr;
  ASSERT_EQ(find(nullptr, nullptr, &orphan), MR_Done);
  ASSERT_NE(orphan, nullptr);
  SCHEDULE_EVENT* none = nullptr;
  EXPECT_EQ(find(nullptr, nullptr, &none), MR_EndOfList);

  BoxCatcher boxes(IDOK);
  EXPECT_EQ(module_->function<FN_PSL_StartScheduledEvent>()(nullptr, event), MR_Done);
  EXPECT_EQ(folder_->read("out\\nightly.htm").find("<HTML>"), 0u);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();

  {
    // The new catcher takes over from the outer one, whose boxes were checked just before. What
    // the second run shows, if anything, lands in this one.
    BoxCatcher orphan_boxes(IDOK);
    EXPECT_EQ(module_->function<FN_PSL_StartScheduledEvent>()(nullptr, orphan), MR_Done);
    EXPECT_EQ(folder_->read("out\\orphan.htm").find("<HTML>"), 0u);
    EXPECT_TRUE(orphan_boxes.boxes().empty()) << orphan_boxes.texts();
  }
  const std::string log = folder_->read("SCHEDULE.LOG");
  EXPECT_NE(log.find("\"Deleted weekly\" that this schedule runs no longer exists. The report is made with the default "
                     "settings."),
            std::string::npos)
      << log;

  EXPECT_EQ(module_->function<FN_PSL_DeleteScheduledEvent>()(nullptr, event), MR_Done);
  EXPECT_EQ(module_->function<FN_PSL_DeleteScheduledEvent>()(nullptr, orphan), MR_Done);
  // Both files must be gone, and the enumeration, which starts over after the end it reached
  // above, must have nothing left to offer.
  EXPECT_FALSE(folder_->exists(Datfile("prx0000.pas")));
  EXPECT_FALSE(folder_->exists(Datfile("prx0001.pas")));
  EXPECT_EQ(find(nullptr, nullptr, &none), MR_EndOfList);
}

// Real time: a profile with background reports offers its update event to
// the host's schedule after the stored events; function 13 adds the log's
// days to the profile's database until nothing is new, and a zipped log is
// told of once in the scheduler log and not updated.
TEST_F(ProxModule, TheRealtimeEventIsListedAndAPassFillsTheDatabase) {
  const std::string log = folder_->write("logs\\live.log", CommaLog({"02/03/2024", "03/03/2024"}));
  WriteProfileWith("00000034.prx", "Live proxy", log,
                   "LogFileFormat=5\r\nBrisklane=1\r\nRealtimeAnalysis=1\r\nRealtimeReports=1\r\n"
                   "RealtimeReportInterval=5\r\nReportSaveToPath=" + folder_->file("out\\live.htm") + "\r\n");
  vxh::RebuildProfileList(nullptr);
  PROFILE* entry = Listed("Live proxy");
  ASSERT_NE(entry, nullptr);

  // The profile has background reports on, so the module makes an event for it without an event
  // file. Its Count is the profile's RealtimeReportInterval, 5.
  SCHEDULE_EVENT* realtime = RealtimeEventOf(entry);
  ASSERT_NE(realtime, nullptr);
  EXPECT_EQ(realtime->Count, 5);
  EXPECT_EQ(realtime->Active, 1);

  auto update = module_->function<FN_VXM_UpdateRealtime>();
  ASSERT_NE(update, nullptr);
  BoxCatcher boxes(IDOK);
  // The panel's refresh finds the log's times before a pass.
  ASSERT_EQ(module_->function<FN_VXM_RefreshProfile>()(nullptr, entry), MR_Done);
  // The answer 1 means that the pass added something and another is worth making; 6 means nothing
  // was added. The first pass over a fresh two-day log must give 1, and at most ten more have to
  // reach 6.
  INT_PTR answer = update(nullptr, entry);
  EXPECT_EQ(answer, 1);
  for (int i = 0; i < 10 && answer == 1; ++i) answer = update(nullptr, entry);
  EXPECT_EQ(answer, 6);
  EXPECT_TRUE(folder_->exists(Datfile("00000034.prx.dat\\daily")));
  // The host's run of the update event writes the background report from
  // the database, at the profile's save path.
  EXPECT_EQ(module_->function<FN_PSL_StartScheduledEvent>()(nullptr, realtime), MR_Done) << folder_->read("SCHEDULE.LOG");
  EXPECT_EQ(folder_->read("out\\live.htm").find("<HTML>"), 0u);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
  EXPECT_EQ(module_->function<FN_PSL_DeleteScheduledEvent>()(nullptr, realtime), MR_Done);

  const std::string zipped = folder_->write("logs\\live.gz", "\x1f\x8b\x08 packed");
  WriteProfileWith("00000035.prx", "Zipped proxy", zipped, "LogFileFormat=5\r\nBrisklane=1\r\nRealtimeAnalysis=1\r\n");
  vxh::RebuildProfileList(nullptr);
  PROFILE* zip_entry = Listed("Zipped proxy");
  ASSERT_NE(zip_entry, nullptr);
  // The refresh goes first here as well, as for the other profile, so that both reach their first
  // pass in the same state.
  ASSERT_EQ(module_->function<FN_VXM_RefreshProfile>()(nullptr, zip_entry), MR_Done);
  // Real-time analysis is off from the first pass on: nothing is added.
  EXPECT_EQ(update(nullptr, zip_entry), 6);
  EXPECT_EQ(update(nullptr, zip_entry), 6);
  EXPECT_EQ(Key(Stored(zip_entry), "RealtimeAnalysis"), "1");  // switched off in memory only
  const std::string log_text = folder_->read("SCHEDULE.LOG");
  const std::string warning = "The 'Zipped proxy' real-time log profile";
  // Searching again from the place after the first hit shows that two passes wrote the warning a
  // single time.
  const size_t at = log_text.find(warning);
  EXPECT_NE(at, std::string::npos) << log_text;
  EXPECT_EQ(log_text.find(warning, at + 1), std::string::npos);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
}

// A background report that fails leaves its message where the report
// would have been, at the profile's save path, and never a box.
TEST_F(ProxModule, AFailedBackgroundReportLeavesItsMessageAtTheSavePath) {
  const std::string log = folder_->write("logs\\dead.log", "");
  // An old report is put at the save path, so the checks below prove that the message took its
  // place and was not merely added where nothing was.
  const std::string output = folder_->write("out\\dead.htm", "yesterday's report");
  WriteProfileWith("00000037.prx", "Dead proxy", log,
                   "LogFileFormat=5\r\nBrisklane=1\r\nRealtimeAnalysis=1\r\nRealtimeReports=1\r\n"
                   "RealtimeReportInterval=5\r\nReportSaveToPath=" + output + "\r\n");
  vxh::RebuildProfileList(nullptr);
  PROFILE* entry = Listed("Dead proxy");
  ASSERT_NE(entry, nullptr);
  SCHEDULE_EVENT* realtime = RealtimeEventOf(entry);
  ASSERT_NE(realtime, nullptr);
  BoxCatcher boxes(IDOK);
  EXPECT_EQ(module_->function<FN_PSL_StartScheduledEvent>()(nullptr, realtime), MR_Failed);
  const std::string left = folder_->read("out\\dead.htm");
  EXPECT_EQ(left.rfind("The log file", 0), 0u) << left;
  // The message file ends with CR, LF and a zero byte, three characters. The expected text is put
  // together from two parts, because a zero byte inside a plain literal would end it there.
  EXPECT_EQ(left.substr(left.size() - 3), std::string("\r\n", 2) + std::string(1, '\0'));
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
  EXPECT_EQ(module_->function<FN_PSL_DeleteScheduledEvent>()(nullptr, realtime), MR_Done);
}

// Saving a profile brings the running schedule along at once: turning its
// background reports on adds its update event, turning them off removes it.
TEST_F(ProxModule, SavingOrDeletingAProfileAddsOrRemovesItsUpdateEventInTheRunningSchedule) {
  const std::string log = folder_->write("logs\\sync.log", CommaLog({"02/03/2024"}));
  WriteProfileWith("00000036.prx", "Synced proxy", log,
                   "LogFileFormat=5\r\nBrisklane=1\r\nRealtimeAnalysis=1\r\nRealtimeReportInterval=5\r\n"
                   "ReportSaveToPath=sync.htm\r\n");
  vxh::RebuildProfileList(nullptr);
  PROFILE* entry = Listed("Synced proxy");
  ASSERT_NE(entry, nullptr);
  // Counts in the host's running schedule and not through the module's enumeration, because the
  // test is about the events arriving there without a new look for them.
  auto scheduled = [&] {
    int n = 0;
    for (SCHEDULE_EVENT* e : vxh::scheduler().Events())
      if (e->Realtime && e->Profile == entry) ++n;
    return n;
  };
  ASSERT_EQ(scheduled(), 0);
  BoxCatcher boxes(IDOK);
  // Goes from off to on, off and on again. The last round leaves the event in the schedule, so
  // that deleting the profile afterwards has something to remove.
  for (bool on : {true, false, true}) {
    Driver driver([&](std::string* why) {
      HWND sheet = WaitDialog("Edit Proxy Log Profile");
      STEP(sheet);
      // Page 3 is the Database page, counted from 0. Check clicks the box only if it is not yet as
      // wanted.
      PropSheet_SetCurSel(sheet, nullptr, 3);
      HWND page = WaitPage(sheet, IDX_BACKGROUND);
      STEP(page);
      Check(page, IDX_BACKGROUND, on);
      Press(sheet, PSBTN_OK);
      STEP(WaitGone(sheet));
      return true;
    });
    EXPECT_EQ(module_->function<FN_VXM_EditProfile>()(nullptr, entry, nullptr), MR_Done) << on;
    ASSERT_EQ(driver.Finish(), "");
    EXPECT_EQ(Key(Stored(entry), "RealtimeReports"), on ? "1" : "0");
    // Tested straight after the edit returns, with no rebuild of the profile list in between:
    // saving alone has to bring the schedule up to date.
    EXPECT_EQ(scheduled(), on ? 1 : 0) << on;
  }
  // Deleting the profile takes its update event out of the schedule too.
  EXPECT_EQ(module_->function<FN_VXM_DeleteProfile>()(nullptr, entry), MR_Done);
  EXPECT_EQ(scheduled(), 0);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
  for (SCHEDULE_EVENT* e : vxh::scheduler().Events())
    if (e->Profile == entry) vxh::scheduler().HostDeleteScheduledEvent(e);
}

// ---- Remote requests ------------------------------------------------------------------------

// A report a remote user asked for: a one-shot event (Remote=1) whose
// output lies in the web server's report folder beside its status file.
class RemoteRequest {
 public:
  // Writes the two files a request consists of: the status file in the request's own folder and
  // the event file among the module's datfiles. Make it before the module first reads its
  // schedule, or the event is not found. Without save_as the output lies beside the status file;
  // with it, wherever the path says.
  RemoteRequest(vxtest::TempFolder* folder, const std::string& number, const std::string& set_name,
                const std::string& save_as = "")
      : folder_(folder), dir_("Reports\\Remote Reports\\users\\bob\\" + number) {
    output_ = save_as.empty() ? folder->file(dir_ + "\\rep.htm") : save_as;
    RemoteReportStatusFile status = {};
    lstrcpynA(status.Description, "Remote proxy [bob 1/1/2025 10:00:00]\r\n", sizeof status.Description);
    status.Kind = 'R';
    // The folder's number goes into the status file as a value, so "4201" is found again as 4201
    // when the finished file is read back.
    status.ReportNumber = static_cast<uint32_t>(std::stoul(number));
    lstrcpynA(status.OutputPath, output_.c_str(), sizeof status.OutputPath);
    lstrcpynA(status.UserName, "bob", sizeof status.UserName);
    // An older writer left something in the password field.
    lstrcpynA(status.Password, "hunter2", sizeof status.Password);
    // The structure is written byte for byte, so the test and the module must agree on the layout
    // of RemoteReportStatusFile.
    folder->write(dir_ + "\\status.rep", std::string(reinterpret_cast<const char*>(&status), sizeof status));
    // The last three digits of the number name the event file: "4201" gives prx0201.pas. Two
    // requests must therefore differ in those digits.
    event_file_ = "vxm_prox\\datfiles\\prx0" + number.substr(number.size() - 3) + ".pas";
    folder->write(event_file_, "[Main]\r\nVersion=256\r\nActive=1\r\nTime=0\r\nRepeatIncrement=0\r\nRepeatType=0\r\n"
                               "Memorized=~bob/" + number + "\r\nSetName=" + set_name +
                               "\r\nSetExtension=prx\r\nSetDescription=Remote proxy\r\nRemote=1\r\nSaveAs=" +
                               output_ + "\r\n");
  }
  RemoteReportStatusFile Status() const {
    RemoteReportStatusFile status = {};
    const std::string bytes = folder_->read(dir_ + "\\status.rep");
    // A file caught in the middle of being written, or not there, has another size and is read as
    // zeros. The watcher thread reads during the run, so it takes such a moment for status 0 and
    // not for a random value.
    if (bytes.size() == sizeof status) memcpy(&status, bytes.data(), sizeof status);
    return status;
  }
  const std::string& output() const { return output_; }
  const std::string& event_file() const { return event_file_; }

 private:
  vxtest::TempFolder* folder_;
  std::string dir_, output_, event_file_;
};

// The host's event of the request whose event file is `file`.
SCHEDULE_EVENT* FindRequestEvent(const vxh::ModuleEntry* module, const std::string& file) {
  // Looks among the events that go away after their run and compares the end of the path in
  // ModulePart with the file name, without regard to case. As in RealtimeEventOf, two ends are
  // needed to be sure of one whole round; null means that the request is not in the schedule.
  auto find = module->function<FN_PSL_FindScheduledEvent>();
  SCHEDULE_EVENT* found = nullptr;
  for (int i = 0, ends = 0; i < 60 && ends < 2 && !found; ++i) {
    SCHEDULE_EVENT* event = nullptr;
    if (find(nullptr, nullptr, &event) != MR_Done) ++ends;
    else if (event && event->DeleteAfterRun) {
      const std::string text(reinterpret_cast<const char*>(event->ModulePart));
      if (text.size() >= file.size() && lstrcmpiA(text.c_str() + text.size() - file.size(), file.c_str()) == 0)
        found = event;
    }
  }
  return found;
}

bool AllZero(const char* bytes, size_t size) {
  // Looks at the whole field and not just at the first byte: a password with its first character
  // cleared would read as empty and still be in the file.
  for (size_t i = 0; i < size; ++i)
    if (bytes[i]) return false;
  return true;
}

// ---- Database maintenance ------------------------------------------------------------------

std::string ListLine(HWND list, int row) {
  char text[100] = "";
  // LB_GETTEXT takes no buffer size, so the length is asked for first and a line of 100 characters
  // or more is left out. For a row that does not exist both messages fail and the result is empty.
  if (SendMessageA(list, LB_GETTEXTLEN, row, 0) < static_cast<LRESULT>(sizeof text))
    SendMessageA(list, LB_GETTEXT, row, reinterpret_cast<LPARAM>(text));
  return text;
}
int Lines(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }
bool WaitLines(HWND list, int lines) {
  // The buttons are posted, so the list is given about 5 seconds to reach the expected number of
  // rows.
  for (int i = 0; i < 250; ++i) {
    if (Lines(list) == lines) return true;
    Sleep(20);
  }
  return false;
}

// East of UTC a date's local midnight falls on the day before: the dates
// typed in the dialog must still name the UTC days its list shows.
class EastOfUtc {
 public:
  EastOfUtc() {
    // The sign in TZ is the reverse of the usual one: "AES-10" is ten hours ahead of UTC. The C
    // library takes the change over when _tzset is called.
    _putenv_s("TZ", "AES-10");
    _tzset();
  }
  ~EastOfUtc() {
    // An empty value removes the variable, and _tzset then returns to the system's own time zone
    // for the tests that follow.
    _putenv_s("TZ", "");
    _tzset();
  }
};

// Seven days in a file database written as the engine keeps it; the last
// day's record names "..\victim.dat" in place of its own file. The days go
// one, before, after and between dates, each leaving its record (master.dat
// keeps its size) and the other days' files; nothing outside the folder is
// touched.
TEST_F(ProxModule, DatabaseMaintenanceDeletesTheDaysChosenAndOnlyInsideTheDatabase) {
  EastOfUtc zone;
  const std::string log = folder_->write("logs\\kept.log", CommaLog({"05/03/2024"}));
  folder_->write(Datfile("00000044.prx"), "[Profile]\r\nDescription=Kept proxy\r\nLogFilePath=" + log +
                                              "\r\nLogFileFormat=5\r\nBrisklane=1\r\n[Filter1]\r\n"
                                              "Name=Include Everything\r\nFilterType=include\r\n");
  const std::string daily = Datfile("00000044.prx.dat\\daily\\");
  const uint32_t first_day = 1709251200;  // 2024-03-01 00:00 UTC
  // The index file starts with 448 bytes of header, zeros here, followed by a 64-byte record per
  // day: 448 + 7 * 64 = 896 bytes. The final check compares that size.
  std::string master(448, '\0');
  std::vector<std::string> day_files;
  for (int d = 0; d < 7; ++d) {
    const uint32_t start = first_day + d * 86400u;
    char name[20] = {};
    // A day's file is named after its first second in hexadecimal, so the first day, 1709251200,
    // is 65e11a80.dat.
    snprintf(name, sizeof name, "%08x.dat", start);
    day_files.push_back(name);
    folder_->write(daily + name, "day " + std::to_string(d));
    char record[64] = {};
    // The name takes the first 20 bytes of the record. The three times follow at offset 20: the
    // day's first second, its last, 86399 later, and one an hour after the start.
    lstrcpynA(record, d == 6 ? "..\\victim.dat" : name, 20);
    const uint32_t times[3] = {start, start + 86399, start + 3600};
    memcpy(record + 20, times, sizeof times);
    master.append(record, sizeof record);
  }
  folder_->write(daily + "master.dat", master);
  folder_->write(Datfile("00000044.prx.dat\\victim.dat"), "not a day");
  vxh::RebuildProfileList(nullptr);
  ASSERT_NE(Listed("Kept proxy"), nullptr);

  BoxCatcher boxes(IDOK);
  std::vector<std::string> dates, left;
  Driver driver([&](std::string* why) {
    HWND dialog = WaitDialog("Brisklane(tm) Database Maintenance");
    STEP(dialog);
    HWND days = GetDlgItem(dialog, IDC_DB_DAYS);
    STEP(WaitLines(days, 7));
    STEP(ListLine(GetDlgItem(dialog, IDC_DB_PROFILES), 0) == "Kept proxy");
    for (int i = 0; i < 7; ++i) dates.push_back(ListLine(days, i));
    Shot(dialog, "prox_database_maintenance");
    // There is no month 31, so the date is refused. The list must still have its seven rows once
    // the box has been seen.
    SetText(dialog, IDE_DB_BEFORE, "31/31/99");
    Click(dialog, IDB_DB_DELETE_BEFORE);
    for (int i = 0; i < 100 && boxes.texts().find("valid date") == std::string::npos; ++i) Sleep(20);
    STEP(Lines(days) == 7);
    // The last row is the record with the foreign name. Deleting it must take that day's own file
    // and leave victim.dat alone, as the checks after the dialog show.
    SendMessageA(days, LB_SETCURSEL, 6, 0);
    Click(dialog, IDB_DB_DELETE_DAY);
    STEP(WaitLines(days, 6));
    // The days named in the date fields stay. Before dates[1] removes day 0, after dates[4]
    // removes day 5, and between the two removes days 2 and 3. With day 6 gone already, the rows
    // go 7, 6, 5, 4, 2 and days 1 and 4 are left.
    SetText(dialog, IDE_DB_BEFORE, dates[1]);
    Click(dialog, IDB_DB_DELETE_BEFORE);
    STEP(WaitLines(days, 5));
    SetText(dialog, IDE_DB_AFTER, dates[4]);
    Click(dialog, IDB_DB_DELETE_AFTER);
    STEP(WaitLines(days, 4));
    SetText(dialog, IDE_DB_FROM, dates[1]);
    SetText(dialog, IDE_DB_TO, dates[4]);
    Click(dialog, IDB_DB_DELETE_BETWEEN);
    STEP(WaitLines(days, 2));
    for (int i = 0; i < 2; ++i) left.push_back(ListLine(days, i));
    Click(dialog, IDB_DB_CLOSE);
    STEP(WaitGone(dialog));
    return true;
  });
  module_->function<FN_VXM_MaintainDatabase>()(nullptr);
  ASSERT_EQ(driver.Finish(), "") << boxes.texts();
  EXPECT_NE(boxes.texts().find("The date field does not contain a valid date."), std::string::npos) << boxes.texts();
  ASSERT_EQ(dates.size(), 7u);
  // The days are the UTC days of the records, in their order.
  EXPECT_EQ(dates[0], "03/01/24");
  EXPECT_EQ(left, (std::vector<std::string>{dates[1], dates[4]}));
  // Checks the files themselves and not just the list, with day 6 among those that must be gone.
  for (int d = 0; d < 7; ++d) EXPECT_EQ(folder_->exists(daily + day_files[d]), d == 1 || d == 4) << d;
  EXPECT_EQ(folder_->read(Datfile("00000044.prx.dat\\victim.dat")), "not a day");
  EXPECT_EQ(folder_->read(daily + "master.dat").size(), master.size());
}

// ---- The options bridge of the remote-administration pages ---------------------------------

// A request whose variables live in a map, as the program's do.
struct FakeRequest {
  RemoteRequestVars vars{};
  RemoteUserSession session{};
  std::map<std::string, std::string> values;  // names in lower case

  // host_data points back at the object, so the functions in the table can reach its map. The
  // object must therefore stay where it was made and not be copied.
  static FakeRequest* Of(RemoteRequestVars* r) { return reinterpret_cast<FakeRequest*>(r->host_data); }
  static std::string Lower(std::string s) {
    // The cast to unsigned char is needed because tolower is not defined for negative values,
    // which a plain char can hold.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
  }
  explicit FakeRequest(bool administrator) {
    // The lambdas stand in the order of the members of RemoteRequestOps and capture nothing, so
    // they convert to plain function pointers. A name the map lacks reads as empty text or 0, and
    // the lookup adds it to the map, so an empty map also shows that these values were not asked
    // for.
    static const RemoteRequestOps ops = {
        [](RemoteRequestVars*, const char*, char* out, INT32) { out[0] = '\0'; },
        [](RemoteRequestVars* r, const char* name) { return static_cast<INT32>(atoi(Of(r)->values[Lower(name)].c_str())); },
        [](RemoteRequestVars* r, const char* name, char* out, INT32 size) {
          lstrcpynA(out, Of(r)->values[Lower(name)].c_str(), size);
        },
        [](RemoteRequestVars* r, const char* name, UINT32 value) { Of(r)->values[Lower(name)] = std::to_string(value); },
        [](RemoteRequestVars* r, const char* name, const char* value) { Of(r)->values[Lower(name)] = value; },
    };
    vars.ops = &ops;
    vars.host_data = this;
    session.administrator = administrator ? 1 : 0;
    vars.session = &session;
  }
};

// ---- Logs and reports on FTP servers -------------------------------------------

// The state the loopback servers' fixture wrote.
std::string StateText(const char* file, const char* section, const char* key) {
  // A missing file, section or key gives an empty string, which the tests turn into a message
  // naming the state file.
  char text[MAX_PATH] = "";
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
  return text;
}

struct Row {
  std::string name;
  int state;  // 12 "..", 13 folder, 14 file
};

std::vector<Row> BrowserRows(HWND browser) {
  HWND list = GetDlgItem(browser, IDL_FTP_FILES);
  std::vector<Row> rows;
  const int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[MAX_PATH] = "";
    LVITEMA item{};
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(list, LVM_GETITEMTEXTA, i, reinterpret_cast<LPARAM>(&item));
    // The list keeps the number of a row's state image in bits 12 to 15 of its state; the shift
    // brings it down to the 12, 13 or 14 that Row describes.
    rows.push_back({text, static_cast<int>(SendMessageA(list, LVM_GETITEMSTATE, i, LVIS_STATEIMAGEMASK) >> 12)});
  }
  return rows;
}

int RowOf(const std::vector<Row>& rows, const std::string& name) {
  // Gives -1 for a name that is not listed, so check the result before using it as an index. Names
  // are compared with their case.
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name == name) return static_cast<int>(i);
  return -1;
}

// ".." first where there is one, then every folder, then every file.
bool FoldersBeforeFiles(const std::vector<Row>& rows) {
  // The state numbers rise from ".." over folders to files, so the rows are in order when no
  // number is lower than the one before it. 12, 13, 13, 14 passes and 12, 14, 13 does not. An
  // empty list passes too.
  int last = 12;
  for (const Row& r : rows) {
    if (r.state < last || r.state < 12 || r.state > 14) return false;
    last = r.state;
  }
  return true;
}

// A double-click on the row, as the list tells its dialog.
void DoubleClickRow(HWND browser, int row) {
  HWND list = GetDlgItem(browser, IDL_FTP_FILES);
  // The notification is sent, so the browser has dealt with the double-click when this returns,
  // and the rows of a folder just opened can be read straight away.
  NMITEMACTIVATE note{};
  note.hdr.hwndFrom = list;
  note.hdr.idFrom = IDL_FTP_FILES;
  note.hdr.code = NM_DBLCLK;
  note.iItem = row;
  SendMessageA(browser, WM_NOTIFY, IDL_FTP_FILES, reinterpret_cast<LPARAM>(&note));
}

// The login's Browse opens the FTP browser: folders before files, the
// profile's file selected, no ".." in "/", and a double-clicked file fills
// the log path. Create Report then reads the downloaded copy; a download
// cut in the middle is refused as a log that cannot be opened, with no
// report.
TEST_F(ProxModule, TheFtpBrowserPicksTheLogAndACutDownloadMakesNoReport) {
  HMODULE dll = GetModuleHandleA("VXM_PROX.dll");
  ASSERT_NE(dll, nullptr);
  for (const char* name : {"FtpBrowseDlg", "ProxShowFtpBrowser", "ProxFtpListFolder", "RaruvOzeruZov"})
    EXPECT_NE(reinterpret_cast<void*>(GetProcAddress(dll, name)), nullptr) << name;
  const std::string port = StateText(FTP_STATE_FILE, "server", "port");
  ASSERT_FALSE(port.empty()) << "no FTP server state in " << FTP_STATE_FILE;
  const std::string root = StateText(FTP_STATE_FILE, "server", "root") + "\\";
  const std::string user = StateText(FTP_STATE_FILE, "server", "user");
  const std::string password = StateText(FTP_STATE_FILE, "server", "password");
  for (const char* dir : {"pxb", "pxb\\sub1", "pxb\\sub2"}) CreateDirectoryA((root + dir).c_str(), nullptr);
  // Binary mode keeps the CR LF of the log lines as they are. The ASSERT inside ends the lambda
  // alone and not the test, though the test is still marked as failed.
  auto put = [&](const std::string& name, const std::string& text) {
    FILE* f = fopen((root + name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  };
  put("pxb\\b.log", CommaLog({"01/03/2024"}));
  put("pxb\\a.log", CommaLog({"02/03/2024", "03/03/2024"}));
  const std::string host = "127.0.0.1:" + port;
  WriteProfile("00000040.prx", "Ftp proxy", "ftp://" + host + "/pxb/b.log");
  vxh::RebuildProfileList(nullptr);
  PROFILE* entry = Listed("Ftp proxy");
  ASSERT_NE(entry, nullptr);

  BoxCatcher boxes(IDOK);
  // Filled by the driver and checked on the test's thread after Finish, which has waited for the
  // driver to end.
  std::vector<Row> first, root_rows, back;
  std::string path_line, picked;
  Driver driver([&](std::string* why) {
    HWND sheet = WaitDialog("Edit Proxy Log Profile");
    STEP(sheet);
    PropSheet_SetCurSel(sheet, nullptr, 0);
    HWND page = WaitPage(sheet, IDE_DESCRIPTION);
    STEP(page && GetText(page, IDB_LOG_BROWSE) == "&Details...");
    Click(page, IDB_LOG_BROWSE);
    HWND login = WaitDialog("FTP Server Login Info...");
    STEP(login);
    SetText(login, IDE_LOGIN_USER, user);
    SetText(login, IDE_LOGIN_PASSWORD, password);
    Click(login, IDB_LOGIN_BROWSE);
    HWND browser = WaitDialog("FTP Browser");
    STEP(browser);
    first = BrowserRows(browser);
    path_line = GetText(browser, IDT_FTP_PATH);
    // The search starts before the first row. The profile names b.log, so that row must be the
    // selected one when the browser opens.
    const int selected = static_cast<int>(
        SendDlgItemMessageA(browser, IDL_FTP_FILES, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    STEP(selected >= 0 && selected == RowOf(first, "b.log"));
    Shot(browser, "prox_ftp_browser");
    {
      // One titled column across the whole list.
      HWND list = GetDlgItem(browser, IDL_FTP_FILES);
      HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
      RECT client{};
      GetClientRect(list, &client);
      char title[32] = "";
      LVCOLUMNA column{};
      column.mask = LVCF_TEXT;
      column.pszText = title;
      column.cchTextMax = sizeof title;
      SendMessageA(list, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
      STEP(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0) == 1 && std::string(title) == "Filename" &&
           SendMessageA(list, LVM_GETCOLUMNWIDTH, 0, 0) >= client.right);
    }
    // Goes up from /pxb to the root, back down into pxb and then picks a.log. The root is read on
    // the way because it must not offer a row "..".
    DoubleClickRow(browser, RowOf(first, ".."));
    root_rows = BrowserRows(browser);
    STEP(RowOf(root_rows, "pxb") >= 0);
    DoubleClickRow(browser, RowOf(root_rows, "pxb"));
    back = BrowserRows(browser);
    STEP(RowOf(back, "a.log") >= 0);
    DoubleClickRow(browser, RowOf(back, "a.log"));
    // Picking the file closes the browser and the login dialog with it, and the path with its host
    // is then in the page's edit field.
    STEP(WaitGone(browser) && WaitGone(login));
    picked = GetText(page, IDE_LOG_PATH);
    Press(sheet, PSBTN_OK);
    STEP(WaitGone(sheet));
    return true;
  });
  EXPECT_EQ(module_->function<FN_VXM_EditProfile>()(nullptr, entry, nullptr), MR_Done);
  ASSERT_EQ(driver.Finish(), "") << boxes.texts();
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
  // The five rows are "..", the folders sub1 and sub2, and the files a.log and b.log.
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0].name, "..");
  EXPECT_TRUE(FoldersBeforeFiles(first));
  EXPECT_EQ(first[RowOf(first, "sub1")].state, 13);
  EXPECT_EQ(first[RowOf(first, "b.log")].state, 14);
  EXPECT_EQ(path_line, "/pxb/b.log");
  EXPECT_EQ(RowOf(root_rows, ".."), -1);
  EXPECT_TRUE(FoldersBeforeFiles(root_rows));
  EXPECT_EQ(back[0].name, "..");
  EXPECT_EQ(picked, host + "/pxb/a.log");
  EXPECT_EQ(Key(Stored(entry), "LogFilePath"), "ftp://" + host + "/pxb/a.log");

  // The report of the downloaded copy, then of a download cut in half.
  WriteTemplate(folder_);
  const std::string module_ini = folder_->file("vxm_prox\\vxm_prox.ini");
  // The second run has to meet the changed file on the server, so a copy kept from the first run
  // must not be used again.
  WritePrivateProfileStringA("Defaults", "FTPDownload", "Always", module_ini.c_str());
  CreateDirectoryA(folder_->file("out").c_str(), nullptr);
  const std::string target = folder_->file("out\\ftp.htm");
  auto run = [&] {
    Driver create([&](std::string* why) {
      HWND dialog = CreateReportSavingTo("Ftp proxy", target);
      STEP(dialog);
      Click(dialog, IDB_CREATE_START);
      for (int i = 0; i < 3000 && IsWindow(dialog); ++i) Sleep(20);
      STEP(!IsWindow(dialog));
      return true;
    });
    const INT_PTR answer = module_->function<FN_PSL_GenerateReport>()(nullptr, entry, 1);
    EXPECT_EQ(create.Finish(), "");
    return answer;
  };
  EXPECT_EQ(run(), MR_Done) << boxes.texts();
  EXPECT_EQ(folder_->read("out\\ftp.htm").find("<HTML>"), 0u);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();

  // The good report is removed first; otherwise its file would make the check for no report fail.
  // The log is written anew with more records, and the empty a.log.cut beside it marks it for
  // cutting.
  DeleteFileA(target.c_str());
  put("pxb\\a.log", CommaLog({"02/03/2024", "03/03/2024", "04/03/2024", "05/03/2024"}));
  put("pxb\\a.log.cut", "");
  EXPECT_NE(run(), MR_Done);
  // A null value removes the key again. This stands before the ASSERT that could end the test, so
  // the setting does not carry over to later tests.
  WritePrivateProfileStringA("Defaults", "FTPDownload", nullptr, module_ini.c_str());
  EXPECT_FALSE(folder_->exists("out\\ftp.htm"));
  ASSERT_EQ(boxes.boxes().size(), 1u) << boxes.texts();
  EXPECT_EQ(boxes.boxes()[0].caption, "Could Not Open Log");
}

// The module reads its event files once, at its first look for events: a
// suite of its own loads it afresh, so that the files written here are read.
class ProxDelivery : public ProxModule {};

// A scheduled report whose delivery is refused or broken off says so in the
// scheduler log, never "Success" and never the password, and shows no box:
// FTP users of the upload server that refuse the store, cut the data or
// never answer it, and a mail program that refuses the message.
TEST_F(ProxDelivery, AScheduledDeliveryThatFailsIsLoggedAsAFailure) {
  const std::string port = StateText(UPLOAD_STATE_FILE, "servers", "ftp_port");
  ASSERT_FALSE(port.empty()) << "no FTP server state in " << UPLOAD_STATE_FILE;
  WriteTemplate(folder_);
  WriteProfile("00000041.prx", "Upload proxy", folder_->write("logs\\upload.log", CommaLog({"06/03/2024"})));
  vxh::RebuildProfileList(nullptr);
  ASSERT_NE(Listed("Upload proxy"), nullptr);

  // The mail program is the test's recorder, told to refuse.
  const std::string recorder = folder_->file("Mail\\mapi_recorder.dll");
  // The file beside the recorder tells it to refuse. The recorder is copied into the test's
  // folder, so the refusal stays with this test.
  folder_->write("Mail\\mapi_refuse.txt", "");
  ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("mapi_recorder.dll").c_str(), recorder.c_str(), FALSE));
  const char kClients[] = "Software\\Clients\\Mail";
  HKEY clients = nullptr, client = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kClients, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &clients, nullptr), 0);
  // The machine's default mail program is remembered, and whether there was one at all, so the end
  // of the test can put back exactly that state.
  char old_client[256] = "";
  DWORD old_size = sizeof old_client - 1;
  const bool had_client = RegQueryValueExA(clients, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old_client),
                                           &old_size) == ERROR_SUCCESS;
  // The size of a REG_SZ value counts the terminator: 21 characters and 1 make 22. Change the
  // number along with the name; the path below adds its 1 in the same way.
  RegSetValueExA(clients, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("Vexlane Refusing Mail"), 22);
  RegCreateKeyExA(clients, "Vexlane Refusing Mail", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &client, nullptr);
  RegSetValueExA(client, "DLLPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(recorder.c_str()),
                 static_cast<DWORD>(recorder.size() + 1));
  char local[MAX_PATH] = "";
  const std::string program_ini = std::string(VXUI_GetLocalDirectory(nullptr, local)) + "VEXLANE.INI";
  WritePrivateProfileStringA("eMail", "eMailType", "MAPI", program_ini.c_str());
  WritePrivateProfileStringA("eMail", "MAPIProfile", "Reports", program_ini.c_str());

  const struct {
    const char* name;
    const char* user;
    const char* password;
    const char* save_as;  // the upload server's host and port follow "ftp://"
    const char* failure;  // in the scheduler log
  } cases[] = {
      {"login", "reports", "not the password", "/up/login.htm", "Failed"},
      {"readonly", "readonly", "up load!", "/up/readonly.htm", "Failed"},
      {"cutter", "cutter", "up load!", "/up/cutter.htm", "Failed"},
      {"staller", "staller", "up load!", "/up/staller.htm", "Failed"},
      {"mail", "", "", nullptr, "Unable to e-Mail the final report."},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string save_as =
        c.save_as ? "ftp://127.0.0.1:" + port + c.save_as : std::string("mailto:boss@example.com/mailed.htm");
    char file[32];
    // The files are numbered from 20 on, prx0020.pas to prx0024.pas, in the order of the cases.
    snprintf(file, sizeof file, "prx%04d.pas", 20 + n++);
    folder_->write(Datfile(file), "[Main]\r\nVersion=256\r\nActive=1\r\nTime=0\r\nRepeatIncrement=1\r\nRepeatType=2\r\n"
                                  "SetName=00000041\r\nSetExtension=prx\r\nSetDescription=Upload proxy\r\nRemote=0\r\n"
                                  "SaveAs=" + save_as + "\r\nSaveAsUsername=" + c.user + "\r\nSaveAsPassword=" +
                                      c.password + "\r\n");
  }
  std::vector<SCHEDULE_EVENT*> events;
  auto find = module_->function<FN_PSL_FindScheduledEvent>();
  // The events are paired with the cases by position, so the enumeration has to follow the file
  // numbers and offer no other event. The count checked below guards the second condition.
  for (SCHEDULE_EVENT* e = nullptr; find(nullptr, nullptr, &e) == MR_Done && e; e = nullptr) events.push_back(e);
  ASSERT_EQ(events.size(), std::size(cases));

  BoxCatcher boxes(IDOK);
  for (size_t i = 0; i < events.size(); ++i) {
    // The log is only added to, so cutting off its former length leaves the lines of this one run.
    // A text from an earlier case can then neither satisfy a check nor break one.
    const std::string before = folder_->read("SCHEDULE.LOG");
    EXPECT_EQ(module_->function<FN_PSL_StartScheduledEvent>()(nullptr, events[i]), MR_Failed) << cases[i].name;
    const std::string lines = folder_->read("SCHEDULE.LOG").substr(before.size());
    EXPECT_NE(lines.find(cases[i].failure), std::string::npos) << cases[i].name << ": " << lines;
    EXPECT_EQ(lines.find("Success"), std::string::npos) << cases[i].name << ": " << lines;
    EXPECT_EQ(lines.find("up load!"), std::string::npos) << cases[i].name << ": " << lines;
    EXPECT_EQ(module_->function<FN_PSL_DeleteScheduledEvent>()(nullptr, events[i]), MR_Done);
  }
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.texts();
  // The recorder writes this file for a message it takes, so its absence shows that the mail was
  // indeed refused.
  EXPECT_FALSE(folder_->exists("Mail\\mapi_recorder.txt"));

  // With neither key nor value given, the whole section is removed from the program's settings.
  WritePrivateProfileStringA("eMail", nullptr, nullptr, program_ini.c_str());
  if (had_client) RegSetValueExA(clients, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(old_client), old_size);
  else RegDeleteValueA(clients, nullptr);
  RegCloseKey(client);
  RegDeleteKeyA(clients, "Vexlane Refusing Mail");
  RegCloseKey(clients);
}

TEST_F(ProxModule, TheOptionsBridgeLoadsAndSavesItsGroupsForAnAdministratorOnly) {
  auto bridge = module_->function<FN_VXM_OnRemoteRequest>();
  ASSERT_NE(bridge, nullptr);
  const std::string module_ini = folder_->file("vxm_prox\\vxm_prox.ini");
  const std::string base_ini = folder_->file("VEXLANE.INI");
  auto module_key = [&](const char* section, const char* key) {
    char text[200] = "";
    GetPrivateProfileStringA(section, key, "(none)", text, sizeof text, module_ini.c_str());
    return std::string(text);
  };
  // The bridge takes the address of the request's variables as a number, so the request must
  // outlive the call.
  auto ask = [&](FakeRequest& r, const char* text) { return bridge(text, reinterpret_cast<INT_PTR>(&r.vars)); };

  {
    FakeRequest guest(false);
    // The returned number says which group the keyword belongs to, even for a caller who may not
    // use it; the refusal is told in vars.result. The map stays empty, so nothing was loaded or
    // even looked up.
    EXPECT_EQ(ask(guest, "%loadOptGeneral%"), 16);
    EXPECT_EQ(guest.vars.result, 1);
    EXPECT_TRUE(guest.values.empty());
  }
  FakeRequest r(true);
  // Keywords match over their own length and without regard to case; the
  // program's own groups and other texts are not the module's.
  const struct {
    const char* text;
    INT_PTR answer;
  } keywords[] = {{"%LOADOPTCOOKIE%", 15}, {"%loadOptLogCache%&more", 17}, {"%saveOptRealTime%", 17},
                  {"%loadOptProxy%", 0},   {"%loadOptNothing%", 0},        {"~1", 0}};
  // The answers are 15, 17 and 17 for the module's own groups, and 0 for a text that belongs to
  // somebody else. The two load requests among them also fill the values checked next, which are
  // the defaults of a fresh installation.
  for (const auto& k : keywords) EXPECT_EQ(ask(r, k.text), k.answer) << k.text;
  EXPECT_EQ(r.values["cookieenable"], "1");
  EXPECT_EQ(r.values["cookievalidate"], "1");
  EXPECT_EQ(r.values["logcache"], "2");  // "Detect" when unset
  EXPECT_EQ(r.vars.result, 0);

  // Out-of-range numbers are saved as the defaults.
  r.values = {{"dnscachesize", "0"}, {"logrefreshrate", "0"}, {"usersessiontimeout", "30"},
              {"htmltitlepage", "ON"}, {"gifimage", "1"}};
  EXPECT_EQ(ask(r, "%saveOptGeneral%"), 16);
  EXPECT_EQ(module_key("Defaults", "DNSCacheEntries"), "50000");
  EXPECT_EQ(module_key("Defaults", "CachedTime"), "1800");
  EXPECT_EQ(module_key("Defaults", "NoHTMLTitles"), "0");
  EXPECT_EQ(module_key("Report", "Graph Type"), "1");
  char refresh[20] = "";
  GetPrivateProfileStringA("Defaults", "ListRefreshRate", "", refresh, sizeof refresh, base_ini.c_str());
  EXPECT_STREQ(refresh, "60");
  // The map is emptied first, so the values found after the load can only have come from the
  // settings file.
  r.values.clear();
  EXPECT_EQ(ask(r, "%loadOptGeneral%"), 16);
  EXPECT_EQ(r.values["dnscachesize"], "50");
  EXPECT_EQ(r.values["usersessiontimeout"], "30");
  EXPECT_EQ(r.values["htmltitlepage"], "1");

  // A value holding CR LF adds no key: the save is refused whole.
  r.values = {{"msauthor", "Pat\r\nInjected=1"}, {"mscompany", "Example"}, {"msglossary", "on"}};
  EXPECT_EQ(ask(r, "%saveOptMicrosoft%"), 18);
  EXPECT_EQ(r.vars.result, 1);
  EXPECT_EQ(module_key("Main", "Injected"), "(none)");
  EXPECT_EQ(folder_->read("vxm_prox\\vxm_prox.ini").find("Injected"), std::string::npos);
  // Put back by hand, so that the 0 expected after the next save is not confused with the 1 of the
  // refusal just checked.
  r.vars.result = 0;
  r.values = {{"msauthor", "Pat"}, {"mscompany", "Example"}, {"msglossary", "on"}, {"msgraph", ""}};
  EXPECT_EQ(ask(r, "%saveOptMicrosoft%"), 18);
  EXPECT_EQ(r.vars.result, 0);
  EXPECT_EQ(module_key("Main", "Author"), "Pat");
  EXPECT_EQ(module_key("Defaults", "Glossary"), "1");
  EXPECT_EQ(module_key("Defaults", "Descriptions"), "0");

  // The choice 1 is stored as the word "Once", while an unset key was loaded as 2 above. The tick
  // boxes take "on" and "off" and are stored as 1 and 0.
  r.values = {{"logcache", "1"}, {"cookieenable", "off"}, {"cookievalidate", "on"}};
  ask(r, "%saveOptLogCache%");
  ask(r, "%saveOptCookie%");
  EXPECT_EQ(module_key("Defaults", "FTPDownload"), "Once");
  EXPECT_EQ(module_key("Cookie", "Enable"), "0");
  EXPECT_EQ(module_key("Cookie", "Validate"), "1");
}

// Remote requests, each set up before the module first reads its schedule.
class ProxRemote : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto* start_boxes = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    WriteTemplate(folder_);
    // A log served cut in the middle: its headers promise more than comes.
    cut_server_ = new vxtest::LoopbackServer([](SOCKET s) {
      vxtest::LoopbackServer::receive(s);
      // Promises 500000 bytes and sends eight log lines before the connection ends, so the length
      // alone tells the module that the log is not whole. The lines themselves are good ones and
      // would make a report.
      vxtest::LoopbackServer::send_all(s, "HTTP/1.0 200 OK\r\nContent-Length: 500000\r\n\r\n" +
                                              CommaLog(std::vector<std::string>(8, "06/03/2024")));
    });
    const std::string cut_path =
        "http://127.0.0.1:" + std::to_string(cut_server_->port()) + "/" + std::string(200, 'l') + ".log";
    WriteProfile("00000040.prx", "Remote proxy",
                 folder_->write("logs\\remote.log", CommaLog(std::vector<std::string>(40000, "06/03/2024"))));
    WriteProfile("00000041.prx", "Cut proxy", cut_path);
    WriteProfile("00000042.prx", "Empty proxy", folder_->write("logs\\empty.log", ""));
    // The last three digits of the numbers differ, so the five event files are prx0201.pas to
    // prx0205.pas. The third and fourth use the same empty log and differ only in where their
    // output lies.
    done_ = new RemoteRequest(folder_, "4201", "00000040");
    cut_ = new RemoteRequest(folder_, "4202", "00000041");
    failed_inside_ = new RemoteRequest(folder_, "4203", "00000042");
    victim_ = folder_->write("out\\victim.htm", "keep me");
    failed_outside_ = new RemoteRequest(folder_, "4204", "00000042", victim_);
    orphan_ = new RemoteRequest(folder_, "4205", "00000040");
    vxh::host().profiles.clear();
    // Comes after the files above, since the module would not notice an event file written after
    // its first look at the schedule.
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_Proxy);
    vxh::RebuildProfileList(nullptr);
    delete start_boxes;
  }
  static void TearDownTestSuite() {
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
    // The requests keep a pointer to the folder and the module may still use its files, so the
    // module is shut down first and the folder goes last.
    for (RemoteRequest* r : {done_, cut_, failed_inside_, failed_outside_, orphan_}) delete r;
    delete cut_server_;
    delete folder_;
  }
  void SetUp() override { ASSERT_NE(module_, nullptr); }
  static void WriteProfile(const std::string& file, const std::string& description, const std::string& log) {
    folder_->write("vxm_prox\\datfiles\\" + file,
                   "[Profile]\r\nDescription=" + description + "\r\nLogFilePath=" + log +
                       "\r\nLogFileFormat=5\r\n[Filter1]\r\nName=Include Everything\r\nFilterType=include\r\n");
  }
  // Runs the request's event as the host's scheduler does.
  INT_PTR Run(const RemoteRequest& request) {
    // Takes the name after the last backslash, so "vxm_prox\\datfiles\\prx0201.pas" is looked for
    // as "prx0201.pas". A request that is not in the schedule gives -1.
    SCHEDULE_EVENT* event = FindRequestEvent(module_, request.event_file().substr(request.event_file().rfind('\\') + 1));
    if (!event) return -1;
    EXPECT_EQ(event->DeleteAfterRun, 1);
    return module_->function<FN_PSL_StartScheduledEvent>()(nullptr, event);
  }

  static inline vxtest::TempFolder* folder_ = nullptr;
  static inline const vxh::ModuleEntry* module_ = nullptr;
  static inline vxtest::LoopbackServer* cut_server_ = nullptr;
  static inline RemoteRequest *done_ = nullptr, *cut_ = nullptr, *failed_inside_ = nullptr, *failed_outside_ = nullptr,
                               *orphan_ = nullptr;
  static inline std::string victim_;
};

// The status file follows the run (1 to 99 while it lasts, 100 at its end)
// and never keeps a password; the one-shot event is gone afterwards.
TEST_F(ProxRemote, TheStatusFileFollowsTheRunAndEndsDone) {
  std::atomic<bool> running{true};
  std::set<int> seen;
  std::thread watcher([&] {
    while (running) {
      // Reads about every 2 ms. The set belongs to this thread until it is joined, so it needs no
      // lock; the flag is atomic because both threads use it.
      seen.insert(done_->Status().Status);
      Sleep(2);
    }
  });
  vxtest::MessageBoxCatcher boxes;
  const INT_PTR answer = Run(*done_);
  // The watcher is stopped and joined before the first check, so the set can be read and no ASSERT
  // can leave the test with the thread still running.
  running = false;
  watcher.join();
  EXPECT_EQ(answer, MR_Done) << folder_->read("SCHEDULE.LOG");
  // The output is a full path, while read takes one relative to the folder: the folder's length
  // and one more for the backslash are cut off.
  EXPECT_EQ(folder_->read(done_->output().substr(folder_->path().size() + 1)).find("<HTML>"), 0u);
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int v) { return v >= 1 && v <= 99; }));
  const RemoteReportStatusFile status = done_->Status();
  EXPECT_EQ(status.Status, VX_REMOTE_STATUS_DONE);
  EXPECT_EQ(status.Message[0], '\0');
  EXPECT_EQ(status.ReportNumber, 4201u);
  EXPECT_TRUE(AllZero(status.Password, sizeof status.Password));
  EXPECT_FALSE(folder_->exists(done_->event_file()));
  // The file is gone and the event must also have left the schedule in memory, or the host would
  // be offered it again.
  EXPECT_EQ(FindRequestEvent(module_, "prx0201.pas"), nullptr);
  EXPECT_TRUE(boxes.boxes().empty());
}

// A log whose download was cut is not analysed: no report, the status file
// ends failed with the reason cut to its field, and the output is left alone.
TEST_F(ProxRemote, ACutDownloadIsNeverAnalysedAndEndsFailed) {
  vxtest::MessageBoxCatcher boxes;
  EXPECT_EQ(Run(*cut_), MR_Failed);
  EXPECT_GE(cut_server_->connections(), 1);
  EXPECT_FALSE(folder_->exists(cut_->output().substr(folder_->path().size() + 1)));
  const RemoteReportStatusFile status = cut_->Status();
  EXPECT_EQ(status.Status, VX_REMOTE_STATUS_FAILED);
  // strnlen stops at the end of the field, so a message that filled it without a terminator would
  // not be read past it. The 299 characters expected next are the cut message.
  const std::string message(status.Message, strnlen(status.Message, sizeof status.Message));
  EXPECT_EQ(message.size(), 299u);
  EXPECT_EQ(message.rfind("Could not open the log file http://127.0.0.1:", 0), 0u) << message;
  EXPECT_TRUE(AllZero(status.Password, sizeof status.Password));
  EXPECT_TRUE(boxes.boxes().empty());
}

// A failed run's message replaces the request's output only inside the web
// server's report folder; an output anywhere else is left as it was and the
// message goes to the scheduler log.
TEST_F(ProxRemote, AFailedRunsMessageReplacesTheOutputOnlyInsideTheReportFolder) {
  vxtest::MessageBoxCatcher boxes;
  EXPECT_EQ(Run(*failed_inside_), MR_Failed);
  const RemoteReportStatusFile status = failed_inside_->Status();
  EXPECT_EQ(status.Status, VX_REMOTE_STATUS_FAILED);
  const std::string message(status.Message, strnlen(status.Message, sizeof status.Message));
  // Has to stop the test: an empty text is found in every string, so the searches in the scheduler
  // log below would prove nothing.
  ASSERT_FALSE(message.empty());
  EXPECT_EQ(folder_->read(failed_inside_->output().substr(folder_->path().size() + 1)),
            message + "\r\n" + std::string(1, '\0'));
  // The message must not be in the log yet. Both requests fail with the same text, so finding it
  // after the second run shows that this run wrote it there.
  EXPECT_EQ(folder_->read("SCHEDULE.LOG").find(message), std::string::npos);

  // The same failure of a request whose output lies elsewhere.
  EXPECT_EQ(Run(*failed_outside_), MR_Failed);
  EXPECT_EQ(folder_->read("out\\victim.htm"), "keep me");
  EXPECT_NE(folder_->read("SCHEDULE.LOG").find(message), std::string::npos) << message;
  EXPECT_TRUE(boxes.boxes().empty());
}

// A request that never gets as far as a run (its profile went away after
// the schedule was read) still ends failed with a reason, never left at 0.
TEST_F(ProxRemote, ARequestThatNeverRunsStillEndsFailed) {
  vxtest::MessageBoxCatcher boxes;
  SCHEDULE_EVENT* found = FindRequestEvent(module_, "prx0205.pas");
  ASSERT_NE(found, nullptr);
  // A copy without its profile stands for the profile having gone since the schedule was read; the
  // listed event keeps its own pointer.
  SCHEDULE_EVENT gone = *found;
  gone.Profile = nullptr;
  EXPECT_EQ(module_->function<FN_PSL_StartScheduledEvent>()(nullptr, &gone), MR_Failed);
  // The run worked on the copy and may have changed the key there. Handing it back keeps the event
  // that stays listed in step with what the run left.
  found->ModuleKey = gone.ModuleKey;
  const RemoteReportStatusFile status = orphan_->Status();
  EXPECT_EQ(status.Status, VX_REMOTE_STATUS_FAILED);
  EXPECT_NE(status.Message[0], '\0');
  EXPECT_TRUE(AllZero(status.Password, sizeof status.Password));
  EXPECT_FALSE(folder_->exists(orphan_->event_file()));
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
