// A scheduled report event: its fields inside the host's SCHEDULE_EVENT, its
// INI file (section [Main]), the module's table of the events it handed to
// the host, and the walk over the event files that answers the host's
// enumeration.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report_module.h"
#include "vx_protocol.h"

namespace vxrep {

#pragma pack(push, 1)
/* The module part of a SCHEDULE_EVENT (VX_SCHEDULE_MODULE_PART_LEN bytes).
   offset size field
        0  260 event file, full path
      260  260 profile file the report is about
      520  260 destination URL (SaveAsFilename)
      780   41 upload user name
      821  105 upload password, clear in memory (a run uses 40 characters)
      926  260 memorized report file */
struct ScheduleFields {
  char event_file[260];
  char profile_file[260];
  char save_as[260];
  char username[41];
  char password[105];
  char memorized_file[260];
};
#pragma pack(pop)
static_assert(sizeof(ScheduleFields) == VX_SCHEDULE_MODULE_PART_LEN, "ScheduleFields fills the module part");

inline ScheduleFields* FieldsOf(SCHEDULE_EVENT* event) {
  return reinterpret_cast<ScheduleFields*>(event->ModulePart);
}
inline const ScheduleFields* FieldsOf(const SCHEDULE_EVENT* event) {
  return reinterpret_cast<const ScheduleFields*>(event->ModulePart);
}

// Zeroes the whole event, keeps path as its event file and reads the keys
// (all default to 0 or empty; a missing file reads as an empty event). The
// password is unscrambled; a value stored in the clear is taken as it is.
void ReadScheduleEvent(SCHEDULE_EVENT* event, const char* path);
// Writes the keys in their order, the password scrambled, replacing the file
// whole. False when the file could not be written.
bool WriteScheduleEvent(const SCHEDULE_EVENT& event, const char* path);

// The full paths of the module's event files.
std::vector<std::string> ListScheduleFiles(const ReportModule& module);

// The events the module handed to the host. Each is a separate allocation
// that stays where it is until removed; an emptied slot is used again.
class ScheduleEventTable {
 public:
  // A copy of the event, or null when memory is short.
  SCHEDULE_EVENT* Add(const SCHEDULE_EVENT& event);
  // Frees the copy (nothing for a pointer the table does not hold).
  void Remove(SCHEDULE_EVENT* event);
  void FreeAll();
  size_t Count() const;

 private:
  std::vector<std::unique_ptr<SCHEDULE_EVENT>> slots_;
};

// The host's enumeration of events (module function 9) over the event
// files. The owner look-up answers the profile of a profile file, or null
// when it is gone; such an event is skipped with a line in the scheduler
// log, and the walk goes on with the next file.
using OwnerLookup = std::function<PROFILE*(const char* profile_file)>;
class ScheduleEnumeration {
 public:
  // MR_Done with *out set, MR_EndOfList after the last event, MR_Failed when
  // there are no event files (or an event could not be stored).
  int Next(const ReportModule& module, bool continued, ScheduleEventTable& table, const OwnerLookup& owner,
           SCHEDULE_EVENT** out);

 private:
  std::vector<std::string> files_;
  size_t next_ = 0;
};

}  // namespace vxrep
