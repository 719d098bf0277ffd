// A program that does nothing but load the system libraries the engine's
// own imports bring in (the window, common-control and shell libraries),
// for startup_bench.sh: under Wine their start-up is most of a short run.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

int main() {
  InitCommonControls();
  // Never true: the call only makes the shell library an import.
  if (GetSystemMetrics(SM_CXSCREEN) == -1) ShellExecuteA(nullptr, nullptr, nullptr, nullptr, nullptr, SW_HIDE);
  return 0;
}
