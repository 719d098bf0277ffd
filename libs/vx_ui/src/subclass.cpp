// Subclassing through window properties, so any window can carry one of our
// procedures and find the one before it.
#include "vx_ui.h"
#include "window_props.h"
#include "vx_win_barrier.h"

namespace vxui {

// Swaps a window's procedure and keeps the previous one in a window property, so no table of
// windows is needed. Subclass refuses a window that already has the property, which allows one
// level at a time. CallOld passes a message to the stored procedure, and Unsubclass puts that
// procedure back. Self and RegisterOnce supply the module and the class registration for the
// library's own windows.
bool Subclass(HWND w, WNDPROC proc) {
  if (!IsWindow(w) || GetPropA(w, kOldProc)) return false;
  LONG_PTR old = SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
  if (!old) return false;
  SetPropA(w, kOldProc, reinterpret_cast<HANDLE>(old));
  return true;
}

bool Unsubclass(HWND w) {
  HANDLE old = IsWindow(w) ? GetPropA(w, kOldProc) : nullptr;
  if (!old) return false;
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  RemovePropA(w, kOldProc);
  RemovePropA(w, kBitmap);
  return true;
}

LRESULT CallOld(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  auto old = reinterpret_cast<WNDPROC>(GetPropA(w, kOldProc));
  return old ? CallWindowProcA(old, w, m, wp, lp) : DefWindowProcA(w, m, wp, lp);
}

}  // namespace vxui

extern "C" BOOL WINAPI VXUI_UnsubclassWindow(HWND control) try {
  bool done = vxui::Unsubclass(control);
  if (done) InvalidateRect(control, nullptr, TRUE);
  return done;
} VXW_BARRIER(0)

namespace vxui {

HINSTANCE Self() {
  HMODULE me = nullptr;
  // Finds the module by an address inside it, so the result is right whether this code sits in a
  // DLL or in the program itself. The reference count stays as it was, so there is nothing to
  // release.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&Self), &me);
  return me;
}

bool RegisterOnce(const char* name, WNDPROC proc, HBRUSH background, UINT style) {
  WNDCLASSA wc{};
  if (GetClassInfoA(Self(), name, &wc)) return true;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = Self();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  // Another thread may have registered it in between.
  return RegisterClassA(&wc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace vxui
