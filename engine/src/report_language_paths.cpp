/*
 * Builds the engine's folder and file paths from one cached program folder, which is either set
 * explicitly or derived from the module's own path on first use; each folder ends in a separator,
 * so names can simply be appended.
 */
#include "report_language_paths.h"

#include <windows.h>

#include "engine_instance.h"

namespace {

std::string g_program_folder;

std::string with_backslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder;
}

}  // namespace

const std::string& ReportFiles_ProgramFolder() {
  if (g_program_folder.empty()) {
    char name[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(Engine_OwnInstance(), name, sizeof name);
    // A result equal to the buffer size means a cut path; the cache then stays empty and the next
    // call tries again.
    if (n > 0 && n < sizeof name) g_program_folder = ReportFiles_FolderOf(std::string(name, n));
  }
  return g_program_folder;
}

void ReportFiles_SetProgramFolder(const std::string& folder) { g_program_folder = with_backslash(folder); }

std::string ReportFiles_ModuleFolder() { return ReportFiles_ProgramFolder() + "vxm_log\\"; }
std::string ReportFiles_TemplateFolder() { return ReportFiles_ModuleFolder() + "template\\"; }
std::string ReportFiles_ModuleIniPath() { return ReportFiles_ModuleFolder() + "vxm_log.ini"; }

std::string ReportFiles_FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
