// The schedule dialog both modules show for a scheduled report: the profile
// the run is about, the memorized report whose settings it uses, the start
// time with its repeat period, and the report's destination. Save writes the
// event to its file. Each module brings its own template, control ids,
// profile list and report dialog.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "described_files.h"
#include "report_destination.h"
#include "report_module.h"
#include "schedule_file.h"

namespace vxrep {

struct ScheduleDialogIds {
  int picture;
  int profile, memorized, new_report, time, date, count, unit, help;
  int bold_labels[5];
  DestinationControls destination;
};

struct ScheduleDialogSetup {
  const ReportModule& (*module)();
  int template_id;
  ScheduleDialogIds ids;
  DWORD help_topic;
  void (*show_help)(HWND dialog, DWORD topic);
  std::vector<DescribedFile> (*list_profiles)();
  const char* no_profiles_message;
  // Copies the destination, login and file of the memorized report at
  // `path` into the event's fields; false leaves them as they were.
  bool (*take_memorized)(const char* path, ScheduleFields* fields);
  // Runs the module's report dialog for a new memorized report about
  // `profile`; true with the new report's file.
  bool (*new_memorized)(HWND owner, const char* profile, std::string* path);
};

// 1 when Save wrote the event, 0 on Cancel or when the template is missing.
INT_PTR RunScheduleDialog(HWND owner, const ScheduleDialogSetup& setup, SCHEDULE_EVENT* event);

}  // namespace vxrep
