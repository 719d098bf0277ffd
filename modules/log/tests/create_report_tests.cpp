// The Create Report dialog as a user drives it: opened by the module's
// report function from a copy of the installed product, its pages filled
// through their controls from a second thread, Start pressed, and the
// report files, memorized reports and messages checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "create_ids.h"
#include "log_ids.h"
#include "handoff_ids.h"
#include "overlap_ids.h"
#include "schedule_ids.h"
#include "host_state.h"
#include "modules.h"
#include "profile_list.h"
#include "quillan.h"
#include "batch_scheduler.h"
#include "site_profiles.h"
#include "vx_dates.h"
#include "vx_testkit.h"

namespace {

using logtest::SiteLog;

// A folder counts as existing too, since nothing but the failure value of the lookup is tested.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A picture of a top-level window as the X server shows it (ImageMagick's
// import of the window Wine made for it) in the build's screenshot folder;
// false when there is none. A whole-display capture would show a dialog
// opened after the first window as a black box.
bool XWindowPicture(HWND window, const char* name) {
  // The property holds the id of the X window behind this top-level window. It is null when no
  // such X window was made, and the check below then returns before anything is started.
  const auto xid = reinterpret_cast<ULONG_PTR>(GetPropA(window, "__wine_x11_whole_window"));
  std::string folder = vxtest::product_dir();
  // The last part of the product folder's path is replaced: Z:\build\product gives
  // Z:\build\screenshots, a sibling of the product and not a folder inside it.
  folder = folder.substr(0, folder.find_last_of('\\')) + "\\screenshots";
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string path = folder + "\\" + name + ".png";
  // Wine maps drive Z: to the Unix root by default, so a path on Z: becomes a Unix path by
  // dropping the drive. A path on another drive has no such simple form and is refused.
  if (!xid || path.rfind("Z:\\", 0) != 0) return false;
  // Z:\build\a.png becomes \build\a.png here and /build/a.png after the replace, which is the form
  // the Unix program understands.
  std::string unix_path = path.substr(2);
  std::replace(unix_path.begin(), unix_path.end(), '\\', '/');
  char command[600];
  snprintf(command, sizeof command, "/usr/bin/import -window 0x%llx %s", static_cast<unsigned long long>(xid),
           unix_path.c_str());
  // An old picture has to go first: its size would already be steady, and the loop below would
  // take it for the new one.
  DeleteFileA(path.c_str());
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA("/usr/bin/import", command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  // Neither handle is waited on, so both are closed at once. The growth of the file is the sign of
  // completion used instead.
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Wine does not wait for a Unix program: the picture is done when its
  // file stops growing.
  LONGLONG last = -1;
  // Up to 100 looks, 100 ms apart, so about ten seconds. Sizes of 0, 4096, 9000 and 9000 bytes
  // return true at the fourth look; an empty file does not count as done, however long it stays
  // empty.
  for (int tries = 0; tries < 100; ++tries) {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) {
      const LONGLONG size = (LONGLONG(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
      if (size > 0 && size == last) return true;
      last = size;
    }
    Sleep(100);
  }
  return false;
}

// A control of the dialog or of one of its pages, by id.
HWND Control(HWND dialog, int id, int page_template_control = 0) {
  // EnumChildWindows takes a plain function pointer, so the lambda can capture nothing. The ids to
  // look for and the window found travel through its LPARAM in this struct instead.
  struct Search {
    int id;
    int beside;
    HWND found;
  } search = {id, page_template_control, nullptr};
  // The enumeration goes down through all levels of child windows, which is why controls on the
  // tab pages are found from the dialog's handle; GetDlgItem would see direct children alone. The
  // first match ends it, so of two controls with one id the earlier enumerated is returned.
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(child) != s->id) return TRUE;
        // When a second id is given, a match counts only if its parent holds that control as well.
        // This tells apart pages that use the same id.
        if (s->beside && !GetDlgItem(GetParent(child), s->beside)) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  // Null when no descendant has the id. Text then returns an empty string, because its buffer
  // keeps its initial value.
  return search.found;
}

// The message is sent to the control's own thread, so a call from a driver thread blocks until the
// dialog's thread is dispatching messages. Text beyond 511 characters is cut by the buffer.
std::string Text(HWND control) {
  char text[512] = "";
  SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// A single-line edit control tells its parent of the change while it handles WM_SETTEXT. Whatever
// the dialog does on a change has therefore been done when this returns, and tests read dependent
// fields straight afterwards.
void SetText(HWND dialog, int id, const std::string& text) {
  SendMessageA(Control(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Selects a combo entry as a user does: the selection, then its notice.
void Choose(HWND dialog, int id, int entry) {
  HWND combo = Control(dialog, id);
  // CB_SETCURSEL does not notify the parent by itself, so without the second message the page
  // would not react. The notice goes to the combo's direct parent, which is the page for a control
  // on a tab. An entry of -1, as a failed string search gives, clears the selection.
  SendMessageA(combo, CB_SETCURSEL, entry, 0);
  SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Gives -1 (CB_ERR) when nothing is selected.
int Selected(HWND dialog, int id) { return static_cast<int>(SendMessageA(Control(dialog, id), CB_GETCURSEL, 0, 0)); }

// The click is posted, not sent, because its handler may open a modal dialog or run the whole
// report. The driver thread goes on at once and can work the windows that follow; with a sent
// message it would be stuck until they had closed.
void Click(HWND dialog, int id) {
  HWND button = Control(dialog, id);
  PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// A click that returns once the dialog has handled it (and any box it
// showed has been answered).
void ClickAndWait(HWND dialog, int id) {
  // Use this only where something other than the calling thread answers the boxes, such as the
  // suite's catcher. A dialog that the caller itself has to close would leave both sides waiting.
  HWND button = Control(dialog, id);
  SendMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The schedule dialog's chosen memorized report, once it is `want` (the
// list is refilled after the memorize dialog has closed), or whatever it
// is after a bounded wait.
std::string ChosenMemorized(HWND schedule, const std::string& want) {
  HWND combo = Control(schedule, IDC_SCHEDULE_MEMORIZED);
  std::string chosen;
  // At most 200 looks, 100 ms apart: about twenty seconds. On a timeout the last text is returned,
  // so the caller's comparison fails and shows what was chosen instead.
  for (int tries = 0; tries < 200; ++tries) {
    // The buffer starts empty on each pass, so a pass that finds no selection yields an empty
    // string and not the name read before the list was refilled.
    char text[100] = "";
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (at >= 0) SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text));
    chosen = text;
    if (chosen == want) break;
    Sleep(100);
  }
  return chosen;
}

void ShowTab(HWND dialog, int tab) {
  // TCM_SETCURSEL changes the tab without sending notifications, so both are sent by hand in the
  // order a click causes them: SELCHANGING while the old tab is still current, SELCHANGE once the
  // new one is. The header may live on this stack, since each send returns after the dialog has
  // handled it.
  HWND tabs = Control(dialog, IDC_CREATE_TABS);
  NMHDR change = {tabs, static_cast<UINT_PTR>(IDC_CREATE_TABS), static_cast<UINT>(TCN_SELCHANGING)};
  SendMessageA(dialog, WM_NOTIFY, IDC_CREATE_TABS, reinterpret_cast<LPARAM>(&change));
  SendMessageA(tabs, TCM_SETCURSEL, tab, 0);
  change.code = static_cast<UINT>(TCN_SELCHANGE);
  SendMessageA(dialog, WM_NOTIFY, IDC_CREATE_TABS, reinterpret_cast<LPARAM>(&change));
}

// While it lives, answers every window of this process with the title by
// the command, as a user who always gives the same answer. Windows are
// found without asking their threads for their text: the main thread may
// be waiting for this one.
class WindowAnswerer {
 public:
  // The thread starts inside the initialiser list and keeps the title as a pointer, so the string
  // has to outlive the object. The callers pass literals.
  WindowAnswerer(const char* title, WORD command)
      : thread_([this, title, command] {
          while (running_) {
            if (HWND window = Find(title)) {
              // This counts windows found. Waiting for the window to go, up to 20 seconds, before
              // the next search keeps a slowly closing one from being answered and counted twice.
              ++answered_;
              vxtest::post_command(window, command);
              vxtest::wait_window_gone(window, 20000);
            }
            Sleep(50);
          }
        }) {}
  ~WindowAnswerer() {
    // The flag has to fall before the join, or the loop would not end. The join can take as long
    // as the wait for a window that is still closing; leaving the thread unjoined would terminate
    // the process.
    running_ = false;
    thread_.join();
  }
  int answered() const { return answered_; }

 private:
  static HWND Find(const char* title) {
    // With no parent given, FindWindowExA walks the top-level windows, and each further call
    // resumes after the last hit. A window with the same title in another process is therefore
    // passed over instead of ending the search.
    for (HWND w = FindWindowExA(nullptr, nullptr, nullptr, title); w; w = FindWindowExA(nullptr, w, nullptr, title)) {
      DWORD process = 0;
      GetWindowThreadProcessId(w, &process);
      if (process == GetCurrentProcessId()) return w;
    }
    return nullptr;
  }

  // Both atomics are declared before the thread because members are initialised in the order of
  // their declaration, and the thread reads them as soon as it starts.
  std::atomic<bool> running_{true};
  std::atomic<int> answered_{0};
  std::thread thread_;
};

// The fixture loads one copy of the product for the whole suite, so files, profiles, memorized
// reports and the box catcher carry over from test to test. A test that changes the catcher's
// answer or adds a profile puts things back before it ends. The dialog runs modally on the test's
// thread while a second thread plays the user.
class CreateReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    boxes_ = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    vxh::host().profiles.clear();
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_WebLog);
    // A failed load leaves module_ null. SetUp then fails every test with an assertion, before any
    // of them uses the pointer.
    if (!module_) return;
    // 400 hits at steps of 600 seconds cover 399 steps, or 66 hours 30 minutes: from Monday 01:00
    // to Wednesday 19:30. The weekday figures further down rest on these two numbers.
    const std::string log = folder_->write("logs\\site.log", SiteLog(400, 600));
    logtest::AddSiteProfile("www.example.com", log);
    // A second profile whose one server has two logs that overlap by hours.
    folder_->write("overlap\\logs\\a.log", SiteLog(60, 600));
    // Sixty hits ten minutes apart cover 590 minutes in the first log, thirty cover 290 in this
    // one. The profile names both through a wildcard, so they are read as the logs of a single
    // server.
    folder_->write("overlap\\logs\\b.log", SiteLog(30, 600));
    logtest::AddSiteProfile("overlap.example.com", folder_->file("overlap\\logs\\*.log"));
    // The list is rebuilt after the profiles are added and before Profile searches it. Tests that
    // add or delete a profile of their own follow the same order.
    vxh::RebuildProfileList(nullptr);
  }
  // The names are compared exactly, case included, and null means there is no such profile. The
  // object belongs to the host, so callers use the pointer without freeing it.
  static PROFILE* Profile(const char* name) {
    for (PROFILE* p : vxh::host().profiles)
      if (strcmp(p->Name, name) == 0) return p;
    return nullptr;
  }
  static void TearDownTestSuite() {
    vxh::host().profiles.clear();
    // The modules were loaded from the copy in the folder, so they are shut down before the
    // folder's object is deleted.
    vxh::ShutDownModules();
    delete folder_;
    delete boxes_;
    module_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(module_, nullptr);
    ASSERT_NE(Profile("www.example.com"), nullptr);
    ASSERT_NE(Profile("overlap.example.com"), nullptr);
  }

  // Opens Create Report through the report function and hands the dialog
  // to `user` on another thread; the function's answer.
  INT_PTR Run(const std::function<void(HWND)>& user, PROFILE* profile = nullptr) {
    std::atomic<bool> seen{false};
    // The report function returns after its dialog has closed, so it cannot be driven from the
    // thread that calls it. This thread finds the dialog by its caption, which carries the
    // profile's name, and hands it to the test's code.
    std::thread person([&] {
      vxtest::WindowQuery query;
      query.title = std::string("Create Report (") + (profile ? profile->Name : "www.example.com") + ")";
      query.process_id = GetCurrentProcessId();
      query.visible_only = true;
      if (HWND dialog = vxtest::wait_for_window(query, 30000)) {
        // Set before the user's part runs: the check at the end tells whether the dialog appeared,
        // not whether the steps in it succeeded.
        seen = true;
        user(dialog);
      }
    });
    INT_PTR result = 0;
    {
      // A text or comma-delimited report asks how to view it: not at all.
      const WindowAnswerer viewer("Report Style", IDB_REPORT_STYLE_NONE);
      auto generate = module_->function<FN_PSL_GenerateReport>();
      // Runs on the test's own thread and blocks until the dialog is closed, after the report has
      // been written, refused or cancelled. Each driver therefore ends with Start or Cancel;
      // without one of them the call would not return.
      result = generate(nullptr, profile ? profile : Profile("www.example.com"), 1);
    }
    // After the join, everything the driver wrote through its captures can be read without
    // locking. This is why the tests collect values in plain locals and check them after Run.
    person.join();
    EXPECT_TRUE(seen.load());
    return result;
  }

  // The next "Memorize Report..." box gets a name and Save.
  static void NameIt(const std::string& name) {
    // Called on the driver's thread right after a posted click on Memorize. The box is modal to
    // Create Report, so it has to be gone before the driver goes on with the dialog behind it.
    vxtest::WindowQuery query;
    query.title = "Memorize Report...";
    query.process_id = GetCurrentProcessId();
    HWND box = vxtest::wait_for_window(query, 20000);
    // A failed ASSERT leaves NameIt alone; the driver that called it goes on and still closes the
    // dialog.
    ASSERT_NE(box, nullptr);
    SetText(box, IDE_MEMORIZE_NAME, name);
    Click(box, IDB_MEMORIZE_SAVE);
    vxtest::wait_window_gone(box, 20000);
  }

  // Owned by the suite. One test deletes the catcher and makes a new one, so it should be reached
  // through this member each time and not through a kept pointer.
  static vxtest::MessageBoxCatcher* boxes_;
  static vxtest::TempFolder* folder_;
  static const vxh::ModuleEntry* module_;
};
vxtest::MessageBoxCatcher* CreateReport::boxes_ = nullptr;
vxtest::TempFolder* CreateReport::folder_ = nullptr;
const vxh::ModuleEntry* CreateReport::module_ = nullptr;

TEST_F(CreateReport, EachFormatWritesItsReportUnderTheNameTheFormatGives) {
  CreateDirectoryA(folder_->file("formats").c_str(), nullptr);
  const struct {
    int type;
    const char* file;
    const char* kept;  // what stays of the report under the type's name; null: nothing is written
  } cases[] = {{1, "site.DOC", "site.DOC"},
               {2, "site.XLS", nullptr},  // Excel is not installed: said before anything is written
               {4, "site.TXT", "site.TXT"},
               {0, "site.htm", "site.htm"}};  // htm is a listed HTML type
  for (const auto& c : cases) {
    const std::string typed = folder_->file("formats\\site.htm");
    std::string shown;
    // Cleared for each run, so that the count of exactly one box below belongs to this format
    // alone.
    boxes_->clear();
    const INT_PTR result = Run([&](HWND dialog) {
      // The name is set before the format, because choosing a format rewrites the extension:
      // site.htm turns into site.DOC for type 1, while type 0 leaves it as typed. The field is
      // read back before Start is pressed.
      SetText(dialog, IDE_SAVE_TO_NAME, typed);
      Choose(dialog, IDC_FORMAT_TYPE, c.type);
      shown = Text(Control(dialog, IDE_SAVE_TO_NAME));
      Click(dialog, IDB_CREATE_START);
    });
    EXPECT_EQ(shown, folder_->file(std::string("formats\\") + c.file));
    if (c.kept) {
      EXPECT_EQ(result, MR_Done) << c.file << (boxes_->boxes().empty() ? "" : " " + boxes_->boxes().back().text);
      EXPECT_TRUE(Exists(folder_->file(std::string("formats\\") + c.kept))) << c.kept;
      continue;
    }
    EXPECT_EQ(result, MR_Failed);
    ASSERT_EQ(boxes_->boxes().size(), 1u);
    EXPECT_EQ(boxes_->boxes()[0].text.find("Unable to locate Microsoft Excel"), 0u) << boxes_->boxes()[0].text;
    // The Excel case has to come before the text and HTML ones. Those write site.TXT and site.htm,
    // and as Windows ignores case in file names, either would make this check fail.
    for (const char* name : {"site.XLS", "site.HTM", "site.TXT", "site01.CMA"})
      EXPECT_FALSE(Exists(folder_->file(std::string("formats\\") + name))) << name;
  }
  // The HTML report comes with its chart pictures.
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(folder_->file("formats\\*.gif").c_str(), &found);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  // All pages are joined before the search, since the report may be spread over several files and
  // any of them may hold the reference to a picture.
  std::string pages;
  h = FindFirstFileA(folder_->file("formats\\*.htm").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do pages += folder_->read(std::string("formats\\") + found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  EXPECT_NE(pages.find(".gif"), std::string::npos);
}

// Writing the pages is most of a run: the bar follows it, Cancel stays
// usable, and pressing it stops the writing without a report or a message.
TEST_F(CreateReport, TheWritingShowsItsProgressAndCancelStopsIt) {
  CreateDirectoryA(folder_->file("cancelled").c_str(), nullptr);
  const std::string target = folder_->file("cancelled\\site.htm");
  // The count is remembered instead of clearing the catcher. An unchanged count at the end shows
  // that the cancelled run brought up no message.
  const size_t boxes_before = boxes_->boxes().size();
  bool writing = false, cancel_enabled = false, bar_moved = false;
  const INT_PTR result = Run([&](HWND dialog) {
    SetText(dialog, IDE_SAVE_TO_NAME, target);
    Click(dialog, IDB_CREATE_START);
    vxtest::WindowQuery query;
    query.title = "Building Summary Report...";
    query.process_id = GetCurrentProcessId();
    query.visible_only = true;
    HWND progress = vxtest::wait_for_window(query, 60000);
    // Returning here leaves the report to finish by itself. The flag stays false, and the
    // assertion after Run reports the missing window.
    if (!progress) return;
    writing = true;
    HWND bar = FindWindowExA(progress, nullptr, "VXM_Log Progress Bar", nullptr);
    const COLORREF done = GetSysColor(COLOR_HIGHLIGHT);
    // The bar fills from its left end as the pages are written, on the
    // screen (what the window shows, not what it would draw).
    for (int tries = 0; tries < 400 && bar && !bar_moved && IsWindow(progress); ++tries) {
      RECT r;
      GetClientRect(bar, &r);
      HDC dc = GetDC(bar);
      // One pixel near the left end at half height is enough, because the bar fills from there. A
      // width of 4 or less means the bar has no usable size yet, and then no pixel is read.
      bar_moved = r.right > 4 && GetPixel(dc, 2, r.bottom / 2) == done;
      ReleaseDC(bar, dc);
      if (!bar_moved) Sleep(10);
    }
    // Read while the pages are still being written and before Cancel is pressed, since pressing it
    // may change the button's state.
    cancel_enabled = IsWindowEnabled(GetDlgItem(progress, IDB_PROGRESS_CANCEL)) != FALSE;
    XWindowPicture(progress, "progress_while_writing");
    vxtest::post_command(progress, IDB_PROGRESS_CANCEL);
  });
  ASSERT_TRUE(writing);
  EXPECT_TRUE(bar_moved);
  EXPECT_TRUE(cancel_enabled);
  EXPECT_EQ(result, MR_Cancelled);
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(boxes_->boxes().size(), boxes_before) << boxes_->boxes().back().text;
}

TEST_F(CreateReport, DestinationsResolveIntoTheReportsFolder) {
  char year[8];
  const time_t now = time(nullptr);
  strftime(year, sizeof year, "%Y", localtime(&now));
  // All three names are given without a full path and land below this folder. REPORT gains .TXT
  // from its format, .\weekly\site.htm keeps its subfolder and its own extension, and site-%yyyy%
  // becomes, for the year 2024, site-2024.HTM.
  const std::string reports = folder_->file("Reports\\Web Analysis\\");
  const struct {
    const char* typed;
    int type;
    std::string file;
  } cases[] = {
      {"REPORT", 4, reports + "REPORT.TXT"},
      {".\\weekly\\site.htm", 0, reports + "weekly\\site.htm"},
      {"site-%yyyy%", 0, reports + "site-" + year + ".HTM"},
  };
  boxes_->set_answer(IDYES);  // a missing folder is made when the user agrees
  for (const auto& c : cases) {
    const INT_PTR result = Run([&](HWND dialog) {
      // The format is chosen first here, so the typed name is not touched by the combo's change.
      // The extension has to be supplied when the report is started.
      Choose(dialog, IDC_FORMAT_TYPE, c.type);
      SetText(dialog, IDE_SAVE_TO_NAME, c.typed);
      Click(dialog, IDB_CREATE_START);
    });
    EXPECT_EQ(result, MR_Done) << c.typed << (boxes_->boxes().empty() ? "" : " " + boxes_->boxes().back().text);
    EXPECT_TRUE(Exists(c.file)) << c.file;
  }
  // The catcher is shared by the suite, so a Yes left in place would answer the questions of later
  // tests.
  boxes_->set_answer(IDOK);
}

TEST_F(CreateReport, AMemorizedReportRecallsEveryFieldByItsName) {
  CreateDirectoryA(folder_->file("kept").c_str(), nullptr);
  const std::string destination = folder_->file("kept\\traffic.xls");
  int graph_rows = 0;
  std::string typed_date, typed_time;
  // Memorize, then cancel: nothing runs.
  EXPECT_EQ(Run([&](HWND dialog) {
              // A custom range in the regional form the page shows: the
              // log's last day as start, its first hour as end time.
              Choose(dialog, IDC_RANGE_COMBO, 1);
              // The fields are filled from what the page itself shows, so the test needs no
              // knowledge of the regional format. The shown end date becomes the start date and
              // the shown start time the end time, which sets both apart from their defaults.
              typed_date = Text(Control(dialog, IDE_RANGE_END_DATE));
              typed_time = Text(Control(dialog, IDE_RANGE_START_TIME));
              SetText(dialog, IDE_RANGE_START_DATE, typed_date);
              SetText(dialog, IDE_RANGE_END_TIME, typed_time);
              SetText(dialog, IDE_SAVE_TO_NAME, destination);
              Choose(dialog, IDC_FORMAT_TYPE, 2);
              SetText(dialog, IDE_STYLE_TITLE, "Traffic kept");
              // Every section off, then the first row back on.
              SendMessageA(Control(dialog, IDC_CONTENT_LIST), WM_NULL, 0, 0);
              HWND page = GetParent(Control(dialog, IDC_CONTENT_LIST));
              SendMessageA(page, WM_COMMAND, IDM_CONTENT_UNSELECT_ALL, 0);
              HWND list = Control(dialog, IDC_CONTENT_LIST);
              graph_rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
              // Two reversals cancel each other out: the rows go from all off to all on and back
              // to all off.
              SendMessageA(page, WM_COMMAND, IDM_CONTENT_REVERSE_ALL, 0);
              SendMessageA(page, WM_COMMAND, IDM_CONTENT_REVERSE_ALL, 0);
              // A list view reports keys to its parent through LVN_KEYDOWN. Sending that notice
              // directly toggles the row without needing the keyboard focus.
              NMLVKEYDOWN key = {};
              key.hdr = {list, static_cast<UINT_PTR>(IDC_CONTENT_LIST), static_cast<UINT>(LVN_KEYDOWN)};
              key.wVKey = VK_SPACE;
              SendMessageA(page, WM_NOTIFY, IDC_CONTENT_LIST, reinterpret_cast<LPARAM>(&key));
              Click(dialog, IDB_CREATE_MEMORIZE);
              NameIt("Kept traffic");
              Click(dialog, IDCANCEL);
            }),
            MR_Cancelled);
  EXPECT_GT(graph_rows, 3);
  EXPECT_FALSE(Exists(folder_->file("kept\\traffic.XLS")));
  WIN32_FIND_DATAA found;
  // The first .MSS found is taken, so the test counts on no memorized report being there before
  // it. The tests above it memorize nothing; a new one that does would have to delete its file.
  HANDLE h = FindFirstFileA(folder_->file("vxm_log\\DATFILES\\*.MSS").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  const std::string mss = folder_->read(std::string("vxm_log\\DATFILES\\") + found.cFileName);
  EXPECT_NE(mss.find("Description=Kept traffic"), std::string::npos) << mss;
  // Searching for both lines as one string checks the count of one, the title, and that the title
  // follows the count directly.
  EXPECT_NE(mss.find("ContentCount=1\r\nReportTitle=Traffic kept"), std::string::npos) << mss;

  // Recalled by name in a new dialog: every page shows what was memorized.
  std::string start_date, end_time, name, title, refused;
  bool still_open = false;
  int range = -1, type = -1, rows_on = -1;
  EXPECT_EQ(Run([&](HWND dialog) {
              HWND combo = Control(dialog, IDC_CREATE_MEMORIZED);
              // The search starts after entry 0, the line for no report, and wraps round. When the
              // name is missing it gives -1, the selection is cleared, and the comparisons below
              // fail.
              const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>("Kept traffic"));
              Choose(dialog, IDC_CREATE_MEMORIZED, static_cast<int>(at));
              range = Selected(dialog, IDC_RANGE_COMBO);
              start_date = Text(Control(dialog, IDE_RANGE_START_DATE));
              end_time = Text(Control(dialog, IDE_RANGE_END_TIME));
              name = Text(Control(dialog, IDE_SAVE_TO_NAME));
              type = Selected(dialog, IDC_FORMAT_TYPE);
              title = Text(Control(dialog, IDE_STYLE_TITLE));
              HWND list = Control(dialog, IDC_CONTENT_LIST);
              rows_on = 0;
              const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
              for (int r = 0; r < rows; ++r) {
                // A list view keeps the number of a row's state image in bits 12 to 15, hence the
                // shift. Numbers 2 and 4 both stand for a checked row: 2 for a graph, 4 for a
                // list.
                const int state = static_cast<int>(SendMessageA(list, LVM_GETITEMSTATE, r, LVIS_STATEIMAGEMASK) >> 12);
                if (state == 2 || state == 4) ++rows_on;
              }
              // Another report may not take that name, whatever its case.
              Choose(dialog, IDC_CREATE_MEMORIZED, 0);
              Click(dialog, IDB_CREATE_MEMORIZE);
              vxtest::WindowQuery query;
              query.title = "Memorize Report...";
              query.process_id = GetCurrentProcessId();
              if (HWND box = vxtest::wait_for_window(query, 20000)) {
                const size_t before = boxes_->boxes().size();
                SetText(box, IDE_MEMORIZE_NAME, "KEPT TRAFFIC");
                // Sent and not posted, so the catcher has already answered the refusal when this
                // returns. The box count can then be compared at once.
                SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDB_MEMORIZE_SAVE, BN_CLICKED), 0);
                refused = boxes_->boxes().size() > before ? boxes_->boxes().back().text : "";
                still_open = IsWindow(box) != FALSE;
                Click(box, IDB_MEMORIZE_CANCEL);
                vxtest::wait_window_gone(box, 20000);
              }
              Click(dialog, IDCANCEL);
            }),
            MR_Cancelled);
  EXPECT_EQ(range, 1);
  EXPECT_FALSE(typed_date.empty());
  EXPECT_EQ(start_date, typed_date);
  EXPECT_EQ(end_time, typed_time);
  EXPECT_EQ(name, folder_->file("kept\\traffic.XLS"));
  EXPECT_EQ(type, 2);
  EXPECT_EQ(title, "Traffic kept");
  EXPECT_EQ(rows_on, 1);
  EXPECT_EQ(refused, "Sorry.  That memorized report name is already in use.  Please create a unique name.");
  EXPECT_TRUE(still_open);
}

// The files of a report folder by name, their texts with the time they
// were written taken out.
std::vector<std::pair<std::string, std::string>> ReportFiles(const vxtest::TempFolder& folder, const std::string& rel) {
  char year[8];
  const time_t now = time(nullptr);
  strftime(year, sizeof year, "%Y", localtime(&now));
  // Matches a stamp such as "Tuesday February 13 2024 - 15:30:00" when the current year is 2024.
  // Two runs made seconds apart would differ in it even with equal content. Stamps of other years
  // are left as they are and take part in the comparison.
  const std::regex written(std::string("\\w+day \\w+ \\d{1,2} ") + year + " - \\d\\d:\\d\\d:\\d\\d");
  std::vector<std::pair<std::string, std::string>> files;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(folder.file(rel + "\\*").c_str(), &found);
  // A folder that cannot be listed gives an empty result; callers notice it when they check the
  // number of files.
  if (h == INVALID_HANDLE_VALUE) return files;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    files.emplace_back(found.cFileName, std::regex_replace(folder.read(rel + "\\" + found.cFileName), written, "(when)"));
  } while (FindNextFileA(h, &found));
  FindClose(h);
  // The order in which FindNextFileA delivers files depends on the file system. Sorting by name
  // lets callers compare two folders entry by entry.
  std::sort(files.begin(), files.end());
  return files;
}

// A memorized report chosen by its name in the dialog and started, and the
// same report run by itself from a batch line, write the same report: the
// settings a self-run takes without making its pages are the pages' own.
TEST_F(CreateReport, ABatchRunOfAMemorizedReportWritesWhatTheDialogWrites) {
  // Two chapters of the standard template, as Create Report memorizes them.
  int chosen = 0;
  // The number of chosen sections comes back with their text and goes into ContentCount, so the
  // two have to be used together.
  const std::string sections = logtest::TwoChapterSections(&chosen);
  ASSERT_GT(chosen, 0);

  // The log's middle day as the custom range's fields show times.
  char tuesday_time[vxh::kDateTimeTextLen], tuesday[vxh::kDateTimeTextLen], end_time[vxh::kDateTimeTextLen];
  vxh::FormatDateTimeLocal(tuesday_time, tuesday, logtest::kMonday + 86400);
  // One second short of a full day after the start: kMonday + 172799 against kMonday + 86400. Both
  // calls fill the same date buffer, and the second one's date is the one that stays.
  vxh::FormatDateTimeLocal(end_time, tuesday, logtest::kMonday + 2 * 86400 - 1);
  const struct {
    const char* name;
    std::string range;  // the [Range] keys
    const char* file;   // the Save As name in the report's folder
    const char* language;
  } cases[] = {
      {"All of it", "ReportRange=0\r\n", "site.htm", ""},
      {"Tuesday as text", std::string("ReportRange=1\r\nStartTime=") + tuesday_time + "\r\nStopTime=" + end_time +
                              "\r\nStartDate=" + tuesday + "\r\nStopDate=" + tuesday + "\r\n",
       "site.txt", "ENGLISH"},
      // A date the range cannot take: the log's span instead.
      {"Wrong date", "ReportRange=1\r\nStartTime=00:00:00\r\nStopTime=23:59:59\r\nStartDate=13/45/2024\r\n"
                     "StopDate=13/45/2024\r\n",
       "site.htm", ""},
  };

  logtest::BatchScheduler scheduler;
  auto batch = module_->function<FN_VXM_RunBatchCommand>();
  ASSERT_NE(batch, nullptr);
  for (const auto& c : cases) {
    const std::string folder = std::string("same\\") + c.name;
    // Each case writes the same .MSS file and deletes it at its end, so one case's settings cannot
    // be found by the next. The range text ends in its own CR LF, which makes the one after it a
    // blank line between sections.
    const std::string mss = folder_->write(
        "vxm_log\\DATFILES\\0000BA7C.MSS",
        std::string("[General]\r\nDescription=") + c.name + "\r\n\r\n[Range]\r\nOrderBy=0\r\n" + c.range +
            "\r\n[Style]\r\nReportLanguage=" + c.language + "\r\nReportStyle=\r\n\r\n[SaveAs]\r\nSaveReportAs=" +
            folder_->file(folder + "\\" + c.file) + "\r\nSaveToUserName=\r\nSaveToPassword=\r\n\r\n[Content]\r\n" +
            "ContentCount=" + std::to_string(chosen) + "\r\nReportTitle=Same either way\r\n" + sections);
    // CreateDirectoryA makes one level at a time, so parent and child are made in turn. With the
    // folder in place, no question about a missing one can hold up either run.
    CreateDirectoryA(folder_->file("same").c_str(), nullptr);
    CreateDirectoryA(folder_->file(folder).c_str(), nullptr);
    EXPECT_EQ(Run([&](HWND dialog) {
                HWND combo = Control(dialog, IDC_CREATE_MEMORIZED);
                const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(c.name));
                Choose(dialog, IDC_CREATE_MEMORIZED, static_cast<int>(at));
                Click(dialog, IDB_CREATE_START);
              }),
              MR_Done)
        << c.name;
    const auto shown = ReportFiles(*folder_, folder);
    // The dialog's output is moved aside so that the second run writes to the very same paths in
    // an empty folder. Texts that mention a path stay comparable, and no file of the first run can
    // pass for one of the second.
    ASSERT_TRUE(MoveFileA(folder_->file(folder).c_str(), folder_->file(folder + " shown").c_str())) << c.name;
    CreateDirectoryA(folder_->file(folder).c_str(), nullptr);

    const std::string line = std::string("/r \"www.example.com\" \"") + c.name + "\"";
    ASSERT_EQ(batch(nullptr, line.c_str()), MR_Done) << c.name;
    EXPECT_TRUE(scheduler.RunDue()) << c.name;
    const auto self_run = ReportFiles(*folder_, folder);
    // Two empty folders would compare as equal, so the dialog's run has to have written at least
    // two files.
    EXPECT_GT(shown.size(), 1u) << c.name;
    // Asserted, because the loop below uses one index for both lists.
    ASSERT_EQ(self_run.size(), shown.size()) << c.name;
    for (size_t k = 0; k < shown.size(); ++k) {
      EXPECT_EQ(self_run[k].first, shown[k].first) << c.name;
      // The texts are compared inside EXPECT_TRUE, so a difference reports the file's name and
      // does not print two whole reports.
      EXPECT_TRUE(self_run[k].second == shown[k].second) << c.name << ": " << shown[k].first;
    }
    DeleteFileA(mss.c_str());
  }
}

// A log from Thursday 2023-12-28 10:00:00 to Wednesday 2024-02-14 15:30:00
// (UTC), a few hits a day on its first and last days and between.
constexpr time_t kSpanFirst = 1703757600, kSpanLast = 1707924600;

std::string SpanLog() {
  std::string log;
  // Six hits in rising order: two on the first day at 10:00 and 12:00, one in mid January, one on
  // the day before the last, and two on the last day at 14:30 and 15:30.
  const time_t times[] = {kSpanFirst, kSpanFirst + 7200, 1705312800 /* 2024-01-15 10:00 */, kSpanLast - 86400,
                          kSpanLast - 3600, kSpanLast};
  for (time_t t : times) {
    char when[40], line[200];
    // gmtime belongs with the +0000 written after it; local time here would shift the hits and
    // could move them to another day.
    strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
    snprintf(line, sizeof line, "198.51.100.7 - - [%s] \"GET /index.html HTTP/1.1\" 200 900 \"-\" \"Mozilla/5.0\"\n", when);
    log += line;
  }
  return log;
}

// Local midnight of a day (month 1-12), or its last second.
time_t DayStart(int year, int month, int day) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  // With -1, mktime itself works out whether daylight saving applies on that date, so summer and
  // winter days both begin at local midnight.
  t.tm_isdst = -1;
  return mktime(&t);
}
time_t DayEnd(int year, int month, int day) { return DayStart(year, month, day) + 86399; }

TEST_F(CreateReport, EveryRangeShowsItsDatesAndTheLogRangesCountFromTheLog) {
  const std::string log = folder_->write("span\\span.log", SpanLog());
  ASSERT_FALSE(logtest::AddSiteProfile("span.example.com", log).empty());
  vxh::RebuildProfileList(nullptr);
  PROFILE* profile = Profile("span.example.com");
  ASSERT_NE(profile, nullptr);

  struct Shown {
    std::string start_time, start_date, end_time, end_date;
  };
  std::vector<Shown> shown;
  // Both vectors are filled in the order of the combo, so the range number used by the tables
  // below is also the index into them.
  std::vector<std::string> names;
  Run(
      [&](HWND dialog) {
        HWND combo = Control(dialog, IDC_RANGE_COMBO);
        const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int range = 0; range < count; ++range) {
          // Each choice makes the page refill its four fields, so they are read before the next
          // entry is chosen.
          Choose(dialog, IDC_RANGE_COMBO, range);
          char name[100] = "";
          SendMessageA(combo, CB_GETLBTEXT, range, reinterpret_cast<LPARAM>(name));
          names.push_back(name);
          shown.push_back({Text(Control(dialog, IDE_RANGE_START_TIME)), Text(Control(dialog, IDE_RANGE_START_DATE)),
                           Text(Control(dialog, IDE_RANGE_END_TIME)), Text(Control(dialog, IDE_RANGE_END_DATE))});
          if (range == 27) {  // "Last week of log" as the user sees it
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            vxtest::pump_messages(300);
            vxtest::take_screenshot("create_report_range_last_week_of_log");
          }
        }
        Click(dialog, IDCANCEL);
      },
      profile);
  // The tables below index up to 48, so a list of another length has to end the test here.
  ASSERT_EQ(shown.size(), 49u);

