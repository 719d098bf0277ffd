// RIR_HTTP_Get: one URL fetched into a file in the background, driven by
// socket messages to a hidden window of the caller's thread.
#include <cstring>
#include <memory>
#include <string>

#include "engine_instance.h"
#include "engine_settings.h"
#include "http_client.h"
#include "log_paths.h"
#include "network_libs.h"
#include "quillan_http.h"
#include "export_barrier.h"

namespace {

constexpr char kClassName[] = "QUILLAN_GET";
constexpr size_t kMaxHost = 59;
constexpr size_t kMaxPath = 1023;

struct HttpGetRequest {
  SOCKET socket = INVALID_SOCKET;
  char request[1024] = "";
  HANDLE file = INVALID_HANDLE_VALUE;
  HWND notifyWindow = nullptr;
  UINT notifyMessage = 0;
  HttpGetRequest* next = nullptr;

  ~HttpGetRequest() { SecureZeroMemory(request, sizeof request); }
};

// Process-wide: the requests of the one hidden message window.
HttpGetRequest* g_requests = nullptr;
HWND g_window = nullptr;

UINT timeout_ms() {
  int seconds = Engine_Settings().transferTimeout;
  return static_cast<UINT>(seconds > 0 ? seconds : 30) * 1000;
}

bool open_window() {
  if (g_window) return true;
  WNDCLASSA wc{};
  wc.lpfnWndProc = HttpGetWndProc;
  wc.hInstance = Engine_OwnInstance();
  wc.lpszClassName = kClassName;
  if (!RegisterClassA(&wc)) return false;
  g_window = CreateWindowA(kClassName, "URL Window", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0, 0, 0, 0,
                           nullptr, nullptr, Engine_OwnInstance(), nullptr);
  if (!g_window) UnregisterClassA(kClassName, Engine_OwnInstance());
  return g_window != nullptr;
}

void close_window_when_idle() {
  if (g_requests || !g_window) return;
  DestroyWindow(g_window);
  g_window = nullptr;
  UnregisterClassA(kClassName, Engine_OwnInstance());
}

HttpGetRequest* find(SOCKET s) {
  for (HttpGetRequest* r = g_requests; r; r = r->next)
    if (r->socket == s) return r;
  return nullptr;
}

void append(HttpGetRequest* r, const char* bytes, int n) {
  DWORD written = 0;
  WriteFile(r->file, bytes, static_cast<DWORD>(n), &written, nullptr);
}

// Moves what has arrived into the file; false when the peer has nothing
// more for now.
bool receive_some(HttpGetRequest* r) {
  char buffer[1023];
  int n = Engine_Winsock().recv(r->socket, buffer, sizeof buffer, 0);
  if (n <= 0) return false;
  append(r, buffer, n);
  return true;
}

void finish(HttpGetRequest* r, WPARAM error) {
  const WinsockApi& ws = Engine_Winsock();
  KillTimer(g_window, reinterpret_cast<UINT_PTR>(r));
  ws.WSAAsyncSelect(r->socket, g_window, 0, 0);
  ws.closesocket(r->socket);
  CloseHandle(r->file);
  for (HttpGetRequest** p = &g_requests; *p; p = &(*p)->next) {
    if (*p == r) {
      *p = r->next;
      break;
    }
  }
  HWND window = r->notifyWindow;
  UINT message = r->notifyMessage;
  delete r;
  if (window) PostMessageA(window, message, error, 0);
  close_window_when_idle();
}

// The host and path of an http URL, refused when either does not fit
// rather than cut (a cut host or path names another resource).
bool split_url(const char* url, std::string* host, std::string* path, unsigned short* port) {
  char path_buf[300] = "";
  char host_buf[256] = "";
  if (SplitLogURL(url, path_buf, sizeof path_buf, host_buf, sizeof host_buf, port) != 2) return false;
  const char* slash = strchr(url + 7, '/');
  *host = host_buf;
  *path = slash ? slash : "/";
  // Control characters would end the request line early and add lines.
  for (char c : *host + *path)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return !host->empty() && host->size() <= kMaxHost && path->size() <= kMaxPath;
}

// A CR or LF in a header value would end its line and start another.
bool one_line(const char* text) { return !text || !strpbrk(text, "\r\n"); }

}  // namespace

