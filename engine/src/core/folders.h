// The program folder and the fixed folders and INI files below it.
#pragma once

#include <windows.h>

#include <string>

// Program folder with its trailing backslash; empty until set.
const std::string& Engine_ProgramFolder();
// Sets it from the engine library's own module file when still empty.
void Engine_EnsureProgramFolder();
// Sets it to folder (a final '\' is added when missing).
void Engine_SetProgramFolder(const std::string& folder);

// Program folder + "vexlane.ini"; sets the program folder first when empty.
// Returns the position of the file name inside buffer (MAX_PATH bytes).
char* GetBaseIniFilePath(char* buffer);
char* BuildBaseIniPath(char* buffer);
char* GetModuleIniPath(char* buffer);

// The data folder (ending in '\'), its parent folder and its grandparent,
// each with a trailing backslash: the folders a report session keeps.
struct SessionFolders {
  std::string data;
  std::string parent;
  std::string grandparent;
};
SessionFolders Engine_SessionFolders(const std::string& data_folder);
