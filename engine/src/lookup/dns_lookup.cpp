// Reverse look-ups of queue slots, threaded or through the hidden window.
#include "dns_lookup.h"

#include <winsock2.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine_instance.h"
#include "engine_settings.h"
#include "error_display.h"
#include "network_libs.h"
#include "progress_hub.h"
#include "quillan_dns.h"
#include "system_info.h"
#include "export_barrier.h"

namespace {

constexpr size_t kReplySize = 1024;  // MAXGETHOSTSTRUCT
constexpr size_t kNameField = 100;
constexpr char kWindowClass[] = "DNSLOOK";
constexpr int kDefaultMaxThreads = 32;

// Process-wide: the look-up threads serve the engine-wide record queue.
bool g_threaded = true;
int g_max_threads = kDefaultMaxThreads;
HWND g_window = nullptr;
bool g_class_registered = false;
bool g_done = false;
std::atomic<bool> g_stopping{false};
std::atomic<bool> g_thread_start_failed{false};
// Timed-out requests and their reply buffers. Cancelling does not stop
// every resolver (Wine's cancel does nothing): the answer may still be
// written into the buffer and posted later, so the buffer is freed only
// when that answer arrives.
std::vector<std::pair<HANDLE, char*>> g_abandoned;

// Frees the buffer of a timed-out request once its late answer came; false
// when the request is not one of them.
bool release_abandoned(HANDLE request) {
  for (auto it = g_abandoned.begin(); it != g_abandoned.end(); ++it) {
    if (it->first != request) continue;
    free(it->second);
    g_abandoned.erase(it);
    return true;
  }
  return false;
}

// Writes the resolved name into the slot's name field, cut to the field.
void store_name(DNSFifoEntry& slot, const char* name) {
  memset(slot.nameField, 0, kNameField);
  strncpy(slot.nameField, name, kNameField - 1);
}

const char* reply_name(const char* reply) {
  const hostent* h = reinterpret_cast<const hostent*>(reply);
  return h && h->h_name ? h->h_name : "";
}

// The thread touches only its slot: it reads the address, writes the name
// field, then publishes the state; it never shows anything itself.
DWORD WINAPI DNSLookupThread(LPVOID parameter) {
  DNSFifoEntry& slot = *static_cast<DNSFifoEntry*>(parameter);
  const WinsockApi& ws = Engine_Winsock();
  if (g_stopping.load() || !ws.module) {
    slot.state.store(kSlotFailed, std::memory_order_release);
    return 0;
  }
  WSADATA data;
  if (ws.WSAStartup(0x0101, &data) != 0) {
    g_thread_start_failed.store(true);
    slot.state.store(kSlotFailed, std::memory_order_release);
    return 0;
  }
  uint32_t address = slot.address;
  hostent* h = ws.gethostbyaddr(reinterpret_cast<const char*>(&address), 4, AF_INET);
  if (h) {
    if (h->h_name && h->h_name[0]) store_name(slot, h->h_name);
    slot.state.store(kSlotResolved, std::memory_order_release);
  } else {
    slot.state.store(kSlotFailed, std::memory_order_release);
  }
  ws.WSACleanup();
  return 0;
}

void start_thread(DNSFifoEntry& slot) {
  slot.state.store(kSlotWaiting, std::memory_order_relaxed);
  HANDLE h = CreateThread(nullptr, 0, DNSLookupThread, &slot, 0, nullptr);
  if (h) {
    slot.thread = h;
  } else {
    slot.state.store(kSlotFailed, std::memory_order_relaxed);
  }
}

void ask_window(DnsQueueSession* session, DNSFifoEntry& slot) {
  const WinsockApi& ws = Engine_Winsock();
  slot.replyBuffer = static_cast<char*>(calloc(kReplySize, 1));
  if (!slot.replyBuffer || !ws.module || !g_window) {
    free(slot.replyBuffer);
    slot.replyBuffer = nullptr;
    slot.state.store(kSlotFailed, std::memory_order_relaxed);
    return;
  }
  g_done = false;
  slot.state.store(kSlotWaiting, std::memory_order_relaxed);
  HANDLE request = ws.WSAAsyncGetHostByAddr(g_window, kDnsReplyMessage, reinterpret_cast<const char*>(&slot.address),
                                            4, AF_INET, slot.replyBuffer, static_cast<int>(kReplySize));
  if (!request) {
    slot.state.store(kSlotFailed, std::memory_order_relaxed);
  } else {
    slot.requestHandle = request;
    DWORD start = GetTickCount();
    while (!g_done) {
      if (GetTickCount() - start > session->dnsTimeoutMs) {
        slot.state.store(kSlotTimedOut, std::memory_order_relaxed);
        g_done = true;
        ws.WSACancelAsyncRequest(slot.requestHandle);
        g_abandoned.emplace_back(slot.requestHandle, slot.replyBuffer);
        slot.replyBuffer = nullptr;
        slot.requestHandle = INVALID_HANDLE_VALUE;
      }
      if (ProgressHub_IdleWait() == kHubNoCallback) {
        // Nobody pumps for us: deliver our own answer.
        MSG msg;
        while (PeekMessageA(&msg, g_window, kDnsReplyMessage, kDnsReplyMessage, PM_REMOVE)) DispatchMessageA(&msg);
      }
      if (!g_done) MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    if (slot.state.load(std::memory_order_relaxed) == kSlotResolved && slot.replyBuffer) {
      const char* name = reply_name(slot.replyBuffer);
      if (name[0]) store_name(slot, name);
    }
  }
  free(slot.replyBuffer);
  slot.replyBuffer = nullptr;
}

}  // namespace

void InitDNSLookupMode() {
  const EngineSettings& s = Engine_Settings();
  g_threaded = true;
  // A limit from an earlier registration's settings does not outlive them.
  g_max_threads = kDefaultMaxThreads;
  DWORD platform = 0, major = 0;
  GetOSInfo(&platform, &major);
  if (platform == VER_PLATFORM_WIN32_NT && major < 4) g_threaded = false;
  if (g_threaded && s.forceSlowDNS) g_threaded = false;
  else if (!g_threaded && s.forceFastDNS) g_threaded = true;
  if (g_threaded) {
    if (platform == VER_PLATFORM_WIN32_WINDOWS) g_max_threads = 5;
    // Below one thread no record could ever be queued.
    if (s.maxDNSThreads != 0) g_max_threads = s.maxDNSThreads < 1 ? 1 : s.maxDNSThreads;
  }
}

bool DnsLookup_Threaded() { return g_threaded; }
int DnsLookup_MaxThreads() { return g_max_threads; }
DWORD GetDNSTimeoutMs() { return Engine_Settings().dnsTimeoutMs; }
HWND DnsLookup_Window() { return g_window; }
size_t DnsLookup_AbandonedReplies() { return g_abandoned.size(); }
void DnsLookup_SetStopping(bool stopping) { g_stopping.store(stopping); }

void DnsLookup_ReportThreadFailures() {
  // Read first: an exchange on every record is a locked write even when no
  // thread ever failed.
  if (g_thread_start_failed.load(std::memory_order_relaxed) && g_thread_start_failed.exchange(false))
    Engine_ShowError("Debug", "DNS lookup WinSock initialization failed");
}

void DNSLookup_Start(DnsQueueSession* session, DNSFifoEntry& slot) {
  if (slot.replyBuffer) memset(slot.replyBuffer, 0, kReplySize);
  if (strcmp(slot.nameField, "0.0.0.0") == 0) {
    slot.state.store(kSlotFailed, std::memory_order_relaxed);
    return;
  }
  if (g_threaded)
    start_thread(slot);
  else
    ask_window(session, slot);
}

int CreateDNSWindow() {
  HINSTANCE instance = Engine_OwnInstance();
  if (!g_class_registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DNSWndProc;
    wc.hInstance = instance;
    wc.lpszClassName = kWindowClass;
    if (!RegisterClassA(&wc)) return 0;
    g_class_registered = true;
  }
  // Message-only: the window only takes posted answers, and a top-level one
  // cannot be made where there is no display (a headless or service run),
  // which would fail every look-up of the slow mode.
  HWND w = CreateWindowA(kWindowClass, "DNS Window", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (!w) return 0;
  g_window = w;
  return 1;
}

extern "C" QUILLAN_API LRESULT WINAPI DNSWndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) try {
  switch (message) {
    case WM_DESTROY:
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case kDnsReplyMessage: {
      DNSFifoEntry* slots = DnsQueue_Slots();
      HANDLE request = reinterpret_cast<HANDLE>(wparam);
      if (release_abandoned(request)) return DefWindowProcA(window, message, wparam, lparam);
      for (uint32_t i = 0; slots && i < DnsQueue_Size(); ++i) {
        DNSFifoEntry& slot = slots[i];
        if (slot.requestHandle != request) continue;
        uint32_t state = WSAGETASYNCERROR(lparam) == 0 ? kSlotResolved : kSlotFailed;
        slot.state.store(state, std::memory_order_relaxed);
        slot.requestHandle = INVALID_HANDLE_VALUE;
        g_done = true;
        if (state == kSlotResolved && slot.replyBuffer && slot.nameField) {
          const char* name = reply_name(slot.replyBuffer);
          if (name[0]) store_name(slot, name);
        }
        break;
      }
      return DefWindowProcA(window, message, wparam, lparam);
    }
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
} QUILLAN_BARRIER(0)
