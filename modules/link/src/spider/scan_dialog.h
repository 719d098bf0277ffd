// The scan's progress dialog (resource 8000) and its Thread Status window
// (resource 5000).
#pragma once

#include <windows.h>

#include "vxla.h"

namespace vxlink {

// Runs a scan of the structure's profile in the modal progress dialog:
// starts the engine, shows the counters and the workers' LEDs, stops when
// the scan is complete or on Stop, saves the database. 1 when the dialog
// ran, -1 when it could not be created. The scan's tables are freed when
// it returns; the counters stay in the structure.
INT_PTR LinkScan_RunDialog(HWND owner, LinkAnalysisDataStruct* data);

INT_PTR CALLBACK LinkScan_DlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
INT_PTR CALLBACK LinkScan_ThreadStatusDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace vxlink
