// The profile sheet as the user meets it: the module loaded through the
// host's loader from a copy of the product, its new and edit functions
// called as the panel calls them, and the sheet, the wizard and the filter
// wizard driven from a second thread with the messages a user's clicks
// send. What the sheet saved is read back through the engine.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "host_state.h"
#include "log_ids.h"
#include "modules.h"
#include "profile_list.h"
#include "quillan.h"
#include "site_profiles.h"
#include "vx_testkit.h"

namespace {

using logtest::Engine;

// Catches the module's message boxes on this thread and answers them,
// leaving the sheets and dialogs under test to the driver.
class BoxCatcher {
 public:
  // Both strings are copied while the box is still up, so they stay readable after the answer has
  // closed it.
  struct Box {
    std::string caption, text;
  };
  // Build it on the thread that makes the modal call: the hook covers only the calling thread, so
  // boxes raised on the driver's thread would go unseen. current_ is set before the hook goes in
  // because the static Hook finds the object through it.
  explicit BoxCatcher(int answer) : answer_(answer) {
    current_ = this;
    hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
  }
  ~BoxCatcher() {
    UnhookWindowsHookEx(hook_);
    current_ = nullptr;
  }
  void set_answer(int answer) { answer_ = answer; }
  // Returns a copy under the lock, since the driver's thread polls the list while the hook on the
  // test's thread adds to it.
  std::vector<Box> boxes() {
    std::lock_guard<std::mutex> hold(lock_);
    return boxes_;
  }

 private:
  // HCBT_ACTIVATE passes the window about to become active in wp. The event is handed on with
  // CallNextHookEx in each case; a nonzero answer of our own would stop the activation.
  static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_ACTIVATE && current_) current_->OnActivate(reinterpret_cast<HWND>(wp));
    return CallNextHookEx(nullptr, code, wp, lp);
  }
  // Message boxes, property sheets and resource dialogs share the class #32770, so the class alone
  // does not tell a box. What is left after the child controls are checked counts as a box; a new
  // dialog of the module with none of these controls would be answered here by mistake.
  void OnActivate(HWND w) {
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") != 0 || !vxtest::window_of_this_process(w) || GetPropA(w, "vx_caught")) return;
    // Sheets have a tab control; the module's own dialogs a name field.
    if (FindWindowExA(w, nullptr, "SysTabControl32", nullptr) || GetDlgItem(w, IDE_SERVER_NAME) ||
        GetDlgItem(w, IDE_LOGIN_USER))
      return;
    // The mark stays on the window, so a box that is activated a second time is not recorded or
    // answered twice. The tests compare exact counts of boxes.
    SetPropA(w, "vx_caught", reinterpret_cast<HANDLE>(1));
    {
      std::lock_guard<std::mutex> hold(lock_);
      boxes_.push_back({vxtest::window_text(w), vxtest::message_box_text(w)});
    }
    // Posted, not sent: the box is still being activated inside this hook, and it takes the
    // command once its own message loop runs. The answer doubles as the button's control id, as
    // with IDYES.
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(answer_, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, answer_)));
  }
  // A hook procedure gets no pointer of the caller's, so the live catcher is found here. There can
  // be only one at a time.
  static BoxCatcher* current_;
  HHOOK hook_ = nullptr;
  int answer_;
  std::mutex lock_;
  std::vector<Box> boxes_;
};
BoxCatcher* BoxCatcher::current_ = nullptr;

// Peek and Status are the callbacks RIR_DoSummary asks for. They do no work and answer 1 to every
// call.
int WINAPI Peek(int) { return 1; }
int WINAPI Status(int, const char*, int) { return 1; }

// Opened as binary so that line ends stay as stored and two readings compare byte for byte. A
// missing file gives "" just like an empty one, so a caller that needs the file must check for
// that.
std::string ReadAll(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return "";
  std::string text;
  char buffer[4096];
  // Only the n bytes just read are added: a file of 5000 bytes comes as 4096, then 904, then 0,
  // which ends the loop.
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  fclose(f);
  return text;
}

// Hits spread over four folders, /dir0/ to /dir3/, in time order.
std::string FolderLog(int count, time_t* first, time_t* last) {
  const time_t start = 1709510400 + 3600;  // 2024-03-04 01:00 UTC
  std::string log;
  for (int k = 0; k < count; ++k) {
    // One hit a minute. With 400 hits the last is 399 minutes after the first, at 07:39 UTC, so
    // the whole log falls on one day.
    const time_t t = start + k * 60;
    char when[40], line[300];
    strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
    snprintf(line, sizeof line, "198.51.100.%d - - [%s] \"GET /dir%d/page%02d.html HTTP/1.1\" 200 %d \"-\" \"Mozilla/5.0\"\n",
             10 + k % 23, when, k % 4, k % 7, 1000 + k);
    log += line;
    // With a count of 0 neither time is written, which is why the callers start both at 0.
    if (k == 0) *first = t;
    *last = t;
  }
  return log;
}

