/*
 * Lets the user edit a scheduled summary report or make a new one, keeping the list, the event
 * file and the host record in step. An event's fields go into a ScheduleEdit, the shared dialog
 * works on that copy, and only a result of 1 brings them back. An existing event is changed in
 * place. A new one is built on the stack, added to the list, written to its file and only then
 * handed to the host.
 */
#include "schedule_edit.h"

#include <cstdlib>
#include <ctime>

#include "create_report.h"
#include "fixed_field.h"
#include "module_state.h"
#include "profile_list.h"
#include "report_run.h"
#include "schedule_dialog.h"
#include "schedule_events.h"
#include "schedule_files.h"

namespace vxlog {
namespace {

// New: Create Report memorizes a report for a copy of the profile without
// running it.
std::string MemorizeReport(HWND owner, const ReportProfile* profile) {
  AnalysisProfile* copy = AnalysisProfile_New();
  if (!copy) return "";
  // The dialog gets a copy without the run-time state, so nothing it does there reaches the live
  // profile.
  AnalysisProfile_CopyNonRuntime(copy, static_cast<const AnalysisProfile*>(profile));
  ReportRunContext context;
  context.profile = copy;
  CreateReportParam param;
  param.context = &context;
  param.flags = kCreateMemorizeOnly;
  const INT_PTR made = RunCreateReportDialog(owner, &param, nullptr);
  AnalysisProfile_Free(copy);
  // Any result but 1 gives an empty name, as a failed allocation does above.
  return made == 1 ? param.name : "";
}

// The lambdas call profiles() each time, so no reference to the list is held here. An index must
// be below the size that the first of them returns.
const ScheduleDialogHooks kScheduleHooks = {
    4112,
    []() { return profiles().size(); },
    [](size_t at) -> ReportProfile* { return profiles()[at]; },
    MemorizeReport,
};

// Immediate, Remote, ActivityType, EventFile and SaveAsFileType do not pass through the edit copy,
// so they survive FromEdit unchanged.
ScheduleEdit ToEdit(const LogScheduleEvent& e) {
  ScheduleEdit edit;
  edit.Version = e.Version;
  edit.Active = e.Active;
  edit.Time = e.Time;
  edit.RepeatIncrement = e.RepeatIncrement;
  edit.RepeatType = e.RepeatType;
  CopyField(edit.Memorized, e.Memorized);
  CopyField(edit.Server, e.Server);
  CopyField(edit.SetName, e.SetName);
  CopyField(edit.SetExtension, e.SetExtension);
  CopyField(edit.SetDescription, e.SetDescription);
  CopyField(edit.SaveAs, e.SaveAsFilename);
  CopyField(edit.SaveAsUsername, e.SaveAsUsername);
  CopyField(edit.SaveAsPassword, e.SaveAsPassword);
  return edit;
}

void FromEdit(const ScheduleEdit& edit, LogScheduleEvent* e) {
  e->Version = edit.Version;
  // Active is the one field not copied straight back: SavedActiveFlag works it out from the whole
  // edit.
  e->Active = SavedActiveFlag(edit);
  e->Time = edit.Time;
  e->RepeatIncrement = edit.RepeatIncrement;
  e->RepeatType = edit.RepeatType;
  CopyField(e->Memorized, edit.Memorized);
  CopyField(e->Server, edit.Server);
  CopyField(e->SetName, edit.SetName);
  CopyField(e->SetExtension, edit.SetExtension);
  CopyField(e->SetDescription, edit.SetDescription);
  CopyField(e->SaveAsFilename, edit.SaveAs);
  CopyField(e->SaveAsUsername, edit.SaveAsUsername);
  CopyField(e->SaveAsPassword, edit.SaveAsPassword);
}

// The dialog on a copy of the event's fields; 1 after Save, with *e and
// *owner changed.
INT_PTR EditEvent(HWND owner, LogScheduleEvent* e, PROFILE** owner_record) {
  ScheduleEdit edit = ToEdit(*e);
  ScheduleDialogParam param;
  param.hooks = &kScheduleHooks;
  param.edit = &edit;
  param.owner = *owner_record;
  const INT_PTR result = RunScheduleDialog(owner, &param);
  if (result == 1) {
    FromEdit(edit, e);
    *owner_record = param.owner;
  }
  // The stack copy holds the password in the clear, so it is wiped after a save and a cancel
  // alike.
  SecureZeroMemory(edit.SaveAsPassword, sizeof edit.SaveAsPassword);
  return result;
}

}  // namespace
}  // namespace vxlog

using namespace vxlog;

extern "C" INT_PTR WINAPI PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out) {
  *out = nullptr;
  const ProfileList& list = profiles();
  // The new-event path below takes its defaults from list.front(), which needs at least one
  // profile.
  if (list.empty()) return MR_Failed;
  if (event) {
    LogScheduleEvent* e = EventOf(event);
    if (!e || e->ActivityType != kActivitySummary) return MR_Failed;
    const INT_PTR result = EditEvent(owner, e, &event->Profile);
    if (e->EventFile[0]) WriteLogScheduleEvent(e->EventFile, *e, "Main");
    if (result != 1) return result == 2 ? MR_Cancelled : MR_Failed;
    FillScheduleEvent(e, event->Profile, 0, event);
    *out = event;
    return MR_Done;
  }

  // Allocated with calloc because PSL_DeleteScheduledEvent and FreeRunHostEvents release host
  // records with free().
  auto* host = static_cast<SCHEDULE_EVENT*>(calloc(1, sizeof(SCHEDULE_EVENT)));
  if (!host) return MR_Failed;
  LogScheduleEvent made = {};
  host->Profile = FindHostProfile(list.front());
  CopyField(made.SetName, list.front()->szFileName);
  CopyField(made.SetExtension, list.front()->szFileExt);
  CopyField(made.SetDescription, list.front()->Description);
  CopyField(made.EventFile, MakeNewModuleFileName(GetScheduleDataFolder(), identity().event_prefix, identity().event_extension).c_str());
  made.ActivityType = kActivitySummary;
  // The first run is proposed 300 seconds, five minutes, from now.
  made.Time = static_cast<int32_t>(time(nullptr) + 300);
  const INT_PTR result = EditEvent(owner, &made, &host->Profile);
  if (result != 1) {
    SecureZeroMemory(made.SaveAsPassword, sizeof made.SaveAsPassword);
    free(host);
    return result == 2 ? MR_Cancelled : MR_Failed;
  }
  // The host record will point at the event, so it needs the list's own copy; `made` ends with
  // this call.
  LogScheduleEvent* kept = ScheduleList_Add(made);
  SecureZeroMemory(made.SaveAsPassword, sizeof made.SaveAsPassword);
  if (!kept) {
    free(host);
    return MR_Failed;
  }
  if (!WriteLogScheduleEvent(kept->EventFile, *kept, "Main")) {
    // Without its file the event would be gone at the next start.
    ScheduleList_Remove(kept);
    free(host);
    return MR_Failed;
  }
  FillScheduleEvent(kept, host->Profile, 0, host);
  *out = host;
  return MR_Done;
}