  // The ranges of the log: from its last day (25-41) or its first (42-48).
  const struct {
    // The last hit falls on Wednesday 2024-02-14. Weeks run from Sunday to Saturday, so 27 is the
    // 11th to the 17th and 28 the week before it. Range 29 counts seven days ending on the last
    // day, the 8th to the 14th, and 35 counts thirty, from January 16. Quarters work alike: 36 is
    // January to March, 37 the quarter before.
    int range;
    time_t start, end;
  } of_log[] = {
      {0, kSpanFirst, kSpanLast},
      {1, kSpanFirst, kSpanLast},
      {25, DayStart(2024, 2, 14), DayEnd(2024, 2, 14)},
      {26, DayStart(2024, 2, 13), DayEnd(2024, 2, 13)},
      {27, DayStart(2024, 2, 11), DayEnd(2024, 2, 17)},
      {28, DayStart(2024, 2, 4), DayEnd(2024, 2, 10)},
      {29, DayStart(2024, 2, 8), DayEnd(2024, 2, 14)},
      {30, DayStart(2024, 2, 4), DayEnd(2024, 2, 17)},
      {31, DayStart(2024, 1, 28), DayEnd(2024, 2, 10)},
      {32, DayStart(2024, 2, 1), DayEnd(2024, 2, 14)},
      {33, DayStart(2024, 2, 1), DayEnd(2024, 2, 29)},
      {34, DayStart(2024, 1, 1), DayEnd(2024, 1, 31)},
      {35, DayStart(2024, 1, 16), DayEnd(2024, 2, 14)},
      {36, DayStart(2024, 1, 1), DayEnd(2024, 3, 31)},
      {37, DayStart(2023, 10, 1), DayEnd(2023, 12, 31)},
      {38, DayStart(2024, 1, 1), DayEnd(2024, 12, 31)},
      {39, DayStart(2024, 1, 1), DayEnd(2024, 12, 31)},
      {40, DayStart(2023, 1, 1), DayEnd(2023, 12, 31)},
      {41, DayStart(2023, 1, 1), DayEnd(2023, 12, 31)},
      {42, DayStart(2023, 12, 28), DayEnd(2023, 12, 28)},
      {43, DayStart(2023, 12, 24), DayEnd(2023, 12, 30)},
      {44, DayStart(2023, 12, 17), DayEnd(2023, 12, 30)},
      {45, DayStart(2023, 12, 1), DayEnd(2023, 12, 31)},
      {46, DayStart(2023, 10, 1), DayEnd(2023, 12, 31)},
      {47, DayStart(2023, 1, 1), DayEnd(2023, 12, 31)},
      {48, DayStart(2023, 1, 1), DayEnd(2023, 12, 31)},
  };
  for (const auto& c : of_log) {
    char start_time[vxh::kDateTimeTextLen], start_date[vxh::kDateTimeTextLen];
    char end_time[vxh::kDateTimeTextLen], end_date[vxh::kDateTimeTextLen];
    // The expected moments are turned into text by the shared formatter and compared as text. The
    // test therefore holds for whatever date format and time zone the machine uses.
    vxh::FormatDateTimeLocal(start_time, start_date, c.start);
    vxh::FormatDateTimeLocal(end_time, end_date, c.end);
    const Shown& s = shown[c.range];
    EXPECT_EQ(s.start_date + " " + s.start_time, std::string(start_date) + " " + start_time) << names[c.range];
    EXPECT_EQ(s.end_date + " " + s.end_time, std::string(end_date) + " " + end_time) << names[c.range];
  }