// The date tokens of a log path, expanded as the engine does.
decltype(&NormalizeLogPath) g_normalize = nullptr;
// ExpandDateTokens is handed over as a plain function pointer and cannot carry state, so the
// engine's function and the data folder wait in these two globals. Both must be set before the
// engine is given the callback.
std::string g_datfiles;
// The tokens are expanded in place in out, which must hold MAX_PATH characters; a longer path is
// cut by the copy.
void ExpandDateTokens(char* out, const char* path) {
  lstrcpynA(out, path, MAX_PATH);
  g_normalize(out, g_datfiles.c_str());
}

// ---- Driving the sheet from a second thread ---------------------------------------

std::string Text(HWND window) {
  // For a window of the test's thread this sends a message and waits for that thread to take it.
  // Captions are cut at 511 characters, and a null window gives "".
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// A visible dialog of this process whose caption holds the text.
HWND FindDialog(const std::string& prefix) {
  // The text may stand anywhere in the caption, so "Server" also finds "HTTP Web Server Login
  // Info...". The window class is not checked: the first visible top-level window of the process
  // that matches is taken.
  struct Search {
    std::string prefix;
    HWND found = nullptr;
  } search{prefix};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid != GetCurrentProcessId() || !IsWindowVisible(w)) return TRUE;
        if (Text(w).find(s->prefix) == std::string::npos) return TRUE;
        s->found = w;
        // FALSE ends the enumeration at the first match; TRUE above goes on to the next window.
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Looks every 20 ms, 500 times, so about ten seconds at most, then gives null. Wizard steps use it
// too: a new page shows in the caption of the same window, so waiting for the caption is waiting
// for the page.
HWND WaitDialog(const std::string& prefix) {
  for (int i = 0; i < 500; ++i) {
    if (HWND w = FindDialog(prefix)) return w;
    Sleep(20);
  }
  return nullptr;
}

// The sheet's current page once its caption (or, when editing, its tab)
// shows; null when it does not within the bound.
HWND CurrentPage(HWND sheet) {
  // Up to 250 tries of 20 ms, about five seconds. Any page the sheet reports will do, so after
  // Next the caller must first wait for the new caption or it may get the page being left.
  for (int i = 0; i < 250; ++i) {
    if (HWND page = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0))) return page;
    Sleep(20);
  }
  return nullptr;
}

// Posted, as a click is: the sheet's own loop then sees that it ended.
void Press(HWND sheet, int button) { PostMessageA(sheet, PSM_PRESSBUTTON, button, 0); }
// Sent, so the button's handler has finished when this returns and its effect can be read at once.
// A button that opens a modal dialog the driver must work in has to be posted instead, or the
// driver would be stuck here.
void Click(HWND page, int id) { SendMessageA(GetDlgItem(page, id), BM_CLICK, 0, 0); }
void SetText(HWND page, int id, const std::string& text) { SetWindowTextA(GetDlgItem(page, id), text.c_str()); }

// Lets the page's posted messages (caption, buttons) run before a picture.
void Settle(HWND sheet) {
  // Each WM_NULL comes back only when the sheet's thread attends to its messages, and the pauses
  // leave it time for the posted ones. Five rounds take at least 150 ms.
  for (int i = 0; i < 5; ++i) SendMessageA(sheet, WM_NULL, 0, 0), Sleep(30);
}

void Shot(HWND sheet, const std::string& name) {
  Settle(sheet);
  vxtest::take_screenshot(name);
}

// Runs the driver beside the modal call; should the driver give up, every
// sheet of the process is cancelled so the call returns.
class Driver {
 public:
  // The steps start at once, before the modal call has been made, so they must begin by waiting
  // for their window. They capture the test's locals by reference: those have to be declared
  // before the driver, whose future waits for the thread when it is destroyed, even after a failed
  // ASSERT.
  explicit Driver(std::function<bool(std::string*)> steps) {
    future_ = std::async(std::launch::async, [this, steps] {
      std::string why;
      const bool ok = steps(&why);
      // Without this the modal call on the test's thread would never return and the test would
      // hang. The texts cover nested windows too: "Add " finds the profile wizard as well as the
      // filter wizard.
      if (!ok) {
        for (int i = 0; i < 10; ++i)
          for (const char* prefix : {"Add ", "Edit ", "Properties", "Include", "Exclude", "Server"})
            if (HWND w = FindDialog(prefix)) PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
      }
      // "" is kept for success, so a failure that left no reason still gets a text.
      return ok ? std::string() : why.empty() ? std::string("driver failed") : why;
    });
  }
  // "" when every step ran.
  std::string Finish() { return future_.get(); }

 private:
  std::future<std::string> future_;
};

// For use in a driver's steps: it needs their parameter why and returns false from them, where
// gtest's ASSERT macros cannot be used since they return nothing. The condition is evaluated once,
// so it may itself be the wait.
#define STEP(condition)                         \
  if (!(condition)) {                           \
    *why = "step failed: " #condition;          \
    return false;                               \
  }

