// The message pump that long loops call between steps.
#include "vx_ui.h"
#include "vx_win_barrier.h"

extern "C" BOOL WINAPI VXUI_MyPeekMessage(void) try {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave it for the caller's own message loop.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return TRUE;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return FALSE;
} VXW_BARRIER(0)
