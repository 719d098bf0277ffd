// Scheduled report events: their file, the table and the enumeration.
#include "schedule_file.h"

#include <cstring>

#include "ini_text.h"
#include "report_folders.h"
#include "vx_ui.h"
#include "vx_win_text.h"

namespace vxrep {

// Clears the whole event first, so the fields that the file does not carry, such as Profile and
// Active, start at zero, and a missing file or key leaves a number at 0. The path is kept in
// event_file because editing and deleting find the file through it.
void ReadScheduleEvent(SCHEDULE_EVENT* event, const char* path) {
  std::memset(event, 0, sizeof *event);
  ScheduleFields* f = FieldsOf(event);
  vxw::CopyBounded(f->event_file, path);
  const char* s = "Main";
  event->NextRun = static_cast<time_t>(static_cast<uint32_t>(GetPrivateProfileIntA(s, "StartTime", 0, path)));
  event->Unit = static_cast<INT32>(GetPrivateProfileIntA(s, "RepeatType", 0, path));
  event->Count = static_cast<INT32>(GetPrivateProfileIntA(s, "RepeatFrequency", 0, path));
  ReadIniText(s, "SaveAsFilename", f->save_as, path);
  ReadIniText(s, "AssociatedProfileFilename", f->profile_file, path);
  ReadIniText(s, "Username", f->username, path);
  ReadIniPassword(s, "Password", f->password, path);
  ReadIniText(s, "MemorizedReportFilename", f->memorized_file, path);
}

bool WriteScheduleEvent(const SCHEDULE_EVENT& event, const char* path) {
  const ScheduleFields* f = FieldsOf(&event);
  IniWriter w("Main");
  // The time passes through 32 unsigned bits here as it does in the reader, so a NextRun of -1 is
  // handed on as 4294967295 rather than as a negative number.
  w.Int("StartTime", static_cast<long long>(static_cast<uint32_t>(event.NextRun)));
  w.Int("RepeatType", event.Unit);
  w.Int("RepeatFrequency", static_cast<uint32_t>(event.Count));
  w.Text("SaveAsFilename", f->save_as);
  w.Text("AssociatedProfileFilename", f->profile_file);
  w.Text("Username", f->username);
  w.Password("Password", f->password);
  w.Text("MemorizedReportFilename", f->memorized_file);
  return w.Commit(path);
}

std::vector<std::string> ListScheduleFiles(const ReportModule& module) {
  std::vector<std::string> files;
  std::string folder = DataFolder(module);
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + module.schedule_pattern).c_str(), &found);
  // A folder without a match and a folder that does not exist both give an empty list.
  if (search == INVALID_HANDLE_VALUE) return files;
  do {
    // FindFirstFileA reports bare names, so the folder is put in front again. A subfolder whose
    // name fits the pattern is left out.
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(folder + found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return files;
}

// Hands out a pointer to a heap copy owned by the table. Growing slots_ moves the owners and not
// the events, so pointers given out earlier stay valid until Remove or FreeAll.
SCHEDULE_EVENT* ScheduleEventTable::Add(const SCHEDULE_EVENT& event) {
  std::unique_ptr<SCHEDULE_EVENT> copy(new (std::nothrow) SCHEDULE_EVENT(event));
  if (!copy) return nullptr;
  SCHEDULE_EVENT* result = copy.get();
  for (auto& slot : slots_)
    if (!slot) {
      slot = std::move(copy);
      return result;
    }
  // Growing the vector can throw; the copy is then still owned here and is freed on return, and
  // the caller sees null as for a failed allocation.
  try {
    slots_.push_back(std::move(copy));
  } catch (...) {
    return nullptr;
  }
  return result;
}

void ScheduleEventTable::Remove(SCHEDULE_EVENT* event) {
  for (auto& slot : slots_)
    if (slot.get() == event) slot.reset();
}

void ScheduleEventTable::FreeAll() { slots_.clear(); }

size_t ScheduleEventTable::Count() const {
  size_t n = 0;
  for (const auto& slot : slots_) n += slot ? 1 : 0;
  return n;
}

int ScheduleEnumeration::Next(const ReportModule& module, bool continued, ScheduleEventTable& table,
                              const OwnerLookup& owner, SCHEDULE_EVENT** out) {
  if (!continued) {
    files_ = ListScheduleFiles(module);
    next_ = 0;
    if (files_.empty()) return MR_Failed;
  }
  while (next_ < files_.size()) {
    // The index moves on before the file is read, so a skipped event is not met again by the next
    // call.
    const std::string& path = files_[next_++];
    SCHEDULE_EVENT event;
    ReadScheduleEvent(&event, path.c_str());
    event.Profile = owner(FieldsOf(&event)->profile_file);
    if (!event.Profile) {
      // An event whose profile is gone cannot run; the events after it
      // still can.
      std::string line = "The schedule data file " + path + " has no associated profile; it is skipped.";
      VXUI_WriteSchedulerLogFile(module.instance, module.caption, line.c_str());
      continue;
    }
    event.Active = 1;
    SCHEDULE_EVENT* copy = table.Add(event);
    if (!copy) return MR_Failed;
    *out = copy;
    return MR_Done;
  }
  // next_ stays past the end of the emptied list, so a further continued call reports the end
  // again.
  files_.clear();
  return MR_EndOfList;
}

}  // namespace vxrep
