// The alert report: a status log summarised into up-time and down-time
// figures for one profile, or the current state of every monitored device,
// handed to the report script as values of named tokens.
//
// Life cycle of one run (one at a time per process; ReportBusyGuard keeps
// them apart): ReadReportEvents fills the run's events, SummariseEvents
// works out the totals, WriteReportControlFile describes the report, and the
// script asks its values through the callbacks below, which read the run
// that SetCurrentReportRun installed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "report_module.h"
#include "vx_logstat.h"

namespace vxalrt {
class MonitorEngine;
}

namespace vxalrt::report {

// One memorized report's settings (the .AMR file in memory).
struct AlertReportSettings {
  char file_path[260];
  char description[80];
  char destination[260];
  int32_t url_type;  // 0 file, 1 FTP, 3 e-mail
  char user[41];
  char password[41];
  char language[256];
  char style[256];
  char title[256];
  int32_t report_type;  // 1 short, 2 complete, 3 summary of all devices
  int32_t time_range;   // 0 to 5, kTimeRangeNames
};

enum ReportKind { kShortReport = 1, kCompleteReport = 2, kSummaryReport = 3 };
enum TimeRange { kAllOfLog, kToday, kYesterday, kThisMonth, kLastMonth, kLast50 };
extern const char* const kTimeRangeNames[6];

// Hidden field id: a field the run has folded into the entry's kind.
constexpr int32_t kHiddenField = 10000;

// One kept status-log entry.
struct AlertReportEvent {
  int count = 0;                        // fields
  VXLS_READ_FIELD* fields = nullptr;    // in the run's field pool
  int actions = 0;                      // action fields after the kind field
  int profile_id = 0;
};

struct AlertReportTotals {
  int64_t up_time = 0, down_time = 0;
  int64_t min_up = -1, max_up = -1, min_down = -1, max_down = -1;  // -1: none yet
  int ups = 0, downs = 0;
  int64_t start_time = 0, end_time = 0;
  std::string host_name;     // the first field 1 of the run
  std::string device_name;   // of the reported profile
  std::string device_type;
  int script_events = 0;     // handed to the script: all but the closing entry
};

// Where a run keeps the fields of its events: blocks that never move.
struct FieldPool {
  static constexpr int kBlock = 8192;  // fields; an entry has at most VXLS_MAX_FIELDS
  std::vector<std::unique_ptr<VXLS_READ_FIELD[]>> blocks;
  int used = 0;  // in the last block
};

// One monitored device as the summary report shows it.
struct DeviceRow {
  std::string device;
  uint32_t state = 0;  // 0 up, 1 down and verifying, 2 down, 3 disabled
  std::string description;
  std::string type_name;
  int64_t last_change = 0;
  std::string status;
};

// Everything one run reads and writes; the callbacks' context.
struct AlertReportRun {
  AlertReportSettings* settings = nullptr;  // the run reads its destination in place
  std::string profile_name;
  int profile_id = 0;
  std::string profile_host, profile_type;
  std::string module_ini;          // for [Language] Report and [AutoReport]
  bool background = false;
  std::vector<AlertReportEvent> events;
  FieldPool field_pool;            // the fields of every event
  AlertReportTotals totals;
  std::vector<DeviceRow> devices;
  int current_event = -1;          // chosen by Var_Alert_Event_Type
  std::string output_folder, report_file, control_file;
  std::vector<std::string> delivery;
  std::function<bool(int position, int range, const char* text, bool done)> status;  // false: stop
  std::function<void(const char* caption, int range)> stage;  // a new stage of the progress bar
  std::function<time_t()> clock = [] { return time(nullptr); };
  std::string value;               // the last value handed to the script
};

// Whether an entry of the given local time falls in the range, against now.
bool InTimeRange(time_t entry, time_t now, int range);
// Whether the run keeps an entry (see the report's reading rules); *seen
// records that an entry of the profile went by.
bool FilterStatusLogEntry(const VXLS_READ_FIELD* fields, int count, int profile_id, int range, time_t now,
                          bool* seen);
// Folds "STATUS"/"INIT" and their state into one kind field.
void NormaliseEntry(VXLS_READ_FIELD* fields, int count);

// Reads the status log through the vx_logstat library at dll_path into
// run.events, appends the closing GOODBYE and keeps the last 50 for that
// range. pump returns false to stop reading. False when the log or the
// library cannot be opened.
bool ReadReportEvents(AlertReportRun& run, const std::string& dll_path, const std::string& log_path, int range,
                      const std::function<bool(int line)>& pump);
// Works out run.totals from run.events, marking crashes, entries out of
// sequence and invalid fields in the entries' kind texts.
void SummariseEvents(AlertReportRun& run, const std::function<bool(int index)>& pump);

// The number of the token, or -1.
int FindSummaryToken(const char* name);
std::string FormatDuration(int64_t seconds);

// Writes the control file for the run (ALERT.WCT, or BKGND.WCT for a
// background run) in module_folder and fixes the run's output folder and
// report file. report_folder is where FTP and mail reports are written.
// destination is the settings' destination, changed in place as the run
// reads it. ensure_folder checks or creates the output folder. False with
// *message set for the user when it fails.
bool WriteReportControlFile(AlertReportRun& run, int event_count, int kind, char* destination, int url_type,
                            const std::string& module_folder, const std::string& report_folder,
                            const std::function<bool(const std::string&)>& ensure_folder, std::string* message);

// The language a run writes in: the settings' one, or [Language] Report of
// the module INI for none or "(Default)".
std::string ResolveReportLanguage(const char* language, const std::string& module_ini);


// Turns the script's result into success or the run's message.
bool ReportScriptResult(INT_PTR code, const std::string& report_file, std::string* message);

}  // namespace vxalrt::report

