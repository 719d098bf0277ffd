// The LED of a worker: a column of six segments, one lit per step of a
// fetch (waiting, resolved, connected, sending, receiving, disconnected).
// The window only paints the worker's state. The workers change the state
// hundreds of times a second; the dialog's timer repaints the LEDs whose
// state moved, since a repaint asked from a worker's thread costs a round
// trip to the window system each time.
#include <memory>

#include "link_db.h"
#include "link_engine.h"
#include "link_module.h"
#include "spider_http.h"

namespace vxlink {

const char kLedClass[] = "Devu Veredari LED";

namespace {

constexpr int kSegments = 6;

int StateOf(HWND window) {
  auto* data = reinterpret_cast<LinkAnalysisDataStruct*>(GetWindowLongPtrA(window, 0));
  LinkScanState* scan = ScanOf(data);
  size_t index = static_cast<size_t>(GetDlgCtrlID(window) - kLedFirst);
  if (!scan || index >= scan->workers.size()) return kLedWaiting;
  LinkWorkerBlock* block = scan->workers[index].get();
  LONG state = block->ledState;
  if (state == kLedAborted) {
    InterlockedCompareExchange(&block->ledState, kLedWaiting, kLedAborted);
    state = kLedWaiting;
  }
  return state < 1 ? 1 : (state > kSegments ? kSegments : static_cast<int>(state));
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  RECT inner = client;
  InflateRect(&inner, -1, -1);
  FillRect(dc, &inner, GetSysColorBrush(COLOR_BTNFACE));
  const int state = StateOf(window);
  SetWindowLongPtrA(window, GWLP_USERDATA, state);
  const int height = (inner.bottom - inner.top) / kSegments;
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), green = CreateSolidBrush(RGB(0, 200, 0));
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  for (int i = 0; i < state && height > 2; ++i) {
    RECT segment = {inner.left + 1, inner.bottom - (i + 1) * height + 1, inner.right - 1, inner.bottom - i * height - 1};
    FillRect(dc, &segment, i == 0 ? red : green);
    FrameRect(dc, &segment, black);
  }
  DeleteObject(red);
  DeleteObject(green);
  EndPaint(window, &ps);
}

LRESULT CALLBACK LinkLed_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CREATE:
      SetWindowLongPtrA(window, 0,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams));
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

}  // namespace

void LinkLed_Refresh(HWND dialog, LinkAnalysisDataStruct* data) {
  LinkScanState* scan = ScanOf(data);
  if (!scan) return;
  for (size_t i = 0; i < scan->workers.size(); ++i) {
    HWND led = GetDlgItem(dialog, kLedFirst + static_cast<int>(i));
    if (led && GetWindowLongPtrA(led, GWLP_USERDATA) != scan->workers[i]->ledState) InvalidateRect(led, nullptr, FALSE);
  }
}

bool LinkLed_Register() {
  WNDCLASSA wc = {};
  if (GetClassInfoA(ModuleInstance(), kLedClass, &wc)) return true;
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_BYTEALIGNCLIENT;
  wc.lpfnWndProc = LinkLed_WndProc;
  wc.cbWndExtra = sizeof(LONG_PTR);  // the scan's structure
  wc.hInstance = ModuleInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kLedClass;
  return RegisterClassA(&wc) != 0;
}

}  // namespace vxlink
