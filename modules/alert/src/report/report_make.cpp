// One report made from start to end, without a window: the progress
// dialog and the automatic report both drive it.
#include <cstdio>

#include "alert_report.h"

namespace vxalrt::report {

// Drives one report through its steps and hands the finished setup to the script runner, whose
// result ReportScriptResult turns into success or a message. A profile report reads the log,
// writes the control file, summarises the events and then starts the script; a summary report
// needs only the control file and a filled device list. The AlertReportRun carries the state from
// step to step, and its status and stage callbacks are optional. Both kinds need run.settings to
// be set before the call.
INT_PTR StartReportScript(AlertReportRun& run, const ReportPaths& paths, ScriptRunner runner) {
  if (!runner) return 3;
  std::string program = paths.program_folder, module = paths.module_folder;
  if (!program.empty() && program.back() == '\\') program.pop_back();
  if (!module.empty() && module.back() == '\\') module.pop_back();
  std::string script_folder = program + "\\vx_script";
  std::string script = script_folder + "\\vx_report.pl";
  // The current directory belongs to the whole process, so relative paths used elsewhere resolve
  // against the program folder from here on.
  SetCurrentDirectoryA(program.c_str());
  bool summary = run.settings && run.settings->report_type == kSummaryReport;
  auto value = summary ? &GetSummaryValueBackground : &GetSummaryValue;
  auto arg = [](auto p) { return reinterpret_cast<INT_PTR>(p); };
  // The runner takes untyped values by position, so the compiler cannot catch a swapped argument.
  // The string pointers refer to locals and to the run, and the locals last only until this call
  // returns.
  return runner(arg(script.c_str()), arg(script_folder.c_str()), arg(program.c_str()), arg(module.c_str()),
                arg(run.control_file.c_str()), arg(&run), arg(value), arg(&TakeStatus), arg(&FileActions));
}

bool MakeProfileReport(AlertReportRun& run, const ReportPaths& paths, ScriptRunner runner,
                       const std::function<bool(const std::string&)>& ensure_folder, std::string* message) {
  std::string log = paths.module_folder + "VXM_ALRT.LOG";
  if (GetFileAttributesA(log.c_str()) == INVALID_FILE_ATTRIBUTES) {
    *message = "Unable to locate the status log file\r\n" + log + ".";
    return false;
  }
  // Must be set before SummariseEvents, whose reset clears the other totals but carries the device
  // name and type over.
  run.totals.device_name = run.profile_host;
  run.totals.device_type = run.profile_type;
  int range = run.settings->time_range;
  // Position and range are both 0 because the log's length is not known yet; the progress dialog
  // then changes only its text. A false answer ends the reading, and the entries read so far are
  // kept.
  auto go_on = [&](int line) {
    char text[64];
    snprintf(text, sizeof text, "Reading line #%d...", line);
    return !run.status || run.status(0, 0, text, false);
  };
  if (!ReadReportEvents(run, paths.logstat_dll, log, range, go_on)) {
    *message = "Unable to locate the status log file\r\n" + log + ".";
    return false;
  }
  AlertReportSettings& settings = *run.settings;
  // Comes after the reading because the complete layout needs the final event count.
  if (!WriteReportControlFile(run, static_cast<int>(run.events.size()), settings.report_type,
                              settings.destination, settings.url_type, paths.module_folder, paths.report_folder,
                              ensure_folder, message))
    return false;
  int total = static_cast<int>(run.events.size());
  if (run.stage) run.stage("Summarizing data...%d%%", total);
  SummariseEvents(run, [&](int i) {
    char text[64];
    snprintf(text, sizeof text, "Summarizing line #%d...", i);
    return !run.status || run.status(i, total, text, false);
  });
  // Set before the script starts, because the runner receives a pointer to this run.
  run.current_event = -1;
  if (run.stage) run.stage("Creating report...%d%%", 0);
  if (run.status) run.status(0, 0, "", false);
  return ReportScriptResult(StartReportScript(run, paths, runner), run.report_file, message);
}

bool MakeSummaryReport(AlertReportRun& run, const ReportPaths& paths, ScriptRunner runner,
                       const std::function<bool(const std::string&)>& ensure_folder, std::string* message) {
  AlertReportSettings& settings = *run.settings;
  // The count of 0 goes unused: the summary layout has no |5| mark.
  if (!WriteReportControlFile(run, 0, kSummaryReport, settings.destination, settings.url_type, paths.module_folder,
                              paths.report_folder, ensure_folder, message))
    return false;
  if (run.devices.empty()) {
    *message = "No device summary data available yet.";
    return false;
  }
  return ReportScriptResult(StartReportScript(run, paths, runner), run.report_file, message);
}

}  // namespace vxalrt::report
