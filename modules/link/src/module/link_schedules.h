// The module functions of scheduled link analyses (numbers 7, 8, 9 and 11).
#pragma once

#include "vx_protocol.h"

namespace vxlink {

// Frees every event the module handed to the host (at shut-down).
void LinkModule_FreeEvents();

}  // namespace vxlink

extern "C" {
// One event per call; an event file whose profile is gone is skipped.
INT_PTR WINAPI PSL_FindScheduledEvent(HWND owner, SCHEDULE_EVENT* previous, SCHEDULE_EVENT** out);
// Dialog 7000 on the event, or on a new one when event is null; the dialog
// writes the event file. 4 when cancelled.
INT_PTR WINAPI PSL_EditScheduledEvent(HWND owner, SCHEDULE_EVENT* event, SCHEDULE_EVENT** out);
INT_PTR WINAPI PSL_DeleteScheduledEvent(HWND owner, SCHEDULE_EVENT* event);
// The unattended scan with its report, errors to the scheduler log.
INT_PTR WINAPI PSL_StartScheduledEvent(HWND owner, SCHEDULE_EVENT* event);
}
