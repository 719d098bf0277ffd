// VEXLANE.exe with the alerting module alone: the host's scheduler runs a
// due alert report with nobody at the desk (also against FTP servers that
// refuse or break off the upload), and Report on a profile in the
// panel writes a report through the report dialog and hands it to the
// browser (here the test's recorder).
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <string>

#include "alert_program_support.h"
#include "program_panel.h"
#include "report/alert_report.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using vxtest::find_panel;

constexpr int kBound = 60000;
constexpr WORD kReportCommand = 5000;
constexpr WORD kStartButton = 13006;
constexpr char kHttpCommand[] = "Software\\Classes\\http\\shell\\open\\command";

// Sets a registry string for the life of the object and puts back what was
// there before.
class RegistryValue {
 public:
  RegistryValue(HKEY root, const char* key, const std::string& value) {
    RegCreateKeyExA(root, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle_, nullptr);
    char old[1024] = {};
    DWORD size = sizeof old - 1;
    had_ = RegQueryValueExA(handle_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS;
    old_ = old;
    Set(value);
  }
  ~RegistryValue() {
    if (had_) Set(old_);
    else RegDeleteValueA(handle_, nullptr);
    RegCloseKey(handle_);
  }

 private:
  void Set(const std::string& v) {
    RegSetValueExA(handle_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
  }
  HKEY handle_ = nullptr;
  std::string old_;
  bool had_ = false;
};

std::string Slurp(const std::string& path) {
  std::string text;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
  CloseHandle(f);
  return text;
}

// The message boxes among the dialogs the catcher saw (it sees every dialog
// with a standard button, the program's own dialogs too).
std::string MessageBoxes(const vxtest::ForeignBoxCatcher& boxes, std::initializer_list<const char*> dialogs) {
  std::string found;
  for (const auto& b : boxes.boxes()) {
    bool known = false;
    for (const char* d : dialogs) known = known || b.caption == d;
    if (!known) found += "[" + b.caption + "] " + b.text + "\n";
  }
  return found;
}

class AlertProgramReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(listener_.port(), 0);
    alerttest::PrepareAlertingProduct(folder_);
    ASSERT_NE(alerttest::WriteHttpProfile(folder_, 0, "Web <edge>", listener_.port(), 2), 0u);
    // The browser is the test's recorder of the addresses it is given.
    browser_ = folder_.file("Browser\\browse.exe");
    folder_.write("Browser\\browse.exe", "");
    ASSERT_TRUE(CopyFileA(vxtest::test_bin_file("url_recorder.exe").c_str(), browser_.c_str(), FALSE));
    handler_ = std::make_unique<RegistryValue>(HKEY_LOCAL_MACHINE, kHttpCommand, "\"" + browser_ + "\" \"%1\"");
  }

  std::string Recorded() const { return Slurp(folder_.file("Browser\\url_recorder.txt")); }

  // A memorized summary and an event of it due some seconds after the
  // program starts, daily, delivered to `save_as` with the login given.
  void WriteDueSummaryEvent(const std::string& save_as, const char* user, const char* password) {
    vxalrt::report::AlertReportSettings memorized{};
    strcpy(memorized.description, "Every device");
    strcpy(memorized.title, "Nightly devices");
    memorized.report_type = vxalrt::report::kSummaryReport;
    const std::string amr = folder_.file("vxm_alrt\\datfiles\\ALERT0.AMR");
    ASSERT_TRUE(vxalrt::report::WriteAlertMemorizedReport(&memorized, amr.c_str()));

    const std::string ams = folder_.file("vxm_alrt\\datfiles\\ALERT0.AMS");
    const std::string due = std::to_string(static_cast<long long>(time(nullptr)) + 15);
    WritePrivateProfileStringA("Main", "StartTime", due.c_str(), ams.c_str());
    WritePrivateProfileStringA("Main", "RepeatType", "2", ams.c_str());
    WritePrivateProfileStringA("Main", "RepeatFrequency", "1", ams.c_str());
    WritePrivateProfileStringA("Main", "SaveAsFilename", save_as.c_str(), ams.c_str());
    WritePrivateProfileStringA("Main", "AssociatedProfileFilename",
                               folder_.file("vxm_alrt\\datfiles\\lert0000.amp").c_str(), ams.c_str());
    WritePrivateProfileStringA("Main", "MemorizedReportFilename", amr.c_str(), ams.c_str());
    if (user[0]) WritePrivateProfileStringA("Main", "Username", user, ams.c_str());
    if (password[0]) {
      char sealed[VXUI_PASSWORD_LEN] = "";
      ASSERT_TRUE(VXUI_EncryptPassword(password, sealed, sizeof sealed));
      WritePrivateProfileStringA("Main", "Password", sealed, ams.c_str());
    }
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, ams.c_str());
  }

  vxtest::TempFolder folder_;
  alerttest::Listener listener_;
  std::string browser_;
  std::unique_ptr<RegistryValue> handler_;
};

