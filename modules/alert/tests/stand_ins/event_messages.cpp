// Carries the message table of the test event sources. Its code runs only
// when it is loaded as a library: the event it then creates tells a test so.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) CreateEventA(nullptr, TRUE, TRUE, "vx_event_messages_ran");
  return TRUE;
}
