// Joins the scheduler (host/shared) to the program: its named mutex, the
// module look-up, and the events of every loaded module.
#pragma once

#include <windows.h>

namespace vxh {

// Hands the scheduler the program's scheduler mutex and its hooks; called
// once at start, after the mutex is created.
void attach_scheduler(HANDLE scheduler_mutex);

// Rebuilds the scheduler's array from function 9 of every module in list
// order and returns the count (the main panel at start, under the mutex).
int load_scheduled_events(HWND owner);

}  // namespace vxh
