// Module function 7: a new scheduled proxy report, or one edited, in the
// shared "Schedule Report" dialog.
#pragma once

#include <windows.h>

#include "vx_protocol.h"

extern "C" {
// Edits `event` (null: a new one) on a copy: MR_Done with *out the event
// after Save and its file written; MR_Failed when no profile is loaded, the
// event is not the module's, or the event or its file could not be kept;
// MR_Cancelled when the dialog was cancelled (event and file as they were).
INT_PTR WINAPI PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out);
}
