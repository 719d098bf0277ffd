// "Schedule Report" on the alerting module's template: the alert profile the
// report is about and the alert report dialog for a new memorized report.
#include <string>
#include <vector>

#include "alert_reports_res.h"
#include "described_files.h"
#include "report_dialog.h"
#include "report_folders.h"
#include "schedule_dialog.h"
#include "vx_win_text.h"

namespace vxalrt::report {
namespace {

const vxrep::ReportModule& Module() { return AlertReportModule(); }

// Fills the event's fields from a memorized report; when the file cannot be read, they stay as
// they were. The report's own copy of the password is wiped once it has been handed over.
bool TakeMemorized(const char* path, vxrep::ScheduleFields* f) {
  AlertReportSettings report;
  if (!ReadAlertMemorizedReport(&report, path)) return false;
  vxw::CopyBounded(f->save_as, report.destination);
  vxw::CopyBounded(f->username, report.user);
  vxw::CopyBounded(f->password, report.password);
  vxw::CopyBounded(f->memorized_file, report.file_path);
  SecureZeroMemory(report.password, sizeof report.password);
  return true;
}

// Runs the report dialog in pick mode on temporary settings, of which just the file path is kept.
// The path is written after a result of 1 alone, so on Cancel the caller's string is unchanged.
// The password typed there is wiped either way.
bool NewMemorized(HWND owner, const char*, std::string* path) {
  AlertReportSettings settings{};
  AlertReportRequest request;
  request.settings = &settings;
  request.quiet = true;
  bool made = RunAlertReportDialog(owner, &request, true) == 1;
  if (made) *path = settings.file_path;
  SecureZeroMemory(settings.password, sizeof settings.password);
  return made;
}

// Filled by position in the member order of ScheduleDialogSetup. The mail label is listed twice on
// purpose of the layout: once among the labels and once among the destination controls.
const vxrep::ScheduleDialogSetup kSetup = {
    Module,
    IDD_ALERT_SCHEDULE,
    {IDC_ASCHED_PICTURE,
     IDC_ASCHED_PROFILE,
     IDC_ASCHED_MEMORIZED,
     IDB_ASCHED_NEW,
     IDE_ASCHED_TIME,
     IDE_ASCHED_DATE,
     IDE_ASCHED_COUNT,
     IDC_ASCHED_UNIT,
     IDB_ASCHED_HELP,
     {IDT_ASCHED_MAIL_LABEL, IDT_ASCHED_PROFILE_LABEL, IDT_ASCHED_MEMORIZED_LABEL, IDT_ASCHED_START_LABEL,
      IDT_ASCHED_REPEAT_LABEL},
     {IDC_ASCHED_TYPE, IDE_ASCHED_DESTINATION, IDE_ASCHED_MAIL, IDT_ASCHED_EXAMPLE, IDB_ASCHED_BROWSE,
      IDT_ASCHED_MAIL_LABEL, IDT_ASCHED_MAIL_NOTE}},
    8065,
    ShowReportHelp,
    ListAlertProfileFiles,
    "No alert cartridge profile files found.",
    TakeMemorized,
    NewMemorized,
};

}  // namespace

// The list is built anew from the data folder on each call, so profiles added or removed since the
// last call are reflected.
std::vector<vxrep::DescribedFile> ListAlertProfileFiles() {
  return vxrep::ListDescribedFiles(vxrep::DataFolder(Module()), "*.AMP", "Profile", "Description",
                                   "No profile description found");
}

// report_functions.cpp hands this function to its table of scheduled events as the editor, so the
// signature must keep matching there.
INT_PTR RunAlertScheduleDialog(HWND owner, SCHEDULE_EVENT* event) {
  return vxrep::RunScheduleDialog(owner, kSetup, event);
}

}  // namespace vxalrt::report
