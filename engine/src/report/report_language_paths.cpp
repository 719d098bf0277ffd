// Where the report writer finds its files (see report_language_paths.h).
#include "report_language_paths.h"

#include <windows.h>

#include "folders.h"
#include "engine_hooks.h"

// The report files follow the engine's one program folder.
const std::string& ReportFiles_ProgramFolder() {
  Engine_EnsureProgramFolder();
  return Engine_ProgramFolder();
}

void ReportFiles_SetProgramFolder(const std::string& folder) { Engine_SetProgramFolder(folder); }

std::string ReportFiles_ModuleFolder() { return ReportFiles_ProgramFolder() + EngineHook_Identity().moduleFolder; }
std::string ReportFiles_TemplateFolder() { return ReportFiles_ModuleFolder() + "template\\"; }
std::string ReportFiles_ModuleIniPath() { return ReportFiles_ModuleFolder() + EngineHook_Identity().moduleIni; }

std::string ReportFiles_FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
