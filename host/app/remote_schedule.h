// Removes the pending scheduled event of a remote report.
#pragma once

#include <windows.h>

namespace vxh {

// Offers "~" + command (back slashes as "/") to function 25 of the module of
// each event's profile, last event first, and deletes every event whose
// module accepts it. GUI thread; takes the scheduler mutex itself. Returns
// how many events went.
int ApplyRemoteCommandToSchedule(HWND panel, const char* command);

}  // namespace vxh