// The report script's callbacks (exported by the module).
extern "C" {
__declspec(dllexport) const char* WINAPI GetSummaryValue(void* context, const char* token, int index, int number, const char* text,
                                   char* status);
__declspec(dllexport) const char* WINAPI GetSummaryValueBackground(void* context, const char* token, int index, int number,
                                             const char* text, char* status);
__declspec(dllexport) int WINAPI TakeStatus(void* context, int position, int range, const char* text, int done);
__declspec(dllexport) int WINAPI FileActions(void* context, int action, const char* file);
}

namespace vxalrt::report {

// Where a run finds its files.
struct ReportPaths {
  std::string program_folder;  // with '\'
  std::string module_folder;   // with '\'
  std::string logstat_dll;
  std::string report_folder;   // FTP and mail reports, with '\'
};

// The program's script runner (host callback 15).
using ScriptRunner = INT_PTR(WINAPI*)(INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR, INT_PTR,
                                      INT_PTR);

// Runs the script on a run whose control file is written: the program
// folder becomes the current directory. Answers the script's code.
INT_PTR StartReportScript(AlertReportRun& run, const ReportPaths& paths, ScriptRunner runner);

// A one-profile report (kinds 1 and 2) made whole: read, control file,
// summary, script. False with *message for the user when it fails.
bool MakeProfileReport(AlertReportRun& run, const ReportPaths& paths, ScriptRunner runner,
                       const std::function<bool(const std::string&)>& ensure_folder, std::string* message);

// The summary of all devices over run.devices. False with *message.
bool MakeSummaryReport(AlertReportRun& run, const ReportPaths& paths, ScriptRunner runner,
                       const std::function<bool(const std::string&)>& ensure_folder, std::string* message);

}  // namespace vxalrt::report

namespace vxalrt::report {

// Reads a memorized report; false when the file does not exist (the
// settings then hold the defaults).
bool ReadAlertMemorizedReport(AlertReportSettings* settings, const char* path);
// Writes every key of a memorized report, the password scrambled; false
// when a key could not be written.
bool WriteAlertMemorizedReport(const AlertReportSettings* settings, const char* path);

// What the automatic report reads and where it writes its lines.
struct BackgroundSources {
  ReportPaths paths;
  std::string module_ini;
  ScriptRunner runner = nullptr;
  std::function<std::vector<DeviceRow>()> devices;  // the monitored devices now
  std::function<void(const char* line)> log;       // one scheduler-log line
};

// One row per monitor entry of the engine, in list order.
std::vector<DeviceRow> DeviceRowsOf(const MonitorEngine& engine);

// The automatic summary report: nonzero when it was written. A second
// automatic run while one works answers 0 at once.
int GenerateAutomaticReport(const BackgroundSources& sources);

}  // namespace vxalrt::report

namespace vxalrt::report {

// One report run as its callers start it (the report dialog, a scheduled
// event).
struct AlertReportRequest {
  AlertReportSettings* settings = nullptr;
  std::string profile_name, profile_host, profile_type;
  int profile_id = 0;
  bool quiet = false;  // messages go to the scheduler log, nothing is shown
  ReportPaths paths;
  std::string module_ini;
  ScriptRunner runner = nullptr;
  HINSTANCE resources = nullptr;                      // holds dialogs 30000 and 31000
  std::function<std::vector<DeviceRow>()> devices;    // for the summary of all devices
  std::function<void(const char* line)> log;          // a scheduler-log line (quiet runs)
  std::function<void(HWND dialog, const char* status)> observer;  // sees each status line
  std::function<time_t()> clock;                      // null: the system's
};

// The alerting module's part in the shared report code; the instance holds
// its dialogs.
void SetAlertReportInstance(HINSTANCE instance);
const vxrep::ReportModule& AlertReportModule();

// Every message of a run: a box, or when quiet a scheduler-log line made
// of the date and time and the text.
void ReportMessage(HWND owner, const AlertReportRequest& request, const std::string& text);

// Runs the progress dialog 30000 for the request: makes the report and
// hands it over by its destination. Nonzero when the report was made and
// delivered.
int RunAlertReport(HWND parent, AlertReportRequest& request);

}  // namespace vxalrt::report
