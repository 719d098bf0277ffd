/*
 * Keeps one session per remote user name and counts failed logons by address and by name. A logon
 * hands out a random token; later calls present that token to read the session or restart its idle
 * time. The caller supplies the time in milliseconds, and ages are unsigned differences, so they
 * stay right when the counter wraps. The throttle shares nothing with the sessions: it answers
 * from the failures and successes reported to it.
 */
#include "remote_sessions.h"

#include <bcrypt.h>

#include <algorithm>

#include "remote_text.h"
#include "vx_win_text.h"

namespace vxh::remote {

// Eight rounds of 64 bytes bound the work. Bytes of 250 and above are thrown away and the rest
// give one digit each, so 137 becomes '7'.
bool NewSessionToken(char (&token)[VX_REMOTE_TOKEN_DIGITS + 1]) {
  int filled = 0;
  unsigned char bytes[64];
  for (int round = 0; round < 8 && filled < VX_REMOTE_TOKEN_DIGITS; ++round) {
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) break;
    for (unsigned char b : bytes) {
      // 250 is a multiple of 10: every digit equally likely.
      if (b < 250 && filled < VX_REMOTE_TOKEN_DIGITS) token[filled++] = static_cast<char>('0' + b % 10);
    }
  }
  // The raw random bytes determine the token, so they are wiped from the stack.
  SecureZeroMemory(bytes, sizeof bytes);
  token[filled] = '\0';
  // A token may not begin with 0 only for looks; what matters is its length.
  return filled == VX_REMOTE_TOKEN_DIGITS;
}

// Differences are gathered in diff rather than answered at the first wrong digit. The end-of-text
// test keeps the loop from reading past a shorter text.
bool TokensEqual(const char* a, const char* b) {
  unsigned diff = 0;
  for (int i = 0; i < VX_REMOTE_TOKEN_DIGITS; ++i) {
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    if (a[i] == '\0' || b[i] == '\0') return false;  // shorter: never a token
  }
  return diff == 0 && a[VX_REMOTE_TOKEN_DIGITS] == '\0' && b[VX_REMOTE_TOKEN_DIGITS] == '\0';
}

// The name is compared with regard to case. On false nothing was stored and copy is untouched.
bool SessionStore::LogOn(const std::string& name, bool administrator, DWORD now, RemoteUserSession* copy) {
  std::lock_guard<std::mutex> guard(lock_);
  for (RemoteUserSession& s : sessions_) {
    if (name == s.name) {
      // Known user: same session, as before.
      s.last_activity = now;
      *copy = s;
      return true;
    }
  }
  RemoteUserSession s = {};
  vxw::CopyBounded(s.name, name.c_str());
  s.administrator = administrator ? 1 : 0;
  s.last_activity = now;
  // Up to four tokens are drawn until one differs from those of all stored sessions, since
  // look-ups go by token alone.
  for (int tries = 0;; ++tries) {
    if (tries == 4 || !NewSessionToken(s.token)) return false;
    bool unique = std::none_of(sessions_.begin(), sessions_.end(),
                               [&](const RemoteUserSession& o) { return TokensEqual(o.token, s.token); });
    if (unique) break;
  }
  sessions_.push_back(s);
  *copy = s;
  return true;
}

// Looking a session up does not prolong it; Refresh does that.
bool SessionStore::Find(const char* token, DWORD now, DWORD timeout_ms, RemoteUserSession* copy) {
  std::lock_guard<std::mutex> guard(lock_);
  for (RemoteUserSession& s : sessions_) {
    if (TokensEqual(s.token, token)) {
      if (now - s.last_activity > timeout_ms) return false;
      *copy = s;
      return true;
    }
  }
  return false;
}

bool SessionStore::Refresh(const char* token, DWORD now, DWORD timeout_ms) {
  std::lock_guard<std::mutex> guard(lock_);
  for (RemoteUserSession& s : sessions_) {
    if (TokensEqual(s.token, token) && now - s.last_activity <= timeout_ms) {
      s.last_activity = now;
      return true;
    }
  }
  return false;
}

// A session idle for exactly timeout_ms stays, as in Find and Refresh.
int SessionStore::Expire(DWORD now, DWORD timeout_ms) {
  std::lock_guard<std::mutex> guard(lock_);
  size_t before = sessions_.size();
  sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(),
                                 [&](const RemoteUserSession& s) { return now - s.last_activity > timeout_ms; }),
                  sessions_.end());
  return static_cast<int>(before - sessions_.size());
}

void SessionStore::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  sessions_.clear();
}

size_t SessionStore::size() {
  std::lock_guard<std::mutex> guard(lock_);
  return sessions_.size();
}

// The caller holds lock_, and the pointer is good only until entries_ next changes.
LogonThrottle::Entry* LogonThrottle::Get(const std::string& key, DWORD now) {
  for (Entry& e : entries_) {
    if (e.key == key) {
      // The count restarts only when both times have run out. With failures at 0:00 and 4:30, a
      // look-up at 5:10 keeps the count, and one at 5:31 clears it.
      if (now - e.last > kCoolDownMs && now - e.first > kWindowMs) e = Entry{key};
      return &e;
    }
  }
  // Bounded: the oldest entry makes room.
  if (entries_.size() >= 4096) entries_.erase(entries_.begin());
  entries_.push_back(Entry{key});
  return &entries_.back();
}

// Either key alone is enough to refuse. Once the cool-down is over a try is let through, but
// inside the window the count stays, so one more failure starts the next cool-down.
bool LogonThrottle::Refused(const std::string& address, const std::string& name, DWORD now) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const std::string& key : {"a:" + address, "n:" + name}) {
    Entry* e = Get(key, now);
    if (e->failures >= kMaxFailures && now - e->last <= kCoolDownMs) return true;
  }
  return false;
}

void LogonThrottle::Failed(const std::string& address, const std::string& name, DWORD now) {
  std::lock_guard<std::mutex> guard(lock_);
  for (const std::string& key : {"a:" + address, "n:" + name}) {
    Entry* e = Get(key, now);
    if (e->failures == 0) e->first = now;
    ++e->failures;
    e->last = now;
  }
}

// Only the name's entry goes; the address keeps its count.
void LogonThrottle::Succeeded(const std::string& name) {
  std::lock_guard<std::mutex> guard(lock_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == "n:" + name; }),
                 entries_.end());
}

}  // namespace vxh::remote
