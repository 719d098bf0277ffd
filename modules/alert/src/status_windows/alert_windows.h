// The two windows that show what the alert senders do: the Test Alert
// Status window of a page's Test button, and the Alert Errors window that
// pops up when an ordinary delivery fails. Both live in the GUI thread; the
// senders reach them by sent messages only.
#pragma once
#include <windows.h>

namespace vxalrt {

class AlertConfig;
class AlertQueues;

// Longest wait of the test window's Close for the senders to end their
// tests; a sender that hangs in a delivery never hangs the program.
constexpr DWORD kTestCloseWaitMs = 30000;

// The line a kind's root gets when its test cannot run.
constexpr char kTestCannotRun[] = "The test alert cannot be sent while monitoring is stopped.";

// What a test window sends once it exists, so that no line of the test
// arrives before the window can show it. Null `copy`: the window only
// follows the tests already pending.
struct TestAlertRequest {
  AlertConfig* copy = nullptr;
  AlertQueues* queues = nullptr;
};

// Modal dialog procedure of the Test Alert Status window; lParam a
// TestAlertRequest or 0. Ends with 1.
INT_PTR CALLBACK TestAlertStatusDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

// Sends the test copy (only the kinds it enables) and shows the window
// modally over `owner` until the user closes it. The queues the pages test
// with are the module's (SetTestAlertQueues).
INT_PTR RunTestAlert(HWND owner, AlertConfig& copy);
void SetTestAlertQueues(AlertQueues* queues);
AlertQueues* GetTestAlertQueues();

// The module's resource instance and help file for both windows.
void SetAlertWindowsModule(HINSTANCE instance, const char* help_file);
HINSTANCE AlertWindowsInstance();
const char* AlertWindowsHelpFile();

// Modeless dialog procedure of the Alert Errors window.
INT_PTR CALLBACK AlertErrorsDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
// Creates the Alert Errors window hidden and makes it the senders' target
// for errors; DestroyAlertErrorsWindow undoes both.
HWND CreateAlertErrorsWindow();
void DestroyAlertErrorsWindow();

}  // namespace vxalrt
