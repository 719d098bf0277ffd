// The pane in the host's main panel that shows the selected alert profile:
// its description, its live status and the time of its next poll.
#pragma once
#include <windows.h>

#include "monitor_engine.h"

namespace vxalrt {

// Sent by function 12 with the selected PROFILE (or none).
constexpr UINT WM_PANE_SHOW_PROFILE = 9026;
// Posted by the workers after a cycle of the profile shown, with the profile.
constexpr UINT WM_PANE_ENTRY_CHANGED = WM_APP + 26;

// Creates the pane hidden as a child of `parent`; null when that fails.
// The engine outlives the pane.
HWND CreateDetailsPane(HINSTANCE instance, HWND parent, MonitorEngine* engine);
// Stops the workers' updates and destroys the pane.
void DestroyDetailsPane(HWND pane);

}  // namespace vxalrt
