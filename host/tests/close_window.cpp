// For the tests with outside clients: closes a top-level window as its
// close box does (WM_CLOSE to that window only), found by its exact title.
// Exit code 0 when the window was found, 1 when not.
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  HWND window = FindWindowA(nullptr, argv[1]);
  if (!window) return 1;
  return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}