  // The ranges of today's calendar (2-24) count from now: never from the
  // log, never from 1970.
  const time_t now = time(nullptr);
  struct tm today = {};
  localtime_s(&today, &now);
  const int year = today.tm_year + 1900;
  for (int range = 2; range <= 24; ++range) {
    const Shown& s = shown[range];
    int h, m, sec, month, day, y;
    vxh::ParseDateTimeText(s.start_time.c_str(), s.start_date.c_str(), &h, &m, &sec, &month, &day, &y);
    // The parsed month and year go into the struct unchanged, so they are on its own scale, with
    // months from 0 and years from 1900. DayStart differs: it takes months from 1 and the full
    // year.
    struct tm start = {sec, m, h, day, month, y};
    start.tm_isdst = -1;
    vxh::ParseDateTimeText(s.end_time.c_str(), s.end_date.c_str(), &h, &m, &sec, &month, &day, &y);
    struct tm end = {sec, m, h, day, month, y};
    end.tm_isdst = -1;
    const time_t from = mktime(&start), to = mktime(&end);
    EXPECT_LE(from, to) << names[range];
    EXPECT_GE(from, DayStart(year - 1, 1, 1)) << names[range] << " " << s.start_date;
    EXPECT_LE(from, now) << names[range] << " " << s.start_date;
    // The end is held against the end of the year and not against now, because a range such as the
    // whole current year (21) stops after today.
    EXPECT_LE(to, DayEnd(year, 12, 31)) << names[range] << " " << s.end_date;
  }
  // A few of them exactly.
  const struct {
    // DayStart counts months from 1, hence the added one in the row for today. For these rows only
    // the dates are compared, not the times.
    int range;
    time_t start, end;
  } calendar[] = {
      {5, DayStart(year, today.tm_mon + 1, today.tm_mday), DayEnd(year, today.tm_mon + 1, today.tm_mday)},
      {21, DayStart(year, 1, 1), DayEnd(year, 12, 31)},
      {23, DayStart(year - 1, 1, 1), DayEnd(year - 1, 12, 31)},
      {24, DayStart(year - 1, 1, 1), DayEnd(year, 12, 31)},
  };
  for (const auto& c : calendar) {
    char start_time[vxh::kDateTimeTextLen], start_date[vxh::kDateTimeTextLen];
    char end_time[vxh::kDateTimeTextLen], end_date[vxh::kDateTimeTextLen];
    vxh::FormatDateTimeLocal(start_time, start_date, c.start);
    vxh::FormatDateTimeLocal(end_time, end_date, c.end);
    EXPECT_EQ(shown[c.range].start_date, start_date) << names[c.range];
    EXPECT_EQ(shown[c.range].end_date, end_date) << names[c.range];
  }
  // Removes the profile again and rebuilds the list, so later tests find the suite's own profiles.
  module_->function<FN_VXM_DeleteProfile>()(nullptr, profile);
  vxh::RebuildProfileList(nullptr);
}

