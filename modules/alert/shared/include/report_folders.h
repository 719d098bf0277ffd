// The folders and file names of a module's reports, memorized reports and
// scheduled events. Every folder comes back with its closing '\'.
#pragma once

#include <string>

#include "report_module.h"

namespace vxrep {

std::string ProgramFolder(const ReportModule& module);
std::string ModuleFolder(const ReportModule& module);
std::string ModuleIniFile(const ReportModule& module);
// Where memorized reports and scheduled events are kept.
std::string DataFolder(const ReportModule& module);
// "REPORTS\" and the module's report subfolder under the program folder;
// both levels are made when missing (a failure shows later, when a report
// is written there).
std::string ReportFolder(const ReportModule& module);

// folder + prefix + n + the pattern without its leading '*', for the
// smallest n from 0 that names no existing file.
std::string MakeUniqueFileName(const std::string& folder, const char* prefix, const char* pattern);
// A new memorized report or event file name in the data folder.
std::string NewMemorizedFileName(const ReportModule& module);
std::string NewScheduleFileName(const ReportModule& module);

}  // namespace vxrep
