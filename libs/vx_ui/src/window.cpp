// CWindow: the message dispatch behind every window class of ours and of the
// deliverables that derive from it.
#include <windowsx.h>

#include "vx_ui.h"
#include "window_props.h"

namespace {
// Routes window messages to the virtual handlers of CWindow. Create leaves its object in
// t_creating, and WindowProc binds it to the window at the first message through Attach, which
// stores the pointer in GWLP_USERDATA for FromHandle to read back. Dispatch unpacks each message
// into the arguments of a handler. The base handlers call Default, which passes the message saved
// in m_msg, m_wparam and m_lparam to DefWindowProcA. The binding ends at WM_NCDESTROY or in the
// destructor.
const char kClass[] = "VXUI_Window";
HINSTANCE g_iconInstance = nullptr;
// The object whose Create is making a window in this thread: its window is
// bound at the first message, so no message of it is lost.
thread_local CWindow* t_creating = nullptr;
}  // namespace

CWindow::CWindow() = default;

CWindow::~CWindow() {
  if (m_hWnd && IsWindow(m_hWnd)) {
    // Unbind first: no virtual call may reach a half-destroyed object.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    RemovePropA(m_hWnd, vxui::kCWindow);
    // With the binding gone, WindowProc hands the closing messages to DefWindowProcA, so a derived
    // class gets no OnDestroy call from here.
    DestroyWindow(m_hWnd);
  }
}

void CWindow::SetInstance(HINSTANCE instance) { g_iconInstance = instance; }
HINSTANCE CWindow::GetInstance() { return g_iconInstance; }

CWindow* CWindow::FromHandle(HWND window) {
  // The stored value is taken as an object without a check, so the window must be one bound by
  // Attach or one whose user data is 0.
  return window ? reinterpret_cast<CWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA)) : nullptr;
}

void CWindow::Attach(HWND window) {
  m_hWnd = window;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The value 1 is only a mark that the window belongs to a CWindow; the pointer itself is in the
  // user data.
  SetPropA(window, vxui::kCWindow, reinterpret_cast<HANDLE>(1));
}

HWND CWindow::Create(HWND parent, const char* text, DWORD style, DWORD ex_style, int x, int y, int width,
                     int height, UINT id, const char* class_name) {
  if (!class_name) {
    WNDCLASSA wc{};
    if (!GetClassInfoA(vxui::Self(), kClass, &wc)) {
      wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
      wc.lpfnWndProc = WindowProc;
      wc.hInstance = vxui::Self();
      // Read only when the class is first registered, so SetInstance has to come before the first
      // Create that uses this class for the icon to take effect.
      wc.hIcon = g_iconInstance ? LoadIconA(g_iconInstance, MAKEINTRESOURCEA(1)) : nullptr;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpszClassName = kClass;
      if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
    }
    class_name = kClass;
  }
  // For a child window this parameter carries the control id; for others it would be a menu, so
  // the id is dropped.
  HMENU menu = (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
  // Comparing the pointers is enough, because class_name was set to kClass itself above.
  HINSTANCE inst = class_name == kClass ? vxui::Self() : (g_iconInstance ? g_iconInstance : GetModuleHandleA(nullptr));
  CWindow* outer = t_creating;
  t_creating = this;
  HWND made = CreateWindowExA(ex_style, class_name, text ? text : "", style, x, y, width, height, parent, menu, inst,
                              nullptr);
  // Put back even when creation failed before a first message, so that a leftover pointer is not
  // bound to some later window.
  t_creating = outer;
  return made;
}

LRESULT CALLBACK CWindow::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Windows made by Create bind here; others bind later with Attach.
  if (t_creating && !FromHandle(window)) {
    CWindow* self = t_creating;
    // Cleared before the object handles anything: a handler may create further windows of this
    // class, and they must not be bound to this object.
    t_creating = nullptr;
    self->Attach(window);
  }
  CWindow* self = FromHandle(window);
  if (!self) return DefWindowProcA(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // The object is still bound while it handles this last message and is released afterwards. It
    // must not delete itself in a handler, because members are written after Dispatch returns,
    // here and below.
    LRESULT r = self->Dispatch(message, wparam, lparam);
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    RemovePropA(window, vxui::kCWindow);
    self->m_hWnd = nullptr;
    return r;
  }
  // A handler may run a nested loop; keep the outer message for Default.
  UINT m = self->m_msg;
  WPARAM w = self->m_wparam;
  LPARAM l = self->m_lparam;
  LRESULT r = self->Dispatch(message, wparam, lparam);
  self->m_msg = m, self->m_wparam = w, self->m_lparam = l;
  return r;
}

