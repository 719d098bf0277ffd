// Dispatching a thread's pending messages while long work runs, and giving
// up the processor during scheduled runs by the CPU usage setting.
#pragma once

#include <windows.h>

namespace vxh {

// The modeless dialog that gets IsDialogMessage first, or none.
void set_current_modeless_dialog(HWND dialog);
HWND current_modeless_dialog();

// Dispatches every pending message of the thread and returns. A WM_QUIT
// ends the pump and is posted again (code 0) for the caller's own loop.
void PumpMessages();
// The same, with a WM_QUIT taken like any other message.
void PumpAllMessages();

// Pumps only when `flagged` or when kPumpIntervalMs have passed since the
// last pump, so a tight loop that reports every step stays cheap.
constexpr ULONGLONG kPumpIntervalMs = 5;
void PumpMessagesWhenDue(bool flagged);

// Called from inside long analysis slices: pumps when due; while a scheduled
// run executes and the panel is not busy with a command of the user, gives
// up the processor once every CPUUsage calls (never at 100).
void ThrottleAnalysis();
// The CPU usage setting the throttle counts from ([Defaults] CPUUsage, read
// on first use); the options set it again when it changes.
void SetThrottleCpuUsage(int percent);

}  // namespace vxh