// The product is copied and the module loaded once for the whole suite, and the static members
// hold the result. Each test makes its own profiles, and TearDown deletes them so that the next
// starts with none.
class ProfileSheet : public ::testing::Test {
 protected:
  // The order matters: the setting must be in the INI file before LoadModules starts the module,
  // and Quillan.dll can be found by name only once it has been loaded. When loading fails, module_
  // stays null and SetUp reports it.
  static void SetUpTestSuite() {
    start_boxes_ = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    // A new profile starts here as when the search for the site's logs
    // finds nothing: the search is off.
    WritePrivateProfileStringA("Defaults", "DisableRemoteLogFileSearch", "1",
                               folder_->file("vxm_log\\vxm_log.ini").c_str());
    vxh::host().profiles.clear();
    if (!vxh::LoadModules(folder_->path())) return;
    module_ = vxh::FindModuleByKind(MK_WebLog);
    if (HMODULE engine = GetModuleHandleA("Quillan.dll")) engine_ = new Engine(engine);
    // The kit's catcher would press OK on a sheet: it watches the start only.
    delete start_boxes_;
    // Cleared so that the delete in TearDownTestSuite does nothing the second time. That one
    // serves the early return above.
    start_boxes_ = nullptr;
  }
  // The host's list is emptied first so it keeps no records of a module that is gone. The folder
  // goes after the modules are shut down, because Windows does not delete a DLL that is still
  // loaded.
  static void TearDownTestSuite() {
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
    delete engine_;
    delete folder_;
    delete start_boxes_;
  }
  // A load that failed in SetUpTestSuite shows up here, as a failure of each test, before anything
  // uses the null pointers.
  void SetUp() override {
    ASSERT_NE(module_, nullptr);
    ASSERT_NE(engine_, nullptr);
  }
  void TearDown() override {
    // The first rebuild picks up whatever the test left on disk, including profiles the host had
    // not listed yet. The loop walks the host's own vector, so it relies on the delete function
    // leaving that vector alone; the second rebuild brings it up to date.
    auto remove = module_->function<FN_VXM_DeleteProfile>();
    vxh::RebuildProfileList(nullptr);
    for (PROFILE* p : vxh::host().profiles) remove(nullptr, p);
    vxh::RebuildProfileList(nullptr);
  }

  // A profile file as the engine writes it; its "name.ext".
  std::string AddProfile(const std::string& description, const std::string& log, bool cluster = false) {
    // Gives "" when the engine could not store the profile. The host does not know the new file
    // until RebuildProfileList has run. A cluster gets its first server under the name web1.
    AnalysisProfile* p = engine_->AnalysisProfile_New();
    lstrcpynA(p->Description, description.c_str(), sizeof p->Description);
    lstrcpynA(p->HomePageBaseDir, "http://www.example.com/", sizeof p->HomePageBaseDir);
    lstrcpynA(p->HomePageDefaults, "index.html", sizeof p->HomePageDefaults);
    engine_->ServerList_AddServer(&p->Servers, cluster ? "web1" : "", log.c_str(), "", "");
    if (cluster) engine_->ServerList_SetIsCluster(&p->Servers, 1);
    std::string name;
    // The file name is read from the profile after the engine has stored it, and copied before the
    // profile is freed.
    if (engine_->RIR_CreateCyberEntry(p) == 0) name = std::string(p->szFileName) + "." + p->szFileExt;
    engine_->AnalysisProfile_Free(p);
    return name;
  }

  // The name here is the profile's description, such as "Edit site", not the file name that
  // AddProfile returns. Null when nothing matches.
  PROFILE* Listed(const std::string& name) {
    for (PROFILE* p : vxh::host().profiles)
      if (name == p->Name) return p;
    return nullptr;
  }

  std::string ProfileFile(const std::string& name) { return folder_->file("vxm_log\\datfiles\\" + name); }

  static vxtest::MessageBoxCatcher* start_boxes_;
  static vxtest::TempFolder* folder_;
  // Points into the host's table of modules, so it is not deleted here.
  static const vxh::ModuleEntry* module_;
  static Engine* engine_;
};
vxtest::MessageBoxCatcher* ProfileSheet::start_boxes_ = nullptr;
vxtest::TempFolder* ProfileSheet::folder_ = nullptr;
const vxh::ModuleEntry* ProfileSheet::module_ = nullptr;
Engine* ProfileSheet::engine_ = nullptr;

