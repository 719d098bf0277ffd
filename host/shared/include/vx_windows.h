// Placing, sizing and measuring windows, fonts of dialogs, and the number of
// display colours.
#pragma once

#include <windows.h>

namespace vxh {

// Outer rectangle centred on the screen, never left of or above its edge.
void CenterWindowOnScreen(HWND window);
void CenterDialog(HWND dialog);
// Centres the window's client area in the desktop's; with `caption` the
// height allows for a caption and the window sits half a caption higher.
void CenterWindowOnDesktop(HWND window);
void CenterWindowOnDesktopEx(HWND window, bool caption);
// Centres the window over the other window's client area.
void CenterWindowInWindow(HWND window, HWND other);
// Gives the window a client area of the other window's client size.
void SizeWindowToWindow(HWND window, HWND other, bool repaint);
// The child's window rectangle in the parent's client coordinates.
void GetChildRectInParent(HWND parent, HWND child, RECT* out);

// Size of the text in the device context's font; 0 on failure.
int GetTextWidth(HDC dc, const char* text, int length);
int GetTextHeight(HDC dc, const char* text, int length);

// WM_SETFONT without a redraw; answers 1.
int SetControlFont(HWND control, HFONT font);
// Gives control `id` the font (the dialog's own when null); -1 when the
// dialog has no font, else 0.
extern "C" int WINAPI SwitchFontToBold(HWND dialog, int id, HFONT font);
// A bold copy of the dialog's font given to controls 30001 to 30009. The
// caller deletes the answer, unless it is the dialog's own font (which is
// answered when no copy could be made).
extern "C" HFONT WINAPI PrepWindowFonts(HWND dialog);

// 2 to the power of the display's bits per pixel, read once.
unsigned long long GetColourCount(HWND window);

// In place, by the dialog base units of the system font.
void DialogUnitsToPixels(RECT* rect);
void PixelsToDialogUnits(RECT* rect);

// Destroys *window when it exists and clears it; DestroyWindow's answer.
BOOL DestroyWindowAndClear(HWND* window);
// Enables the window, gives it the focus and updates it.
void EnableOwner(HWND window);

// The selected item's text (or item `index`'s when not -1) of the combo box
// `id` of the dialog (id 0: the dialog is the combo box), cut to size - 1
// characters; 0 when nothing is selected or the text is empty, else 1.
int GetComboSelectedText(HWND dialog, int id, char* buffer, int size, int index);

// True on Windows 3.x; tests may pretend so.
bool IsOldWindows();
// True on Windows NT 3.x.
bool IsOldWindowsNT();
void SetWindowsVersionForTest(int major, bool nt);  // major 0: the real one

}  // namespace vxh
