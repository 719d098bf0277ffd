// Module function 7: a new scheduled summary report, or one edited, in the
// shared "Schedule Report" dialog.
#pragma once

#include <windows.h>

#include "vx_protocol.h"

extern "C" {
// Edits `event` (null: a new one). MR_Done with *out the event after Save;
// MR_Failed when the module has no profiles, memory runs out or the event is
// not a summary report; MR_Cancelled when the dialog was cancelled (the
// event is then as it was).
INT_PTR WINAPI PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out);
}
