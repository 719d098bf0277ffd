// Dispatching a thread's pending messages while long work runs.
#pragma once

#include <windows.h>

namespace vxh {

// The modeless dialog that gets IsDialogMessage first, or none.
void set_current_modeless_dialog(HWND dialog);

// Dispatches every pending message of the thread and returns.
void PumpMessages();

}  // namespace vxh
