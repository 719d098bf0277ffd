// Names of a module's data files: its folder and data folder, the event
// files of its scheduled reports, and its memorized report files, each
// kind with its extension (the module identity's names).
#pragma once

#include <string>
#include <vector>

namespace vxlog {

std::string GetScheduleDataFolder();  // program folder + module folder + "\datfiles\"
std::string GetLocalSubPath();        // program folder + module folder + "\"

// folder + prefix + n written with at least four digits + extension.
std::string NumberedModuleFileName(const std::string& folder, const char* prefix, int n, const char* extension);
// The first free name folder + prefix + NNNN + extension, counting from
// 0000 (five digits past 9999).
std::string MakeNewModuleFileName(const std::string& folder, const char* prefix, const char* extension);
// Full paths of the plain files of the folder that match the pattern.
std::vector<std::string> ListScheduleFiles(const std::string& folder, const char* pattern);

// The DATFILES folder with its trailing backslash, made when absent; with
// `pattern` also the kind's search pattern (the folder alone for a kind the
// module does not have).
std::string GetMemorizedFilesPattern(int kind, std::string* pattern);
// The files of a kind, in the order the file system lists them; `names`
// gets their names alone.
std::vector<std::string> MemorizedKindFiles(int kind, std::vector<std::string>* names);
// The next free file name of a kind, with its full path: one above the
// highest eight-digit hexadecimal name in use, 00000001 when none is.
std::string MakeNewMemorizedFileName(int kind);

}  // namespace vxlog
