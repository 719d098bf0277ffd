// What the main panel shows while modules work: three status lines and the
// progress bar under the profile list, the real-time progress of callback
// 10, cancelling real-time analyses, and the count-down that spaces the
// panel's real-time passes. GUI thread only.
//
// Life cycle of a cancel: CancelRealtimeAnalyses sets a request (once; a
// second call before it is consumed does nothing), the next progress
// callback consumes it and answers "cancel" to the module. A real-time pass
// runs between BeginRealtimePass and EndRealtimePass.
#pragma once

#include <windows.h>

namespace vxh {

// Panel controls the progress code writes to.
constexpr int kStatusLine1 = 19200;
constexpr int kStatusLine2 = 19210;
constexpr int kStatusLine3 = 19220;
constexpr int kProgressPane = 19230;
constexpr int kProfileList = 12301;

// Host callbacks 1 to 4.
void SetProgressLine1(const char* text);
void SetProgressLine2(const char* text);
void SetProgressLine3(const char* text);
void SetProgressBarPosition(WORD position);

// Creates the bar in the progress pane when it does not exist; the bar.
HWND CreateProgressBar();
HWND ProgressBarWindow();
// Empties the lines, forgets the last name and count, bar to 0.
void ClearProgressPanes(HWND panel);

// Asks every module to stop its real-time work (function 24 with panel and
// argument, the function the module calls when its run has ended), once per
// request. 1 when a scheduled run or a real-time pass is executing, which the
// caller must let end first; else 0.
int CancelRealtimeAnalyses(HWND panel, INT_PTR argument);

// The panel's timer 1 asks every 2 s; 1 when a real-time pass is due.
int TickRealtimeCountdown(HWND panel);
void ResetRealtimeCountdown();

// Around a real-time pass: Begin allows the next cancel again; End clears
// the cancelled mark. Cancelled tells whether a cancel hit the run.
void BeginRealtimePass();
void EndRealtimePass();
bool RealtimePassRunning();
bool RealtimeRunCancelled();

// Forgets all progress state (tests, and the panel's start).
void ResetProgressState();

}  // namespace vxh

// Behind host callback 10: 1 when the user asked to cancel, else 0. index is
// the profile's place in the host list, -1 for none.
extern "C" __declspec(dllexport) int WINAPI RealtimeAnalysisCallback(int index, const char* text, int count,
                                                                    int percent, int rate);
// The same for a report drawn from the real-time database.
extern "C" __declspec(dllexport) int WINAPI RealtimeReportCallback(INT_PTR unused, const char* text, int percent);