LRESULT CWindow::Dispatch(UINT message, WPARAM wp, LPARAM lp) {
  m_msg = message, m_wparam = wp, m_lparam = lp;
  // Taken as signed, since positions left of or above the origin are negative. The two values mean
  // something only for messages that carry a point.
  const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  switch (message) {
    case WM_COMMAND: return OnCommand(wp, lp);
    case WM_SYSCOMMAND: return OnSysCommand(wp, lp);
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_SIZE: OnSize(static_cast<UINT>(wp), LOWORD(lp), HIWORD(lp)); return 0;
    case WM_CONTEXTMENU: OnContextMenu(reinterpret_cast<HWND>(wp), x, y); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(wp), x, y); return 0;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(wp), x, y); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(wp), x, y); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(wp), x, y); return 0;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(wp), x, y); return 0;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(wp), x, y); return 0;
    case WM_TIMER: OnTimer(wp); return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_NOTIFY: return OnNotify(reinterpret_cast<NMHDR*>(lp));
    case WM_MOVE: OnMove(x, y); return 0;
    case WM_WINDOWPOSCHANGED: OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(lp)); return 0;
    case WM_ERASEBKGND: return OnEraseBackground(reinterpret_cast<HDC>(wp));
    case WM_HSCROLL: OnHorzScroll(wp, lp); return 0;
    case WM_VSCROLL: OnVertScroll(wp, lp); return 0;
    default: return OnMessage(message, wp, lp);
  }
}

// DefWindowProcA gets the message as it arrived, so arguments changed by a handler have no effect
// here. Without a window the result is 0.
LRESULT CWindow::Default() { return m_hWnd ? DefWindowProcA(m_hWnd, m_msg, m_wparam, m_lparam) : 0; }

void CWindow::Layout() {}
SIZE CWindow::GetPreferedLayoutSize() {
  RECT rc{};
  if (m_hWnd) GetWindowRect(m_hWnd, &rc);
  return {rc.right - rc.left, rc.bottom - rc.top};
}
LRESULT CWindow::OnCommand(WPARAM, LPARAM) { return Default(); }
LRESULT CWindow::OnSysCommand(WPARAM, LPARAM) { return Default(); }
void CWindow::OnDestroy() { Default(); }
// The default handling of WM_CLOSE destroys the window; an override that leaves out Default keeps
// it open.
void CWindow::OnClose() { Default(); }
void CWindow::OnSize(UINT, int, int) { Default(); }
void CWindow::OnContextMenu(HWND, int, int) { Default(); }
void CWindow::OnLButtonDown(UINT, int, int) { Default(); }
void CWindow::OnLButtonUp(UINT, int, int) { Default(); }
void CWindow::OnLButtonDblClk(UINT, int, int) { Default(); }
void CWindow::OnRButtonDown(UINT, int, int) { Default(); }
void CWindow::OnRButtonUp(UINT, int, int) { Default(); }
void CWindow::OnMouseMove(UINT, int, int) { Default(); }
void CWindow::OnTimer(UINT_PTR) { Default(); }
// An override has to call BeginPaint or Default, since the area otherwise stays invalid and
// WM_PAINT keeps coming.
void CWindow::OnPaint() { Default(); }
LRESULT CWindow::OnNotify(NMHDR*) { return Default(); }
void CWindow::OnMove(int, int) { Default(); }
// DefWindowProcA sends WM_SIZE and WM_MOVE from this message, so an override that does not call
// Default also cuts off OnSize and OnMove.
void CWindow::OnWindowPosChanged(WINDOWPOS*) { Default(); }
LRESULT CWindow::OnMessage(UINT, WPARAM, LPARAM) { return Default(); }
BOOL CWindow::OnEraseBackground(HDC) { return static_cast<BOOL>(Default()); }
void CWindow::OnHorzScroll(WPARAM, LPARAM) { Default(); }
void CWindow::OnVertScroll(WPARAM, LPARAM) { Default(); }
