// What the shared helpers know of the program's main panel: its window and
// whether it is busy with a command of the user. The program sets both; in a
// module's copy of this library they stay empty unless the module sets them.
#pragma once

#include <windows.h>

namespace vxh {

// Control ids of the panel that shared helpers read.
constexpr int kPanelTabControl = 1097;

void SetMainPanelWindow(HWND panel);
HWND MainPanelWindow();

void SetPanelCommandBusy(bool busy);
bool PanelCommandBusy();

}  // namespace vxh
