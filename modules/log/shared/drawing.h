// Drawing helpers of the module's dialogs: memory bitmaps, transparent
// bitmaps, the etched background, and showing or hiding a control with a
// clean repaint.
#pragma once

#include <windows.h>

namespace vxlog {

// Width and height of the bitmap (0 and 0 when it is none).
void GetBitmapSize(HBITMAP bitmap, WORD* width, WORD* height);

// A bitmap compatible with `reference`, selected into `memory`, the object
// it replaced in *old; null when it cannot be made.
HBITMAP CreateMemoryBitmap(HDC reference, HDC memory, WORD width, WORD height, HGDIOBJ* old);
// The same with a bitmap of the given planes and bits per pixel.
HBITMAP CreateMonoBitmap(HDC memory, WORD width, WORD height, UINT planes, UINT bits, HGDIOBJ* old);
// Puts *old back, deletes the bitmap and the memory DC, and clears all three.
void FreeMemoryDC(HDC* memory, HBITMAP* bitmap, HGDIOBJ* old);

// A one-pixel black outline of the rectangle, not filled.
void DrawBlackFrame(HDC dc, const RECT* rect);

// Draws the part (src_x, src_y, width, height) of the bitmap at (x, y),
// leaving the pixels of `transparent` showing what was there, through the
// target's palette when one is given. False when nothing could be drawn.
bool DrawTransparentBitmap(HDC target, HBITMAP bitmap, HPALETTE palette, WORD x, WORD y, WORD src_x, WORD src_y,
                           WORD width, WORD height, COLORREF transparent);

// Shrinks the control, centred in its own rectangle, to the bitmap's size
// plus a one-pixel border (never larger than it was).
void FitControlToBitmap(HWND dialog, int control_id, HBITMAP bitmap);

// Fills the window's client area with the button face and etches diagonal
// pairs of highlight and shadow lines 6 pixels apart.
void PaintEtchedBackground(HWND window, HDC dc);

// Shows (nonzero) or hides the control and repaints the dialog around it;
// 0 when the dialog has no such control.
int ShowDialogControl(HWND dialog, int control_id, int show);

}  // namespace vxlog
