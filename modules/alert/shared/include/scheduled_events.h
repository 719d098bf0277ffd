// The scheduled reports a module hands to the host's scheduler (module
// functions 8, 9 and 11): the table of handed-out events, the enumeration
// over the event files, editing through the module's schedule dialog and
// deleting.
#pragma once

#include <windows.h>

#include "report_module.h"
#include "schedule_file.h"
#include "vx_protocol.h"

namespace vxrep {

class ScheduledEvents {
 public:
  // 1 when the dialog saved the event to its event file.
  using Dialog = INT_PTR (*)(HWND owner, SCHEDULE_EVENT* event);
  ScheduledEvents(const ReportModule& (*module)(), OwnerLookup owner, Dialog dialog)
      : module_(module), owner_(std::move(owner)), dialog_(dialog) {}

  INT_PTR Find(SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out);
  // A null event is a new one with a new event file. The dialog works on a
  // copy, so that Cancel leaves the host's record as it was.
  INT_PTR Edit(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out);
  // Removes the event's file when it lies in the module's data folder.
  INT_PTR Delete(SCHEDULE_EVENT* event);
  void FreeAll() { table_.FreeAll(); }

 private:
  PROFILE* OwnerOf(const char* profile_file) const;

  const ReportModule& (*module_)();
  OwnerLookup owner_;
  Dialog dialog_;
  ScheduleEventTable table_;
  ScheduleEnumeration walk_;
};

}  // namespace vxrep