TEST_F(CreateReport, AReportAsksBeforeItsSideFilesReplaceAnotherReport) {
  // Another profile's HTML report under the same base name.
  const std::string other = folder_->write("shared\\REPORT.HTM", "another profile's report");
  // The typed file does not exist yet. What is in the way is REPORT.HTM, which a text report
  // writes beside its own file, so the question has to come from that name.
  const std::string typed = folder_->file("shared\\REPORT.TXT");
  const struct {
    int answer;
    // No comes first, while the other report is still intact; the Yes run replaces it, and the
    // refusal could not be checked after that.
    bool written;
  } cases[] = {{IDNO, false}, {IDYES, true}};
  for (const auto& c : cases) {
    boxes_->clear();
    boxes_->set_answer(c.answer);
    const INT_PTR result = Run([&](HWND dialog) {
      Choose(dialog, IDC_FORMAT_TYPE, 4);
      SetText(dialog, IDE_SAVE_TO_NAME, typed);
      Click(dialog, IDB_CREATE_START);
    });
    // Restored before the assertions, since a failing ASSERT leaves the test and would hand the
    // Yes or No on to the next one.
    boxes_->set_answer(IDOK);
    ASSERT_FALSE(boxes_->boxes().empty());
    EXPECT_NE(boxes_->boxes()[0].text.find(other), std::string::npos) << boxes_->boxes()[0].text;
    EXPECT_NE(boxes_->boxes()[0].text.find("Do you want to replace them?"), std::string::npos);
    EXPECT_EQ(result, c.written ? MR_Done : MR_Failed);
    EXPECT_EQ(Exists(typed), c.written);
    EXPECT_EQ(folder_->read("shared\\REPORT.HTM") == "another profile's report", !c.written);
  }
}

