/*
 * Offers a host the operations find, edit and delete on scheduled report events, which live both
 * as files in the module's data folder and as copies in table_. Find walks the files through walk_
 * and puts each event it returns into the table. Edit runs the dialog on a working copy and then
 * takes the result from the event file. Delete removes the file first and the table entry after
 * it.
 */
#include "scheduled_events.h"

#include <cstring>
#include <string>

#include "report_folders.h"
#include "vx_win_text.h"

namespace vxrep {

PROFILE* ScheduledEvents::OwnerOf(const char* profile_file) const { return owner_ ? owner_(profile_file) : nullptr; }

INT_PTR ScheduledEvents::Find(SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out) {
  if (out) *out = nullptr;
  SCHEDULE_EVENT* found = nullptr;
  int result = walk_.Next(module_(), previous != nullptr, table_, owner_, &found);
  if (out) *out = found;
  return result;
}

INT_PTR ScheduledEvents::Edit(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out) {
  if (out) *out = nullptr;
  PROFILE empty{};
  SCHEDULE_EVENT work{};
  if (event) {
    work = *event;
  } else {
    // This profile lives on the stack and serves just while the dialog runs; the stored event gets
    // its own from OwnerOf.
    work.Profile = &empty;
    const std::string file = NewScheduleFileName(module_());
    vxw::CopyBounded(FieldsOf(&work)->event_file, file.c_str());
  }
  if (dialog_(owner, &work) != 1) {
    SecureZeroMemory(&work, sizeof work);
    return MR_Cancelled;
  }
  SCHEDULE_EVENT stored;
  ReadScheduleEvent(&stored, FieldsOf(&work)->event_file);
  SecureZeroMemory(&work, sizeof work);
  stored.Profile = OwnerOf(FieldsOf(&stored)->profile_file);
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
    result = table_.Add(stored);
  }
  SecureZeroMemory(&stored, sizeof stored);
  if (!result) return MR_Failed;
  if (out) *out = result;
  return MR_Done;
}

INT_PTR ScheduledEvents::Delete(SCHEDULE_EVENT* event) {
  if (!event) return MR_Done;
  const char* file = FieldsOf(event)->event_file;
  // Only an event file of the module's own data folder is removed.
  const std::string folder = DataFolder(module_());
  // What follows the folder must be a bare name: with the folder C:\M\DATFILES\, the rest
  // SUB\A.TMS holds a backslash and that file stays.
  if (file[0] && _strnicmp(file, folder.c_str(), folder.size()) == 0 && !strpbrk(file + folder.size(), "\\/:"))
    DeleteFileA(file);
  // Comes last because file points into the event, which the table frees here.
  table_.Remove(event);
  return MR_Done;
}

}  // namespace vxrep
