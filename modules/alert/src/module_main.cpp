// vxm_alrt.dll. The module's protocol exports come with the monitor engine;
// until then the library carries the profile model and does no work at load.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
