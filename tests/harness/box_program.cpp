// A program that shows one message box, its text the command line, and
// ends with the button that answered it: another process's box for the
// tests of the box catchers.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
  return MessageBoxA(nullptr, command_line, "Harness box", MB_OKCANCEL);
}
