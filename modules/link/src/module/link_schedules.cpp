// The scheduled link analyses the host's scheduler holds: the module's table
// of the events it handed out, the enumeration over the .LAS files, editing
// and deleting an event, and the unattended run when one is due.
#include "link_schedules.h"

#include <cstring>

#include "link_memorized.h"
#include "link_module.h"
#include "link_profiles.h"
#include "link_report_dialog.h"
#include "link_report_module.h"
#include "link_url.h"
#include "report_folders.h"
#include "schedule_file.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_text.h"

namespace vxlink {
namespace {

vxrep::ScheduleEventTable& Events() {
  static vxrep::ScheduleEventTable table;
  return table;
}

vxrep::ScheduleEnumeration& Walk() {
  static vxrep::ScheduleEnumeration walk;
  return walk;
}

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

}  // namespace

void LinkModule_FreeEvents() { Events().FreeAll(); }

}  // namespace vxlink

using namespace vxlink;

extern "C" {

INT_PTR WINAPI PSL_FindScheduledEvent(HWND, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out) try {
  if (out) *out = nullptr;
  SCHEDULE_EVENT* found = nullptr;
  int result = Walk().Next(LinkReportModule(), previous != nullptr, Events(), OwnerOf, &found);
  if (out) *out = found;
  return result;
} VXW_BARRIER(MR_Failed)

INT_PTR WINAPI PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out) try {
  if (out) *out = nullptr;
  // The dialog works on a copy, so that Cancel leaves the host's record as
  // it was.
  PROFILE empty{};
  SCHEDULE_EVENT work{};
  if (event) {
    work = *event;
  } else {
    work.Profile = &empty;
    const std::string file = vxrep::NewScheduleFileName(LinkReportModule());
    vxw::CopyBounded(vxrep::FieldsOf(&work)->event_file, file.c_str());
  }
  if (LinkScheduleDialog_Run(owner, &work) != 1) return MR_Cancelled;

  SCHEDULE_EVENT stored;
  vxrep::ReadScheduleEvent(&stored, vxrep::FieldsOf(&work)->event_file);
  stored.Profile = OwnerOf(vxrep::FieldsOf(&stored)->profile_file);
  if (!stored.Profile) return MR_Failed;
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
    if (!result) return MR_Failed;
  }
  SecureZeroMemory(&work, sizeof work);
  SecureZeroMemory(&stored, sizeof stored);
  if (out) *out = result;
  return MR_Done;
} VXW_BARRIER(MR_Failed)

INT_PTR WINAPI PSL_DeleteScheduledEvent(HWND, SCHEDULE_EVENT* event) try {
  if (!event) return MR_Done;
  const char* file = vxrep::FieldsOf(event)->event_file;
  // Only an event file of the module's own data folder is removed.
  const std::string folder = vxrep::DataFolder(LinkReportModule());
  if (file[0] && _strnicmp(file, folder.c_str(), folder.size()) == 0 && !strpbrk(file + folder.size(), "\\/:"))
    DeleteFileA(file);
  Events().Remove(event);
  return MR_Done;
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