// Goes all the way: a wizard run makes the profile, the engine reads it back, and a report over it
// must show /dir1/ and none of the other three folders.
TEST_F(ProfileSheet, AWizardMadeProfileWithAFolderFilterReportsOnlyThatFolder) {
  BoxCatcher boxes(IDYES);
  time_t first = 0, last = 0;
  char year[8];
  const time_t now = time(nullptr);
  // The log carries the current year in its name because the profile's path holds the token
  // %yyyy%, which the engine expands when the report is made. The dates of the hits inside play no
  // part in that.
  strftime(year, sizeof year, "%Y", localtime(&now));
  folder_->write(std::string("logs\\site-") + year + ".log", FolderLog(400, &first, &last));
  const std::string log_path = folder_->file("logs\\site-%yyyy%.log");

  Driver driver([&](std::string* why) {
    HWND sheet = WaitDialog("Add Web Log Profile -- Site Configuration");
    STEP(sheet);
    Shot(sheet, "profile_wizard_1_site_configuration");
    Press(sheet, PSBTN_NEXT);
    STEP(WaitDialog("Add Web Log Profile -- Title, URL"));
    // Every wizard page is a dialog of its own, so the handle has to be fetched again after each
    // Next.
    HWND page = CurrentPage(sheet);
    STEP(page);
    SetText(page, IDE_DESCRIPTION, "Folder site");
    SetText(page, IDE_LOG_PATH, log_path);
    Shot(sheet, "profile_wizard_2_title_url");
    Press(sheet, PSBTN_NEXT);
    STEP(WaitDialog("Add Web Log Profile -- DNS Lookup"));
    page = CurrentPage(sheet);
    SendDlgItemMessageA(page, IDC_DNS_MODE, CB_SETCURSEL, 0, 0);  // no look-ups of the test's addresses
    Shot(sheet, "profile_wizard_3_dns_lookup");
    Press(sheet, PSBTN_NEXT);
    STEP(WaitDialog("Add Web Log Profile -- Home Page"));
    page = CurrentPage(sheet);
    SetText(page, IDE_HOME_URL, "www.example.com/");
    Shot(sheet, "profile_wizard_4_home_page");
    Press(sheet, PSBTN_NEXT);
    STEP(WaitDialog("Add Web Log Profile -- Filters"));
    page = CurrentPage(sheet);
    Shot(sheet, "profile_wizard_5_filters");
    // The default filter takes everything: it goes, and the wizard makes
    // one on a single folder.
    SendDlgItemMessageA(page, IDC_FILTER_LIST, LB_SETCURSEL, 0, 0);
    // Deleting asks for confirmation. The catcher on the test's thread answers Yes while this call
    // waits, so the count can be checked right after it.
    Click(page, IDB_FILTER_DELETE);
    STEP(SendDlgItemMessageA(page, IDC_FILTER_LIST, LB_GETCOUNT, 0, 0) == 0);
    // Posted because the handler stays inside the modal filter wizard until that closes; a sent
    // message would keep the driver from working it.
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_FILTER_ADD, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, IDB_FILTER_ADD)));
    HWND wizard = WaitDialog("Add Filter -- Type");
    STEP(wizard);
    Shot(wizard, "filter_wizard_1_type");
    Press(wizard, PSBTN_NEXT);
    STEP(WaitDialog("Add Filter -- Title"));
    HWND fpage = CurrentPage(wizard);
    STEP(Text(GetDlgItem(fpage, IDE_FILTER_NAME)) == "Include Filter 1");
    Shot(wizard, "filter_wizard_2_title");
    Press(wizard, PSBTN_NEXT);
    STEP(WaitDialog("Add Filter -- Elements"));
    fpage = CurrentPage(wizard);
    Click(fpage, IDR_FILTER_CRITERIA);
    // Ticking this box is what brings the Directory page after this one.
    Click(fpage, IDX_CRIT_DIRECTORY);
    Shot(wizard, "filter_wizard_3_elements");
    Press(wizard, PSBTN_NEXT);
    STEP(WaitDialog("Add Filter -- Directory"));
    fpage = CurrentPage(wizard);
    SetText(fpage, IDE_DIRECTORIES, "/dir1/");
    Shot(wizard, "filter_wizard_4_directory");
    Press(wizard, PSBTN_NEXT);
    STEP(WaitDialog("Add Filter -- Summary"));
    fpage = CurrentPage(wizard);
    STEP(Text(GetDlgItem(fpage, IDE_SUMMARY)).find("Directory = /dir1/") != std::string::npos);
    Shot(wizard, "filter_wizard_5_summary");
    Press(wizard, PSBTN_FINISH);
    // The profile page lists the new filter only after the wizard's modal call has ended, so the
    // count waits for the window to go.
    STEP(vxtest::wait_window_gone(wizard, 5000));
    STEP(SendDlgItemMessageA(page, IDC_FILTER_LIST, LB_GETCOUNT, 0, 0) == 1);
    Shot(sheet, "profile_wizard_6_filters_with_filter");
    Press(sheet, PSBTN_FINISH);
    STEP(vxtest::wait_window_gone(sheet, 5000));
    return true;
  });
  PROFILE* made = nullptr;
  // With a null record the edit function makes a new profile and hands it back through made.
  auto edit = module_->function<FN_VXM_EditProfile>();
  ASSERT_NE(edit, nullptr);
  // Blocks until the sheet closes. Meanwhile its message loop on this thread serves the driver's
  // messages and the catcher's hook.
  const INT_PTR result = edit(nullptr, nullptr, &made);
  // Checked before the result, so that a failed step is named instead of showing up only as a
  // cancelled sheet.
  ASSERT_EQ(driver.Finish(), "");
  ASSERT_EQ(result, MR_Done);
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Are you sure you want to delete this filter?");
  EXPECT_STREQ(made->Name, "Folder site");

  // What the sheet saved reads back through the engine as it was made.
  AnalysisProfile* saved = engine_->RIR_GetSet(made->ModuleText2);
  ASSERT_NE(saved, nullptr);
  const auto* listed = static_cast<const AnalysisProfile*>(made->ModuleProfile);
  EXPECT_STREQ(saved->Description, "Folder site");
  ASSERT_EQ(engine_->ServerList_Count(&saved->Servers), 1u);
  // The path is stored with its token unexpanded, so the profile goes on working in another year.
  EXPECT_STREQ(engine_->ServerList_Get(&saved->Servers, 0)->path, log_path.c_str());
  EXPECT_EQ(saved->Servers.protocol, static_cast<UINT32>(LOGPROTOCOL_FILE));
  EXPECT_STREQ(saved->HomePageBaseDir, "http://www.example.com/");
  // No step typed these names: they are what the wizard itself fills in.
  EXPECT_STREQ(saved->HomePageDefaults, "default.htm default.html index.htm index.html default.asp");
  EXPECT_EQ(saved->DNSLookup, 0);
  EXPECT_STREQ(saved->HomePageBaseDir, listed->HomePageBaseDir);
  ASSERT_NE(saved->lpFilters, nullptr);
  // A single filter proves that the deletion of the default one was saved as well; left in, it
  // would let every folder through.
  EXPECT_EQ(saved->lpFilters->next, nullptr);
  EXPECT_STREQ(saved->lpFilters->Name, "Include Filter 1");
  EXPECT_EQ(saved->lpFilters->FilterType, FILTER_INCLUDE);
  EXPECT_EQ(saved->lpFilters->dwFlags, static_cast<UINT32>(FILTER_DIRECTORY));
  char dirs[64] = "";
  engine_->FilterStructToString(saved->lpFilters->Directory, dirs, sizeof dirs);
  EXPECT_STREQ(dirs, "/dir1/");

  // A report through the engine over the saved profile holds only the
  // folder's hits.
  char templates[MAX_PATH], header[kTemplateHeaderSize];
  engine_->RIR_GetTemplatePath(templates);
  uint16_t count = 0;
  HGLOBAL sections = nullptr;
  const std::string tpl = std::string(templates) + engine_->RIR_GetTemplateFilename();
  // The engine allocates the section list as a global memory block. It must be locked to reach the
  // entries, and the test frees it at the end.
  ASSERT_EQ(engine_->RIR_ReadTemplateSectionList(tpl.c_str(), &count, &sections, header), 1);
  auto* entries = static_cast<TemplateSectionEntry*>(GlobalLock(sections));
  // Every section is switched on, so a hit from another folder has every table in which to show
  // itself.
  for (uint16_t k = 0; k < count; ++k) entries[k].selected = 1;
  GlobalUnlock(sections);
  const std::string out = folder_->file("out\\folder");
  CreateDirectoryA(folder_->file("out").c_str(), nullptr);
  // CreateDirectoryA makes one level at a time, so the outer folder comes first.
  CreateDirectoryA(out.c_str(), nullptr);
  // Both globals must be in place before FileInfo_AddServerList gets ExpandDateTokens.
  g_normalize = engine_->NormalizeLogPath;
  g_datfiles = folder_->file("vxm_log\\datfiles\\");
  engine_->FileInfo_AddServerList(nullptr, saved->szFileName, "", &saved->Servers, &saved->LogSources, TRUE,
                                  ExpandDateTokens);
  WORD status = 0;
  // The report's time span is exactly that of the log, from the first hit to the last, so the
  // dates leave no hit out and the filter alone decides.
  ReportSession* session = engine_->RIR_Cre8Report(
      nullptr, saved, made->ModuleText2, saved->Description, (out + "\\site.htm").c_str(), 76, 0,
      static_cast<DWORD>(first), static_cast<DWORD>(last), REPORT_KIND_ANALYSIS, 0, "(Default)", "ENGLISH",
      saved->Description, sections, count, 0, &status);
  ASSERT_NE(session, nullptr) << status;
  // The work is done inside RIR_PeekReport, a piece per call, so the empty loop is what runs the
  // analysis.
  while (engine_->RIR_PeekReport(session, nullptr, nullptr) == REPORT_PEEK_AGAIN) {
  }
  EXPECT_NE(engine_->RIR_DoSummary(session, Peek, Status), 0u);
  // The session was made from saved and sections, so it is closed before either is freed.
  engine_->RIR_CloseReport(session, &status);
  engine_->RemoteADT_CloseReport(saved);
  engine_->AnalysisProfile_Free(saved);
  GlobalFree(sections);

  std::string pages;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((out + "\\*.htm").c_str(), &found);
  // No page at all must fail here; the checks for absent folders below would pass on empty text.
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do pages += ReadAll(out + "\\" + found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  EXPECT_NE(pages.find("/dir1/"), std::string::npos);
  for (const char* other : {"/dir0/", "/dir2/", "/dir3/"}) EXPECT_EQ(pages.find(other), std::string::npos) << other;
}


