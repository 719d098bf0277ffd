// Window properties the library keeps on the windows it subclasses or owns.
#pragma once

#include <windows.h>

namespace vxui {
// Previous window procedure of a window we subclassed.
constexpr const char kOldProc[] = "VXUI.OldProc";
// Per-window data of a subclass (a bitmap, a flag).
constexpr const char kBitmap[] = "VXUI.Bitmap";
// Set on every CWindow's window.
constexpr const char kCWindow[] = "VXUI.CWindow";

inline bool IsCWindow(HWND w) { return w && GetPropA(w, kCWindow) != nullptr; }

// Subclasses with proc, remembering the previous procedure; false when the
// window is already ours or is not a window.
bool Subclass(HWND w, WNDPROC proc);
// Restores the previous procedure and removes our properties.
bool Unsubclass(HWND w);
// Calls the procedure that was there before ours.
LRESULT CallOld(HWND w, UINT m, WPARAM wp, LPARAM lp);
}  // namespace vxui

namespace vxui {
// vx_ui.dll's own module handle (window classes are registered under it).
HINSTANCE Self();
// Registers a class of ours once per process; false when it cannot be.
bool RegisterOnce(const char* name, WNDPROC proc, HBRUSH background, UINT style = CS_HREDRAW | CS_VREDRAW);
}  // namespace vxui
