// The NT service: the dispatcher's entry, the control handler, the hand-over
// from an interactive start, and the logon of the configured user.
#pragma once

#include <windows.h>

#include <string>

namespace vxh {

// The name given to the service dispatcher.
inline constexpr const char* kServiceDispatchName = "Vexlane";

// Starts the dispatcher for "/service" runs; returns when the service ends.
void run_service_dispatcher();

// An interactive start: when the service is installed, starts it (when
// stopped) or reports it running, and answers true with the program's work
// done; false when no service is installed and the program runs itself.
bool hand_over_to_service();

// [Defaults] Username split at its first '/' or, without one, its first '\'.
struct ServiceUser {
  std::string domain;
  std::string user;
};
ServiceUser split_service_user(const std::string& name);

// Logs the configured user on through `logon` (LogonUserA in a real run)
// and impersonates it; the token, or null when no user is set or the logon
// failed (after its message).
using LogonFn = BOOL(WINAPI*)(LPCSTR user, LPCSTR domain, LPCSTR password, DWORD type, DWORD provider,
                              PHANDLE token);
HANDLE log_on_service_user(LogonFn logon);

}  // namespace vxh

extern "C" void WINAPI ServiceMain(DWORD argc, LPSTR* argv);
extern "C" void WINAPI ServiceControlHandler(DWORD control);
