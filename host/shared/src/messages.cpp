#include "vx_messages.h"

namespace vxh {
namespace {
HWND g_modeless = nullptr;
}

void set_current_modeless_dialog(HWND dialog) { g_modeless = dialog; }

void PumpMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (g_modeless && IsWindow(g_modeless) && IsDialogMessageA(g_modeless, &m)) continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

}  // namespace vxh
