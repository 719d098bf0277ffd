// Reboots of this and of other computers. Every request passes through one
// function, which tests replace so that nothing is ever restarted by them.
#pragma once
#include <windows.h>

#include <string>

namespace vxalrt {

struct RebootRequest {
  bool local = true;          // this computer, by ExitWindowsEx
  bool nt = true;             // local: take the shutdown privilege first
  bool connect_first = false; // remote: connect to the computer before the request
  std::string computer, user, password, message;
  DWORD seconds = 0;
};

using RebootSeam = bool (*)(const RebootRequest& request);
// Replaces the function that carries requests out; null restores the real one.
void SetRebootSeam(RebootSeam seam);

// The user token the host handed the module: a local reboot stops
// impersonating it while it asks for the privilege.
void SetRebootUserToken(HANDLE token);

bool RebootLocalComputer();
bool RebootLocalComputerPlain();
bool RebootComputer(const char* computer, const char* user, const char* password, const char* message,
                    DWORD seconds);

}  // namespace vxalrt
