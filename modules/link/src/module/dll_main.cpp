// vxm_link.dll's entry point. It does no work at load or unload: the scan's
// set-up runs at the module's first entry and its clean-up in its shut-down
// call, before the library is freed.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
