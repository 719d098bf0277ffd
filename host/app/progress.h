// What the panel uses of the progress panes and the real-time count-down.
// TODO(progress window): a stand-in until the progress window and its
// status lines are merged; the panel calls these names, which the progress
// window then provides.
#pragma once

#include <windows.h>

namespace vxh {

void CreateProgressBar();
void SetProgressLine1(const char* text);
void ClearProgressPanes(HWND panel);
// Asks every module to stop its real-time work (function 24, handing it
// `argument`); true when a scheduled run or a real-time pass is executing.
int CancelRealtimeAnalyses(HWND panel, INT_PTR argument);
// Timer 1's tick of the real-time count-down; true when a pass is due.
int TickRealtimeCountdown(HWND panel);
void ResetRealtimeCountdown();
// The pass state around RunRealtimePasses.
void BeginRealtimePass();
void EndRealtimePass();
bool RealtimePassRunning();

}  // namespace vxh
