// The alert report's dialogs and the module functions behind them:
// "Create Alerting and Monitoring Report" (function 1, and the pick mode
// that the schedule dialog and the automatic report settings use), and the
// scheduled report events (functions 7, 8, 9 and 11) with "Schedule
// Report".
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "described_files.h"
#include "report/alert_report.h"
#include "vx_protocol.h"

namespace vxalrt::report {

// What the dialogs and functions need of the running module. The module
// sets it when it starts; tests set their own.
struct ReportHost {
  // The listed profile of an alert profile file, or null when it is gone.
  std::function<PROFILE*(const char* profile_file)> find_owner;
  // Fills the request's profile, folders, runner and devices for a report
  // on the profile (null: no profile, as for a summary).
  std::function<void(const PROFILE* profile, AlertReportRequest* request)> prepare;
};
void SetReportHost(ReportHost host);
const ReportHost& GetReportHost();

// The dialog ends with 1 when the report is to be run with the request's
// settings (in pick mode: a memorized report was chosen or memorized, and
// its file is in the settings), 0 on Cancel. A quiet request shows only the
// first two pages.
INT_PTR RunAlertReportDialog(HWND owner, AlertReportRequest* request, bool pick);

// Edits the event and writes it to its event file: 1 on Save, 0 on Cancel
// or when there is no alert profile to schedule.
INT_PTR RunAlertScheduleDialog(HWND owner, SCHEDULE_EVENT* event);

// The module's alert profile files with their descriptions.
std::vector<vxrep::DescribedFile> ListAlertProfileFiles();

// Frees the events handed to the host (module shut-down).
void FreeScheduledEvents();

// The program's help on a topic of the module's help file.
void ShowReportHelp(HWND window, DWORD context);

}  // namespace vxalrt::report

// Module functions 1, 7, 8, 9 and 11.
INT_PTR VX_PROTOCOL_CALL PSL_GenerateReport(HWND owner, PROFILE* profile, INT32 mode);
INT_PTR VX_PROTOCOL_CALL PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out);
INT_PTR VX_PROTOCOL_CALL PSL_DeleteScheduledEvent(HWND owner, SCHEDULE_EVENT* event);
INT_PTR VX_PROTOCOL_CALL PSL_FindScheduledEvent(HWND owner, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out);
INT_PTR VX_PROTOCOL_CALL PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* event);
