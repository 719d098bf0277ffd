// Module functions 1, 7, 8, 9 and 11: a report on a profile through the
// report dialog, and the scheduled reports the host's scheduler holds (the
// module's table of the events it handed out, the enumeration over the
// .AMS files, editing, deleting, and the unattended run when one is due).
#include <cstring>
#include <string>

#include "report_dialog.h"
#include "report_folders.h"
#include "report_destination.h"
#include "schedule_file.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxalrt::report {
namespace {

ReportHost& Host() {
  static ReportHost host;
  return host;
}

vxrep::ScheduleEventTable& Events() {
  static vxrep::ScheduleEventTable table;
  return table;
}

vxrep::ScheduleEnumeration& Walk() {
  static vxrep::ScheduleEnumeration walk;
  return walk;
}

PROFILE* OwnerOf(const char* profile_file) {
  if (!profile_file || !profile_file[0] || !Host().find_owner) return nullptr;
  return Host().find_owner(profile_file);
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
  if (out) *out = nullptr;
  SCHEDULE_EVENT* found = nullptr;
  int result = Walk().Next(AlertReportModule(), previous != nullptr, Events(), OwnerOf, &found);
  if (out) *out = found;
  return result;
} VXW_BARRIER(MR_Failed)

INT_PTR VX_PROTOCOL_CALL PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out) try {
  if (out) *out = nullptr;
  // The dialog works on a copy, so that Cancel leaves the host's record as
  // it was.
  SCHEDULE_EVENT work{};
  if (event) {
    work = *event;
  } else {
    const std::string file = vxrep::NewScheduleFileName(AlertReportModule());
    vxw::CopyBounded(vxrep::FieldsOf(&work)->event_file, file.c_str());
  }
  INT_PTR saved = RunAlertScheduleDialog(owner, &work);
  if (saved != 1) {
    SecureZeroMemory(&work, sizeof work);
    return MR_Cancelled;
  }
  SCHEDULE_EVENT stored;
  vxrep::ReadScheduleEvent(&stored, vxrep::FieldsOf(&work)->event_file);
  SecureZeroMemory(&work, sizeof work);
  stored.Profile = OwnerOf(vxrep::FieldsOf(&stored)->profile_file);
  if (!stored.Profile) {
    SecureZeroMemory(&stored, sizeof stored);
    return MR_Failed;
  }
  stored.Active = 1;
  SCHEDULE_EVENT* result = event;
  if (event) {
    // The host's own fields beyond the schedule stay as the host set them.
    event->Profile = stored.Profile;
    memcpy(event->ModulePart, stored.ModulePart, sizeof event->ModulePart);
    event->NextRun = stored.NextRun;
    event->Unit = stored.Unit;
    event->Count = stored.Count;
    event->Active = 1;
  } else {
    result = Events().Add(stored);
  }
  SecureZeroMemory(&stored, sizeof stored);
  if (!result) return MR_Failed;
  if (out) *out = result;
  return MR_Done;
} VXW_BARRIER(MR_Failed)

INT_PTR VX_PROTOCOL_CALL PSL_DeleteScheduledEvent(HWND, SCHEDULE_EVENT* event) try {
  if (!event) return MR_Done;
  const char* file = vxrep::FieldsOf(event)->event_file;
  // Only an event file of the module's own data folder is removed.
  const std::string folder = vxrep::DataFolder(AlertReportModule());
  if (file[0] && _strnicmp(file, folder.c_str(), folder.size()) == 0 && !strpbrk(file + folder.size(), "\\/:"))
    DeleteFileA(file);
  Events().Remove(event);
  return MR_Done;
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
