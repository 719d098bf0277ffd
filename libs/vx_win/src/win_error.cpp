// Texts of failed system calls.
#include "vx_win_error.h"

#include <cstdio>

namespace vxw {

std::string WinError::Text() const {
  char system[256] = "";
  // Inserts are ignored because no arguments are passed for placeholders such as %1. For a code
  // the system has no text for, n is 0 and the bracketed part is left out below.
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, system,
                           sizeof system, nullptr);
  // The system's texts end in CR LF.
  while (n && (system[n - 1] == '\r' || system[n - 1] == '\n' || system[n - 1] == ' ')) system[--n] = '\0';
  char number[48];
  snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(code));
  std::string text = call;
  if (!path.empty()) text += " " + path;
  text += ": ";
  text += number;
  if (n) text += std::string(" (") + system + ")";
  return text;
}

WinError WinError::Last(const char* call, const std::string& path) {
  // Read before the strings are built, since their allocations may change the thread's last error.
  DWORD code = GetLastError();
  return WinError{call ? call : "", path, code ? code : static_cast<DWORD>(ERROR_GEN_FAILURE)};
}

bool Fail(WinError* error, const char* call, const std::string& path) {
  if (error) *error = WinError::Last(call, path);
  return false;
}

}  // namespace vxw
