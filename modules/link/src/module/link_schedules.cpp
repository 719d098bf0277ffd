// The scheduled link analyses the host's scheduler holds: the module's table
// of the events it handed out, the enumeration over the .LAS files, editing
// and deleting an event, and the unattended run when one is due.
#include "link_schedules.h"


#include "link_memorized.h"
#include "link_module.h"
#include "link_profiles.h"
#include "link_report_dialog.h"
#include "link_report_module.h"
#include "link_url.h"
#include "schedule_file.h"
#include "scheduled_events.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxlink {
namespace {

// The listed profile of a profile file, when that file still reads as a
// link profile.
PROFILE* OwnerOf(const char* profile_file) {
  if (!profile_file || !profile_file[0] || GetFileAttributesA(profile_file) == INVALID_FILE_ATTRIBUTES) return nullptr;
  LinkData data = NewLinkData();
  if (!data) return nullptr;
  VXLA_GetLinkAnalysisDataStruct(data.get(), profile_file, FALSE);
  if (!data->profilePath[0]) return nullptr;
  return LinkModule_FindProfileByPath(profile_file);
}

vxrep::ScheduledEvents& Events() {
  static vxrep::ScheduledEvents events(LinkReportModule, OwnerOf, LinkScheduleDialog_Run);
  return events;
}

}  // namespace

void LinkModule_FreeEvents() { Events().FreeAll(); }

}  // namespace vxlink

using namespace vxlink;

extern "C" {

INT_PTR WINAPI PSL_FindScheduledEvent(HWND, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out) try {
  return Events().Find(previous, out);
} VXW_BARRIER(MR_Failed)

INT_PTR WINAPI PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out) try {
  return Events().Edit(owner, event, out);
} VXW_BARRIER(MR_Failed)

INT_PTR WINAPI PSL_DeleteScheduledEvent(HWND, SCHEDULE_EVENT* event) try {
  return Events().Delete(event);
} VXW_BARRIER(MR_Failed)

INT_PTR WINAPI PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* event) try {
  if (!event || !event->Profile) return MR_Failed;
  LinkData data = NewLinkData();
  if (!data) return MR_Failed;
  const vxrep::ScheduleFields* f = vxrep::FieldsOf(event);
  // The profile first: the memorized report's settings and then the
  // event's destination and login go over it.
  VXLA_GetLinkAnalysisDataStruct(data.get(), event->Profile->ModuleText2, FALSE);
  {
    LinkMemorizedReport report;
    if (LinkMemorizedReport_Read(&report, f->memorized_file)) LinkMemorizedReport_Apply(data.get(), &report);
    SecureZeroMemory(&report, sizeof report);
  }
  VXUI_CreateSchedulerLogFile(ModuleInstance());
  VXUI_GetScheduleLogFilename(ModuleInstance(), data->schedulerLogPath);

  // The event's destination and login win over the memorized report's.
  vxw::CopyBounded(data->destination, f->save_as);
  vxw::CopyBounded(data->uploadUsername, f->username);
  vxw::CopyBounded(data->uploadPassword, f->password);
  data->destinationKind = LinkUrl_SchemeClass(f->save_as);
  data->flags |= LINK_SCHEDULED_RUN;
  data->unattended = 1;
  INT_PTR done = VXLA_DoLinkAnalysis(owner, data.get(), event->Profile->ModuleText2, 1);
  return done ? MR_Done : MR_Failed;
} VXW_BARRIER(MR_Failed)

}  // extern "C"
