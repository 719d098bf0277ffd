// The program's remote logon check: the system's LogonUser.
#include <windows.h>

#include "remote_logon.h"
#include "remote_sessions.h"

namespace vxh::remote {

bool CheckLogonPassword(const std::string& user, const std::string& domain, const std::string& password) {
  HANDLE token = nullptr;
  if (!LogonUserA(user.c_str(), domain.empty() ? nullptr : domain.c_str(), password.c_str(),
                  LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT, &token)) {
    return false;
  }
  CloseHandle(token);
  return true;
}

bool LogonPrivilegeMissing() {
  HANDLE token = nullptr;
  if (LogonUserA("LocalSystem", "", "vx-privilege-test", LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT,
                 &token)) {
    CloseHandle(token);
    return false;
  }
  return GetLastError() == ERROR_PRIVILEGE_NOT_HELD;
}

bool LogonCheckerWorks() {
  // A made-up user with a made-up password: a system that lets it in checks
  // nothing.
  char user[VX_REMOTE_TOKEN_DIGITS + 1], password[VX_REMOTE_TOKEN_DIGITS + 1];
  if (!NewSessionToken(user) || !NewSessionToken(password)) return false;
  user[0] = 'x';
  user[16] = '\0';
  bool accepted = CheckLogonPassword(user, "", password);
  SecureZeroMemory(password, sizeof password);
  return !accepted;
}

}  // namespace vxh::remote
