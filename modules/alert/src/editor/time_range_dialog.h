// "Specify a Time Range": the days and hours in which an alert may go out.
#pragma once
#include <windows.h>

#include "time_range.h"

namespace vxalrt::editor {

// lParam: the TimeRange to edit; 1 after OK (replaced), 0 after Cancel.
INT_PTR CALLBACK TimeRangeDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
void TimeRangeDlg_Fill(HWND dialog, const TimeRange* range);
void TimeRangeDlg_Read(HWND dialog, TimeRange* range);
// Runs the dialog on a copy and assigns it on OK.
bool EditTimeRange(HWND owner, TimeRange& range);

}  // namespace vxalrt::editor