// Shows the tab of an open sheet that bears the caption.
HWND ShowTab(HWND sheet, const char* caption) {
  // A tab's position is also the index of its page, so the caption is looked up in the tab control
  // and its index is given to the sheet.
  HWND tabs = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0));
  const int count = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[64] = "";
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
    if (strcmp(text, caption) != 0) continue;
    SendMessageA(sheet, PSM_SETCURSEL, i, 0);
    HWND page = CurrentPage(sheet);
    // The sheet can refuse to leave its current page, so the page now showing must bear the
    // caption; otherwise the result is null.
    return page && Text(page) == caption ? page : nullptr;
  }
  return nullptr;
}

// Waits up to about five seconds. The count covers all boxes since the catcher was made, so a
// caller waiting for the next one passes the old count plus one.
bool WaitBoxes(BoxCatcher& boxes, size_t count) {
  for (int i = 0; i < 250 && boxes.boxes().size() < count; ++i) Sleep(20);
  return boxes.boxes().size() >= count;
}

// Two changes are made and then dropped: a new description and the deletion of the only filter.
// The file, the host's record and the module's copy in memory must all be as before.
TEST_F(ProfileSheet, ACancelledSheetLeavesTheStoredProfileAsItWas) {
  BoxCatcher boxes(IDYES);
  time_t first = 0, last = 0;
  const std::string log = folder_->write("logs\\edit.log", FolderLog(20, &first, &last));
  const std::string name = AddProfile("Edit site", log);
  ASSERT_FALSE(name.empty());
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  const std::string before = ReadAll(ProfileFile(name));
  ASSERT_FALSE(before.empty());

  Driver driver([&](std::string* why) {
    HWND sheet = WaitDialog("Edit Web Log Profile");
    STEP(sheet);
    HWND page = ShowTab(sheet, "Title, URL");
    STEP(page);
    SetText(page, IDE_DESCRIPTION, "Changed site");
    Shot(sheet, "profile_sheet_1_title_url");
    STEP(ShowTab(sheet, "DNS Lookup"));
    Shot(sheet, "profile_sheet_2_dns_lookup");
    STEP(ShowTab(sheet, "Home Page"));
    Shot(sheet, "profile_sheet_3_home_page");
    page = ShowTab(sheet, "Filters");
    STEP(page);
    Shot(sheet, "profile_sheet_4_filters");
    // Every criterion page of the filter's own sheet, then cancelled.
    SendDlgItemMessageA(page, IDC_FILTER_LIST, LB_SETCURSEL, 0, 0);
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_FILTER_EDIT, BN_CLICKED), 0);
    HWND filter = WaitDialog("Include Filter");
    STEP(filter);
    HWND general = CurrentPage(filter);
    STEP(general);
    Shot(filter, "filter_sheet_01_general");
    Click(general, IDR_FILTER_CRITERIA);
    // Sixteen boxes, each adding its page to the filter's sheet; with General and Summary that
    // makes the 18 tabs checked below.
    for (int box : {IDX_CRIT_RETURN_CODE, IDX_CRIT_DIRECTORY, IDX_CRIT_FILE, IDX_CRIT_ENTRY_PAGE, IDX_CRIT_REFERRER,
                    IDX_CRIT_DAY, IDX_CRIT_HOUR, IDX_CRIT_USERNAME, IDX_CRIT_USER_ADDRESS, IDX_CRIT_DOMAIN,
                    IDX_CRIT_ADVERTISING, IDX_CRIT_BROWSER, IDX_CRIT_NOTES_DB, IDX_CRIT_NOTES_VIEW, IDX_CRIT_NOTES_DOC,
                    IDX_CRIT_DOMINO_ACTION})
      Click(general, box);
    HWND tabs = reinterpret_cast<HWND>(SendMessageA(filter, PSM_GETTABCONTROL, 0, 0));
    const int pages = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
    STEP(pages == 18);  // General, sixteen criteria, Summary
    // General has its picture already, so the loop starts at 1. Names count from one: the last
    // page, i = 17, is saved as filter_sheet_18 with its caption.
    for (int i = 1; i < pages; ++i) {
      SendMessageA(filter, PSM_SETCURSEL, i, 0);
      HWND shown = CurrentPage(filter);
      STEP(shown);
      char picture[64];
      snprintf(picture, sizeof picture, "filter_sheet_%02d_%s", i + 1, Text(shown).c_str());
      for (char* c = picture; *c; ++c)
        if (*c == ' ' || *c == '-') *c = '_';
      Shot(filter, picture);
    }
    Press(filter, PSBTN_CANCEL);
    STEP(vxtest::wait_window_gone(filter, 5000));
    // The filter goes too; the sheet is then cancelled.
    SendDlgItemMessageA(page, IDC_FILTER_LIST, LB_SETCURSEL, 0, 0);
    Click(page, IDB_FILTER_DELETE);
    STEP(SendDlgItemMessageA(page, IDC_FILTER_LIST, LB_GETCOUNT, 0, 0) == 0);
    Press(sheet, PSBTN_CANCEL);
    STEP(vxtest::wait_window_gone(sheet, 5000));
    return true;
  });
  auto edit = module_->function<FN_VXM_EditProfile>();
  PROFILE* record = Listed("Edit site");
  ASSERT_NE(record, nullptr);
  PROFILE* out = nullptr;
  const INT_PTR result = edit(nullptr, record, &out);
  ASSERT_EQ(driver.Finish(), "");
  EXPECT_EQ(result, MR_Cancelled);
  EXPECT_EQ(ReadAll(ProfileFile(name)), before);
  EXPECT_STREQ(record->Name, "Edit site");
  const auto* listed = static_cast<const AnalysisProfile*>(record->ModuleProfile);
  ASSERT_NE(listed->lpFilters, nullptr);
  // AddProfile sets no filter, so this is the one the profile gets by default; the deletion in the
  // cancelled sheet must not have reached it.
  EXPECT_STREQ(listed->lpFilters->Name, "Include Everything");
  AnalysisProfile* saved = engine_->RIR_GetSet(name.c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_STREQ(saved->Description, "Edit site");
  ASSERT_NE(saved->lpFilters, nullptr);
  EXPECT_STREQ(saved->lpFilters->Name, "Include Everything");
  engine_->AnalysisProfile_Free(saved);
}

