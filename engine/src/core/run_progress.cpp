// The progress window, cancel flag and message pump of a run (see
// run_progress.h).
#include "run_progress.h"

#include "engine_register.h"

namespace {

// Process-wide: set through exports that name no session.
HWND g_window = nullptr;
const BOOL* g_cancel = nullptr;

}  // namespace

void Engine_SetProgressWindow(HWND window) { g_window = window; }
HWND Engine_ProgressWindow() { return g_window; }
void Engine_SetCancelFlag(const BOOL* flag) { g_cancel = flag; }
bool Engine_CancelRequested() { return g_cancel && *g_cancel; }

void Engine_NotifyProgress(UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_window && IsWindow(g_window)) SendMessageA(g_window, message, wParam, lParam);
}

void Engine_PumpMessages() {
  if (RIR_PEEK_MESSAGE_PROC pump = Engine_Callbacks().currentPump) pump();
}
