// The progress bar window class: a bar that fills from the left with a
// label centred on it ("37%"), the label changing colour where the bar ends.
// Driven by posted messages, so code deep inside a long analysis can report
// progress as long as it pumps messages.
#pragma once

#include <windows.h>

namespace vxh {

inline constexpr char kProgressBarClass[] = "Vexlanes Progress Bar";

// Messages of the class; each stores the value and redraws only when it
// changed, and answers 0.
constexpr UINT kPbSetPosition = 2024;  // wParam; also WM_USER and 10001
constexpr UINT kPbSetPositionAlt = 10001;
constexpr UINT kPbSetRange = 2025;     // wParam
constexpr UINT kPbSetFormat = 2026;    // lParam: format text, "" = "%d%%"
constexpr UINT kPbSetFont = 2027;      // lParam: font, 0 = the DC's
constexpr UINT kPbSetFlags = 2028;     // wParam: kPb* flags
constexpr WORD kPbHideAtZero = 1;      // no label while the position is 0
constexpr WORD kPbOwnsFont = 2;        // the bar deletes its font
constexpr WORD kPbNone = 0xFFFF;       // no range or position yet

// 1 when the class is registered; else shows string 10061 and answers 0.
int RegisterProgressBarClass(HINSTANCE instance);

// What a bar shows, for tests: the label ("" when none) and the pixel where
// the filled part ends (0 when nothing is filled).
struct ProgressBarView {
  char label[64];
  int filled_right;
};
bool GetProgressBarView(HWND bar, ProgressBarView* out);

}  // namespace vxh
