// The "Schedule Report" dialog and module function 7, which makes a new
// scheduled summary report or edits one.
#pragma once

#include <windows.h>

#include "vx_protocol.h"

extern "C" {
// Module function 7: edits `event` (null: a new one). MR_Done with *out the
// event after Save; MR_Failed when the module has no profiles, memory runs
// out or the event is not a summary report; MR_Cancelled when the dialog was
// cancelled (the event is then as it was).
INT_PTR WINAPI PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out);
// Template 740; lParam the SCHEDULE_EVENT whose module event it edits in
// place. 1 after Save, 2 when cancelled.
__declspec(dllexport) INT_PTR CALLBACK SchedulerEditSummaryDlg(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
}
