// The custom text control (class "Vexlanes Custom Text"): stands in for a
// static control of its parent and draws the static's text in a font and
// colours of its own choosing, optionally blinking.
#pragma once

#include <windows.h>

namespace vxlog {

enum CustomTextFace : WORD { kFaceArial = 0, kFaceTimes = 1, kFaceSystem = 2, kFaceSmallFonts = 3 };
enum CustomTextFlags : WORD { kTextBlink = 1, kTextHiddenPhase = 2, kTextTransparent = 4 };

// The creation parameter of a custom text window. It stays the creator's
// and must outlive the control; the control fills the last four fields.
struct CustomTextOptions {
  WORD static_id;           // the static control of the parent to stand in for
  WORD face;                // CustomTextFace
  int height;               // logical units; 0 fits the static's text to it
  int italic;
  int bold;                 // nonzero: weight 700, else 400
  COLORREF text_colour;     // 0: the window-text colour
  COLORREF back_colour;     // 0: the button-face colour
  HFONT font;               // filled
  HWND static_window;       // filled
  LONG static_style;        // filled
  WORD flags;               // CustomTextFlags
};

constexpr UINT_PTR kBlinkTimer = 10000;

bool RegisterCustomTextClass(HINSTANCE instance);

}  // namespace vxlog