TEST_F(CreateReport, TheSaveAsPageShowsWhereTheReportIsWritten) {
  const std::string reports = folder_->file("Reports\\Web Analysis\\");
  const struct {
    const char* typed;
    int type;
    std::string written;
  } cases[] = {
      {".\\weekly\\site.htm", 0, reports + "weekly\\site.htm"},
      {"REPORT", 4, reports + "REPORT.TXT"},
  };
  std::vector<std::string> shown;
  std::string example, mail_line;
  Run([&](HWND dialog) {
    // The tab has to be on screen for the picture and for the visibility check below:
    // IsWindowVisible is false for any control on a hidden page, which would make that check pass
    // for nothing.
    ShowTab(dialog, 2);
    for (const auto& c : cases) {
      Choose(dialog, IDC_FORMAT_TYPE, c.type);
      SetText(dialog, IDE_SAVE_TO_NAME, c.typed);
      // Read right after typing, without Start: the line has to follow the edit field and the
      // format as they change.
      shown.push_back(Text(Control(dialog, IDT_SAVE_TO_WRITTEN)));
    }
    example = Text(Control(dialog, IDT_SAVE_TO_EXAMPLE));
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    vxtest::pump_messages(300);
    vxtest::take_screenshot("create_report_save_to_written");
    Choose(dialog, IDC_SAVE_TO_KIND, 2);
    mail_line = IsWindowVisible(Control(dialog, IDT_SAVE_TO_WRITTEN)) ? "shown" : "";
    Click(dialog, IDCANCEL);
  });
  ASSERT_EQ(shown.size(), 2u);
  for (size_t k = 0; k < shown.size(); ++k)
    EXPECT_EQ(shown[k], "The report is written to:\r\n" + cases[k].written) << cases[k].typed;
  EXPECT_EQ(example, "Example: c:\\websrvr\\report.htm");
  EXPECT_EQ(mail_line, "");
}

