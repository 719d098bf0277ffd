// The module's folders and unique file names.
#include "report_folders.h"

#include <windows.h>

#include "vx_ui.h"

namespace vxrep {

std::string ProgramFolder(const ReportModule& module) {
  char folder[VXUI_PATH_LEN];
  VXUI_GetLocalDirectory(module.instance, folder);
  return folder;
}

std::string ModuleFolder(const ReportModule& module) { return ProgramFolder(module) + module.module_folder; }

std::string ModuleIniFile(const ReportModule& module) { return ModuleFolder(module) + module.ini_name; }

std::string DataFolder(const ReportModule& module) { return ModuleFolder(module) + module.data_subfolder; }

// Makes both levels on the way, REPORTS first, because CreateDirectoryA creates a single level and
// fails when the parent is absent. It also fails when the folder already exists; the result is not
// looked at, so repeated calls return the same path.
std::string ReportFolder(const ReportModule& module) {
  std::string reports = ProgramFolder(module) + "REPORTS\\";
  CreateDirectoryA(reports.c_str(), nullptr);
  std::string folder = reports + module.report_subfolder;
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder;
}

std::string MakeUniqueFileName(const std::string& folder, const char* prefix, const char* pattern) {
  // A pattern such as "*.abc" leaves ".abc"; one without the star is appended whole.
  const char* extension = pattern[0] == '*' ? pattern + 1 : pattern;
  std::string base = folder;
  if (!base.empty() && base.back() != '\\') base += '\\';
  // The first number without a file wins. The name is not reserved: until a file is created under
  // it, another call returns the same one.
  for (unsigned n = 0;; ++n) {
    std::string path = base + prefix + std::to_string(n) + extension;
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) return path;
  }
}

std::string NewMemorizedFileName(const ReportModule& module) {
  return MakeUniqueFileName(DataFolder(module), module.file_prefix, module.memorized_pattern);
}

std::string NewScheduleFileName(const ReportModule& module) {
  return MakeUniqueFileName(DataFolder(module), module.file_prefix, module.schedule_pattern);
}

}  // namespace vxrep