// A due .AMS event of a memorized summary: the scheduler runs it quietly
// (its progress dialog shows, no box), logs the run's BEGIN and END lines, writes the summary at the event's
// destination with the device's name as text, and opens no browser and no
// box.
TEST_F(AlertProgramReport, SchedulerRunsADueAlertReportUnattended) {
  const std::string out = folder_.file("Sched\\DEVICES.HTM");
  ASSERT_NO_FATAL_FAILURE(WriteDueSummaryEvent("file:///" + out, "", ""));

  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  const std::string log = folder_.file("SCHEDULE.LOG");
  vxtest::pump_messages(150000, [&] { return Slurp(log).find("END: foreground report") != std::string::npos; });
  const std::string lines = Slurp(log);
  const size_t begin = lines.find("BEGIN: foreground report");
  ASSERT_NE(begin, std::string::npos) << lines << boxes.describe();
  EXPECT_LT(begin, lines.find("END: foreground report")) << lines;

  const std::string page = Slurp(out);
  // The memorized report's kind, not the default short report.
  EXPECT_NE(page.find("<title>Summary of Monitored Devices</title>"), std::string::npos) << page.substr(0, 400);
  EXPECT_NE(page.find("Web &lt;edge&gt;"), std::string::npos);
  EXPECT_EQ(page.find("Web <edge>"), std::string::npos);
  vxtest::pump_messages(1000);
  EXPECT_EQ(Recorded(), "");
  EXPECT_EQ(MessageBoxes(boxes, {"Generate Summary"}), "");  // the progress dialog only
}

// Report on the selected profile: dialog 125, Start with its defaults, the
// short report written to the module's report folder and handed to the
// browser.
TEST_F(AlertProgramReport, ReportFromThePanelWritesTheReportAndShowsIt) {
  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  HWND panel = nullptr;
  vxtest::pump_messages(kBound, [&] { return (panel = find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel, nullptr);
  HWND list = GetDlgItem(panel, vxtest::kPanelListId);
  vxtest::pump_messages(kBound, [&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == 1; });
  ASSERT_TRUE(vxtest::bring_to_front(panel));
  RECT r = vxtest::list_view_row_rect(list, 0);
  vxtest::click_at({r.left + 30, (r.top + r.bottom) / 2});
  vxtest::pump_messages(kBound, [&] { return SendMessageA(list, LVM_GETNEXTITEM, -1, LVNI_SELECTED) == 0; });
  // Some moments after start-up run the monitors' first polls, so the log
  // has the device's entries before the report reads it.
  vxtest::pump_messages(3000);
  vxtest::post_command(panel, kReportCommand);

  HWND dialog = vxtest::wait_for_window({"", "Create Alerting and Monitoring Report", run.id()}, kBound);
  ASSERT_NE(dialog, nullptr) << boxes.describe();
  vxtest::pump_messages(500);
  vxtest::take_screenshot("alert_report_dialog_from_panel");
  vxtest::post_command(dialog, kStartButton);

  vxtest::pump_messages(120000, [&] { return !Recorded().empty(); });
  const std::string report = folder_.file("REPORTS\\Alert\\REPORT.HTM");
  EXPECT_NE(Recorded().find(report), std::string::npos) << Recorded() << boxes.describe();
  const std::string page = Slurp(report);
  EXPECT_NE(page.find("Web &lt;edge&gt;"), std::string::npos) << page.substr(0, 400);
  EXPECT_EQ(MessageBoxes(boxes, {"Create Alerting and Monitoring Report", "Generate Summary", "Alert Cartridge"}), "");
}

// FTP servers that turn the upload down or break it off (the upload
// server knows these users by name): the scheduled run logs the failure
// between its BEGIN and END lines, never a success and never the password,
// and shows no box.
struct HostileFtp {
  const char* name;
  const char* user;
  const char* password;
};

const HostileFtp kHostileFtp[] = {
    {"LoginRefused", "reports", "not the password"},
    {"StoreRefused", "readonly", "up load!"},
    {"DataCut", "cutter", "up load!"},
    {"Stalls", "staller", "up load!"},
};

class HostileFtpDelivery : public AlertProgramReport, public ::testing::WithParamInterface<HostileFtp> {};

TEST_P(HostileFtpDelivery, ScheduledRunLogsTheFailedUploadAndNoSuccess) {
  const HostileFtp& h = GetParam();
  char port[16] = "";
  GetPrivateProfileStringA("servers", "ftp_port", "", port, sizeof port, FTP_STATE_FILE);
  ASSERT_NE(port[0], '\0') << "no FTP server state in " << FTP_STATE_FILE;
  ASSERT_NO_FATAL_FAILURE(
      WriteDueSummaryEvent(std::string("ftp://127.0.0.1:") + port + "/up/" + h.name + ".HTM", h.user, h.password));

  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  const std::string log = folder_.file("SCHEDULE.LOG");
  // The silent server costs the client's 30 second wait per answer.
  vxtest::pump_messages(200000, [&] { return Slurp(log).find("END: foreground report") != std::string::npos; });
  vxtest::pump_messages(1000);
  const std::string lines = Slurp(log);
  const size_t begin = lines.find("BEGIN: foreground report");
  const size_t failure = lines.find("The report could not be sent to the FTP server.");
  const size_t end = lines.find("END: foreground report");
  ASSERT_NE(begin, std::string::npos) << lines << boxes.describe();
  EXPECT_LT(begin, failure) << lines;
  EXPECT_LT(failure, end) << lines;
  EXPECT_EQ(lines.find("inished"), std::string::npos) << lines;
  EXPECT_EQ(lines.find(h.password), std::string::npos) << lines;
  EXPECT_EQ(Recorded(), "");
  EXPECT_EQ(MessageBoxes(boxes, {"Generate Summary"}), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, HostileFtpDelivery, ::testing::ValuesIn(kHostileFtp),
                         [](const ::testing::TestParamInfo<HostileFtp>& info) { return std::string(info.param.name); });

}  // namespace
