/*
 * Gives the module's shared values their single definition and starting value; SendTestBracket
 * reads the window handle once and sends synchronously, so its caller waits until an open window
 * has handled the message.
 */
#include "monitor_state.h"

namespace vxalrt {

std::atomic<uint32_t> MonitorRunning{0};
std::atomic<uint32_t> MonitoringDisabled{0};
std::atomic<int32_t> LiveThreadCount{0};
std::atomic<uint32_t> AlertRetryCount{3};
std::atomic<uint32_t> TestAlertPending[5];
volatile LONG TestAlertAbort = 0;
volatile LONG PagingCancel = 0;
std::atomic<HWND> TestStatusWindow{nullptr};
std::atomic<HWND> AlertErrorsWindow{nullptr};
std::atomic<HostTextProc> HostSendSnmpTrap{nullptr};

void SendTestBracket(UINT message, AlertKind kind) {
  if (HWND w = TestStatusWindow.load()) SendMessageA(w, message, 0, kind);
}

}  // namespace vxalrt
