// The module's pages in the program's options: General (monitor threads,
// delivery retries, the module switch, startup alerts and the maintenance
// buttons), Auto Report (the periodic summary) and the report-language
// editor, as one property sheet from function 22 to function 23.
#pragma once

#include <windows.h>

#include <string>

#include "vx_protocol.h"

namespace vxalrt {

class MonitorEngine;
class AlertQueues;

// What the pages read and change; the running module's parts may be null.
struct OptionsContext {
  HINSTANCE instance = nullptr;  // holds the page templates
  std::string base_folder;       // the program folder, with '\'
  std::string ini;               // the module INI
  std::string help_file;
  MonitorEngine* engine = nullptr;
  AlertQueues* queues = nullptr;
  HostSetRefreshFlagsProc refresh = nullptr;
};
void SetOptionsContext(const OptionsContext& context);

// The number of minutes shown as a count and a unit (0 minutes, 1 hours,
// 2 days): the largest unit that divides the minutes exactly, so that Apply
// without a change stores the same minutes.
void SplitReportPeriod(unsigned minutes, unsigned* count, int* unit);

}  // namespace vxalrt

// Module function 22: the options sheet, modeless in the frame, with the
// label and title of the frame's button. Function 23: code 1 applies the
// page in view; the sheet goes either way.
INT_PTR VX_PROTOCOL_CALL VXM_CreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* rect, char* label, char* title);
INT_PTR VX_PROTOCOL_CALL VXM_CloseOptionDialog(INT32 code);
