// The module's option pages in a window of the test's, as the program's
// options frame holds the sheet that function 22 returns. No module runs:
// the pages change the module-wide switch and the INI of a program folder
// of the test's own.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <string>

#include "monitor_state.h"
#include "options/options_pages.h"
#include "alert_profile.h"
#include "monitor_module.h"
#include "options_res.h"
#include "spool_queue.h"
#include "status_log_reader.h"
#include "report/alert_report.h"
#include "report_folders.h"
#include "vx_report_language_ids.h"
#include "vx_testkit.h"

using namespace vxalrt;

namespace {

// SplitReportPeriod turns minutes into hours only when they divide by 60, and into days only when
// they divide by 1440. So 90 stays 90 minutes, 1500 is 25 hours because it is no whole number of
// days, and 2880 is 2 days. Zero divides by everything but must stay 0 in unit 0, the minutes.
TEST(AlertOptions, ReportPeriodShowsTheLargestUnitThatDividesIt) {
  const struct {
    unsigned minutes, count;
    int unit;
  } cases[] = {{0, 0, 0}, {1, 1, 0}, {59, 59, 0}, {90, 90, 0}, {120, 2, 1}, {1500, 25, 1}, {2880, 2, 2}, {14400, 10, 2}};
  for (const auto& c : cases) {
    // Both start at values that no case expects, so an output that is left unwritten fails the
    // comparison.
    unsigned count = 99;
    int unit = -1;
    SplitReportPeriod(c.minutes, &count, &unit);
    EXPECT_EQ(count, c.count) << c.minutes;
    EXPECT_EQ(unit, c.unit) << c.minutes;
  }
}

// The options context, the monitoring switch and the retry count are process-wide, so SetUp sets
// them before each test. A test opens the sheet with Open, gets a page with ShowPage and ends with
// Close. Page handles belong to one opening of the sheet and must be fetched again after the next
// Open.
class AlertOptionsSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before AlertReportModule is asked for below, as base_ comes from that module's folder.
    report::SetAlertReportInstance(GetModuleHandleA(nullptr));
    base_ = vxrep::ProgramFolder(report::AlertReportModule());
    // CreateDirectoryA makes one level at a time, so the parent comes first. A folder left from an
    // earlier run makes the call fail harmlessly, and the result is ignored.
    CreateDirectoryA((base_ + "vxm_alrt").c_str(), nullptr);
    CreateDirectoryA((base_ + "vxm_alrt\\TEMPLATE").c_str(), nullptr);
    for (const char* f : {"ENGLISH.RPL", "ENGLISH.ORG", "LANG.TRE"})
      CopyFileA(vxtest::product_file(std::string("vxm_alrt\\template\\") + f).c_str(),
                (base_ + "vxm_alrt\\TEMPLATE\\" + f).c_str(), FALSE);
    // A full path is needed here: the profile functions look for a bare file name in the Windows
    // directory. base_ has to end with a backslash, since the names are appended directly.
    ini_ = base_ + "vxm_alrt\\vxm_alrt.ini";
    // An INI left by an earlier run would hide the defaults that the tests expect, such as 10
    // threads.
    DeleteFileA(ini_.c_str());
    // Queues and engine stay unset here. A test that presses a button working on them sets a
    // context of its own before Open.
    OptionsContext c;
    c.instance = GetModuleHandleA(nullptr);
    c.base_folder = base_;
    c.ini = ini_;
    SetOptionsContext(c);
    MonitoringDisabled = 0;
    AlertRetryCount = 3;
    frame_ = CreateWindowExA(0, "STATIC", "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 560, nullptr, nullptr,
                             nullptr, nullptr);
    // A fatal failure in SetUp skips the test body but not TearDown, which therefore checks both
    // handles.
    ASSERT_NE(frame_, nullptr);
  }
  void TearDown() override {
    // Only reached with a sheet that the test left open, since Close clears sheet_. It goes before
    // the frame, which is its parent.
    if (sheet_) VXM_CloseOptionDialog(0);
    if (frame_) DestroyWindow(frame_);
    // The General page test leaves the switch at 1, and later tests in this process would inherit
    // it.
    MonitoringDisabled = 0;
    DeleteFileA(ini_.c_str());
  }
  // Overwrites sheet_, so an earlier sheet must have been closed first. The caption is checked at
  // every opening.
  void Open() {
    char label[64] = "", title[128] = "";
    sheet_ = reinterpret_cast<HWND>(VXM_CreateOptionDialog(frame_, nullptr, nullptr, label, title));
    ASSERT_NE(sheet_, nullptr);
    EXPECT_STREQ(title, "Alerting and Monitoring Options");
    vxtest::pump_messages(200);
  }
  // A property sheet creates a page's window when the page is first shown, so the page is selected
  // first and its handle asked for afterwards.
  HWND ShowPage(int index) {
    SendMessageA(sheet_, PSM_SETCURSEL, index, 0);
    vxtest::pump_messages(100);
    return reinterpret_cast<HWND>(SendMessageA(sheet_, PSM_GETCURRENTPAGEHWND, 0, 0));
  }
  // Code 1 applies the pages and code 0 drops the changes. A result of 0 for code 1 means that a
  // page refused its values. sheet_ is cleared in either case, so a test calls Open again even
  // after a refusal.
  int Close(int code) {
    int result = static_cast<int>(VXM_CloseOptionDialog(code));
    sheet_ = nullptr;
    return result;
  }
  // A missing key reads as an empty string, which is how a test sees that nothing was stored.
  std::string Ini(const char* section, const char* key) {
    char text[300] = "";
    GetPrivateProfileStringA(section, key, "", text, sizeof text, ini_.c_str());
    return text;
  }
  static void SetText(HWND page, int id, const char* text) { SetDlgItemTextA(page, id, text); }
  static std::string Text(HWND page, int id) {
    char text[300] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
  }
  std::string base_, ini_;
  HWND frame_ = nullptr;
  HWND sheet_ = nullptr;
};

