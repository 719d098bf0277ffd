// The folder a program or module runs from, and libraries loaded from it.
#pragma once

#include <windows.h>

#include <string>

namespace vxh {

// The folder of a loaded module's file, ending in '\' ("" when it cannot be
// found). A null module is the process's executable.
std::string module_folder(HMODULE module);

// Remembers the executable's folder for GetProgramFolderPath; called once at
// start. A test may point it elsewhere.
void InitProgramFolder(HMODULE module = nullptr);
void SetProgramFolderForTest(const std::string& folder_with_backslash);

// The program folder ending in '\'.
const std::string& GetProgramFolderPath();

// Loads one of our own libraries by its full path in the program folder,
// never through the search path.
HMODULE load_program_library(const char* file_name);

}  // namespace vxh
