// What the program says for commands whose features are not part of it
// yet, and help that needs the help file.
#pragma once

#include <windows.h>

namespace vxh {

// One message box over the owner saying that the feature behind the
// command is not available yet. Each command that lands its feature stops
// calling this.
void ShowFeatureNotAvailable(HWND owner, UINT command);

// WinHelp on the program's help file; when the file is missing, one box
// that says so instead of WinHelp's own error.
void OpenProgramHelp(HWND owner, UINT command, ULONG_PTR data);

}  // namespace vxh