TEST_F(CreateReport, DeletingAMemorizedReportThatASchedulesRunsSaysSoAndAsks) {
  const std::string name = "Nightly for the schedule";
  const std::string mss = folder_->write("vxm_log\\DATFILES\\0000DE1E.MSS",
                                         "[General]\r\nDescription=" + name + "\r\n\r\n[Range]\r\nReportRange=0\r\n");
  // This schedule refers to the memorized report by its name in the Memorized key, and the warning
  // is expected to count it and to quote its SetDescription.
  const std::string las = folder_->write(
      "vxm_log\\datfiles\\log0077.las",
      "[Main]\r\nVersion=256\r\nActive=1\r\nActivityType=3\r\nRemote=0\r\nMemorized=" + name +
          "\r\nSetDescription=www.example.com\r\n");
  std::vector<std::string> asked;
  bool kept_after_no = false;
  Run([&](HWND dialog) {
    // No has to be tried first: the report must survive it to be chosen and deleted with Yes in
    // the second pass.
    for (int answer : {IDNO, IDYES}) {
      HWND combo = Control(dialog, IDC_CREATE_MEMORIZED);
      const LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, 0, reinterpret_cast<LPARAM>(name.c_str()));
      Choose(dialog, IDC_CREATE_MEMORIZED, static_cast<int>(at));
      boxes_->clear();
      boxes_->set_answer(answer);
      // Sent, so the question has been answered and the deletion carried out or dropped when this
      // returns. The file can then be checked at once.
      SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDB_CREATE_DELETE, BN_CLICKED), 0);
      asked.push_back(boxes_->boxes().empty() ? "" : boxes_->boxes().back().text);
      if (answer == IDNO) kept_after_no = Exists(mss);
    }
    boxes_->set_answer(IDOK);
    Click(dialog, IDCANCEL);
  });
  ASSERT_EQ(asked.size(), 2u);
  for (const std::string& text : asked) {
    EXPECT_NE(text.find("\"" + name + "\" is used by 1 scheduled report(s) (www.example.com)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Delete it anyway?"), std::string::npos) << text;
  }
  EXPECT_TRUE(kept_after_no);
  EXPECT_FALSE(Exists(mss));
  DeleteFileA(las.c_str());
}

TEST_F(CreateReport, TheMemorizeNameStartsEmptyAndTakesNoNameThatCannotBeKept) {
  std::string offered;
  std::vector<std::string> refused;
  bool still_open = false;
  Run([&](HWND dialog) {
    Choose(dialog, IDC_CREATE_MEMORIZED, 0);  // "<< None Selected >>"
    Click(dialog, IDB_CREATE_MEMORIZE);
    vxtest::WindowQuery query;
    query.title = "Memorize Report...";
    query.process_id = GetCurrentProcessId();
    HWND box = vxtest::wait_for_window(query, 20000);
    if (!box) return;
    offered = Text(Control(box, IDE_MEMORIZE_NAME));
    // The placeholder as shown, the same in another case, and blanks alone. All three go into the
    // same box, which works only because a refusal leaves it open.
    for (const char* name : {"<< None Selected >>", "<< none selected >>", "   "}) {
      const size_t before = boxes_->boxes().size();
      SetText(box, IDE_MEMORIZE_NAME, name);
      SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDB_MEMORIZE_SAVE, BN_CLICKED), 0);
      // An empty string is stored when no box came up, so the comparison fails instead of reading
      // an older refusal again.
      refused.push_back(boxes_->boxes().size() > before ? boxes_->boxes().back().text : "");
    }
    still_open = IsWindow(box) != FALSE;
    Click(box, IDB_MEMORIZE_CANCEL);
    vxtest::wait_window_gone(box, 20000);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(offered, "");
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0], "\"<< None Selected >>\" cannot be used as a memorized report name. Please enter another name.");
  EXPECT_EQ(refused[1], "\"<< none selected >>\" cannot be used as a memorized report name. Please enter another name.");
  EXPECT_EQ(refused[2], "Please enter a memorized report name.");
  EXPECT_TRUE(still_open);
}

TEST_F(CreateReport, AMissingLogIsOneErrorNamingTheFile) {
  const std::string missing = folder_->file("nowhere\\gone.log");
  ASSERT_FALSE(logtest::AddSiteProfile("gone.example.com", missing).empty());
  vxh::RebuildProfileList(nullptr);
  PROFILE* profile = Profile("gone.example.com");
  ASSERT_NE(profile, nullptr);
  // Writing this file makes the target folder exist, so the missing log is the one thing left that
  // can raise a message.
  folder_->write("gone\\readme.txt", "the report's folder");
  boxes_->clear();
  const INT_PTR result = Run(
      [&](HWND dialog) {
        SetText(dialog, IDE_SAVE_TO_NAME, folder_->file("gone\\site.htm"));
        Click(dialog, IDB_CREATE_START);
      },
      profile);
  EXPECT_NE(result, MR_Done);
  ASSERT_EQ(boxes_->boxes().size(), 1u) << boxes_->boxes().back().text;
  EXPECT_NE(boxes_->boxes()[0].text.find(missing), std::string::npos) << boxes_->boxes()[0].text;
  EXPECT_FALSE(Exists(folder_->file("gone\\site.htm")));
  module_->function<FN_VXM_DeleteProfile>()(nullptr, profile);
  vxh::RebuildProfileList(nullptr);
}

TEST_F(CreateReport, ContentNumbersAreCutToTheirLimits) {
  std::vector<std::string> seen;
  Run([&](HWND dialog) {
    HWND list = Control(dialog, IDC_CONTENT_LIST);
    HWND page = GetParent(list);
    const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    bool graph_done = false, list_done = false;
    for (int r = 0; r < rows && !(graph_done && list_done); ++r) {
      // Focusing and selecting the row makes the page show that row's numbers in its edit fields,
      // which the next steps then overwrite.
      LVITEMA item = {};
      item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
      item.state = LVIS_FOCUSED | LVIS_SELECTED;
      SendMessageA(list, LVM_SETITEMSTATE, r, reinterpret_cast<LPARAM>(&item));
      const int state = static_cast<int>(SendMessageA(list, LVM_GETITEMSTATE, r, LVIS_STATEIMAGEMASK) >> 12);
      // Rows with state image 2 are graphs, limited to 24 elements: 30 typed becomes 24. List rows
      // have image 4; there 6000 is cut to 5000 and a sub-count of 0 is raised to 1, so both ends
      // are tried. The loop stops once one row of each kind is done.
      if (state == 2 && !graph_done) {
        SetText(page, IDE_CONTENT_ELEMENTS, "30");
        seen.push_back("graph " + Text(Control(dialog, IDE_CONTENT_ELEMENTS)));
        graph_done = true;
      } else if (state == 4 && !list_done && IsWindowEnabled(Control(dialog, IDE_CONTENT_SUB))) {
        SetText(page, IDE_CONTENT_ELEMENTS, "6000");
        SetText(page, IDE_CONTENT_SUB, "0");
        seen.push_back("list " + Text(Control(dialog, IDE_CONTENT_ELEMENTS)) + " " +
                       Text(Control(dialog, IDE_CONTENT_SUB)));
        list_done = true;
      }
    }
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"graph 24", "list 5000 1"}));
}

