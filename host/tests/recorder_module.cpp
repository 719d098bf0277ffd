// A module for the tests that records every protocol call it receives, one
// line each, in "vxm_testrec.log" beside its own file (a service run does not
// share the test's environment, so the file is the one channel that always
// works):
//   init <token 0|1>     InitializeSupportLibrary
//   ask <n>              IsFunctionSupported(n)
//   callback <n>         SupplyCallback(n, ...)
//   call <n>             module function n was called
//   detach               the library is being freed
// Its kind is the digit before ".dll" in its file name (1 when none); a file
// name with "decline" in it declines to load.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "vx_protocol.h"

namespace {
HINSTANCE g_self = nullptr;
char g_log[MAX_PATH] = {};
VxHostProc g_callbacks[VX_CALLBACK_COUNT + 1];

// One line: the word, and the number when there is one (not negative).
void record(const char* word, int number = -1) {
  if (!g_log[0]) return;
  char line[64];
  int n = number < 0 ? std::snprintf(line, sizeof line, "%s\r\n", word)
                     : std::snprintf(line, sizeof line, "%s %d\r\n", word, number);
  HANDLE f = CreateFileA(g_log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(f, line, static_cast<DWORD>(n), &written, nullptr);
  CloseHandle(f);
}

const char* own_name(char* path) {
  GetModuleFileNameA(g_self, path, MAX_PATH);
  const char* slash = strrchr(path, '\\');
  return slash ? slash + 1 : path;
}

INT_PTR VX_PROTOCOL_CALL shut_down() {
  record("call", FN_VXM_ShutDown);
  return MR_Done;
}

INT_PTR VX_PROTOCOL_CALL is_shut_down_ok() {
  record("call", FN_VXM_IsShutDownOK);
  return 1;
}
}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_self = instance;
  if (reason == DLL_PROCESS_DETACH) record("detach");
  return TRUE;
}

VX_MODULE_EXPORT BOOL VX_PROTOCOL_CALL InitializeSupportLibrary(HANDLE token, INT32* a, INT32* b,
                                                                                 INT32* kind, char* name) {
  char path[MAX_PATH] = {};
  const char* file = own_name(path);
  std::snprintf(g_log, sizeof g_log, "%.*svxm_testrec.log", static_cast<int>(file - path), path);
  record("init", token ? 1 : 0);
  char lower[MAX_PATH] = {};
  for (int i = 0; file[i] && i < MAX_PATH - 1; ++i) lower[i] = static_cast<char>(tolower(file[i]));
  if (strstr(lower, "decline")) return FALSE;
  const char* dot = strrchr(lower, '.');
  *kind = dot && dot > lower && isdigit(static_cast<unsigned char>(dot[-1])) ? dot[-1] - '0' : MK_WebLog;
  *a = 1;
  *b = 1;
  std::snprintf(name, VX_MODULE_DISPLAY_NAME_LEN, "Recorder %d", *kind);
  return TRUE;
}

VX_MODULE_EXPORT INT_PTR VX_PROTOCOL_CALL SupplyCallback(INT32 number, VxHostProc fn) {
  record("callback", number);
  if (number < 1 || number > VX_CALLBACK_COUNT) return 0;
  g_callbacks[number] = fn;
  // Reports its load on the splash, as the real modules do.
  if (number == CB_HostSetSplashText && fn)
    as_host_callback<CB_HostSetSplashText>(fn)("Loading the recorder module...");
  return 1;
}

VX_MODULE_EXPORT VxModuleProc VX_PROTOCOL_CALL IsFunctionSupported(INT32 number) {
  record("ask", number);
  switch (number) {
    case FN_VXM_ShutDown: return to_module_proc<FN_VXM_ShutDown>(shut_down);
    case FN_VXM_IsShutDownOK: return to_module_proc<FN_VXM_IsShutDownOK>(is_shut_down_ok);
    default: return nullptr;
  }
}
