// "Schedule Link Analysis" on the link module's template: the link profiles
// to scan and the link report dialog for a new memorized report.
#include <string>
#include <vector>

#include "described_files.h"
#include "link_report_dialog.h"
#include "link_report_module.h"
#include "link_schedule_res.h"
#include "link_sheet.h"
#include "schedule_dialog.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace {

// count starts at 0, so an unset count gives an empty list. The array belongs to this function and
// is released once its entries are in the vector.
std::vector<vxrep::DescribedFile> ListProfiles() {
  std::vector<vxrep::DescribedFile> profiles;
  int count = 0;
  LinkProfileFileEntry* list = VXLA_GetProfileFileList(&count);
  for (int i = 0; i < count; ++i) profiles.push_back({list[i].path, list[i].description});
  VXUI_MyFree(list);
  return profiles;
}

// Takes over only the destination, the login and the file's path; the report's other settings stay
// in the .LAR file. When the read fails, the schedule's fields are left unchanged.
bool TakeMemorized(const char* path, vxrep::ScheduleFields* f) {
  LinkMemorizedReport report;
  if (!LinkMemorizedReport_Read(&report, path)) return false;
  vxw::CopyBounded(f->save_as, report.destination);
  vxw::CopyBounded(f->username, report.username);
  vxw::CopyBounded(f->password, report.password);
  vxw::CopyBounded(f->memorized_file, report.path);
  // The password now lives in f; SecureZeroMemory is used because a plain memset on a local about
  // to go out of scope may be optimised away.
  SecureZeroMemory(report.password, sizeof report.password);
  return true;
}

// Runs the report dialog in memorize-only form without the Save As / Mail To page. path is set
// only on a result of 1, from the path left in the record.
bool NewMemorized(HWND owner, const char* profile, std::string* path) {
  LinkMemorizedReport report{};
  LinkReportDialogParams params{profile, &report, TRUE, TRUE};
  if (LinkReportDialog_Run(owner, &params) != 1) return false;
  *path = report.path;
  return true;
}

// Matched by position with ScheduleDialogSetup, including the nested lists of control ids.
const vxrep::ScheduleDialogSetup kSetup = {
    vxlink::LinkReportModule,
    IDD_LINK_SCHEDULE,
    {IDC_SCHED_PICTURE,
     IDC_SCHED_PROFILE,
     IDC_SCHED_MEMORIZED,
     IDB_SCHED_NEW,
     IDE_SCHED_TIME,
     IDE_SCHED_DATE,
     IDE_SCHED_COUNT,
     IDC_SCHED_UNIT,
     IDB_HELP,
     {IDT_SCHED_MAIL_LABEL, IDT_SCHED_PROFILE_LABEL, IDT_SCHED_MEMORIZED_LABEL, IDT_SCHED_START_LABEL,
      IDT_SCHED_REPEAT_LABEL},
     {IDC_SCHED_TYPE, IDE_SCHED_DESTINATION, IDE_SCHED_MAIL, IDT_SCHED_EXAMPLE, IDB_SCHED_BROWSE,
      IDT_SCHED_MAIL_LABEL, IDT_SCHED_MAIL_NOTE}},
    3035,
    vxlink::ShowLinkHelp,
    ListProfiles,
    "No link analysis profile files found.",
    TakeMemorized,
    NewMemorized,
};

}  // namespace

INT_PTR LinkScheduleDialog_Run(HWND owner, SCHEDULE_EVENT* event) {
  return vxrep::RunScheduleDialog(owner, kSetup, event);
}
