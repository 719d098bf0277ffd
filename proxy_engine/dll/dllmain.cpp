// Library entry of Brokkan.dll. Process attach only records the library's
// own instance; everything else waits for RIR_Register.
#include "engine_instance.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    Engine_SetOwnInstance(instance);
  }
  return TRUE;
}
