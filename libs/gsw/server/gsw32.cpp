// GSW32.exe: the chart server. It owns the "GS_Server" window that tells
// the chart library's users a server is running, keeps the list of client
// processes, and ends when asked to stop with no live client left.
#include <windows.h>

#include <set>

#include "../src/server_link.h"

namespace {

std::set<DWORD> clients;

bool alive(DWORD pid) {
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (!h) return false;
  bool running = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
  CloseHandle(h);
  return running;
}

LRESULT CALLBACK server_proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case gsw::kMsgAttach:
      clients.insert(DWORD(wp));
      return LRESULT(clients.size());
    case gsw::kMsgDetach:
      clients.erase(DWORD(wp));
      return LRESULT(clients.size());
    case gsw::kMsgStop:
      // A client that died without detaching does not keep the server.
      for (auto it = clients.begin(); it != clients.end();) it = alive(*it) ? std::next(it) : clients.erase(it);
      if (!clients.empty()) return 0;
      DestroyWindow(wnd);
      return 1;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  HANDLE once = CreateMutexA(nullptr, FALSE, gsw::kServerMutex);
  if (!once) return 1;
  // A server that was just told to stop has destroyed its window but holds
  // the mutex until its process ends: a client starting again right away
  // waits for it. A server that runs keeps its window, and this copy ends.
  for (int tries = 0;; ++tries) {
    DWORD got = WaitForSingleObject(once, 100);
    if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) break;
    if (FindWindowA(gsw::kServerClass, gsw::kServerTitle) || tries >= 50) {
      CloseHandle(once);
      return 0;
    }
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = server_proc;
  wc.hInstance = instance;
  wc.lpszClassName = gsw::kServerClass;
  wc.hbrBackground = HBRUSH(COLOR_BTNFACE + 1);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  if (!RegisterClassA(&wc)) return 1;
  HWND wnd = CreateWindowA(gsw::kServerClass, gsw::kServerTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           240, 80, nullptr, nullptr, instance, nullptr);
  if (!wnd) return 1;
  // The window is never shown: it only marks that a server runs.
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  ReleaseMutex(once);
  CloseHandle(once);
  return 0;
}
