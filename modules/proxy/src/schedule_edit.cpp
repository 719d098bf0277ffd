/*
 * Creates or changes a scheduled report through the shared dialog, working on a copy of the
 * event's fields so that cancelling costs nothing. The fields go from ProxScheduleEvent into the
 * dialog's ScheduleEdit and come back only after Save; the host's record is then filled from the
 * module's event. An edited event is written to its file before the one in memory is replaced. A
 * new one joins the module's list first, is written next, and is taken out again when the write
 * fails.
 */
#include "schedule_edit.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include "create_report.h"
#include "fixed_field.h"
#include "module_files.h"
#include "module_state.h"
#include "profile_list.h"
#include "report_run.h"
#include "schedule_dialog.h"
#include "schedule_events.h"

namespace vxprox {
namespace {

using vxlog::CopyField;

// New: Create Report memorizes a report for a copy of the profile without
// running it.
std::string MemorizeReport(HWND owner, const vxlog::ReportProfile* profile) {
  // The cast relies on the dialog passing back a profile that the hooks below gave it, which are
  // all ProxyProfile.
  ProxyProfile* copy = DeepCopy(*static_cast<const ProxyProfile*>(profile));
  if (!copy) return "";
  vxlog::ReportRunContext context;
  context.profile = copy;
  vxlog::CreateReportParam param;
  param.context = &context;
  param.flags = vxlog::kCreateMemorizeOnly;
  // No cancel flag is asked for: a cancelled dialog and a failed one both end as an empty name.
  const INT_PTR made = vxlog::RunCreateReportDialog(owner, &param, nullptr);
  ProxyProfile_Free(copy);
  return made == 1 ? param.name : "";
}

// The index hook does no range check, so the dialog must stay below the count the hook before it
// returns.
const vxlog::ScheduleDialogHooks kScheduleHooks = {
    5089,
    []() { return profiles().size(); },
    [](size_t at) -> vxlog::ReportProfile* { return profiles()[at]; },
    MemorizeReport,
};

// Remote, Immediate and EventFile are not carried into the edit. FromEdit does not touch them
// either, so an edited event keeps the values it had.
vxlog::ScheduleEdit ToEdit(const ProxScheduleEvent& e) {
  vxlog::ScheduleEdit edit;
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
  CopyField(edit.SaveAs, e.SaveAs);
  CopyField(edit.SaveAsUsername, e.SaveAsUsername);
  CopyField(edit.SaveAsPassword, e.SaveAsPassword);
  return edit;
}

void FromEdit(const vxlog::ScheduleEdit& edit, ProxScheduleEvent* e) {
  e->Version = edit.Version;
  e->Active = vxlog::SavedActiveFlag(edit);
  e->Time = edit.Time;
  e->RepeatIncrement = edit.RepeatIncrement;
  e->RepeatType = edit.RepeatType;
  CopyField(e->Memorized, edit.Memorized);
  CopyField(e->Server, edit.Server);
  CopyField(e->SetName, edit.SetName);
  CopyField(e->SetExtension, edit.SetExtension);
  CopyField(e->SetDescription, edit.SetDescription);
  CopyField(e->SaveAs, edit.SaveAs);
  CopyField(e->SaveAsUsername, edit.SaveAsUsername);
  CopyField(e->SaveAsPassword, edit.SaveAsPassword);
}

// The dialog on a copy of the event's fields: 1 after Save, with *event
// (and *owner_record, when another profile was chosen) changed.
INT_PTR EditEvent(HWND owner, ProxScheduleEvent* event, PROFILE** owner_record) {
  vxlog::ScheduleEdit edit = ToEdit(*event);
  vxlog::ScheduleDialogParam param;
  param.hooks = &kScheduleHooks;
  param.edit = &edit;
  param.owner = *owner_record;
  const INT_PTR result = vxlog::RunScheduleDialog(owner, &param);
  if (result == 1) {
    FromEdit(edit, event);
    *owner_record = param.owner;
  }
  // Wiped after Save and cancel alike, because ToEdit put the stored password here before the
  // dialog opened.
  SecureZeroMemory(edit.SaveAsPassword, sizeof edit.SaveAsPassword);
  return result;
}

// Callers deal with 1 first; 2 is a cancel and whatever else remains is a failure.
INT_PTR Unsaved(INT_PTR result) { return result == 2 ? MR_Cancelled : MR_Failed; }

}  // namespace
}  // namespace vxprox

