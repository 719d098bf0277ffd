// Downloads one file through FTP4W32.DLL as the engine does (asynchronous
// mode, notifications to a hidden window, messages pumped by the caller) and
// prints the rate.
//   ftp_bench.exe DLL PORT USER PASSWORD REMOTE LOCAL
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "bench_kit.h"
#include "ftp4w32.h"

namespace {
// Binds the DLL's functions by name, logs in, starts one asynchronous download and pumps messages
// until it ends. Proc runs inside DispatchMessageA on the main thread, so g_result and g_done pass
// the outcome to main without locking.
constexpr UINT kNotify = WM_USER + 80;
// Starts non-zero so that a loop ended without a notification counts as a failed transfer.
LPARAM g_result = 0x7fffffff;
bool g_done = false;

LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kNotify && w == 1) {
    g_result = l;
    g_done = true;
    return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

// Ends the program when a name is missing, so callers use the pointer unchecked. The header's
// declarations supply the types.
template <typename F>
F Bind(HMODULE lib, const char* name) {
  F f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(lib, name)));
  if (!f) {
    fprintf(stderr, "missing %s\n", name);
    exit(2);
  }
  return f;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: ftp_bench DLL PORT USER PASSWORD REMOTE LOCAL\n");
    return 2;
  }
  HMODULE lib = LoadLibraryA(argv[1]);
  if (!lib) {
    fprintf(stderr, "cannot load %s\n", argv[1]);
    return 2;
  }
  auto init = Bind<decltype(&FtpInit)>(lib, "FtpInit");
  auto port = Bind<decltype(&FtpSetDefaultPort)>(lib, "FtpSetDefaultPort");
  auto login = Bind<decltype(&FtpLogin)>(lib, "FtpLogin");
  auto async = Bind<decltype(&FtpSetAsynchronousMode)>(lib, "FtpSetAsynchronousMode");
  auto passive = Bind<decltype(&FtpSetPassiveMode)>(lib, "FtpSetPassiveMode");
  auto recv = Bind<decltype(&FtpRecvFile)>(lib, "FtpRecvFile");
  auto size = Bind<decltype(&FtpBytesToBeTransferred)>(lib, "FtpBytesToBeTransferred");
  auto close = Bind<decltype(&FtpCloseConnection)>(lib, "FtpCloseConnection");
  auto release = Bind<decltype(&FtpRelease)>(lib, "FtpRelease");

  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "FtpBench";
  RegisterClassA(&wc);
  // A message-only window is never shown, yet its messages arrive through this thread's queue.
  HWND window = CreateWindowA("FtpBench", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);

  init(nullptr);
  port(atoi(argv[2]));
  // Login precedes the asynchronous mode, so its return code is the final answer. It also stays
  // outside the timing.
  int rc = login("127.0.0.1", argv[3], argv[4], nullptr, 0);
  if (rc != 0) {
    fprintf(stderr, "login failed: %d\n", rc);
    return 1;
  }
  async();
  passive(TRUE);
  double start = Seconds();
  // A zero here means only that the transfer was started; its outcome comes with the notification.
  // 'I' is FTP's image type, which leaves the bytes unchanged.
  rc = recv(argv[5], argv[6], 'I', 1, window, kNotify);
  if (rc != 0) {
    fprintf(stderr, "transfer refused: %d\n", rc);
    return 1;
  }
  long total = size();
  MSG msg;
  // GetMessageA gives 0 on WM_QUIT and -1 on an error, and both end the loop.
  while (!g_done && GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  double seconds = Seconds() - start;
  close();
  release();
  if (g_result != 0) {
    fprintf(stderr, "transfer failed: %ld\n", static_cast<long>(g_result));
    return 1;
  }
  // Megabytes are decimal: 50000000 bytes in 0.5 s print as 100.0 MB/s.
  printf("%ld bytes in %.3f s: %.1f MB/s\n", total, seconds, total / seconds / 1e6);
  return 0;
}
