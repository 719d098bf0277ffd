// Where the report writer finds its files: the program folder and the
// web-log module's folders below it. Every folder text ends in '\'.
#pragma once

#include <string>

// The program folder; when none was set, the folder of the engine library.
const std::string& ReportFiles_ProgramFolder();
// Sets the program folder (a final '\' is added when missing).
void ReportFiles_SetProgramFolder(const std::string& folder);

// Program folder + the module folder ("vxm_log\\" in the web-log engine).
std::string ReportFiles_ModuleFolder();
// Program folder + "vxm_log\template\".
std::string ReportFiles_TemplateFolder();
// Program folder + "vxm_log\vxm_log.ini".
std::string ReportFiles_ModuleIniPath();

// Folder part of a path, up to and including its last '\' or '/'; empty
// when it has none.
std::string ReportFiles_FolderOf(const std::string& path);
