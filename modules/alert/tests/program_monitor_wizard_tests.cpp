// VEXLANE.exe with the alerting module alone: the wizard builds a File, a
// Log File and an NT Service profile, and the monitors then alert on what
// each watches: the file changing, a matching line appended to the log,
// and the test service stopping (which the preset recovery step restarts).
#include <gtest/gtest.h>

#include "probe_test_support.h"  // winsock2.h before windows.h

#include <commctrl.h>
#include <prsht.h>

#include <fstream>
#include <functional>
#include <string>

#include "program_wizard_support.h"  // before the resource ids, which are macros
#include "alert_page_ids.h"
#include "alert_program_support.h"
#include "editor_page.h"
#include "editor_res.h"
#include "monitor_config.h"
#include "program_panel.h"
#include "status_log.h"
#include "status_log_reader.h"
#include "system_file_page_ids.h"
#include "vx_testkit.h"

namespace {

using namespace vxalrt;
using namespace vxalrt::editor;
using alerttest::Wizard;

constexpr int kBound = 60000;

void Append(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

struct Kind {
  const char* description;
  int type;
  std::function<void(Wizard&)> device;
  std::string watched;  // the profile's host name, as the status log names it
};

TEST(ProgramMonitorWizard, FileLogAndServiceProfilesAlert) {
  vxtest::TempFolder folder;
  alerttest::PrepareAlertingProduct(folder);
  probetest::TestService service;
  ASSERT_TRUE(service.installed()) << service.error();
  ASSERT_TRUE(service.Start());
  const std::string file = folder.write("watched.txt", "first\r\n");
  const std::string log = folder.write("router.log", "09:00;router;link up;eth0\r\n");

  // The shortest poll the pages take.
  auto every_half_minute = [](Wizard& w) {
    w.set(IDC_POLL_VALUE, "30");
    SendDlgItemMessageA(w.page(), IDC_POLL_UNIT, CB_SETCURSEL, 0, 0);  // Seconds
  };
  const Kind kinds[] = {
      {"Watched file", MT_FILE,
       [&](Wizard& w) {
         w.set(IDC_FILE_PATH, file);
         w.tick(IDC_FILE_CHANGED);
         w.tick(IDC_FILE_UNREACHABLE);
         every_half_minute(w);
         w.quick_failure();
       },
       file},
      {"Router log", MT_LOG_FILE,
       [&](Wizard& w) {
         w.set(IDC_FILE_PATH, log);
         every_half_minute(w);
         // Semicolon is the delimiter the dialog starts with.
         EXPECT_TRUE(w.modal(IDC_LOG_FILTERS, "Advance Log File Filters", [](HWND d) {
           CheckDlgButton(d, IDC_LOG_FILTER_ENABLE, BST_CHECKED);
           SendMessageA(d, WM_COMMAND, IDC_LOG_ONE_FIELD, 0);
           SetDlgItemTextA(d, IDC_LOG_FIELD, "3");
           SetDlgItemTextA(d, IDC_LOG_FIELD_TEXT, "down");
           PostMessageA(d, WM_COMMAND, IDOK, 0);
         }));
       },
       log},
      {"Test service", MT_NT_SERVICE,
       [&](Wizard& w) {
         HWND list = GetDlgItem(w.page(), IDC_SERVICE_LIST);
         EXPECT_GE(SendMessageA(list, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                                reinterpret_cast<LPARAM>(service.name().c_str())),
                   0);
         every_half_minute(w);
         w.quick_failure();
         vxtest::take_screenshot("alert_program_wizard_service");
       },
       service.name()},
  };

  vxtest::Program run(folder.file("VEXLANE.exe"));
  ASSERT_TRUE(run.started());
  HWND panel = nullptr;
  vxtest::pump_messages(kBound, [&] { return (panel = vxtest::find_panel(run.id())) != nullptr; });
  ASSERT_NE(panel, nullptr);
  HWND rows = GetDlgItem(panel, vxtest::kPanelListId);
  auto status_of = [&](const std::string& name) {
    const int count = static_cast<int>(SendMessageA(rows, LVM_GETITEMCOUNT, 0, 0));
    for (int r = 0; r < count; ++r)
      if (vxtest::list_view_text(rows, r, 0) == name) return vxtest::list_view_text(rows, r, 3);
    return std::string("<no row>");
  };

  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.description);
    HWND window = alerttest::OpenAddWizard(panel, run.id());
    ASSERT_NE(window, nullptr);
    Wizard w(window, run.id());
    w.set(IDC_DESCRIPTION, k.description);
    w.choose(IDC_TYPE_CHOOSER, k.type);
    const int device_page = GetPageIndex(k.type);
    w.press(PSBTN_NEXT, device_page);
    ASSERT_EQ(device_page, w.index());
    k.device(w);
    w.press(PSBTN_NEXT, kWizAudio);
    ASSERT_EQ(kWizAudio, w.index());
    w.tick(IDC_AUDIO_ENABLE);
    w.tick(IDC_AUDIO_BEEP);
    for (int page : {kWizEmail, kWizPager, kWizSnmpAlert, kWizRecovery}) {
      w.press(PSBTN_NEXT, page);
      ASSERT_EQ(page, w.index());
    }
    w.press(PSBTN_FINISH, -1);
    vxtest::pump_messages(10000, [&] { return w.gone(); });
    ASSERT_TRUE(w.gone());
  }

  // Each is watched and quiet before anything happens.
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.description);
    vxtest::pump_messages(kBound, [&] { return status_of(k.description) == "Up"; });
    EXPECT_EQ("Up", status_of(k.description));
  }
  vxtest::take_screenshot("alert_program_wizard_watching");

  const std::string status_log = folder.file("vxm_alrt\\vxm_alrt.log");
  // An alert names the device and lists its deliveries, the beep among them.
  auto alerts_for = [&](const std::string& device) {
    int n = 0;
    for (const auto& e : statuslog::ReadLog(status_log)) {
      if (statuslog::Field(e, kLogDevice) != device) continue;
      for (const auto& [id, value] : e)
        if (id == kLogDetail && value == "audio Beep") ++n;
    }
    return n;
  };
  for (const Kind& k : kinds) EXPECT_EQ(0, alerts_for(k.watched)) << k.description;

  Append(log, "09:01;router;link up again;eth0\r\n09:02;router;link DOWN;eth0\r\n");
  Append(file, "second\r\n");
  ASSERT_TRUE(service.Stop());

  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.description);
    vxtest::pump_messages(kBound, [&] { return alerts_for(k.watched) > 0; });
    EXPECT_EQ(1, alerts_for(k.watched));
  }
  // The service page preset the recovery step to restart it.
  EXPECT_TRUE(service.WaitFor(SERVICE_RUNNING, 60));
}

}  // namespace