TEST_F(ProfileSheet, TheLogSourceIsCheckedBeforeTheSheetSavesIt) {
  // No declines the offer of online Help in the *.nsf case, so the sheet simply stays open.
  BoxCatcher boxes(IDNO);
  time_t first = 0, last = 0;
  const std::string log = folder_->write("logs\\check.log", FolderLog(20, &first, &last));
  const std::string name = AddProfile("Checked site", log);
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  // The cases run one after another in the same open sheet, since a refused OK leaves it there.
  // The one that saves must be last: the driver stops at it and the check below leaves it out.
  const struct {
    int protocol;  // index in the combo box
    const char* description;
    const char* path;
    const char* message;  // null: saved
  } cases[] = {
      {0, "", "site.log", "Please enter a description for your log file."},
      {0, "Checked site", "", "Please specify a full path to your log file URL."},
      {0, "Checked site", "C:\\Logs\\Site.NSF", "Log files with *.nsf file format are not supported.  Do you want to see the online Help to learn how to log in plain text format?"},
      {1, "Checked site", "ftp.example.com\\logs\\a.log", "The URL path you supplied is invalid."},
      {1, "Checked site", "/logs/a.log", "The URL path you supplied is invalid."},
      {1, "Checked site", "ftp.example.com/logs/a.log", nullptr},
  };
  std::vector<std::string> seen;
  Driver driver([&](std::string* why) {
    HWND sheet = WaitDialog("Edit Web Log Profile");
    STEP(sheet);
    HWND page = ShowTab(sheet, "Title, URL");
    STEP(page);
    for (const auto& c : cases) {
      // The index the next box will have, since boxes pile up over the cases.
      const size_t had = boxes.boxes().size();
      SendDlgItemMessageA(page, IDC_LOG_PROTOCOL, CB_SETCURSEL, c.protocol, 0);
      // CB_SETCURSEL sends the parent no notice, so the page is told of the new protocol as a
      // user's choice would tell it.
      SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_LOG_PROTOCOL, CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_LOG_PROTOCOL)));
      SetText(page, IDE_DESCRIPTION, c.description);
      SetText(page, IDE_LOG_PATH, c.path);
      Press(sheet, PSBTN_OK);
      if (!c.message) break;
      STEP(WaitBoxes(boxes, had + 1));
      seen.push_back(boxes.boxes()[had].text);
      STEP(IsWindow(sheet));
    }
    STEP(vxtest::wait_window_gone(sheet, 5000));
    return true;
  });
  PROFILE* out = nullptr;
  const INT_PTR result = module_->function<FN_VXM_EditProfile>()(nullptr, Listed("Checked site"), &out);
  ASSERT_EQ(driver.Finish(), "");
  EXPECT_EQ(result, MR_Done);
  // Of six cases the first five have a message, so i runs from 0 to 4. The driver has ended by
  // now, so seen can be read without a lock.
  for (size_t i = 0; i + 1 < sizeof cases / sizeof cases[0]; ++i) {
    ASSERT_LT(i, seen.size());
    EXPECT_EQ(seen[i], cases[i].message) << i;
  }
  AnalysisProfile* saved = engine_->RIR_GetSet(name.c_str());
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->Servers.protocol, static_cast<UINT32>(LOGPROTOCOL_FTP));
  EXPECT_STREQ(engine_->ServerList_Get(&saved->Servers, 0)->path, "ftp.example.com/logs/a.log");
  EXPECT_EQ(saved->IncrementalUpdate, 1);
  engine_->AnalysisProfile_Free(saved);
}

