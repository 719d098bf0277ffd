// The main panel: a modal dialog whose end ends the program. This is its
// frame only (title, product menu, the exit command); the profile list, the
// tool bar and the timers belong to the panel proper.
#pragma once

#include <windows.h>

namespace vxh {

// Runs the panel (dialog template 100 of the language module) until it ends.
void run_main_panel();

void center_on_screen(HWND window);

}  // namespace vxh
