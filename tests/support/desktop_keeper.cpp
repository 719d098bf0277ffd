// Keeps the test prefix's desktop open for a whole test run. Wine closes a
// desktop a moment after its last program ends; the next program then
// starts a new one, which holds that program's output open, and a program
// starting while the desktop closes finds its windows gone. Runs until the
// wineserver ends.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  GetDesktopWindow();
  // A message-only window: on the desktop, never shown, never enumerated.
  CreateWindowA("STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
