// Helpers for tests that run VEXLANE.exe with one module and read its
// panel from outside: the module set-up and the panel's windows.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "vx_testkit.h"

namespace vxtest {

// The id of the panel's profile list.
constexpr int kPanelListId = 12301;

// Deletes every module of the folder's product copy but `module_dll`, so the
// panel opens on that module's own tab.
void keep_only_module(const TempFolder& folder, const std::string& module_dll);

// The visible panel dialog of process pid: the dialog with the profile list
// (the splash and message boxes have none); null while there is none.
HWND find_panel(DWORD pid);

// The text of a control of another process (bounded when it hangs).
std::string control_text(HWND control);

}  // namespace vxtest
