// The remote users' sessions and the logon cool-down. Tokens come from the
// system's random generator and are compared in constant time; a session
// ends after its idle time. Every member takes the store's one lock.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "vx_remote_request.h"

namespace vxh::remote {

// VX_REMOTE_TOKEN_DIGITS random decimal digits; false when the system's
// generator fails (no token is made up from anything weaker).
bool NewSessionToken(char (&token)[VX_REMOTE_TOKEN_DIGITS + 1]);

bool TokensEqual(const char* a, const char* b);

class SessionStore {
 public:
  // The user's session, made when there is none; false when no token could
  // be drawn.
  bool LogOn(const std::string& name, bool administrator, DWORD now, RemoteUserSession* copy);
  // Copies the live session with that token; a session idle longer than
  // timeout_ms has ended.
  bool Find(const char* token, DWORD now, DWORD timeout_ms, RemoteUserSession* copy);
  bool Refresh(const char* token, DWORD now, DWORD timeout_ms);
  // Removes sessions idle longer than timeout_ms; returns how many.
  int Expire(DWORD now, DWORD timeout_ms);
  void Clear();
  size_t size();

 private:
  std::mutex lock_;
  std::vector<RemoteUserSession> sessions_;
};

// Failed logons by address and by name: after kMaxFailures within the
// window, tries are refused unchecked until kCoolDownMs after the last.
class LogonThrottle {
 public:
  static constexpr int kMaxFailures = 5;
  static constexpr DWORD kWindowMs = 5 * 60 * 1000;
  static constexpr DWORD kCoolDownMs = 60 * 1000;

  bool Refused(const std::string& address, const std::string& name, DWORD now);
  void Failed(const std::string& address, const std::string& name, DWORD now);
  void Succeeded(const std::string& name);

 private:
  struct Entry {
    std::string key;
    int failures = 0;
    DWORD first = 0, last = 0;
  };
  Entry* Get(const std::string& key, DWORD now);
  std::mutex lock_;
  std::vector<Entry> entries_;
};

}  // namespace vxh::remote