// The thread count is checked against the NT maximum of 100; the switch
// takes effect at once; a typed retry count is stored as typed.
TEST_F(AlertOptionsSheet, GeneralPageChecksThreadsAndSwitchesMonitoringOff) {
  // One catcher spans both openings, so the count of 1 at the end shows that the second, valid
  // Close raised no further box.
  vxtest::MessageBoxCatcher boxes;
  Open();
  HWND page = ShowPage(0);
  ASSERT_NE(GetDlgItem(page, IDE_OPT_THREADS), nullptr);
  EXPECT_EQ(Text(page, IDE_OPT_THREADS), "10");
  EXPECT_EQ(Text(page, IDE_OPT_RETRIES), "3");
  vxtest::take_screenshot("alert_options_general");
  // 101 is the first value above the limit; the second opening stores 100, the last one allowed.
  SetText(page, IDE_OPT_THREADS, "101");
  EXPECT_EQ(Close(1), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Number of threads must be between 1 and 100");
  EXPECT_EQ(boxes.boxes()[0].caption, "Bad Value");
  // A refused value must not reach the INI.
  EXPECT_EQ(Ini("General", "Thread"), "");

  Open();
  page = ShowPage(0);
  SetText(page, IDE_OPT_THREADS, "100");
  SetText(page, IDE_OPT_RETRIES, "50");
  CheckDlgButton(page, IDC_OPT_DISABLE, BST_CHECKED);
  CheckDlgButton(page, IDC_OPT_STARTUP_ALERTS, BST_UNCHECKED);
  EXPECT_EQ(Close(1), 1);
  EXPECT_EQ(Ini("General", "Thread"), "100");
  EXPECT_EQ(Ini("General", "DisableAlertModule"), "1");
  EXPECT_EQ(Ini("General", "AlertRetryCount"), "50");
  EXPECT_EQ(Ini("General", "GenerateStartupAlerts"), "0");
  // The running values change together with the INI, without the module being started again.
  EXPECT_EQ(MonitoringDisabled.load(), 1u);
  EXPECT_EQ(AlertRetryCount.load(), 50u);
  EXPECT_EQ(boxes.boxes().size(), 1u);
}

TEST_F(AlertOptionsSheet, AutoReportPageKeepsThePeriodAndNeedsOneWhenOn) {
  vxtest::MessageBoxCatcher boxes;
  // The INI is filled before Open because the page shows what is stored when it opens. The later
  // rounds of this test build on what the earlier ones left there.
  WritePrivateProfileStringA("AutoReport", "GenerateReport", "1", ini_.c_str());
  WritePrivateProfileStringA("AutoReport", "SaveEvery", "90", ini_.c_str());
  const std::string out = "file:///" + base_ + "REPORTS\\Alert\\auto.htm";
  WritePrivateProfileStringA("AutoReport", "SaveAs", out.c_str(), ini_.c_str());
  Open();
  HWND page = ShowPage(1);
  ASSERT_NE(GetDlgItem(page, IDE_OPT_AUTO_EVERY), nullptr);
  EXPECT_EQ(Text(page, IDE_OPT_AUTO_EVERY), "90");
  EXPECT_EQ(Text(page, IDC_OPT_AUTO_UNIT), "minutes");
  // The destination is stored as a file URL but shown as a plain path; the last round checks the
  // way back.
  EXPECT_EQ(Text(page, IDE_OPT_AUTO_SAVE_AS), base_ + "REPORTS\\Alert\\auto.htm");
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDE_OPT_AUTO_EVERY)));
  vxtest::take_screenshot("alert_options_auto_report");
  // Apply without a change stores the same period.
  EXPECT_EQ(Close(1), 1);
  EXPECT_EQ(Ini("AutoReport", "SaveEvery"), "90");
  EXPECT_EQ(Ini("AutoReport", "GenerateReport"), "1");
  EXPECT_EQ(Ini("AutoReport", "MemRptFilename"), base_ + "vxm_alrt\\datfiles\\summary.amr");
  // The streamed text is evaluated only when the check fails, so boxes()[0] is not touched while
  // the list is empty.
  EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

  Open();
  page = ShowPage(1);
  SetText(page, IDE_OPT_AUTO_EVERY, "0");
  EXPECT_EQ(Close(1), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "You must set a valid report frequency setting (1 - 14440).");
  EXPECT_EQ(boxes.boxes()[0].caption, "Invalid Profile Data");

  // 2880 minutes are 2 * 1440, so the page must show 2 and "days", and turn them back into 2880
  // when it stores them.
  WritePrivateProfileStringA("AutoReport", "SaveEvery", "2880", ini_.c_str());
  Open();
  page = ShowPage(1);
  EXPECT_EQ(Text(page, IDE_OPT_AUTO_EVERY), "2");
  EXPECT_EQ(Text(page, IDC_OPT_AUTO_UNIT), "days");
  CheckDlgButton(page, IDC_OPT_AUTO_ENABLE, BST_UNCHECKED);
  // CheckDlgButton changes the mark without notifying the page, so the click is sent by hand to
  // make the page disable its fields.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_OPT_AUTO_ENABLE, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDE_OPT_AUTO_EVERY)));
  EXPECT_EQ(Close(1), 1);
  // Switching the report off keeps its period for the next time it is switched on.
  EXPECT_EQ(Ini("AutoReport", "SaveEvery"), "2880");
  EXPECT_EQ(Ini("AutoReport", "GenerateReport"), "0");

  // A bare file name is kept as a destination in the report folder.
  Open();
  page = ShowPage(1);
  SetText(page, IDE_OPT_AUTO_SAVE_AS, "summary.htm");
  EXPECT_EQ(Close(1), 1);
  EXPECT_EQ(Ini("AutoReport", "SaveAs"), "file:///" + base_ + "REPORTS\\Alert\\summary.htm");
}