// A name already taken is refused, ignoring case, while a path already used only brings a warning
// and is accepted.
TEST_F(ProfileSheet, AClusterServerNeedsANameOfItsOwnAndMayShareAPath) {
  BoxCatcher boxes(IDOK);
  time_t first = 0, last = 0;
  const std::string log = folder_->write("logs\\web1.log", FolderLog(20, &first, &last));
  const std::string name = AddProfile("Cluster site", log, true);
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  Driver driver([&](std::string* why) {
    HWND sheet = WaitDialog("Edit Web Log Profile");
    STEP(sheet);
    HWND page = ShowTab(sheet, "List of Servers");
    STEP(page);
    STEP(Text(sheet).find("Edit Web Log Profile") == 0);
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_SERVER_ADD, BN_CLICKED), 0);
    HWND server = WaitDialog("Server's Log File(s) Location");
    STEP(server);
    // Differs from the stored web1 only in case and must still count as the same name.
    SetText(server, IDE_SERVER_NAME, "WEB1");
    SetText(server, IDE_LOG_PATH, log);
    Shot(server, "profile_sheet_server_location");
    PostMessageA(server, WM_COMMAND, IDOK, 0);
    // The name is taken: the dialog comes again.
    STEP(WaitBoxes(boxes, 1));
    // Both dialogs have the same caption, so the old one must be gone before the search below, or
    // it could be found again.
    STEP(vxtest::wait_window_gone(server, 5000));
    server = WaitDialog("Server's Log File(s) Location");
    STEP(server);
    SetText(server, IDE_SERVER_NAME, "web2");
    SetText(server, IDE_LOG_PATH, log);
    PostMessageA(server, WM_COMMAND, IDOK, 0);
    STEP(WaitBoxes(boxes, 2));
    STEP(vxtest::wait_window_gone(server, 5000));
    // The row is added after the dialog has closed, so the list is polled for up to two seconds.
    for (int i = 0; i < 100 && ListView_GetItemCount(GetDlgItem(page, IDC_SERVER_LIST)) < 2; ++i) Sleep(20);
    STEP(ListView_GetItemCount(GetDlgItem(page, IDC_SERVER_LIST)) == 2);
    Shot(sheet, "profile_sheet_5_list_of_servers");
    Press(sheet, PSBTN_OK);
    STEP(vxtest::wait_window_gone(sheet, 5000));
    return true;
  });
  PROFILE* out = nullptr;
  const INT_PTR result = module_->function<FN_VXM_EditProfile>()(nullptr, Listed("Cluster site"), &out);
  ASSERT_EQ(driver.Finish(), "");
  EXPECT_EQ(result, MR_Done);
  const auto seen = boxes.boxes();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "Duplicate Server Name");
  EXPECT_EQ(seen[1].caption, "Duplicate Log File Path");
  AnalysisProfile* saved = engine_->RIR_GetSet(name.c_str());
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(engine_->ServerList_Count(&saved->Servers), 2u);
  EXPECT_STREQ(engine_->ServerList_Get(&saved->Servers, 1)->name, "web2");
  EXPECT_STREQ(engine_->ServerList_Get(&saved->Servers, 1)->path, log.c_str());
  EXPECT_EQ(saved->IncrementalUpdate, 0);
  engine_->AnalysisProfile_Free(saved);
}

