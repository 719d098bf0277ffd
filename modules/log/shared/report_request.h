// What the report dialogs hand a module's report driver, and what they ask
// of the module whose profile they report on. The profile and the run's
// context are the module's own types: the shared dialogs hold them only as
// pointers and reach them through the module's hooks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "report_loop.h"

namespace vxlog {

// A module's profile, seen from the shared code.
using ReportProfile = void;

// ScheduleActivityType: which memorized settings a scheduled event runs.
enum ScheduleActivity : uint16_t { kActivityLogView = 0, kActivitySummary = 3 };

enum RunMode : WORD { kRunInteractive = 1, kRunScheduled = 2, kRunRealtimeReport = 3, kRunViewLog = 4 };

// What the report dialogs hand the driver.
struct ReportRequest {
  WORD range = 0;                 // report range choice; 0 all of the logs, 1 custom
  time_t start = 0;               // the range's times
  time_t stop = 0;
  WORD destination = kDestFile;
  std::string output;             // the output name, by destination kind
  std::string ftp_user;
  std::string ftp_password;
  std::string style;              // "" means "(Default)"
  std::string language;
  std::string title;              // the report title
  HGLOBAL sections = nullptr;     // TemplateSectionEntry array; kept by the caller
  WORD section_count = 0;
  // Takes the range's times anew once the logs' span is known (Create
  // Report refreshes its range page with it).
  std::function<void(ReportProfile*, time_t* start, time_t* stop)> retime;
};

// The fields of a scheduled event that Create Report reads.
struct ScheduledRunFields {
  const char* memorized = "";
  const char* server = "";
  const char* save_as = "";
  const char* user = "";
  const char* password = "";
};

// The module's side of Create Report.
struct ReportDialogHooks {
  // The run's profile, mode and event (false: no event).
  ReportProfile* (*context_profile)(ReportRunContext* context);
  WORD (*context_mode)(const ReportRunContext* context);
  bool (*context_event)(const ReportRunContext* context, ScheduledRunFields* out);
  // A working copy of the profile with its logs' size and times refreshed,
  // and its release, which gives the original what the run learnt.
  ReportProfile* (*working_copy)(const ReportProfile* profile);
  void (*release_working_copy)(ReportProfile* original, ReportProfile* copy);
  const char* (*description)(const ReportProfile* profile);
  const char* (*save_to_path)(const ReportProfile* profile);
  const char* (*file_name)(const ReportProfile* profile);
  const char* (*file_extension)(const ReportProfile* profile);
  // The logs' and the database's first and last times (0 when unknown).
  void (*times)(const ReportProfile* profile, time_t* log_first, time_t* log_last, time_t* db_first, time_t* db_last);
  // 1 to go on; may ask the user (a self-run's messages go where its run's would).
  int (*check_network)(HWND owner, ReportProfile* profile, ReportRunContext* self_run);
  // The report driver: 1 written, 0 failed or cancelled (*cancelled tells).
  int (*run)(HWND owner, ReportProfile* profile, const ReportRequest& request, ReportRunContext* context,
             bool* cancelled);
  // True while an unattended run is under way: no box may wait then.
  bool (*unattended)();
  // The descriptions of the scheduled events that run a memorized report.
  std::vector<std::string> (*schedules_using)(const char* name, uint16_t activity);
  // A scheduled event whose memorized report is gone: true runs it with the
  // dialog's defaults (the scheduler log says so), false refuses the run.
  bool missing_memorized_runs_defaults;
};

}  // namespace vxlog
