#include "monitor_state.h"

namespace vxalrt {

std::atomic<uint32_t> MonitorRunning{0};
std::atomic<uint32_t> MonitoringDisabled{0};
std::atomic<int32_t> LiveThreadCount{0};
std::atomic<uint32_t> AlertRetryCount{3};
std::atomic<uint32_t> TestAlertPending[5];
std::atomic<uint32_t> TestAlertAbort{0};
std::atomic<uint32_t> PagingCancel{0};
std::atomic<HWND> TestStatusWindow{nullptr};
std::atomic<HWND> AlertErrorsWindow{nullptr};
std::atomic<HostTextProc> HostSendSnmpTrap{nullptr};

void SendTestBracket(UINT message, AlertKind kind) {
  HWND window = TestStatusWindow.load();
  if (window) SendMessageA(window, message, 0, static_cast<LPARAM>(kind));
}

}  // namespace vxalrt
