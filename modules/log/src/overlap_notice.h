// The notice a report run shows when the profile's log files overlap in time.
#pragma once

#include <windows.h>

#include "quillan.h"

namespace vxlog {

// Shows dialog 145 for the profile; OK keeps the "don't show" choice in
// the profile and saves it.
void ShowOverlappedFilesDlg(HWND owner, AnalysisProfile* profile);

INT_PTR CALLBACK OverlappedFilesDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace vxlog
