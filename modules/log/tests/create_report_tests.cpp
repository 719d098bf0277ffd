// The Create Report dialog as a user drives it: opened by the module's
// report function from a copy of the installed product, its pages filled
// through their controls from a second thread, Start pressed, and the
// report files, memorized reports and messages checked.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "create_ids.h"
#include "schedule_ids.h"
#include "host_state.h"
#include "modules.h"
#include "profile_list.h"
#include "quillan.h"
#include "vx_testkit.h"

namespace {

constexpr time_t kMonday = 1709510400;  // 2024-03-04 00:00:00 UTC

std::string SiteLog(int count) {
  std::string log;
  for (int k = 0; k < count; ++k) {
    const time_t t = kMonday + 3600 + k * 600;
    char when[40];
    strftime(when, sizeof when, "%d/%b/%Y:%H:%M:%S +0000", gmtime(&t));
    char line[300];
    snprintf(line, sizeof line, "198.51.100.%d - - [%s] \"GET /dir%d/page%02d.html HTTP/1.1\" 200 %d \"-\" \"Mozilla/5.0\"\n",
             10 + k % 23, when, k % 4, k % 17, 1000 + k % 700);
    log += line;
  }
  return log;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A control of the dialog or of one of its pages, by id.
HWND Control(HWND dialog, int id, int page_template_control = 0) {
  struct Search {
    int id;
    int beside;
    HWND found;
  } search = {id, page_template_control, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (GetDlgCtrlID(child) != s->id) return TRUE;
        if (s->beside && !GetDlgItem(GetParent(child), s->beside)) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Text(HWND control) {
  char text[512] = "";
  SendMessageA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
  SendMessageA(Control(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Selects a combo entry as a user does: the selection, then its notice.
void Choose(HWND dialog, int id, int entry) {
  HWND combo = Control(dialog, id);
  SendMessageA(combo, CB_SETCURSEL, entry, 0);
  SendMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

int Selected(HWND dialog, int id) { return static_cast<int>(SendMessageA(Control(dialog, id), CB_GETCURSEL, 0, 0)); }

void Click(HWND dialog, int id) {
  HWND button = Control(dialog, id);
  PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

void ShowTab(HWND dialog, int tab) {
  HWND tabs = Control(dialog, IDC_CREATE_TABS);
  NMHDR change = {tabs, static_cast<UINT_PTR>(IDC_CREATE_TABS), static_cast<UINT>(TCN_SELCHANGING)};
  SendMessageA(dialog, WM_NOTIFY, IDC_CREATE_TABS, reinterpret_cast<LPARAM>(&change));
  SendMessageA(tabs, TCM_SETCURSEL, tab, 0);
  change.code = static_cast<UINT>(TCN_SELCHANGE);
  SendMessageA(dialog, WM_NOTIFY, IDC_CREATE_TABS, reinterpret_cast<LPARAM>(&change));
}

class CreateReport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    boxes_ = new vxtest::MessageBoxCatcher;
    folder_ = new vxtest::TempFolder;
    folder_->copy_product();
    vxh::host().profiles.clear();
    if (vxh::LoadModules(folder_->path())) module_ = vxh::FindModuleByKind(MK_WebLog);
    if (!module_) return;
    const std::string log = folder_->write("logs\\site.log", SiteLog(400));
    HMODULE engine = GetModuleHandleA("Quillan.dll");
    auto make = reinterpret_cast<decltype(&::AnalysisProfile_New)>(reinterpret_cast<void*>(GetProcAddress(engine, "AnalysisProfile_New")));
    auto add = reinterpret_cast<decltype(&::ServerList_AddServer)>(reinterpret_cast<void*>(GetProcAddress(engine, "ServerList_AddServer")));
    auto create = reinterpret_cast<decltype(&::RIR_CreateCyberEntry)>(reinterpret_cast<void*>(GetProcAddress(engine, "RIR_CreateCyberEntry")));
    auto release = reinterpret_cast<decltype(&::AnalysisProfile_Free)>(reinterpret_cast<void*>(GetProcAddress(engine, "AnalysisProfile_Free")));
    AnalysisProfile* p = make();
    lstrcpynA(p->Description, "www.example.com", sizeof p->Description);
    lstrcpynA(p->HomePageBaseDir, "http://www.example.com/", sizeof p->HomePageBaseDir);
    lstrcpynA(p->HomePageDefaults, "index.html", sizeof p->HomePageDefaults);
    p->DNSLookup = 0;
    add(&p->Servers, "", log.c_str(), "", "");
    create(p);
    release(p);
    vxh::RebuildProfileList(nullptr);
  }
  static void TearDownTestSuite() {
    vxh::host().profiles.clear();
    vxh::ShutDownModules();
    delete folder_;
    delete boxes_;
    module_ = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(module_, nullptr);
    ASSERT_EQ(vxh::host().profiles.size(), 1u);
  }

  // Opens Create Report through the report function and hands the dialog
  // to `user` on another thread; the function's answer.
  INT_PTR Run(const std::function<void(HWND)>& user) {
    std::atomic<bool> seen{false};
    std::thread person([&] {
      vxtest::WindowQuery query;
      query.title = "Create Report (www.example.com)";
      query.process_id = GetCurrentProcessId();
      query.visible_only = true;
      if (HWND dialog = vxtest::wait_for_window(query, 30000)) {
        seen = true;
        user(dialog);
      }
    });
    auto generate = module_->function<FN_PSL_GenerateReport>();
    const INT_PTR result = generate(nullptr, vxh::host().profiles[0], 1);
    person.join();
    EXPECT_TRUE(seen.load());
    return result;
  }

  // The next "Memorize Report..." box gets a name and Save.
  static void NameIt(const std::string& name) {
    vxtest::WindowQuery query;
    query.title = "Memorize Report...";
    query.process_id = GetCurrentProcessId();
    HWND box = vxtest::wait_for_window(query, 20000);
    ASSERT_NE(box, nullptr);
    SetText(box, IDE_MEMORIZE_NAME, name);
    Click(box, IDB_MEMORIZE_SAVE);
    vxtest::wait_window_gone(box, 20000);
  }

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
  } cases[] = {{1, "site.DOC"}, {2, "site.XLS"}, {4, "site.TXT"}, {0, "site.htm"}};  // htm is a listed HTML type
  for (const auto& c : cases) {
    const std::string typed = folder_->file("formats\\site.htm");
    std::string shown;
    const INT_PTR result = Run([&](HWND dialog) {
      SetText(dialog, IDE_SAVE_TO_NAME, typed);
      Choose(dialog, IDC_FORMAT_TYPE, c.type);
      shown = Text(Control(dialog, IDE_SAVE_TO_NAME));
      Click(dialog, IDB_CREATE_START);
    });
    EXPECT_EQ(result, MR_Done) << c.file << (boxes_->boxes().empty() ? "" : " " + boxes_->boxes().back().text);
    EXPECT_EQ(shown, folder_->file(std::string("formats\\") + c.file));
    EXPECT_TRUE(Exists(folder_->file(std::string("formats\\") + c.file))) << c.file;
  }
  // The HTML report comes with its chart pictures.
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA(folder_->file("formats\\*.gif").c_str(), &found);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  std::string pages;
  h = FindFirstFileA(folder_->file("formats\\*.htm").c_str(), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do pages += folder_->read(std::string("formats\\") + found.cFileName);
    while (FindNextFileA(h, &found));
    FindClose(h);
  }
  EXPECT_NE(pages.find(".gif"), std::string::npos);
}

TEST_F(CreateReport, DestinationsResolveIntoTheReportsFolder) {
  char year[8];
  const time_t now = time(nullptr);
  strftime(year, sizeof year, "%Y", localtime(&now));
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
      Choose(dialog, IDC_FORMAT_TYPE, c.type);
      SetText(dialog, IDE_SAVE_TO_NAME, c.typed);
      Click(dialog, IDB_CREATE_START);
    });
    EXPECT_EQ(result, MR_Done) << c.typed << (boxes_->boxes().empty() ? "" : " " + boxes_->boxes().back().text);
    EXPECT_TRUE(Exists(c.file)) << c.file;
  }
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
              SendMessageA(page, WM_COMMAND, IDM_CONTENT_REVERSE_ALL, 0);
              SendMessageA(page, WM_COMMAND, IDM_CONTENT_REVERSE_ALL, 0);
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
  HANDLE h = FindFirstFileA(folder_->file("vxm_log\\DATFILES\\*.MSS").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  FindClose(h);
  const std::string mss = folder_->read(std::string("vxm_log\\DATFILES\\") + found.cFileName);
  EXPECT_NE(mss.find("Description=Kept traffic"), std::string::npos) << mss;
  EXPECT_NE(mss.find("ContentCount=1\r\nReportTitle=Traffic kept"), std::string::npos) << mss;

  // Recalled by name in a new dialog: every page shows what was memorized.
  std::string start_date, end_time, name, title, refused;
  bool still_open = false;
  int range = -1, type = -1, rows_on = -1;
  EXPECT_EQ(Run([&](HWND dialog) {
              HWND combo = Control(dialog, IDC_CREATE_MEMORIZED);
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

TEST_F(CreateReport, ContentNumbersAreCutToTheirLimits) {
  std::vector<std::string> seen;
  Run([&](HWND dialog) {
    HWND list = Control(dialog, IDC_CONTENT_LIST);
    HWND page = GetParent(list);
    const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    bool graph_done = false, list_done = false;
    for (int r = 0; r < rows && !(graph_done && list_done); ++r) {
      LVITEMA item = {};
      item.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
      item.state = LVIS_FOCUSED | LVIS_SELECTED;
      SendMessageA(list, LVM_SETITEMSTATE, r, reinterpret_cast<LPARAM>(&item));
      const int state = static_cast<int>(SendMessageA(list, LVM_GETITEMSTATE, r, LVIS_STATEIMAGEMASK) >> 12);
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
  std::thread person([&] {
    vxtest::WindowQuery query;
    query.title = "Schedule Report";
    query.process_id = GetCurrentProcessId();
    query.visible_only = true;
    HWND schedule = vxtest::wait_for_window(query, 30000);
    if (!schedule) return;
    Sleep(300);  // the memorized list is filled after opening
    Click(schedule, IDB_SCHEDULE_NEW);
    query.title = "Create Memorized Report (www.example.com)";
    if (HWND dialog = vxtest::wait_for_window(query, 30000)) {
      memorize_caption = Text(Control(dialog, IDB_CREATE_START));
      buttons_hidden = IsWindowVisible(Control(dialog, IDB_CREATE_MEMORIZE)) == FALSE;
      SetText(dialog, IDE_CREATE_MEMORIZED_NAME, name);
      Click(dialog, IDB_CREATE_START);
      vxtest::wait_window_gone(dialog, 20000);
    }
    Sleep(300);
    HWND combo = Control(schedule, IDC_SCHEDULE_MEMORIZED);
    char chosen[100] = "";
    const LRESULT at = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (at >= 0) SendMessageA(combo, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(chosen));
    offered = chosen;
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
    do found |= folder_->read(std::string("vxm_log\\DATFILES\\") + file.cFileName).find("Description=" + name) !=
                std::string::npos;
    while (FindNextFileA(h, &file));
    FindClose(h);
  }
  EXPECT_TRUE(found);
}

TEST_F(CreateReport, EveryTabIsPhotographed) {
  Run([&](HWND dialog) {
    SendMessageA(dialog, WM_NULL, 0, 0);
    const char* const names[] = {"range", "format", "save_to", "style", "content"};
    for (int tab = 0; tab < 5; ++tab) {
      ShowTab(dialog, tab);
      if (tab == 0) Choose(dialog, IDC_RANGE_COMBO, 1);
      RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      vxtest::pump_messages(300);
      vxtest::take_screenshot(std::string("create_report_") + names[tab]);
    }
    Click(dialog, IDCANCEL);
  });
}

}  // namespace
