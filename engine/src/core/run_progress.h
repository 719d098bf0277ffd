// The progress window and cancel flag that the client hands over for a run,
// and the message pump that long loops run between steps.
#pragma once

#include <windows.h>

void Engine_SetProgressWindow(HWND window);
HWND Engine_ProgressWindow();
// The client's flag; null for none. It is read, never written.
void Engine_SetCancelFlag(const BOOL* flag);
bool Engine_CancelRequested();

// Sends a message to the progress window; nothing when it is not a window.
void Engine_NotifyProgress(UINT message, WPARAM wParam, LPARAM lParam);
// Runs the client's current message pump, when there is one.
void Engine_PumpMessages();
