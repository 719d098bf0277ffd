// Module-wide values that the monitor engine, the alert senders and the
// test windows share. Each is written by one thread and read by others;
// all are atomics, and the thread count only ever moves by atomic steps,
// since the engine's stop waits for it to reach exactly 0.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "vx_protocol.h"

namespace vxalrt {

// 1 while monitoring runs; sender loops, Enqueue and long deliveries end
// when it is 0.
extern std::atomic<uint32_t> MonitorRunning;
// Nonzero while the user has switched all monitoring off: the senders then
// deliver only test alerts and purge requests.
extern std::atomic<uint32_t> MonitoringDisabled;
// The module's running threads: the monitor thread, its workers and the
// four alert senders.
extern std::atomic<int32_t> LiveThreadCount;
// [General] AlertRetryCount of the module INI: attempts in all for a failing
// e-mail, pager or SNMP alert.
extern std::atomic<uint32_t> AlertRetryCount;

// The alert kinds, numbered as the test windows' messages 5034 and 5035
// carry them in lParam.
enum AlertKind : int { kEmailKind = 1, kAudioKind = 2, kPagerKind = 3, kSnmpKind = 4 };

// A test of the kind waits to be delivered or shown; the Test Alert Status
// window clears them.
extern std::atomic<uint32_t> TestAlertPending[5];  // indexed by AlertKind
// Set to 1 by the Test Alert Status window's cancel; deliveries stop at
// their next check. A plain aligned LONG, because the mail function of
// vx_ui reads it through a pointer.
extern volatile LONG TestAlertAbort;
// Set to 1 by the paging progress window's cancel.
extern volatile LONG PagingCancel;

// The open Test Alert Status window and the Alert Errors window; a status
// line sent to none goes nowhere.
extern std::atomic<HWND> TestStatusWindow;
extern std::atomic<HWND> AlertErrorsWindow;

// Host callback 17: the program sends the text as an SNMP trap. Null until
// the host supplies it; a trap without it goes nowhere.
extern std::atomic<HostTextProc> HostSendSnmpTrap;

// Window messages of the status lines (lParam a StatusMessage).
constexpr UINT kEmailStatusMessage = 5026;
constexpr UINT kAudioStatusMessage = 5027;
constexpr UINT kPagerStatusMessage = 5028;
constexpr UINT kSnmpStatusMessage = 5036;
// Open and close the test of one kind (lParam an AlertKind).
constexpr UINT kTestOpenMessage = 5034;
constexpr UINT kTestCloseMessage = 5035;

// Sends message 5034 or 5035 for the kind to the Test Alert Status window.
void SendTestBracket(UINT message, AlertKind kind);

}  // namespace vxalrt
