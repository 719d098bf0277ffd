// Controls subclassed to draw a 3-D frame round themselves (kind 1) or to
// act as a grow box (kind 2). The table holds 100 controls; an entry frees
// itself when its control is destroyed.
#pragma once

#include <windows.h>

namespace vxh {

constexpr WORD kFramedControl = 1;
constexpr WORD kGrowBoxControl = 2;

// false when the table is full or the control does not exist.
bool SubclassFrameControl(HWND control, WORD kind);
// Frames control `id` of the dialog, on Windows 3.x only.
void AddControlFrameOnOldWindows(HWND dialog, int id);

}  // namespace vxh