using namespace vxprox;

extern "C" INT_PTR WINAPI PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out) {
  *out = nullptr;
  // A new event starts from list.front(), which needs at least one profile.
  const ProfileList& list = profiles();
  if (list.empty()) return MR_Failed;
  if (event) {
    auto* e = reinterpret_cast<ProxScheduleEvent*>(event->ModuleKey);
    // A one-shot event that has run has its ModuleKey set to 0 by PSL_StartScheduledEvent.
    if (!e) return MR_Failed;
    // The event changes, and its file is written, only after Save.
    ProxScheduleEvent edited = *e;
    PROFILE* record = event->Profile;
    const INT_PTR result = EditEvent(owner, &edited, &record);
    if (result == 1) {
      // An event without a file name, such as an update event newly made from a profile, has
      // nothing to write and counts as written.
      const bool written = !edited.EventFile[0] || ProxWriteScheduleEvent(edited.EventFile, edited);
      // The event is overwritten in place, so the address held by the list and by ModuleKey stays
      // valid.
      if (written) {
        *e = edited;
        ProxFillScheduleEvent(e, record, event);
      }
      SecureZeroMemory(edited.SaveAsPassword, sizeof edited.SaveAsPassword);
      if (!written) return MR_Failed;
      *out = event;
      return MR_Done;
    }
    SecureZeroMemory(edited.SaveAsPassword, sizeof edited.SaveAsPassword);
    return Unsaved(result);
  }

  ProxScheduleEvent made = {};
  made.Version = 256;
  CopyField(made.SetName, list.front()->name);
  CopyField(made.SetExtension, list.front()->extension);
  CopyField(made.SetDescription, list.front()->Description);
  // The first run is proposed 300 seconds, five minutes, from now.
  made.Time = static_cast<int32_t>(time(nullptr) + 300);
  PROFILE* record = vxlog::FindHostProfile(list.front());
  const INT_PTR result = EditEvent(owner, &made, &record);
  if (result != 1) {
    SecureZeroMemory(made.SaveAsPassword, sizeof made.SaveAsPassword);
    return Unsaved(result);
  }
  // The file name is taken at Save: the memorize-only run may have written
  // files in the same folder meanwhile.
  const vxlog::ModuleIdentity& id = vxlog::identity();
  CreateDirectoryA(vxlog::module().datfiles.c_str(), nullptr);
  // Set before ProxEventList_Add, which stores a copy: the write below takes the name from that
  // copy.
  CopyField(made.EventFile,
            vxlog::MakeNewModuleFileName(vxlog::module().datfiles, id.event_prefix, id.event_extension).c_str());
  // Allocated before the list is touched, so running out of memory here leaves the list as it was.
  // PSL_DeleteScheduledEvent releases such a record with free, hence calloc.
  auto* host = static_cast<SCHEDULE_EVENT*>(calloc(1, sizeof(SCHEDULE_EVENT)));
  ProxScheduleEvent* kept = host ? ProxEventList_Add(made) : nullptr;
  SecureZeroMemory(made.SaveAsPassword, sizeof made.SaveAsPassword);
  if (!kept) {
    free(host);
    return MR_Failed;
  }
  if (!ProxWriteScheduleEvent(kept->EventFile, *kept)) {
    // Without its file the event would be gone at the next start.
    DeleteFileA(kept->EventFile);
    // This destroys *kept, so its file name had to be used before.
    ProxEventList_Remove(kept);
    free(host);
    return MR_Failed;
  }
  ProxFillScheduleEvent(kept, record, host);
  *out = host;
  return MR_Done;
}
