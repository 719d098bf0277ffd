// Hands a page to the user's browser.
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <cstring>
#include <string>

#include "vx_ui.h"
#include "vx_win_barrier.h"

namespace {
bool HasWebScheme(const char* doc) {
  for (const char* s : {"http://", "https://", "ftp://", "file:"})
    if (_strnicmp(doc, s, strlen(s)) == 0) return true;
  return false;
}

// The program registered for http addresses, so a document always opens in
// the browser and never through the association of its own extension.
bool BrowserProgram(std::string& exe) {
  char path[MAX_PATH];
  DWORD n = sizeof path;
  if (AssocQueryStringA(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, "http", "open", path, &n) != S_OK) return false;
  exe = path;
  return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}
}  // namespace

extern "C" BOOL WINAPI VXUI_ShowHTMDocument(HWND owner, const char* document) try {
  if (!document || !*document) return FALSE;
  if (!HasWebScheme(document) && GetFileAttributesA(document) == INVALID_FILE_ATTRIBUTES) return FALSE;
  std::string exe;
  if (BrowserProgram(exe)) {
    std::string cmd = "\"" + exe + "\" \"" + document + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      CloseHandle(pi.hThread);
      CloseHandle(pi.hProcess);
      return TRUE;
    }
  }
  // No browser registered for http: only a page or an address goes to the
  // shell, never a file that the shell would run.
  const char* ext = PathFindExtensionA(document);
  if (!HasWebScheme(document) && _stricmp(ext, ".htm") != 0 && _stricmp(ext, ".html") != 0) return FALSE;
  return reinterpret_cast<INT_PTR>(ShellExecuteA(owner, "open", document, nullptr, nullptr, SW_SHOWNORMAL)) > 32;
} VXW_BARRIER(0)
