// The entry point: bind the product library, keep one instance, and run
// the program, hand over to the running one, or run as the service.
#include <windows.h>

#include <imm.h>

#include <cstring>

#include "host_state.h"
#include "product_library.h"
#include "service.h"
#include "startup.h"
#include "vx_language_resources.h"

namespace {
// What a start that hands over holds: the product library and the mutex.
void release_start_state() {
  vxh::HostState& h = vxh::host();
  vxh::free_product_library(&h.product);
  if (h.instance_mutex) CloseHandle(h.instance_mutex);
  h.instance_mutex = nullptr;
}
}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR command_line, int show) {
  using namespace vxh;
  HostState& h = host();
  h.instance = instance;
  SetLanguageResources(instance, 1033);
  if (!bind_product_library(&h.product)) return -1;

  const char* cmd = command_line ? command_line : "";
  h.instance_mutex = CreateMutexA(nullptr, TRUE, h.product.names.main_class.c_str());
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!strstr(cmd, "/service")) {
    HWND running = FindWindowA(h.product.names.main_class.c_str(), nullptr);
    if (existed || running) {
      if (running) SendMessageA(running, kMsgShowYourself, 0, 0);
      release_start_state();
      return 0;
    }
  } else {
    run_service_dispatcher();
    release_start_state();
    return 0;
  }
  if (hand_over_to_service()) {
    release_start_state();
    return 0;
  }
  // A batch run has nobody typing. Without the input method, the first
  // window to be activated does not start COM (under Wine that loads ole32
  // and the RPC libraries, 20-30 ms), which nothing else in a report run
  // needs.
  if (cmd[0]) ImmDisableIME(static_cast<DWORD>(-1));
  return RunApplication(instance, nullptr, cmd, show);
}
