// The hidden main window: it opens the main panel and brings it forward when
// another start of the program asks.
#include <windows.h>
#include <shellapi.h>

#include "host_state.h"
#include "main_panel.h"
#include "startup.h"

extern "C" LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  using namespace vxh;
  HostState& h = host();
  switch (message) {
    case kMsgOpenPanel:
      run_main_panel();
      DestroyWindow(window);
      return 0;
    case kMsgShowYourself: {
      if (h.panel) {
        NOTIFYICONDATAA icon = {};
        icon.cbSize = sizeof icon;
        icon.hWnd = h.panel;
        icon.uID = 10;
        Shell_NotifyIconA(NIM_DELETE, &icon);
      }
      h.service_panel_hidden = 0;
      if (h.panel && h.panel_ready) {
        center_on_screen(h.panel);
        ShowWindow(h.panel, SW_SHOWNORMAL);
        SetForegroundWindow(h.panel);
      }
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(h.exit_code);
      return 0;
    default:
      return DefWindowProcA(window, message, wp, lp);
  }
}
