// VEXLANE.exe with the alerting module alone: the host's scheduler runs a
// due alert report with nobody at the desk (also against FTP servers that
// refuse or break off the upload), and Report on a profile in the
// panel writes a report through the report dialog and hands it to the
// browser (here the test's recorder).
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "alert_program_support.h"
#include "program_panel.h"
#include "schedule_test_support.h"
#include "report/alert_report.h"
#include "vx_testkit.h"
#include "vx_ui.h"

namespace {

using vxtest::read_whole_file;
using vxtest::unexpected_boxes;

constexpr int kBound = 60000;
constexpr WORD kStartButton = 13006;

class AlertProgramReport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(listener_.port(), 0);
    alerttest::PrepareAlertingProduct(folder_);
    ASSERT_NE(alerttest::WriteHttpProfile(folder_, 0, "Web <edge>", listener_.port(), 2), 0u);
    // The browser is the test's recorder of the addresses it is given.
    browser_ = std::make_unique<vxtest::BrowserRecorder>(folder_);
    ASSERT_TRUE(browser_->ready());
  }

  std::string Recorded() const { return browser_->recorded(); }

  // A memorized summary and an event of it due some seconds after the
  // program starts, daily, delivered to `save_as` with the login given.
  void WriteDueSummaryEvent(const std::string& save_as, const char* user, const char* password) {
    vxalrt::report::AlertReportSettings memorized{};
    strcpy(memorized.description, "Every device");
    strcpy(memorized.title, "Nightly devices");
    memorized.report_type = vxalrt::report::kSummaryReport;
    const std::string amr = folder_.file("vxm_alrt\\datfiles\\ALERT0.AMR");
    ASSERT_TRUE(vxalrt::report::WriteAlertMemorizedReport(&memorized, amr.c_str()));

    char sealed[VXUI_PASSWORD_LEN] = "";
    if (password[0]) {
      ASSERT_TRUE(VXUI_EncryptPassword(password, sealed, sizeof sealed));
    }
    vxtest::write_due_event(folder_.file("vxm_alrt\\datfiles\\ALERT0.AMS"),
                            {save_as, folder_.file("vxm_alrt\\datfiles\\lert0000.amp"), amr, user, sealed});
  }

  vxtest::TempFolder folder_;
  alerttest::Listener listener_;
  std::unique_ptr<vxtest::BrowserRecorder> browser_;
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
  auto ended = [&] { return read_whole_file(log).find("END: foreground report") != std::string::npos; };
  vxtest::pump_messages(150000, ended);
  const std::string lines = read_whole_file(log);
  const size_t begin = lines.find("BEGIN: foreground report");
  ASSERT_NE(begin, std::string::npos) << lines << boxes.describe();
  EXPECT_LT(begin, lines.find("END: foreground report")) << lines;

  const std::string page = read_whole_file(out);
  // The memorized report's kind, not the default short report.
  EXPECT_NE(page.find("<title>Summary of Monitored Devices</title>"), std::string::npos) << page.substr(0, 400);
  EXPECT_NE(page.find("Web &lt;edge&gt;"), std::string::npos);
  EXPECT_EQ(page.find("Web <edge>"), std::string::npos);
  vxtest::pump_messages(1000);
  EXPECT_EQ(Recorded(), "");
  EXPECT_EQ(unexpected_boxes(boxes, {"Generate Summary"}), "");  // the progress dialog only
}

// Report on the selected profile: dialog 125, Start with its defaults, the
// short report written to the module's report folder and handed to the
// browser.
TEST_F(AlertProgramReport, ReportFromThePanelWritesTheReportAndShowsIt) {
  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  // Some moments after start-up run the monitors' first polls, so the log
  // has the device's entries before the report reads it.
  HWND dialog =
      vxtest::open_report_on_first_profile(run.id(), 1, "Create Alerting and Monitoring Report", 3000, kBound);
  ASSERT_NE(dialog, nullptr) << boxes.describe();
  vxtest::pump_messages(500);
  vxtest::take_screenshot("alert_report_dialog_from_panel");
  vxtest::post_command(dialog, kStartButton);

  vxtest::pump_messages(120000, [&] { return !Recorded().empty(); });
  const std::string report = folder_.file("REPORTS\\Alert\\REPORT.HTM");
  EXPECT_NE(Recorded().find(report), std::string::npos) << Recorded() << boxes.describe();
  const std::string page = read_whole_file(report);
  EXPECT_NE(page.find("Web &lt;edge&gt;"), std::string::npos) << page.substr(0, 400);
  EXPECT_EQ(unexpected_boxes(boxes, {"Create Alerting and Monitoring Report", "Generate Summary", "Alert Cartridge"}),
            "");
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
  const std::string port = vxtest::state_text(FTP_STATE_FILE, "servers", "ftp_port");
  ASSERT_FALSE(port.empty()) << "no FTP server state in " << FTP_STATE_FILE;
  ASSERT_NO_FATAL_FAILURE(
      WriteDueSummaryEvent("ftp://127.0.0.1:" + port + "/up/" + h.name + ".HTM", h.user, h.password));

  vxtest::Program run(folder_.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  vxtest::ForeignBoxCatcher boxes(run.id());
  const std::string log = folder_.file("SCHEDULE.LOG");
  // The silent server costs the client's 30 second wait per answer.
  auto ended = [&] { return read_whole_file(log).find("END: foreground report") != std::string::npos; };
  vxtest::pump_messages(200000, ended);
  vxtest::pump_messages(1000);
  const std::string lines = read_whole_file(log);
  const size_t begin = lines.find("BEGIN: foreground report");
  const size_t failure = lines.find("The report could not be sent to the FTP server.");
  const size_t end = lines.find("END: foreground report");
  ASSERT_NE(begin, std::string::npos) << lines << boxes.describe();
  EXPECT_LT(begin, failure) << lines;
  EXPECT_LT(failure, end) << lines;
  EXPECT_EQ(lines.find("inished"), std::string::npos) << lines;
  EXPECT_EQ(lines.find(h.password), std::string::npos) << lines;
  EXPECT_EQ(Recorded(), "");
  EXPECT_EQ(unexpected_boxes(boxes, {"Generate Summary"}), "");
}

INSTANTIATE_TEST_SUITE_P(Peers, HostileFtpDelivery, ::testing::ValuesIn(kHostileFtp),
                         [](const ::testing::TestParamInfo<HostileFtp>& info) { return std::string(info.param.name); });

}  // namespace
