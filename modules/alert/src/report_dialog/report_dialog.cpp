// "Create Alerting and Monitoring Report" on the alerting module's template:
// the Range and Content page, the alert memorized-report file and the
// module's help.
#include "report_dialog.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "alert_reports_res.h"
#include "report_dialog_frame.h"
#include "report_folders.h"
#include "report_pages.h"
#include "vx_win_text.h"

namespace vxalrt::report {
namespace {

const vxrep::ReportModule& Module() { return AlertReportModule(); }

AlertReportSettings* Settings(void* record) { return static_cast<AlertReportSettings*>(record); }

// An empty path asks for a fresh record: everything is zeroed, including the login, and then the
// short report over the whole log is set. It returns false because no file was read, so false does
// not by itself mean a failure. The path must not be null.
bool ReadSettings(void* record, const char* path) {
  AlertReportSettings* r = Settings(record);
  if (path[0]) return ReadAlertMemorizedReport(r, path);
  memset(r, 0, sizeof *r);
  r->report_type = kShortReport;
  r->time_range = kAllOfLog;
  return false;
}

bool WriteSettings(const void* record, const char* path) {
  return WriteAlertMemorizedReport(static_cast<const AlertReportSettings*>(record), path);
}

// Replaces the language in place, so the buffer must have kRecordTextSize bytes. The temporary
// string lives until the end of the statement, which keeps its c_str valid during the copy.
void ResolveLanguage(char* language) {
  vxw::CopyBounded(language, vxrep::kRecordTextSize,
                   ResolveReportLanguage(language, vxrep::ModuleIniFile(Module())).c_str());
}

// The result holds pointers into the record, not copies: what the shared dialog writes lands
// directly in the caller's settings, which must outlive the dialog. The asserts stop the build if
// a field's size drifts from what the dialog assumes.
vxrep::ReportRecordFields FieldsOf(AlertReportSettings* r) {
  static_assert(sizeof r->file_path == vxrep::kRecordPathSize && sizeof r->description == vxrep::kRecordDescriptionSize &&
                    sizeof r->language == vxrep::kRecordTextSize && sizeof r->style == vxrep::kRecordTextSize &&
                    sizeof r->title == vxrep::kRecordTextSize,
                "the shared dialog writes these sizes");
  static_assert(sizeof r->url_type == sizeof(uint32_t), "the page keeps the type in 32 bits");
  return {r->file_path,
          r->description,
          r->language,
          r->style,
          r->title,
          {r->destination, sizeof r->destination, reinterpret_cast<uint32_t*>(&r->url_type), r->user, r->password}};
}

// Filled by position, so the entries must follow the member order of ReportDialogSetup. Module is
// given as a function, not called here, so the module's data is not needed while statics are
// initialized.
const vxrep::ReportDialogSetup kSetup = {
    Module,
    IDD_ALERT_REPORT,
    {IDC_AREPORT_PICTURE, IDT_AREPORT_MEMORIZED_FRAME, IDC_AREPORT_MEMORIZED, IDC_AREPORT_TABS, IDB_AREPORT_MEMORIZE,
     IDB_AREPORT_DELETE, IDB_AREPORT_START, IDB_AREPORT_HELP},
    "Range and Content",
    CreateReportContentPage,
    {IDD_AREPORT_STYLE,
     IDE_AREPORT_TITLE,
     IDC_AREPORT_LANGUAGE,
     IDC_AREPORT_STYLE,
     {IDT_AREPORT_TITLE_LABEL, IDT_AREPORT_LANGUAGE_LABEL, IDT_AREPORT_STYLE_LABEL}},
    "Alert Monitor Report",
    MB_ICONQUESTION,
    8053,
    ShowReportHelp,
    ReadSettings,
    WriteSettings,
    ResolveLanguage,
    nullptr,
};

}  // namespace

void ShowReportHelp(HWND window, DWORD context) {
  std::string help = vxrep::ProgramFolder(Module()) + "HELP\\ENGLISH\\VXM_ALRT.HLP";
  WinHelpA(window, help.c_str(), HELP_CONTEXT, context);
}

// A missing request or missing settings gives 0, the same result as Cancel, so callers need no
// separate check. The record and the field pointers passed on both refer to the caller's settings,
// where the choices are found afterwards.
INT_PTR RunAlertReportDialog(HWND owner, AlertReportRequest* request, bool pick) {
  if (!request || !request->settings) return 0;
  AlertReportSettings* r = request->settings;
  return vxrep::RunReportDialog(owner, kSetup, {r, FieldsOf(r), pick, request->quiet});
}

}  // namespace vxalrt::report