extern "C" QUILLAN_API int WINAPI RIR_HTTP_Get(const char* url, const char* out_path, const char* user,
                                               const char* password, const char* referrer, const char* user_agent,
                                               HWND notify_window, UINT notify_message) try {
  const WinsockApi& ws = Engine_Winsock();
  if (!ws.module || !url || !out_path) return 0;
  if (!one_line(user) || !one_line(referrer) || !one_line(user_agent)) return 0;
  std::string host, path;
  unsigned short port = 80;
  if (!split_url(url, &host, &path, &port)) return 0;
  sockaddr_in target{};
  bool via_proxy = false;
  if (!ChooseHttpTarget(host.c_str(), port, &target, &via_proxy)) return 0;

  auto record = std::make_unique<HttpGetRequest>();
  if (!BuildGetRequestText(record->request, sizeof record->request, host.c_str(), path.c_str(), via_proxy, user_agent,
                           referrer, user, password))
    return 0;
  if (!open_window()) return 0;

  DeleteFileA(out_path);
  record->file = CreateFileA(out_path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
  bool started = false;
  if (record->file != INVALID_HANDLE_VALUE) {
    record->socket = ws.socket(AF_INET, SOCK_STREAM, 0);
    if (record->socket != INVALID_SOCKET &&
        ws.WSAAsyncSelect(record->socket, g_window, kHttpGetSocketMessage, FD_READ | FD_CONNECT | FD_CLOSE) == 0) {
      started = ws.connect(record->socket, reinterpret_cast<sockaddr*>(&target), sizeof target) == 0 ||
                ws.WSAGetLastError() == WSAEWOULDBLOCK;
    }
    if (!started) {
      if (record->socket != INVALID_SOCKET) ws.closesocket(record->socket);
      CloseHandle(record->file);
      DeleteFileA(out_path);
    }
  }
  if (!started) {
    close_window_when_idle();
    return 0;
  }
  record->notifyWindow = notify_window;
  record->notifyMessage = notify_message;
  record->next = g_requests;
  g_requests = record.release();
  // A server that never answers or never closes ends the fetch after the
  // transfer time-out without traffic.
  SetTimer(g_window, reinterpret_cast<UINT_PTR>(g_requests), timeout_ms(), nullptr);
  return 1;
} QUILLAN_BARRIER(0)

extern "C" QUILLAN_API LRESULT WINAPI HttpGetWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) try {
  if (message == kHttpGetSocketMessage) {
    HttpGetRequest* r = find(static_cast<SOCKET>(wparam));
    if (r) {
      WORD event = WSAGETSELECTEVENT(lparam);
      WORD error = WSAGETSELECTERROR(lparam);
      SetTimer(g_window, reinterpret_cast<UINT_PTR>(r), timeout_ms(), nullptr);
      if (event == FD_READ) {
        receive_some(r);
      } else if (event == FD_CONNECT && !error) {
        Engine_Winsock().send(r->socket, r->request, static_cast<int>(strlen(r->request)), 0);
      } else if (event == FD_CONNECT || event == FD_CLOSE) {
        // The close may come before the last bytes were read.
        if (event == FD_CLOSE)
          while (receive_some(r)) {
          }
        finish(r, event == FD_CONNECT ? error : 0);
      }
    }
  } else if (message == WM_TIMER) {
    for (HttpGetRequest* r = g_requests; r; r = r->next) {
      if (reinterpret_cast<UINT_PTR>(r) == wparam) {
        finish(r, WSAETIMEDOUT);
        return 0;
      }
    }
  }
  return DefWindowProcA(window, message, wparam, lparam);
} QUILLAN_BARRIER(0)

void HttpGet_CancelAll() {
  // Each finish unlinks its request and posts the caller its end.
  while (g_requests) finish(g_requests, WSAECANCELLED);
}
