// The text viewer's routines that the program and the modules share: the
// font lists and the chosen font, find in the text, and the layout of the
// resizable viewer window. They work on the viewer's controls by id (the
// same ids in every viewer template) and speak to its text-view control.
#pragma once

#include <windows.h>

#include "vx_text_viewer_ids.h"

namespace vxh {

constexpr int kViewerTextId = IDC_VIEWER_TEXT;
constexpr int kViewerFindTextId = IDC_VIEWER_FIND_TEXT;
constexpr int kViewerFaceId = IDC_VIEWER_FACE;
constexpr int kViewerSizeId = IDC_VIEWER_SIZE;
constexpr int kViewerFrameId = IDC_VIEWER_FRAME;

// Fills the face list with the display's font families and selects `face`
// (the first entry when it is absent).
void FillFontFaceCombo(HWND dialog, const char* face);
// Fills the size list for `face` (the usual point sizes) and selects `size`,
// or the nearest smaller one.
void FillFontSizeCombo(HWND dialog, const char* face, int size);
// The chosen face (32 bytes) and size; "Arial" and 8 when none is chosen.
void GetSelectedViewerFont(HWND dialog, char* face, int* size);
// The pitch and family of a face on the window's display (0 when unknown).
BYTE GetFontPitchAndFamily(HWND window, const char* face);
// Makes the font, gives it to the text-view control and deletes `old`;
// returns the new font (null, with `old` kept, when it cannot be made).
// *lines_per_page (may be null) is set to the printed page's line count.
HFONT SetViewerFont(int* lines_per_page, HWND dialog, HFONT old, const char* face, int size);
// Finds the find field's text (without regard to case) after the current
// line; at the end asks whether to go on from the start. True when found
// (that line is then current).
bool FindInViewer(HWND dialog);
// Moves and sizes the viewer's controls from the old client rectangle to
// the new one: the text and its frame grow, the controls above the frame
// at its right end follow the right edge, those below it move down (and
// with the right edge when they sit on the right half).
void LayoutViewerDialog(HWND dialog, int width, int height, const RECT& old_client, const RECT& new_client);

}  // namespace vxh
