// A failed system call as the caller can report it: which call, on which
// path, and the system's error code.
#pragma once

#include <windows.h>

#include <string>

namespace vxw {

struct WinError {
  std::string call;  // "ReadFile", "MoveFileExA", ...
  std::string path;  // the file or folder it worked on; may be empty
  DWORD code = 0;    // the system error code; 0 means no failure

  explicit operator bool() const { return code != 0; }
  // "ReadFile C:\logs\a.log: error 5 (Access is denied.)"
  std::string Text() const;

  // The calling thread's last error, for a call that has just failed. A
  // call that failed without setting one is recorded as ERROR_GEN_FAILURE,
  // so a failure never reads as success.
  static WinError Last(const char* call, const std::string& path);
};

// Records the last error into *error when it is not null; returns false so
// that a failing step can end with `return Fail(error, "ReadFile", path);`.
bool Fail(WinError* error, const char* call, const std::string& path);

}  // namespace vxw
