// The alert report dialog, the schedule dialog and the module functions
// behind them, driven as a user would from a second thread. The program
// folder is the test's own (its VXM_ALRT folder with the product's
// templates); the unattended run goes through the product's vx_script.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "alert_reports_res.h"
#include "report/alert_report.h"
#include "report_dialog/report_dialog.h"
#include "report_dialogs_res.h"
#include "report_folders.h"
#include "schedule_file.h"
#include "schedule_test_support.h"
#include "vx_testkit.h"
#include "vx_ui.h"

using namespace vxalrt::report;
using vxtest::IntlScope;
using vxtest::read_whole_file;

namespace {

// Searches all descendants, so it finds controls on the tab pages as well as on the dialog itself.
// A control whose parent is hidden is passed over: a test has to select a page before it can reach
// that page's controls. Answers null when nothing matches.
HWND Control(HWND dialog, int id) {
  struct Search {
    int id;
    HWND found;
  } search = {id, nullptr};
  EnumChildWindows(
      dialog,
      [](HWND child, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        // TRUE goes on to the next window, FALSE below ends the enumeration with the first match.
        if (GetDlgCtrlID(child) != s->id || !IsWindowVisible(GetParent(child))) return TRUE;
        s->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Asks with WM_GETTEXT, which for a combo box gives the text of the chosen entry. The buffer
// starts empty, so a control that is not found reads as an empty string; longer texts are cut at
// 1023 characters.
std::string Text(HWND dialog, int id) {
  char text[1024] = "";
  SendMessageA(Control(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

void SetText(HWND dialog, int id, const std::string& text) {
  SendMessageA(Control(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Sends the command to the control's own dialog (a page or the dialog).
void Command(HWND dialog, int id, WORD code = BN_CLICKED) {
  // SendMessageA comes back only when the handler has finished. A command that opens a modal box
  // therefore blocks its caller until somebody else answers the box, which is why the tests start
  // a helper thread before such a command.
  HWND control = Control(dialog, id);
  SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

// CB_SETCURSEL does not notify the parent the way a user's choice does, so the CBN_SELCHANGE is
// sent by hand; without it the dialog would not react to the new entry.
void Choose(HWND dialog, int id, int entry) {
  SendMessageA(Control(dialog, id), CB_SETCURSEL, entry, 0);
  Command(dialog, id, CBN_SELCHANGE);
}

// A radio button of the report kinds clicked.
void Check(HWND dialog, int id) {
  // Clears the other buttons of the group, which works only while the ids from IDR_AREPORT_SHORT
  // to IDR_AREPORT_SUMMARY are one unbroken range on the same page. The click itself is reported
  // separately.
  CheckRadioButton(GetParent(Control(dialog, id)), IDR_AREPORT_SHORT, IDR_AREPORT_SUMMARY, id);
  Command(dialog, id);
}

int CurrentTab(HWND dialog) {
  return static_cast<int>(SendMessageA(Control(dialog, IDC_AREPORT_TABS), TCM_GETCURSEL, 0, 0));
}

void SelectTab(HWND dialog, int index) {
  HWND tab = Control(dialog, IDC_AREPORT_TABS);
  // TCM_SETCURSEL moves the tab without a TCN_SELCHANGE, so the notification that makes the dialog
  // change its page is built and sent here. The NMHDR may live on this stack because SendMessageA
  // waits for the handler.
  SendMessageA(tab, TCM_SETCURSEL, index, 0);
  NMHDR change{tab, static_cast<UINT_PTR>(IDC_AREPORT_TABS), static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(dialog, WM_NOTIFY, IDC_AREPORT_TABS, reinterpret_cast<LPARAM>(&change));
  UpdateWindow(dialog);
}

// Looks only at visible windows of this process, so a dialog of the same title in another program
// is not taken. The wait is limited to 30 seconds and callers test the answer for null.
HWND WaitFor(const char* title) {
  vxtest::WindowQuery query;
  query.title = title;
  query.process_id = GetCurrentProcessId();
  query.visible_only = true;
  return vxtest::wait_for_window(query, 30000);
}

void Shot(HWND window, const char* name) {
  // Repaints the window with its children first, so the picture does not show a half-drawn page.
  // The result of the screenshot is not checked here: a missing picture fails no test.
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  vxtest::pump_messages(200);
  vxtest::take_screenshot(name);
}

// Runs `open` (which shows a modal dialog titled `title`) while `user`
// works the dialog from another thread; the function's answer.
INT_PTR Drive(const char* title, const std::function<INT_PTR()>& open, const std::function<void(HWND)>& user) {
  // Set on the helper thread and read on the test's own, after the join. It tells a dialog that
  // was worked from one that never came up.
  std::atomic<bool> seen{false};
  std::thread person([&] {
    if (HWND dialog = WaitFor(title)) {
      seen = true;
      user(dialog);
      // A dialog that the steps left open would hold the test for ever.
      if (!vxtest::wait_window_gone(dialog, 5000)) vxtest::post_command(dialog, IDCANCEL);
    }
  });
  // The dialog runs on the calling thread, whose modal loop also handles what the helper thread
  // sends. If open() returns without showing a dialog, the join below still lasts until WaitFor
  // gives up.
  INT_PTR result = open();
  // Must come before the return: the thread works with references to this function's locals and
  // arguments.
  person.join();
  // EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(seen.load()) << title;
  return result;
}

// Unlike a read with a visible default, a missing key and an empty value both come back as an
// empty string.
std::string Key(const std::string& file, const char* section, const char* key) {
  char text[512] = "";
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file.c_str());
  return text;
}

// The key names of a file in their written order.
std::vector<std::string> KeysInOrder(const std::string& file) {
  // Works on the raw text, since the order of the lines is what counts. For a section line
  // followed by b=1 and a=2 the result is b, a.
  std::vector<std::string> keys;
  std::string text = read_whole_file(file);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // A last line without a line break runs to the end of the text. A carriage return stays at the
    // end of the line, behind the equals sign, and so never gets into a key name.
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    size_t eq = line.find('=');
    // The test for an equals sign comes first and guarantees that the line has a first character
    // to look at.
    if (eq != std::string::npos && line[0] != '[') keys.push_back(line.substr(0, eq));
  }
  return keys;
}

// Gives every test empty data files and a module folder with the templates. The folder strings end
// in a backslash, so file names are simply appended to them.
class AlertReportDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: the folders below are all derived from the module that is set here.
    SetAlertReportInstance(GetModuleHandleA(nullptr));
    program_ = vxrep::ProgramFolder(AlertReportModule());
    module_ = vxrep::ModuleFolder(AlertReportModule());
    data_ = vxrep::DataFolder(AlertReportModule());
    // Also run before the test, because a run that was broken off leaves its files behind, and the
    // tests count on the first new report being ALERT0.AMR.
    Clean();
    // Parents before children: CreateDirectoryA makes one level at a time. A folder that exists
    // already makes the call fail, which does no harm, so the answers are not looked at.
    CreateDirectoryA(module_.c_str(), nullptr);
    CreateDirectoryA(data_.c_str(), nullptr);
    CreateDirectoryA((module_ + "TEMPLATE").c_str(), nullptr);
    CreateDirectoryA((module_ + "TEMPLATE\\IMAGES").c_str(), nullptr);
    for (const char* f : {"SHORT.VAR", "COMPLETE.VAR", "SUMMARY.VAR", "ENGLISH.RPL", "IMAGES\\ALERT.GIF",
                          "IMAGES\\ALERTUP.GIF", "IMAGES\\ALERTDN.GIF"})
      CopyFileA(vxtest::product_file(std::string("VXM_ALRT\\TEMPLATE\\") + f).c_str(),
                (module_ + "TEMPLATE\\" + f).c_str(), FALSE);
  }
  void TearDown() override {
    // Drops the host functions; those set by the schedule tests hold a pointer to the fixture,
    // which is about to go.
    SetReportHost({});
    Clean();
  }
  // Deletes the report, schedule and profile files and the module's INI; the folders, the
  // templates and finished report pages stay.
  void Clean() {
    for (const std::string& pattern : {data_ + "*.AMR", data_ + "*.AMS", data_ + "*.AMP", module_ + "VXM_ALRT.INI"}) {
      WIN32_FIND_DATAA found;
      HANDLE h = FindFirstFileA(pattern.c_str(), &found);
      // No match is the normal case on a fresh folder, not an error.
      if (h == INVALID_HANDLE_VALUE) continue;
      // The found name comes without its path, so the folder is taken from the pattern, up to and
      // including the last backslash.
      std::string folder = pattern.substr(0, pattern.rfind('\\') + 1);
      // The first file is already in found when the loop begins, hence the test at its end.
      do DeleteFileA((folder + found.cFileName).c_str());
      while (FindNextFileA(h, &found));
      FindClose(h);
    }
  }
  std::string program_, module_, data_;
};

// Opens the dialog twice on the same settings. The first round edits all three pages, memorizes
// and starts; the second finds the memorized report again, memorizes it under the same name,
// deletes it and cancels.
TEST_F(AlertReportDialogs, ReportDialogMemorizesStartsAndDeletes) {
  // IDYES is for the question that Delete asks in the second round.
  vxtest::MessageBoxCatcher boxes(IDYES);
  WritePrivateProfileStringA("Language", "Report", "ENGLISH", vxrep::ModuleIniFile(AlertReportModule()).c_str());
  const std::string report_folder = vxrep::ReportFolder(AlertReportModule());
  // Longer than the 39 characters the lists once compared.
  const std::string name = "Web servers, complete report of today's ups and downs";
  AlertReportSettings settings;
  AlertReportRequest request;
  request.settings = &settings;
  // The steps only note what they see in these locals. The checks follow after Drive has joined
  // its thread, so the values can be read without a lock.
  bool empty_listed = false, delete_disabled = false, short_checked = false, summary_disables_range = false;
  std::string range_shown, title_shown;
  int tab_after_empty_title = -1;
  INT_PTR result = Drive("Create Alerting and Monitoring Report",
                         [&] { return RunAlertReportDialog(nullptr, &request, false); }, [&](HWND dialog) {
    SelectTab(dialog, 0);
    empty_listed = Text(dialog, IDC_AREPORT_MEMORIZED) == "No memorized reports found";
    delete_disabled = !IsWindowEnabled(Control(dialog, IDB_AREPORT_DELETE));
    short_checked = IsDlgButtonChecked(GetParent(Control(dialog, IDR_AREPORT_SHORT)), IDR_AREPORT_SHORT) != 0;
    range_shown = Text(dialog, IDC_AREPORT_RANGE);
    Shot(dialog, "alert_report_125_range_content");
    Check(dialog, IDR_AREPORT_SUMMARY);
    // A summary has no use for a time range. The complete report is chosen right after, before the
    // range is set.
    summary_disables_range = !IsWindowEnabled(Control(dialog, IDC_AREPORT_RANGE));
    Check(dialog, IDR_AREPORT_COMPLETE);
    Choose(dialog, IDC_AREPORT_RANGE, kToday);
    SelectTab(dialog, 1);
    title_shown = Text(dialog, IDE_AREPORT_TITLE);
    SetText(dialog, IDE_AREPORT_TITLE, "");
    Command(dialog, IDB_AREPORT_START);  // no title: the Style page, no box
    tab_after_empty_title = CurrentTab(dialog);
    SetText(dialog, IDE_AREPORT_TITLE, "Our <web> servers");
    Shot(dialog, "alert_report_125_style");
    SelectTab(dialog, 2);
    Choose(dialog, IDC_SAVE_AS_TYPE, 0);
    // Only a bare name is typed; the settings checked below hold it with the report folder and the
    // file scheme put in front.
    SetText(dialog, IDE_SAVE_AS_DESTINATION, "today.htm");
    Shot(dialog, "alert_report_125_save_as");
    // Memorize is sent, not posted, and does not return while its name box is open. This thread
    // must already be waiting for the box, or the user thread would hang in the command.
    std::thread namer([&] {
      if (HWND box = WaitFor("Memorized Report Description")) {
        Shot(box, "alert_report_14000_name");
        SetText(box, IDE_MEMORIZED_NAME, name);
        vxtest::post_command(box, IDOK);
      }
    });
    Command(dialog, IDB_AREPORT_MEMORIZE);
    namer.join();
    Command(dialog, IDB_AREPORT_START);
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(empty_listed);
  EXPECT_TRUE(delete_disabled);
  EXPECT_TRUE(short_checked);
  EXPECT_EQ(range_shown, "All of log");
  EXPECT_EQ(title_shown, "Alert Monitor Report");
  EXPECT_TRUE(summary_disables_range);
  EXPECT_EQ(tab_after_empty_title, 1);
  // The text after the check is built only when it fails, so the first box is not touched while
  // the list is empty.
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

  // Started with the settings as edited; "(Default)" is the INI's language.
  EXPECT_STREQ(settings.description, name.c_str());
  EXPECT_STREQ(settings.title, "Our <web> servers");
  EXPECT_EQ(settings.report_type, kCompleteReport);
  EXPECT_EQ(settings.time_range, kToday);
  EXPECT_EQ(settings.url_type, 0);
  EXPECT_EQ(std::string(settings.destination), "file:///" + report_folder + "today.htm");
  EXPECT_STREQ(settings.language, "ENGLISH");
  const std::string amr = data_ + "ALERT0.AMR";
  // The settings now name the file they were memorized in; it is the first one in the cleaned
  // folder and so has number 0.
  EXPECT_STREQ(settings.file_path, amr.c_str());
  EXPECT_EQ(Key(module_ + "VXM_ALRT.INI", "Main", "LastReport"), name);
  const std::vector<std::string> order = {"SaveReportAs", "SaveToUserName", "SaveToPassword", "URLType",
                                          "Description",  "ReportStyle",    "ReportLanguage", "ReportTitle",
                                          "ReportType",   "TimeRange"};
  EXPECT_EQ(KeysInOrder(amr), order);
  EXPECT_EQ(Key(amr, "Content", "ReportType"), "2");
  // The file keeps the choice itself, while the settings in memory above already hold the language
  // it stood for.
  EXPECT_EQ(Key(amr, "Style", "ReportLanguage"), "(Default)");

  // Opened again: the long name is found and loaded, so Memorize under it
  // rewrites the same file; Delete removes it.
  std::string shown_name, shown_title, shown_range;
  bool delete_enabled = false;
  std::string after_delete;
  result = Drive("Create Alerting and Monitoring Report", [&] { return RunAlertReportDialog(nullptr, &request, false); },
                 [&](HWND dialog) {
    SelectTab(dialog, 0);
    shown_name = Text(dialog, IDC_AREPORT_MEMORIZED);
    shown_range = Text(dialog, IDC_AREPORT_RANGE);
    delete_enabled = IsWindowEnabled(Control(dialog, IDB_AREPORT_DELETE)) != FALSE;
    SelectTab(dialog, 1);
    shown_title = Text(dialog, IDE_AREPORT_TITLE);
    std::thread namer([&] {
      // Accepts the name as the box offers it. Only a rewrite of the same file satisfies the check
      // below that there is no ALERT1.AMR.
      if (HWND box = WaitFor("Memorized Report Description")) vxtest::post_command(box, IDOK);
    });
    Command(dialog, IDB_AREPORT_MEMORIZE);
    namer.join();
    // Returns after the question has been answered and the list refilled, so the text can be read
    // straight away.
    Command(dialog, IDB_AREPORT_DELETE);
    after_delete = Text(dialog, IDC_AREPORT_MEMORIZED);
    Command(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(shown_name, name);
  EXPECT_EQ(shown_range, "Today");
  EXPECT_EQ(shown_title, "Our <web> servers");
  EXPECT_TRUE(delete_enabled);
  EXPECT_EQ(after_delete, "No memorized reports found");
  EXPECT_EQ(GetFileAttributesA(amr.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA((data_ + "ALERT1.AMR").c_str()), INVALID_FILE_ATTRIBUTES);
  // One box over both rounds: neither the empty title nor memorizing under a name already taken
  // may put one up.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Are you sure you want to remove this memorized report?");
  EXPECT_EQ(boxes.boxes()[0].caption, "Alert Cartridge");
}

// An FTP destination takes its login through "Web Server Login"; the
// memorized report keeps the password scrambled and reads it back plain.
TEST_F(AlertReportDialogs, FtpLoginIsMemorizedWithThePasswordScrambled) {
  vxtest::MessageBoxCatcher boxes;
  AlertReportSettings settings;
  AlertReportRequest request;
  request.settings = &settings;
  INT_PTR result = Drive("Create Alerting and Monitoring Report",
                         [&] { return RunAlertReportDialog(nullptr, &request, false); }, [&](HWND dialog) {
    SelectTab(dialog, 2);
    // Entry 1 is the FTP type, as the URLType of the written file shows. The destination is then
    // typed without the scheme.
    Choose(dialog, IDC_SAVE_AS_TYPE, 1);
    SetText(dialog, IDE_SAVE_AS_DESTINATION, "192.0.2.7/reports/alert.htm");
    std::thread login([&] {
      if (HWND box = WaitFor("Web Server Login")) {
        SetText(box, IDE_LOGIN_USER, "uploader");
        SetText(box, IDE_LOGIN_PASSWORD, "s3cret pass");
        Shot(box, "alert_login_136");
        vxtest::post_command(box, IDOK);
      }
    });
    // For the FTP type this button opens the login instead of a file choice. Each helper thread is
    // joined before the next step, so two boxes are never open at once.
    Command(dialog, IDB_SAVE_AS_BROWSE);
    login.join();
    std::thread namer([&] {
      if (HWND box = WaitFor("Memorized Report Description")) {
        SetText(box, IDE_MEMORIZED_NAME, "Upload");
        vxtest::post_command(box, IDOK);
      }
    });
    Command(dialog, IDB_AREPORT_MEMORIZE);
    namer.join();
    // Cancel ends the dialog with 0 but does not take back the report that was memorized before
    // it.
    Command(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  const std::string amr = data_ + "ALERT0.AMR";
  EXPECT_EQ(Key(amr, "SaveAs", "SaveReportAs"), "ftp://192.0.2.7/reports/alert.htm");
  EXPECT_EQ(Key(amr, "SaveAs", "URLType"), "1");
  EXPECT_EQ(Key(amr, "SaveAs", "SaveToUserName"), "uploader");
  // Searches the whole file and not one key, so the password would be noticed wherever it was
  // written.
  EXPECT_EQ(read_whole_file(amr).find("s3cret"), std::string::npos);
  AlertReportSettings back;
  // An ASSERT, since the comparison after it means nothing when the file could not be read.
  ASSERT_TRUE(ReadAlertMemorizedReport(&back, amr.c_str()));
  EXPECT_STREQ(back.password, "s3cret pass");
}

// A quiet request (a scheduled event's) has no Save As page; in pick mode
// Memorize ends the dialog with the new report's file.
TEST_F(AlertReportDialogs, PickModeShowsTwoPagesAndMemorizeChooses) {
  vxtest::MessageBoxCatcher boxes;
  AlertReportSettings settings;
  AlertReportRequest request;
  request.settings = &settings;
  request.quiet = true;
  LRESULT tabs = -1;
  std::string button;
  INT_PTR result = Drive("Create Alerting and Monitoring Report",
                         [&] { return RunAlertReportDialog(nullptr, &request, true); }, [&](HWND dialog) {
    // Two pages here against the three of an ordinary request, which the test of
    // PSL_GenerateReport counts.
    tabs = SendMessageA(Control(dialog, IDC_AREPORT_TABS), TCM_GETITEMCOUNT, 0, 0);
    button = Text(dialog, IDB_AREPORT_START);
    std::thread namer([&] {
      if (HWND box = WaitFor("Memorized Report Description")) {
        SetText(box, IDE_MEMORIZED_NAME, "Nightly summary");
        vxtest::post_command(box, IDOK);
      }
    });
    // In this mode the command also closes the dialog, so no OK or Cancel follows the join.
    Command(dialog, IDB_AREPORT_MEMORIZE);
    namer.join();
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(tabs, 2);
  EXPECT_EQ(button, "OK");
  // This is how the caller learns which report was chosen.
  EXPECT_STREQ(settings.file_path, (data_ + "ALERT0.AMR").c_str());
  EXPECT_EQ(Key(data_ + "ALERT0.AMR", "General", "Description"), "Nightly summary");
  EXPECT_TRUE(boxes.boxes().empty());
}

// Adds what a scheduled run needs from its host: one profile, the paths, the script runner and a
// device list. The profile's file is only named in SetUp; a test that wants the profile to be
// found writes it itself.
class AlertSchedules : public AlertReportDialogs {
 protected:
  void SetUp() override {
    // First, because the paths used below are set there and old files are removed.
    AlertReportDialogs::SetUp();
    profile_.Kind = 4;
    strcpy(profile_.Name, "Web <server>");
    amp_ = data_ + "lert0000.amp";
    script_ = LoadLibraryA(vxtest::product_file("vx_script.dll").c_str());
    ASSERT_TRUE(script_);
    // GetProcAddress gives a pointer without a usable type. ScriptRunner has to match what
    // RunScript really takes, since the casts check nothing.
    auto runner = reinterpret_cast<ScriptRunner>(reinterpret_cast<void*>(GetProcAddress(script_, "RunScript")));
    // The first function turns a profile file into its PROFILE, comparing without regard to case,
    // and answers null for every other file. The second completes a report request before it runs.
    SetReportHost({[this](const char* file) { return lstrcmpiA(file, amp_.c_str()) == 0 ? &profile_ : nullptr; },
                   [this, runner](const PROFILE*, AlertReportRequest* r) {
                     r->paths.program_folder = program_;
                     r->paths.module_folder = module_;
                     r->paths.logstat_dll = vxtest::product_file("vx_logstat.dll");
                     r->paths.report_folder = vxrep::ReportFolder(AlertReportModule());
                     r->module_ini = module_ + "VXM_ALRT.INI";
                     r->runner = runner;
                     r->resources = GetModuleHandleA(nullptr);
                     r->profile_name = "Web <server>";
                     r->devices = [] {
                       DeviceRow row;
                       // The angle brackets are there to be escaped: the written page is searched
                       // for their HTML form.
                       row.device = "www.example.com <main>";
                       row.state = 2;
                       row.description = "Main site";
                       row.type_name = "HTTP";
                       return std::vector<DeviceRow>{row};
                     };
                   }});
  }
  void TearDown() override {
    // Before the rest, because events made by the module point at profile_, a member of this
    // fixture.
    FreeScheduledEvents();
    // TearDown also runs when SetUp stopped at its ASSERT, and then there may be no library to
    // free.
    if (script_) FreeLibrary(script_);
    AlertReportDialogs::TearDown();
  }
  PROFILE profile_{};
  std::string amp_;
  HMODULE script_ = nullptr;
};

// Function 1 on a profile opens the report dialog with all three pages; a
// cancelled dialog answers "cancelled" and makes nothing.
TEST_F(AlertSchedules, GenerateReportOnAProfileRunsTheDialog) {
  vxtest::MessageBoxCatcher boxes;
  // Without a profile the function fails at once and opens no dialog, so the call needs no Drive.
  EXPECT_EQ(PSL_GenerateReport(nullptr, nullptr, 0), MR_Failed);
  LRESULT tabs = 0;
  INT_PTR result = Drive("Create Alerting and Monitoring Report", [&] { return PSL_GenerateReport(nullptr, &profile_, 0); },
                         [&](HWND dialog) {
    tabs = SendMessageA(Control(dialog, IDC_AREPORT_TABS), TCM_GETITEMCOUNT, 0, 0);
    // Posted, not sent, so the thread is not tied to a window that is closing.
    vxtest::post_command(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, MR_Cancelled);
  EXPECT_EQ(tabs, 3);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(AlertSchedules, ScheduleDialogChecksItsEntriesAndWritesTheEvent) {
  // Puts the test on day, month, year with slashes whatever the machine uses; 24/12/30 is then 24
  // December 2030.
  IntlScope intl("1", "/");
  vxtest::MessageBoxCatcher boxes;
  SCHEDULE_EVENT event{};
  const std::string ams = data_ + "ALERT0.AMS";
  // The dialog called directly writes to the file named here; it is read back after OK.
  strcpy(vxrep::FieldsOf(&event)->event_file, ams.c_str());

  // Without an alert profile there is nothing to schedule.
  EXPECT_EQ(RunAlertScheduleDialog(nullptr, &event), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "No alert cartridge profile files found.");
  // Leaves the list to the boxes of the dialog itself, which are compared as a whole further down.
  boxes.clear();

  // This one key is enough for the profile to be offered, under its description.
  WritePrivateProfileStringA("Profile", "Description", "Web <server>", amp_.c_str());
  AlertReportSettings memorized{};
  strcpy(memorized.description, "Upload");
  strcpy(memorized.destination, "ftp://192.0.2.5/site/report.htm");
  memorized.url_type = 1;
  strcpy(memorized.user, "uploader");
  strcpy(memorized.password, "up pass");
  strcpy(memorized.title, "t");
  memorized.report_type = kSummaryReport;
  const std::string amr = data_ + "ALERT0.AMR";
  ASSERT_TRUE(WriteAlertMemorizedReport(&memorized, amr.c_str()));

  std::string profile_shown, shown_type, shown_destination;
  INT_PTR result = Drive("Schedule Report", [&] { return RunAlertScheduleDialog(nullptr, &event); },
                         [&](HWND dialog) {
    profile_shown = Text(dialog, IDC_ASCHED_PROFILE);
    Shot(dialog, "alert_schedule_7100");
    SetText(dialog, IDE_ASCHED_DATE, "");
    Command(dialog, IDOK);
    // February has no 31st day, so the entry is well formed and still refused. After each refusal
    // the dialog stays open and the next entry can be tried.
    SetText(dialog, IDE_ASCHED_DATE, "31/02/99");
    Command(dialog, IDOK);
    SetText(dialog, IDE_ASCHED_DATE, "24/12/30");
    SetText(dialog, IDE_ASCHED_TIME, "25:00:00");
    Command(dialog, IDOK);
    SetText(dialog, IDE_ASCHED_TIME, "10:30:00");
    // Choosing the memorized report fills in where it goes: its destination is split into the
    // scheme for the type list and the rest for the edit field.
    Choose(dialog, IDC_ASCHED_MEMORIZED, 0);
    shown_type = Text(dialog, IDC_ASCHED_TYPE);
    shown_destination = Text(dialog, IDE_ASCHED_DESTINATION);
    SetText(dialog, IDE_ASCHED_COUNT, "2");
    // Entry 2 stands for days, so with the count of 2 the report is to run every two days.
    Choose(dialog, IDC_ASCHED_UNIT, 2);
    Command(dialog, IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(profile_shown, "Web <server>");
  EXPECT_EQ(shown_type, "ftp://");
  EXPECT_EQ(shown_destination, "192.0.2.5/site/report.htm");
  std::vector<std::string> texts;
  for (const auto& b : boxes.boxes()) texts.push_back(b.text);
  // One box for each refused OK, in that order; the fourth OK passes without one.
  const std::vector<std::string> expected = {"Blank date or time entered.", "Invalid date.", "Invalid time."};
  EXPECT_EQ(texts, expected);

  SCHEDULE_EVENT stored;
  // Read from the file instead of taken from event, so the checks cover what was really written.
  vxrep::ReadScheduleEvent(&stored, ams.c_str());
  const vxrep::ScheduleFields* f = vxrep::FieldsOf(&stored);
  EXPECT_STREQ(f->save_as, "ftp://192.0.2.5/site/report.htm");
  EXPECT_STREQ(f->username, "uploader");
  EXPECT_STREQ(f->password, "up pass");
  EXPECT_STREQ(f->memorized_file, amr.c_str());
  EXPECT_STREQ(f->profile_file, amp_.c_str());
  EXPECT_EQ(stored.Count, 2);
  EXPECT_EQ(stored.Unit, SU_Days);
  std::tm when{};
  // tm counts years from 1900 and months from 0, so 130 and 11 are December 2030. The -1 below
  // leaves it to mktime to find out whether summer time applies; the start is local time.
  when.tm_year = 130;
  when.tm_mon = 11;
  when.tm_mday = 24;
  when.tm_hour = 10;
  when.tm_min = 30;
  when.tm_isdst = -1;
  EXPECT_EQ(stored.NextRun, std::mktime(&when));
  EXPECT_EQ(read_whole_file(ams).find("up pass"), std::string::npos);
  const std::vector<std::string> order = {"StartTime",        "RepeatType", "RepeatFrequency",        "SaveAsFilename",
                                          "AssociatedProfileFilename", "Username", "Password",
                                          "MemorizedReportFilename"};
  EXPECT_EQ(KeysInOrder(ams), order);
}

// Functions 7, 9, 8 and 11 as the host's scheduler calls them: a new event
// is saved into its own file and handed out with its profile, Cancel
// changes nothing, a due event runs with no box and writes its report, and
// Delete removes the file.
TEST_F(AlertSchedules, EventsThroughTheModuleFunctions) {
  // The run's progress dialog has a Cancel button: the catcher would take
  // it for a box, so it watches the dialogs only.
  auto catcher = std::make_unique<vxtest::MessageBoxCatcher>();
  // Refers into the catcher and must not be used after the reset() further down.
  auto& boxes = *catcher;
  WritePrivateProfileStringA("Profile", "Description", "Web <server>", amp_.c_str());
  AlertReportSettings memorized{};
  strcpy(memorized.description, "Summary");
  strcpy(memorized.title, "Every device");
  memorized.report_type = kSummaryReport;
  const std::string amr = data_ + "ALERT0.AMR";
  ASSERT_TRUE(WriteAlertMemorizedReport(&memorized, amr.c_str()));
  const std::string out = vxrep::ReportFolder(AlertReportModule()) + "scheduled.htm";
  // A page left by an earlier run would otherwise pass for the one written here.
  DeleteFileA(out.c_str());

  SCHEDULE_EVENT* made = nullptr;
  // A null event asks for a new one, which comes back through the last argument.
  INT_PTR result = Drive("Schedule Report", [&] { return PSL_EditScheduledEvent(nullptr, nullptr, &made); },
                         [&](HWND dialog) {
    Choose(dialog, IDC_ASCHED_MEMORIZED, 0);
    Choose(dialog, IDC_ASCHED_TYPE, 0);
    SetText(dialog, IDE_ASCHED_DESTINATION, "scheduled.htm");
    Command(dialog, IDOK);
  });
  // The first box is read only if there is one; a failure without any box must not reach into an
  // empty list.
  ASSERT_EQ(result, MR_Done) << (boxes.boxes().empty() ? "" : boxes.boxes()[0].text);
  ASSERT_NE(made, nullptr);
  // The profile was found through the host function that the fixture set.
  EXPECT_EQ(made->Profile, &profile_);
  EXPECT_EQ(made->Active, 1);
  EXPECT_STREQ(vxrep::FieldsOf(made)->event_file, (data_ + "ALERT0.AMS").c_str());
  EXPECT_STREQ(vxrep::FieldsOf(made)->save_as, ("file:///" + out).c_str());

  // The enumeration hands out the event file once, then ends.
  SCHEDULE_EVENT* listed = nullptr;
  // Null starts the enumeration; the event handed out last continues it. After the last event the
  // answer is MR_EndOfList, while a folder with no event at all gives MR_Failed, as the end of the
  // test shows.
  ASSERT_EQ(PSL_FindScheduledEvent(nullptr, nullptr, &listed), MR_Done);
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(listed->Profile, &profile_);
  EXPECT_STREQ(vxrep::FieldsOf(listed)->memorized_file, amr.c_str());
  EXPECT_EQ(PSL_FindScheduledEvent(nullptr, listed, &listed), MR_EndOfList);

  // A copy by value, since made is the very event the dialog is opened on.
  const SCHEDULE_EVENT before = *made;
  SCHEDULE_EVENT* edited = nullptr;
  result = Drive("Schedule Report", [&] { return PSL_EditScheduledEvent(nullptr, made, &edited); },
                 [&](HWND dialog) {
    SetText(dialog, IDE_ASCHED_COUNT, "9");
    vxtest::post_command(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, MR_Cancelled);
  EXPECT_EQ(made->Count, before.Count);
  // The module's own fields lie in this block, so a change to any of them by the cancelled dialog
  // would show.
  EXPECT_EQ(memcmp(made->ModulePart, before.ModulePart, sizeof before.ModulePart), 0);

  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;
  catcher.reset();

  // Due: the summary is written where the event says, and every message
  // goes to the scheduler log, which has only the run's two lines.
  char log_path[MAX_PATH] = "";
  VXUI_GetScheduleLogFilename(GetModuleHandleA(nullptr), log_path);
  // The lines are counted below, so the log must start without those of earlier runs.
  DeleteFileA(log_path);
  // Returns when the report is finished; the page and the log can be read at once.
  EXPECT_EQ(PSL_StartScheduledEvent(nullptr, made), MR_Done);
  const std::string page = read_whole_file(out);
  EXPECT_NE(page.find("www.example.com &lt;main&gt;"), std::string::npos);
  const std::string log = read_whole_file(log_path);
  EXPECT_NE(log.find("BEGIN: foreground report"), std::string::npos) << log;
  EXPECT_NE(log.find("END: foreground report"), std::string::npos) << log;
  // Two line breaks are the BEGIN and the END line; any further message of the run would add
  // another.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;

  // Takes away the file as well as the event; made is not used after this.
  EXPECT_EQ(PSL_DeleteScheduledEvent(nullptr, made), MR_Done);
  EXPECT_EQ(GetFileAttributesA((data_ + "ALERT0.AMS").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(PSL_FindScheduledEvent(nullptr, nullptr, &listed), MR_Failed);
  // Clean does not cover pages in the report folder, so the test removes its own.
  DeleteFileA(out.c_str());
}

}  // namespace
