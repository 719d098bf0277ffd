// The information panel both log modules show over the host's panel area:
// the log size and the first and last log times of the selected profile.
#pragma once

#include <windows.h>

#include "vx_protocol.h"

namespace vxlog {

// The module's own template, controls and texts for the panel.
struct InfoPanelIds {
  int dialog;
  int size, first, last;
  int label_first, label_last;  // shown bold
  int kilobytes, not_available;
};

// The body of VXM_UpdatePanel: creates the panel at first call, fills it
// from a selected profile of the given kind, and shows (1) or hides (2) it.
INT_PTR UpdateInfoPanel(const InfoPanelIds& ids, INT32 kind, HWND parent, PROFILE* selected, INT32 show);

}  // namespace vxlog

// Called at shut-down, before the module's windows' classes go.
void DestroyInfoPanel();
