// The remote-administration web server: settings, start and stop, the
// accept thread with its housekeeping, a fixed pool of connection threads,
// logons and the access log.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "remote_page.h"
#include "vx_remote_request.h"

namespace vxh::remote {

// What the server reaches in the program. The defaults serve the running
// program: GUI work through the main panel, its profile list and modules.
struct ServerHooks {
  // Runs work on the GUI thread and waits for it; false when it did not run.
  std::function<bool(const std::function<void()>& work)> on_gui_thread;
  std::function<std::vector<ProfileEntry>()> profiles;
  std::function<std::vector<ModuleEntry>()> modules;
  std::function<size_t(const char* text, RemoteRequestVars* request)> offer_to_modules;
  std::function<void(const std::string& item)> remove_report_event;
  std::function<std::string(unsigned id)> string;
  std::function<void(const char* text)> trap;
  // The server refused to let anyone in; the text says why.
  std::function<void(const std::string& text)> logons_refused;
  // The process may not check passwords: the server was not started.
  std::function<void()> privilege_missing;
};

inline constexpr int kConnectionThreads = 8;

// Reads the server's settings from the program's VEXLANE.INI and starts or
// stops the server to match them. Returns 0.
int StartRemoteServer();
// Stops the server and waits for its threads (program exit).
void StopRemoteServer();
bool RemoteServerRunning();

// Set before the first start: the program's (DefaultServerHooks) or a
// test's own.
void SetServerHooks(const ServerHooks& hooks);
// The running program's hooks (remote_server_program.cpp).
ServerHooks DefaultServerHooks();

// The access-log form of a query: the values of every parameter whose name
// holds "pass" (any case) and of "User" are cut out.
std::string QueryForLog(const std::string& query);

// The reason every logon is refused, empty while logons are checked: the
// running server's finding at its start, else the system asked now.
std::string LogonRefusalText();

}  // namespace vxh::remote