TEST_F(ProfileSheet, TheLoginDialogNeverShowsTheStoredPasswordAndAnEmptyOneKeepsIt) {
  BoxCatcher boxes(IDOK);
  time_t first = 0, last = 0;
  const std::string log = folder_->write("logs\\login.log", FolderLog(20, &first, &last));
  // Built here and not by AddProfile, because the user name and password must be set before the
  // engine stores the profile.
  AnalysisProfile* p = engine_->AnalysisProfile_New();
  lstrcpynA(p->Description, "Login site", sizeof p->Description);
  lstrcpynA(p->HomePageBaseDir, "http://www.example.com/", sizeof p->HomePageBaseDir);
  lstrcpynA(p->HomePageDefaults, "index.html", sizeof p->HomePageDefaults);
  lstrcpynA(p->HomePageUsername, "alice", sizeof p->HomePageUsername);
  lstrcpynA(p->HomePagePassword, "secret", sizeof p->HomePagePassword);
  engine_->ServerList_AddServer(&p->Servers, "", log.c_str(), "", "");
  ASSERT_EQ(engine_->RIR_CreateCyberEntry(p), 0);
  const std::string name = std::string(p->szFileName) + "." + p->szFileExt;
  engine_->AnalysisProfile_Free(p);
  ASSERT_EQ(vxh::RebuildProfileList(nullptr), 1);
  // The second case starts from what the first one saved: an empty field keeps "secret", then a
  // typed password replaces it.
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"", "secret"}, {"changed", "changed"}};
  for (const auto& c : cases) {
    // Not empty at first, so the check for an empty field cannot pass unless the driver really
    // read it.
    std::string shown = "unread";
    Driver driver([&](std::string* why) {
      HWND sheet = WaitDialog("Edit Web Log Profile");
      STEP(sheet);
      HWND page = ShowTab(sheet, "Home Page");
      STEP(page);
      PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_HOME_BROWSE, BN_CLICKED), 0);
      HWND login = WaitDialog("HTTP Web Server Login Info...");
      STEP(login);
      shown = Text(GetDlgItem(login, IDE_LOGIN_PASSWORD));
      STEP(Text(GetDlgItem(login, IDE_LOGIN_USER)) == "alice");
      SetText(login, IDE_LOGIN_PASSWORD, c.typed);
      PostMessageA(login, WM_COMMAND, IDB_LOGIN_OK, 0);
      STEP(vxtest::wait_window_gone(login, 5000));
      Press(sheet, PSBTN_OK);
      STEP(vxtest::wait_window_gone(sheet, 5000));
      return true;
    });
    PROFILE* out = nullptr;
    const INT_PTR result = module_->function<FN_VXM_EditProfile>()(nullptr, Listed("Login site"), &out);
    ASSERT_EQ(driver.Finish(), "") << c.typed;
    EXPECT_EQ(result, MR_Done);
    EXPECT_EQ(shown, "") << c.typed;
    AnalysisProfile* saved = engine_->RIR_GetSet(name.c_str());
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->HomePageUsername, "alice");
    EXPECT_STREQ(saved->HomePagePassword, c.stored) << c.typed;
    engine_->AnalysisProfile_Free(saved);
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
