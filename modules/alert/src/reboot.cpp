/*
 * A public call fills a RebootRequest and hands it to the function held in g_seam, which is
 * SystemReboot unless another was set. SystemReboot then picks one of three ways: a plain
 * ExitWindowsEx, the same after enabling the shutdown privilege, or a shutdown request to another
 * computer. The seam and the user token are atomics, so they can be replaced while another thread
 * is asking for a reboot.
 */
#include "reboot.h"

#include <winnetwk.h>

#include <atomic>

namespace vxalrt {

namespace {
std::atomic<HANDLE> g_user_token{nullptr};

bool EnablePrivilege(HANDLE token, const char* computer, const char* name) {
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueA(computer, name, &tp.Privileges[0].Luid)) return false;
  if (!AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr)) return false;
  // AdjustTokenPrivileges succeeds even when the token does not hold the privilege; only the last
  // error, ERROR_NOT_ALL_ASSIGNED, tells.
  return GetLastError() == ERROR_SUCCESS;
}

bool SystemReboot(const RebootRequest& r) {
  HANDLE token = nullptr;
  if (r.local && !r.nt) return ExitWindowsEx(EWX_REBOOT, 0) != 0;
  if (r.local) {
    HANDLE user = g_user_token.load();
    if (user) RevertToSelf();
    bool ok = OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token) &&
              EnablePrivilege(token, nullptr, SE_SHUTDOWN_NAME);
    if (token) CloseHandle(token);
    if (ok) ok = ExitWindowsEx(EWX_REBOOT, 0) != 0;
    // Impersonation resumes only after ExitWindowsEx has been tried, and also when the privilege
    // was refused.
    if (user) ImpersonateLoggedOnUser(user);
    return ok;
  }
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  if (r.connect_first) {
    NETRESOURCEA res{};
    res.dwType = RESOURCETYPE_ANY;
    res.lpRemoteName = const_cast<char*>(r.computer.c_str());
    if (WNetAddConnection2A(&res, r.password.c_str(), r.user.c_str(), 0) != NO_ERROR) {
      CloseHandle(token);
      return false;
    }
  }
  EnablePrivilege(token, r.computer.c_str(), SE_REMOTE_SHUTDOWN_NAME);
  // The privilege stays enabled in the process token after this handle is closed.
  CloseHandle(token);
  return InitiateSystemShutdownA(const_cast<char*>(r.computer.c_str()), const_cast<char*>(r.message.c_str()),
                                 r.seconds, FALSE, TRUE) != 0;
}

std::atomic<RebootSeam> g_seam{&SystemReboot};
}  // namespace

void SetRebootSeam(RebootSeam seam) { g_seam = seam ? seam : &SystemReboot; }
void SetRebootUserToken(HANDLE token) { g_user_token = token; }

bool RebootLocalComputer() {
  RebootRequest r;
  return g_seam.load()(r);
}

bool RebootLocalComputerPlain() {
  RebootRequest r;
  r.nt = false;
  return g_seam.load()(r);
}

bool RebootComputer(const char* computer, const char* user, const char* password, const char* message,
                    DWORD seconds) {
  RebootRequest r;
  r.local = false;
  r.computer = computer ? computer : "";
  r.user = user ? user : "";
  r.password = password ? password : "";
  r.message = message ? message : "";
  r.seconds = seconds;
  // A name such as \\srv gets a connection with user and password first; plain srv goes straight
  // to the shutdown request.
  r.connect_first = !r.computer.empty() && r.computer[0] == '\\';
  return g_seam.load()(r);
}

}  // namespace vxalrt