// The scheduler's New button: Create Report memorizes a report for the
// chosen profile without running it, and the event then offers it.
TEST_F(CreateReport, TheScheduleDialogsNewButtonMemorizesAReportForTheEvent) {
  const std::string name = "Monthly for the scheduler";
  std::string offered, memorize_caption;
  bool buttons_hidden = true;
  // Run cannot be used here, since another function opens the dialog. The arrangement is the same:
  // the call below blocks this thread while the second one plays the user.
  std::thread person([&] {
    vxtest::WindowQuery query;
    query.title = "Schedule Report";
    query.process_id = GetCurrentProcessId();
    query.visible_only = true;
    HWND schedule = vxtest::wait_for_window(query, 30000);
    if (!schedule) return;
    Sleep(300);  // the memorized list is filled after opening
    Click(schedule, IDB_SCHEDULE_NEW);
    // The query is used again with just the title changed; process and visibility still apply.
    query.title = "Create Memorized Report (www.example.com)";
    if (HWND dialog = vxtest::wait_for_window(query, 30000)) {
      memorize_caption = Text(Control(dialog, IDB_CREATE_START));
      buttons_hidden = IsWindowVisible(Control(dialog, IDB_CREATE_MEMORIZE)) == FALSE;
      SetText(dialog, IDE_CREATE_MEMORIZED_NAME, name);
      Click(dialog, IDB_CREATE_START);
      // The new dialog has to be gone before the schedule's list is looked at. ChosenMemorized
      // then allows for the time the refill takes.
      vxtest::wait_window_gone(dialog, 20000);
    }
    offered = ChosenMemorized(schedule, name);
    vxtest::take_screenshot("log_schedule_dialog_after_new");
    Click(schedule, IDCANCEL);
  });
  SCHEDULE_EVENT* out = nullptr;
  const INT_PTR result = module_->function<FN_PSL_EditScheduledEvent>()(nullptr, nullptr, &out);
  person.join();
  EXPECT_EQ(result, MR_Cancelled);
  EXPECT_EQ(memorize_caption, "&Memorize");
  EXPECT_TRUE(buttons_hidden);  // no memorized-report buttons in this mode
  EXPECT_EQ(offered, name) << (boxes_->boxes().empty() ? "" : boxes_->boxes().back().text);
  // Memorized, not run: a settings file and no report.
  bool found = false;
  WIN32_FIND_DATAA file;
  HANDLE h = FindFirstFileA(folder_->file("vxm_log\\DATFILES\\*.MSS").c_str(), &file);
  if (h != INVALID_HANDLE_VALUE) {
    // Every .MSS file is read, because memorized reports of earlier tests may still be in the
    // folder and the file's own name is not known here.
    do found |= folder_->read(std::string("vxm_log\\DATFILES\\") + file.cFileName).find("Description=" + name) !=
                std::string::npos;
    while (FindNextFileA(h, &file));
    FindClose(h);
  }
  EXPECT_TRUE(found);
}

// The scheduler's New button keeps names as the memorize dialog does: a
// name in use is refused (the memorized report stays as it was), and a
// longer name is cut to what is stored, so the event names what was kept.
TEST_F(CreateReport, TheScheduleDialogsNewButtonRefusesANameInUseAndKeepsWhatItStores) {
  const std::string taken = "Weekly for the scheduler";
  const std::string kept = folder_->write("vxm_log\\DATFILES\\00000031.MSS",
                                          "[General]\r\nDescription=" + taken + "\r\n");
  // Cut to 39 characters this becomes "A name longer than the thirty-nine lett", which is what the
  // schedule dialog is expected to offer.
  const std::string typed = "A name longer than the thirty-nine letters a memorized report keeps";
  std::string offered;
  size_t boxes_after_taken = 0;
  const size_t boxes_before = boxes_->boxes().size();
  std::thread person([&] {
    vxtest::WindowQuery query;
    query.title = "Schedule Report";
    query.process_id = GetCurrentProcessId();
    query.visible_only = true;
    HWND schedule = vxtest::wait_for_window(query, 30000);
    if (!schedule) return;
    Sleep(300);
    Click(schedule, IDB_SCHEDULE_NEW);
    query.title = "Create Memorized Report (www.example.com)";
    if (HWND dialog = vxtest::wait_for_window(query, 30000)) {
      SetText(dialog, IDE_CREATE_MEMORIZED_NAME, taken);
      // Waits for the refusal to be answered, so the box count on the next line includes it. The
      // same dialog stays open and takes the second name.
      ClickAndWait(dialog, IDB_CREATE_START);
      boxes_after_taken = boxes_->boxes().size();
      SetText(dialog, IDE_CREATE_MEMORIZED_NAME, typed);
      Click(dialog, IDB_CREATE_START);
      vxtest::wait_window_gone(dialog, 20000);
    }
    offered = ChosenMemorized(schedule, typed.substr(0, 39));
    Click(schedule, IDCANCEL);
  });
  SCHEDULE_EVENT* out = nullptr;
  module_->function<FN_PSL_EditScheduledEvent>()(nullptr, nullptr, &out);
  person.join();
  // Exactly one new box, and asserted, because the old count is used below as the index of that
  // box.
  ASSERT_EQ(boxes_after_taken, boxes_before + 1);
  EXPECT_NE(boxes_->boxes()[boxes_before].text.find("already in use"), std::string::npos)
      << boxes_->boxes()[boxes_before].text;
  // The whole file is compared, so a refusal that still rewrote any part of the memorized report
  // would show.
  EXPECT_EQ(folder_->read("vxm_log\\DATFILES\\00000031.MSS"), "[General]\r\nDescription=" + taken + "\r\n");
  EXPECT_EQ(offered, typed.substr(0, 39));
  DeleteFileA(kept.c_str());
}

TEST_F(CreateReport, EveryTabIsPhotographed) {
  Run([&](HWND dialog) {
    SendMessageA(dialog, WM_NULL, 0, 0);
    // In the order of the tabs, since the loop uses one index for the tab and for the picture's
    // name.
    const char* const names[] = {"range", "format", "save_to", "style", "content"};
    for (int tab = 0; tab < 5; ++tab) {
      ShowTab(dialog, tab);
      // A custom range is chosen on the first tab before its picture is taken.
      if (tab == 0) Choose(dialog, IDC_RANGE_COMBO, 1);
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      vxtest::pump_messages(300);
      vxtest::take_screenshot(std::string("create_report_") + names[tab]);
    }
    Click(dialog, IDCANCEL);
  });
}

// The recorder program registered where Excel is looked for, for the life
// of the object.
class ExcelStandIn {
 public:
  // Copies the recorder under Excel's name and registers its path. The folder is kept by reference
  // and has to outlive this object, as the suite's folder does.
  ExcelStandIn(const vxtest::TempFolder& folder, const std::string& rel)
      : folder_(folder), rel_(rel), program_(folder.file(rel)) {
    const std::string& program = program_;
    CreateDirectoryA(program.substr(0, program.find_last_of('\\')).c_str(), nullptr);
    CopyFileA(vxtest::test_bin_file("url_recorder.exe").c_str(), program.c_str(), FALSE);
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
    // The length of a REG_SZ value includes the closing zero, hence the added one.
    RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                   static_cast<DWORD>(program.size() + 1));
  }
  ~ExcelStandIn() {
    RegCloseKey(key_);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKey);
  }
  // What Excel was started with, once it was.
  std::string Recorded() const {
    const std::string rel = rel_.substr(0, rel_.find_last_of('\\') + 1) + "url_recorder.txt";
    return Exists(folder_.file(rel)) ? folder_.read(rel) : "";
  }

 private:
  static constexpr char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\EXCEL.EXE";
  const vxtest::TempFolder& folder_;
  std::string rel_, program_;
  HKEY key_ = nullptr;
};

// The value of a key of an INI file.
std::string IniValue(const std::string& ini, const std::string& section, const char* key) {
  char value[600] = "";
  // A missing file, section or key gives an empty string, which callers use as a sign of its own.
  // Values longer than 599 characters are cut.
  GetPrivateProfileStringA(section.c_str(), key, "", value, sizeof value, ini.c_str());
  return value;
}

// The lines of a file, without their CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  // A closing CR LF adds no empty line: "a", CR LF, "b", CR LF gives two entries, and so does the
  // same text without the last CR LF. Empty text gives none.
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// The log holds 400 hits ten minutes apart from Monday 01:00: 138 on
// Monday, 144 on Tuesday, 118 on Wednesday (as the HTML report counts them).
constexpr char kWeekdaySheet[] = "Activity by Day of the Week";
// Name of the day, hits, share and sessions. The shares are of 400 hits: 138 is 34.5%, 144 is 36%
// with no decimals shown, and 118 is 29.5%.
const char* const kWeekdayRows[] = {"Mon, 138, 34.5%, 138", "Tue, 144, 36%, 144", "Wed, 118, 29.5%, 118"};

