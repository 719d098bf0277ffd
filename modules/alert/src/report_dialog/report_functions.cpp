// Module functions 1, 7, 8, 9 and 11: a report on a profile through the
// report dialog, and the scheduled reports the host's scheduler holds (the
// module's table of the events it handed out, the enumeration over the
// .AMS files, editing, deleting, and the unattended run when one is due).
#include <string>

#include "report_dialog.h"
#include "report_destination.h"
#include "schedule_file.h"
#include "scheduled_events.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxalrt::report {
namespace {

ReportHost& Host() {
  static ReportHost host;
  return host;
}

PROFILE* OwnerOf(const char* profile_file) {
  if (!profile_file || !profile_file[0] || !Host().find_owner) return nullptr;
  return Host().find_owner(profile_file);
}

vxrep::ScheduledEvents& Events() {
  static vxrep::ScheduledEvents events(AlertReportModule, OwnerOf, RunAlertScheduleDialog);
  return events;
}

void Prepare(const PROFILE* profile, AlertReportRequest* request) {
  if (Host().prepare) Host().prepare(profile, request);
  if (!request->resources) request->resources = AlertReportModule().instance;
}

}  // namespace

void SetReportHost(ReportHost host) { Host() = std::move(host); }
const ReportHost& GetReportHost() { return Host(); }

void FreeScheduledEvents() { Events().FreeAll(); }

}  // namespace vxalrt::report

using namespace vxalrt::report;

INT_PTR VX_PROTOCOL_CALL PSL_GenerateReport(HWND owner, PROFILE* profile, INT32) try {
  if (!profile) return MR_Failed;
  AlertReportSettings settings{};
  AlertReportRequest request;
  request.settings = &settings;
  Prepare(profile, &request);
  INT_PTR chosen = RunAlertReportDialog(owner, &request, false);
  int made = chosen == 1 ? RunAlertReport(owner, request) : 0;
  SecureZeroMemory(settings.password, sizeof settings.password);
  if (chosen != 1) return MR_Cancelled;
  return made ? MR_Done : MR_Failed;
} VXW_BARRIER(MR_Failed)

INT_PTR VX_PROTOCOL_CALL PSL_FindScheduledEvent(HWND, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out) try {
  return Events().Find(previous, out);
} VXW_BARRIER(MR_Failed)

INT_PTR VX_PROTOCOL_CALL PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out) try {
  return Events().Edit(owner, event, out);
} VXW_BARRIER(MR_Failed)

INT_PTR VX_PROTOCOL_CALL PSL_DeleteScheduledEvent(HWND, SCHEDULE_EVENT* event) try {
  return Events().Delete(event);
} VXW_BARRIER(MR_Failed)

INT_PTR VX_PROTOCOL_CALL PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* event) try {
  if (!event || !event->Profile) return MR_Failed;
  const vxrep::ScheduleFields* f = vxrep::FieldsOf(event);
  // The memorized report's settings (the defaults when it is gone), with
  // the event's destination and login over them.
  AlertReportSettings settings{};
  settings.report_type = kShortReport;
  if (f->memorized_file[0]) ReadAlertMemorizedReport(&settings, f->memorized_file);
  vxw::CopyBounded(settings.destination, f->save_as);
  vxw::CopyBounded(settings.user, f->username);
  vxw::CopyBounded(settings.password, f->password);
  settings.url_type = vxrep::GetUrlType(f->save_as);

  AlertReportRequest request;
  request.settings = &settings;
  Prepare(event->Profile, &request);
  request.quiet = true;
  VXUI_CreateSchedulerLogFile(request.resources);
  int made = RunAlertReport(owner, request);
  SecureZeroMemory(settings.password, sizeof settings.password);
  return made ? MR_Done : MR_Failed;
} VXW_BARRIER(MR_Failed)
