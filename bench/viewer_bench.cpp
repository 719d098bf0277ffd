// Opens a text in the text-view control, paints it, scrolls to its end and
// finds a word from the top; prints the milliseconds of each step.
//   viewer_bench.exe FILE WORD
#include <windows.h>

#include <cstdio>

#include "ctlkit4.h"
#include "ctlkit4_text_view.h"

namespace {
// Loads the control library, creates a text view inside a visible parent window and drives it with
// messages, reading the performance counter between steps. There is no message loop: SendMessageA
// returns only once the control has handled the message, so each interval covers the finished
// work.
double Ms(const LARGE_INTEGER& a, const LARGE_INTEGER& b) {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  // Multiplying by 1000.0 first makes the division floating-point: 25,000 ticks at 10,000,000 per
  // second give 2.5 ms.
  return (b.QuadPart - a.QuadPart) * 1000.0 / f.QuadPart;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  HMODULE kit = LoadLibraryA("ctlkit4.dll");
  auto init = kit ? reinterpret_cast<CtlKitInitializeProc>(
                        reinterpret_cast<void*>(GetProcAddress(kit, MAKEINTRESOURCEA(CTLKIT4_ORDINAL_INITIALIZE))))
                  : nullptr;
  // A missing library or export leaves init null, and both end here with exit code 3.
  if (!init || !init(GetModuleHandleA(nullptr))) return 3;
  HWND parent = CreateWindowA("STATIC", "bench", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                              nullptr, nullptr);
  HWND view = CreateWindowA(TEXTVIEW_CLASS, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 780, 560,
                            parent, nullptr, nullptr, nullptr);
  LARGE_INTEGER t0, t1, t2, t3;
  QueryPerformanceCounter(&t0);
  if (!SendMessageA(view, TVM_SHOWFILE, 0, reinterpret_cast<LPARAM>(argv[1]))) return 4;
  // Paints the invalid area at once instead of waiting for a queued message, which brings the
  // painting inside the timed step.
  UpdateWindow(view);
  QueryPerformanceCounter(&t1);
  const LRESULT lines = SendMessageA(view, TVM_LINECOUNT, 0, 0);
  SendMessageA(view, WM_VSCROLL, SB_BOTTOM, 0);
  UpdateWindow(view);
  QueryPerformanceCounter(&t2);
  const LRESULT found = SendMessageA(view, TVM_FIND, 0, reinterpret_cast<LPARAM>(argv[2]));
  QueryPerformanceCounter(&t3);
  printf("lines %ld\nopen and paint %.0f ms\nscroll to end and paint %.0f ms\nfind from the top %.0f ms (answer %ld, line %ld)\n",
         static_cast<long>(lines), Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), static_cast<long>(found),
         static_cast<long>(SendMessageA(view, TVM_GETCURRENT, 0, 0)));
  // Destroying the parent destroys the child view as well.
  DestroyWindow(parent);
  return 0;
}
