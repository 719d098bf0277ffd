/* The entry point of a resource-only library: nothing to set up. */
#include <windows.h>

BOOL WINAPI rsl_entry(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reason;
  (void)reserved;
  return TRUE;
}
