// The pane the module shows under the panel's list for the selected link
// profile (dialog 15000): its description and web site.
#pragma once

#include "vx_protocol.h"

namespace vxlink {

// Destroys the pane when it still exists (module shut-down).
void LinkPanel_Destroy();

INT_PTR CALLBACK LinkPanel_DialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace vxlink

// Module function 12: shows the selected profile in the pane (show 1) or
// hides it (show 2). 3 when the pane cannot be created.
extern "C" INT_PTR WINAPI PSL_UpdateMainPanelData(HWND host, PROFILE* profile, PROFILE* ignored, INT32 show);