// Clear All Pending Alert asks first, then empties the pager, e-mail and
// audio spools; spooled SNMP traps stay.
TEST_F(AlertOptionsSheet, ClearPendingAlertsLeavesTheSnmpSpool) {
  // The queues are handed to the page by pointer and must outlive the sheet.
  AlertQueues queues(base_.c_str(), [](PagerAlert&) { return true; });
  OptionsContext c;
  c.instance = GetModuleHandleA(nullptr);
  c.base_folder = base_;
  c.ini = ini_;
  c.queues = &queues;
  SetOptionsContext(c);
  // Creates one spool file in the given queue and returns its path, so that the test can look for
  // the file itself.
  auto spool = [](SpoolQueue& queue) {
    char path[MAX_PATH] = "";
    EXPECT_TRUE(queue.CreateSpoolFile(path, sizeof path));
    return std::string(path);
  };
  const std::string pager = spool(queues.GetPagerQueue()), mail = spool(queues.GetEmailQueue()),
                    audio = spool(queues.GetAudioQueue()), snmp = spool(queues.GetSnmpQueue());
  auto exists = [](const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; };
  // The first answer is No, so the first click must leave the files in place; the second click is
  // answered with Yes.
  vxtest::MessageBoxCatcher boxes(IDNO);
  Open();
  HWND page = ShowPage(0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_OPT_CLEAR_ALERTS, BN_CLICKED), 0);
  EXPECT_TRUE(exists(pager) && exists(mail) && exists(audio));
  boxes.set_answer(IDYES);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_OPT_CLEAR_ALERTS, BN_CLICKED), 0);
  EXPECT_FALSE(exists(pager));
  EXPECT_FALSE(exists(mail));
  EXPECT_FALSE(exists(audio));
  EXPECT_TRUE(exists(snmp));
  ASSERT_EQ(boxes.boxes().size(), 2u);
  EXPECT_EQ(boxes.boxes()[1].text, "Are you sure you want to clear all pending Alerts?");
  EXPECT_EQ(boxes.boxes()[1].caption, "Clear Alerts");
  // Closed here and not left to TearDown, which runs when queues is already gone.
  Close(0);
  // This file outlives the clearing, so the test removes it itself.
  DeleteFileA(snmp.c_str());
}

