// The message loop of a report run: the engine's callbacks during the
// analysis and the summary, which pump messages and show progress only
// when a pump is due, the cancel flags they test, the list of output files
// the summary wrote, and where an unattended run's messages go (the
// scheduler log, a remote request's status file). GUI thread only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vxlog {

// Each module's record of one report run. Shared code passes it on and asks
// about it only through the module identity.
struct ReportRunContext;

// Destination kinds of a report's output.
enum DestinationKind : WORD { kDestFile = 0, kDestFtp = 1, kDestMail = 3 };

// How often the analysis shows its progress: a few times a second is all a
// reader follows, and drawing the bar and the line count (a paint and a
// server round trip each under Wine) at every pump cost a tenth of the
// analysis.
constexpr ULONGLONG kShowIntervalMs = 250;

struct ReportLoopState {
  BOOL module_cancel = 0;
  BOOL* cancel = nullptr;       // the progress dialog's flag of the run under way
  ULONGLONG last_pump = 0;      // when the run last let the window system in
  ULONGLONG last_show = 0;      // when the analysis last showed its progress
  int summary_percent = -1;     // what the progress bar shows while the summary runs
  std::string status_text;      // the summary's status line, not shown yet
  std::vector<std::string> output_files;  // "+name" or "-name" per file the summary wrote
};
ReportLoopState& report_loop();

// True, with the time noted, when the last pump is a little while ago. The
// engine flags progress every few hundred records and calls the summary's
// pump for every step of its output; pumping and painting that often costs
// more than the work itself under Wine, so progress is shown and messages
// pumped at this pace only.
bool PumpDue();

// The module cancel flag, which the database runs hand the engine.
BOOL* ModuleCancelFlag();

// Writes a line to the scheduler log ("\r\n" is added when missing).
void WriteSchedulerLog(const std::string& line);

// The status file of a remote request whose output is `target`.
std::string RemoteStatusPath(const std::string& target);
// Writes the status word of a remote request's status file, the file
// "status.rep" beside `target` (the request's output); a missing file is
// left alone.
void WriteRemoteStatusWord(const std::string& target, WORD value);

}  // namespace vxlog

extern "C" {
// The engine's callbacks during a summary.
__declspec(dllexport) int WINAPI SummaryPeekMessageCallback(int percent);
__declspec(dllexport) int WINAPI UpdateStatusCallback(int is_file, const char* text, int kind);
__declspec(dllexport) BOOL WINAPI PeekMessageCallback(void);
}