TEST_F(CreateReport, AnExcelReportHandsExcelItsTablesChartsAndText) {
  CreateDirectoryA(folder_->file("excel").c_str(), nullptr);
  const ExcelStandIn excel(*folder_, "Office\\EXCEL.EXE");
  const std::string report = folder_->file("excel\\traffic report.XLS");
  std::atomic<bool> answered{false};
  const INT_PTR result = Run([&](HWND dialog) {
    Choose(dialog, IDC_FORMAT_TYPE, 2);
    SetText(dialog, IDE_SAVE_TO_NAME, report);
    Click(dialog, IDB_CREATE_START);
    // The macro workbook's part: once Excel runs, all tables are done.
    vxtest::WindowQuery query;
    query.title = "Microsoft Excel Report";
    query.process_id = GetCurrentProcessId();
    // Waits up to two minutes for the recorder's file to appear, because the program is started
    // late in the run, after the pages and tables.
    for (int k = 0; k < 1200 && excel.Recorded().empty(); ++k) Sleep(100);
    // The recorder runs no workbook, so the driver posts the message to the progress window in its
    // place.
    if (HWND progress = vxtest::wait_for_window(query, 20000)) {
      PostMessageA(progress, 10001, 100, 1);
      answered = true;
    }
  });
  EXPECT_EQ(result, MR_Done) << (boxes_->boxes().empty() ? "" : boxes_->boxes().back().text);
  EXPECT_TRUE(answered.load());
  EXPECT_EQ(excel.Recorded(), "\"" + folder_->file("Office\\EXCEL.EXE") + "\" /r \"" + folder_->path() +
                                  "\\Base\\Template\\VX_XL95.XLS\" /e");

  // The HTML stays as .HTM beside its text version; the .XLS name is gone.
  EXPECT_TRUE(Exists(folder_->file("excel\\traffic report.HTM")));
  EXPECT_FALSE(Exists(folder_->file("excel\\traffic report.XLS")));
  const std::string text = folder_->read("excel\\traffic report.TXT");

  // The control file beside Excel lists every table and metafile chart.
  const std::string ini = folder_->file("Office\\VX_EXCEL.INI");
  EXPECT_EQ(IniValue(ini, "Vexlanes", "Output"), report);
  EXPECT_EQ(IniValue(ini, "Vexlanes", "ReportsDir"), folder_->file("excel"));
  const int items = atoi(IniValue(ini, "Vexlanes", "NumTables").c_str());
  int tables = 0, charts = 0;
  std::string weekdays;
  // The sections are numbered from 1, and tables and charts share one numbering, so the numbers of
  // the tables may have gaps.
  for (int n = 1; n <= items; ++n) {
    const std::string section = std::to_string(n);
    const std::string image = IniValue(ini, section, "Image");
    // An Image key marks a chart, and the rest of the loop then does not apply to it. Sections
    // without that key are tables.
    if (!image.empty()) {
      ++charts;
      EXPECT_EQ(_stricmp(image.substr(image.size() - 4).c_str(), ".wmf"), 0) << image;
      EXPECT_TRUE(Exists(folder_->file("excel\\" + image))) << image;
      continue;
    }
    ++tables;
    char name[16];
    // The first six letters of the report's name and the section number in two digits: section 3
    // of "traffic report" is traffi03.CMA.
    snprintf(name, sizeof name, "traffi%02d.CMA", n);
    EXPECT_EQ(IniValue(ini, section, "File"), name);
    const std::string cma = folder_->read(std::string("excel\\") + name);
    // Every row has the table's columns; the title row is the first line.
    const size_t columns = std::stoul(IniValue(ini, section, "NumColumns"));
    const std::vector<std::string> lines = Lines(cma);
    // A header row is one more line in the file than NumRows counts.
    const size_t titles = IniValue(ini, section, "BoldFaceHeader") == "1" ? 1 : 0;
    EXPECT_GE(lines.size(), std::stoul(IniValue(ini, section, "NumRows")) + titles) << name;
    for (size_t k = 0; k + 1 < lines.size(); ++k) {
      size_t cells = 1;
      // Counts the separators and adds one: "Mon, 138, 34.5%, 138" has three and so four cells.
      // The search resumes two characters on, past the separator just found.
      for (size_t at = lines[k].find(", "); at != std::string::npos; at = lines[k].find(", ", at + 2)) ++cells;
      EXPECT_EQ(cells, columns) << name << ": " << lines[k];
    }
    // The table's name is its number, a dash and the first 24 letters of the title, so section 3
    // would be "3 - Activity by Day of the W". The number varies with the report's contents, which
    // is why the sheet is looked for and not assumed.
    if (IniValue(ini, section, "Table") == section + " - " + std::string(kWeekdaySheet).substr(0, 24)) weekdays = cma;
  }
  EXPECT_GT(tables, 15);
  EXPECT_GT(charts, 10);
  ASSERT_FALSE(weekdays.empty());
  const std::vector<std::string> rows = Lines(weekdays);
  // At least nine lines: the title row, seven days and one more.
  ASSERT_GE(rows.size(), 9u);
  EXPECT_EQ(rows[0], "Day, Hits, % of Hits, User Sessions");
  // Each row is searched with its line ends on both sides, so a longer row that merely contains it
  // does not count.
  for (const char* row : kWeekdayRows) EXPECT_NE(weekdays.find(std::string("\r\n") + row + "\r\n"), std::string::npos) << row;
  EXPECT_NE(text.find(std::string("-------->> ") + kWeekdaySheet + " <<--------\r\n" + rows[0] + "\r\n" + std::string(60, '-')),
            std::string::npos);
}

TEST_F(CreateReport, CommaAndTextReportsKeepTheHtmlBesideTheirTables) {
  CreateDirectoryA(folder_->file("plain").c_str(), nullptr);
  // Either format leaves the same set of files. For sums.CMA these are sums.HTM, sums01.CMA for
  // the first table, and sums.TXT with all tables as text; short stems such as these are kept
  // whole in the table's name.
  for (const auto& [type, name] : {std::pair<int, std::string>{3, "sums.CMA"}, {4, "notes.TXT"}}) {
    const INT_PTR result = Run([&](HWND dialog) {
      Choose(dialog, IDC_FORMAT_TYPE, type);
      SetText(dialog, IDE_SAVE_TO_NAME, folder_->file("plain\\" + name));
      Click(dialog, IDB_CREATE_START);
    });
    EXPECT_EQ(result, MR_Done) << name;
    const std::string stem = name.substr(0, name.find('.'));
    EXPECT_TRUE(Exists(folder_->file("plain\\" + stem + ".HTM"))) << name;
    EXPECT_TRUE(Exists(folder_->file("plain\\" + stem + "01.CMA"))) << name;
    const std::string text = folder_->read("plain\\" + stem + ".TXT");
    EXPECT_NE(text.find("-------->> Activity by Day of the Week <<--------"), std::string::npos) << name;
    for (const char* row : kWeekdayRows) EXPECT_NE(text.find(std::string("\r\n") + row + "\r\n"), std::string::npos) << row;
  }
}

TEST_F(CreateReport, OverlappingLogsAreNoticedUntilTheUserSaysEnough) {
  PROFILE* profile = Profile("overlap.example.com");
  // The notice is driven here, not answered like a message box.
  delete boxes_;
  // Null until the new catcher is made below. Nothing in between may use it, and Run does not.
  boxes_ = nullptr;
  // The report is shown at the end; when the browser does not start, the
  // message that says so is answered as the catcher would.
  std::unique_ptr<WindowAnswerer> viewerMissing(new WindowAnswerer("Vexlanes", IDOK));
  std::string intro, shot;
  bool checked_at_start = true;
  INT_PTR result = Run(
      [&](HWND dialog) {
        SetText(dialog, IDE_SAVE_TO_NAME, folder_->file("overlap\\site.htm"));
        Click(dialog, IDB_CREATE_START);
        vxtest::WindowQuery query;
        query.title = "Log File Times Overlap";
        query.process_id = GetCurrentProcessId();
        query.visible_only = true;
        HWND notice = vxtest::wait_for_window(query, 60000);
        if (!notice) return;
        vxtest::pump_messages(300);
        shot = vxtest::take_screenshot("overlap_notice");
        intro = vxtest::window_text(GetDlgItem(notice, IDT_OVERLAP_INTRO));
        HWND check = GetDlgItem(notice, IDX_OVERLAP_DONT_SHOW);
        // Read before the click, which toggles the box. The click is sent, so the box is checked
        // by the time OK is posted.
        checked_at_start = SendMessageA(check, BM_GETCHECK, 0, 0) == BST_CHECKED;
        SendMessageA(check, BM_CLICK, 0, 0);
        vxtest::post_command(notice, IDOK);
        vxtest::wait_window_gone(notice, 20000);
      },
      profile);
  // Stopped before the new catcher is made, so the two do not both answer the same message. Later
  // tests and the suite's end rely on the catcher being there again.
  viewerMissing.reset();
  boxes_ = new vxtest::MessageBoxCatcher;
  EXPECT_EQ(result, MR_Done);
  EXPECT_EQ(intro, "The log files specified have starting and ending times that overlap.");
  EXPECT_FALSE(checked_at_start);
  EXPECT_TRUE(Exists(folder_->file("overlap\\site.htm")));

  // The choice was saved with the profile.
  HMODULE engine = GetModuleHandleA("Quillan.dll");
  auto path_of = reinterpret_cast<decltype(&::GenerateCyberFilePath)>(
      reinterpret_cast<void*>(GetProcAddress(engine, "GenerateCyberFilePath")));
  auto read = reinterpret_cast<decltype(&::ReadCyberFile)>(reinterpret_cast<void*>(GetProcAddress(engine, "ReadCyberFile")));
  auto make = reinterpret_cast<decltype(&::AnalysisProfile_New)>(reinterpret_cast<void*>(GetProcAddress(engine, "AnalysisProfile_New")));
  auto release = reinterpret_cast<decltype(&::AnalysisProfile_Free)>(reinterpret_cast<void*>(GetProcAddress(engine, "AnalysisProfile_Free")));
  char file[MAX_PATH] = "";
  path_of(file, static_cast<AnalysisProfile*>(profile->ModuleProfile));
  // Filled from the file on disk into a fresh object, so the check proves what was saved and not
  // what the running profile holds. It is made and released by the engine's own functions, which
  // keeps both on the same heap.
  AnalysisProfile* saved = make();
  read(file, saved);
  EXPECT_EQ(saved->DontShowOverlapMsg, 1) << file;
  release(saved);

  // The next report of that profile runs without the notice.
  int noticed = 0;
  {
    // Should the notice appear after all, the watcher closes it and counts it, so the test fails
    // on the count instead of hanging. The count is read inside the block, while the watcher still
    // exists.
    const WindowAnswerer watcher("Log File Times Overlap", IDOK);
    result = Run([&](HWND dialog) { Click(dialog, IDB_CREATE_START); }, profile);
    noticed = watcher.answered();
  }
  EXPECT_EQ(result, MR_Done);
  EXPECT_EQ(noticed, 0);
}

}  // namespace