// Flush All Log Files starts the status log again: a HELLO and the initial
// entry of every monitor, whatever the old log held.
TEST_F(AlertOptionsSheet, FlushStartsTheLogAgainWithHelloAndOneInitPerMonitor) {
  CopyFileA(vxtest::product_file("vxm_alrt\\ipmon.ini").c_str(), (base_ + "vxm_alrt\\ipmon.ini").c_str(), FALSE);
  const std::string log = base_ + "vxm_alrt\\vxm_alrt.log";
  // Old entries would count towards the minimum checked before the flush.
  DeleteFileA(log.c_str());
  // Switched off, so that no probe writes to the log meanwhile.
  WritePrivateProfileStringA("General", "DisableAlertModule", "1", ini_.c_str());
  WritePrivateProfileStringA("General", "StartupDelay", "0", ini_.c_str());
  // Built after the INI is written, so that it starts with the switch and the delay set above.
  MonitorModule module(base_, vxtest::product_file("vx_logstat.dll"));
  ASSERT_TRUE(module.StartMonitoring());
  // The monitor thread's own start entries come first.
  Sleep(1500);
  for (const char* name : {"First", "Second"}) {
    auto profile = std::make_shared<AlertProfile>();
    profile->SetDescription(name);
    module.Engine().AddMonitorEntry(profile);
  }
  module.Engine().LogHelloEntry();
  // Only a lower bound: the two profiles and the HELLO make three, and the monitor thread's own
  // start entries may add more.
  ASSERT_GE(statuslog::ReadLog(log).size(), 3u);
  OptionsContext c;
  c.instance = GetModuleHandleA(nullptr);
  c.base_folder = base_;
  c.ini = ini_;
  c.engine = &module.Engine();
  SetOptionsContext(c);
  vxtest::MessageBoxCatcher boxes(IDYES);
  Open();
  HWND page = ShowPage(0);
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDB_OPT_FLUSH_LOGS, BN_CLICKED), 0);
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, "Are you sure you want to clear all log files?");
  EXPECT_EQ(boxes.boxes()[0].caption, "Clear Log Files");
  Close(0);
  // Read before StopMonitoring, so that nothing written while stopping can add to the count.
  const auto entries = statuslog::ReadLog(log);
  EXPECT_TRUE(module.StopMonitoring(30000));
  // One HELLO and one INIT for each of the two profiles. It is fatal because the entries are
  // indexed below.
  ASSERT_EQ(entries.size(), 3u);
  // Looks at the field values whatever their keys.
  auto has = [](const statuslog::LogEntry& e, const char* text) {
    for (const auto& field : e)
      if (field.second == text) return true;
    return false;
  };
  EXPECT_TRUE(has(entries[0], "HELLO"));
  EXPECT_TRUE(has(entries[1], "INIT"));
  EXPECT_TRUE(has(entries[2], "INIT"));
}

// The Language page is the program's editor on the module's templates:
// it lists the module's languages and the entries of its outline.
TEST_F(AlertOptionsSheet, LanguagePageEditsTheModulesTemplates) {
  Open();
  // The pages are General, automatic report and Language, at the indexes 0 to 2 that ShowPage
  // takes.
  EXPECT_EQ(SendMessageA(PropSheet_GetTabControl(sheet_), TCM_GETITEMCOUNT, 0, 0), 3);
  HWND page = ShowPage(2);
  ASSERT_NE(page, nullptr);
  vxtest::pump_messages(300);
  HWND languages = GetDlgItem(page, IDC_RPL_LANGUAGES);
  ASSERT_NE(languages, nullptr);
  // SetUp copies only the ENGLISH templates, so one language is listed.
  ASSERT_EQ(SendMessageA(languages, LB_GETCOUNT, 0, 0), 1);
  char name[64] = "";
  SendMessageA(languages, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, "ENGLISH (Default)");
  EXPECT_GT(SendDlgItemMessageA(page, IDC_RPL_TREE, TVM_GETCOUNT, 0, 0), 0);
  // The sheet stays open here and TearDown closes it.
  vxtest::take_screenshot("alert_options_language");
}

}  // namespace
