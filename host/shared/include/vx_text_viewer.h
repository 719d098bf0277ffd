// The text viewer's routines that the program and the modules share: the
// font lists and the chosen font, find in the text, and the layout of the
// resizable viewer window. They work on the viewer's controls by id (the
// same ids in every viewer template) and speak to its text-view control.
#pragma once

#include <windows.h>

#include <string>

#include "ctlkit4_text_view.h"

#include "vx_text_viewer_ids.h"

namespace vxh {

constexpr int kViewerTextId = IDC_VIEWER_TEXT;
constexpr int kViewerFindTextId = IDC_VIEWER_FIND_TEXT;
constexpr int kViewerFaceId = IDC_VIEWER_FACE;
constexpr int kViewerSizeId = IDC_VIEWER_SIZE;
constexpr int kViewerFrameId = IDC_VIEWER_FRAME;

// What SetViewerFont found for the viewer's record.
struct ViewerFontResult {
  int lines_per_page = 60;  // of the printed page, never 0
  bool tab_marks = false;   // the first line carries tab-stop marks
  WORD tab_count = 0;
  WORD tabs[16] = {};       // character columns
};

// Fills the face list with the families that are not device fonts and
// selects `face` (the first entry when it is absent).
void FillFontFaceCombo(HWND dialog, const char* face);
// Fills the size list with 4 to 24 points (each "%2d") and selects `size`,
// else the first entry.
void FillFontSizeCombo(HWND dialog, const char* face, int size);
// The chosen face (32 bytes) and size; "Arial" and 8 when none is chosen.
void GetSelectedViewerFont(HWND dialog, char* face, int* size);
// The pitch and family of a face on the window's display (0 when unknown).
BYTE GetFontPitchAndFamily(HWND window, const char* face);
// The 16 font slots of a face and size: slot s (1 to 16) in the style of
// (s - 1) mod 4 (plain, bold, italic, underline) and the colour of
// (s - 1) / 4 (black, red, blue, green). `slots` holds 16 records.
void MakeViewerFontSlots(const char* face, int size, BYTE pitch_and_family, PrinterFontRecord* slots);
// Gives the control the font slots, the printed page's line count and the
// tab stops of the first line's marks (else every 8 characters up to 80),
// then the new display font, and deletes `old`. Returns the new font; when
// it cannot be made, `old` (kept on the control) and *result untouched.
HFONT SetViewerFont(ViewerFontResult* result, HWND dialog, HFONT old, const char* face, int size);
// Finds the find field's text from the current position; at the end asks
// whether to go on from the start. True when found (that line is current).
bool FindInViewer(HWND dialog);

// The whole line `line` (from 1; 0 the current one) of the control, with or
// without its codes, into `out`, however long it is.
void GetViewerLine(HWND view, DWORD line, bool with_codes, std::string& out);
// `line` with every tab turned into blanks up to the first stop (character
// columns) beyond the column reached; a tab past the last stop adds
// nothing. Appends to `out`.
void ExpandTabs(const std::string& line, int tab_count, const WORD* tabs, std::string& out);

// Writes a viewer's lines to an open file: each line made current and
// fetched plain with its tabs expanded (`coded` false) or with its codes;
// a line that is not empty ends in CR LF, an empty one writes nothing.
// `progress` (may be null) is called every hundredth of the lines with the
// share done and answers false to stop. False when a write failed.
bool WriteViewerLines(HWND view, HANDLE file, bool coded, int tab_count, const WORD* tabs,
                      bool (*progress)(void* context, int percent), void* context);

// Moves and sizes the viewer's controls from the old client rectangle to
// the new one: the text and its frame grow, the controls above the frame
// at its right end follow the right edge, those below it move down (and
// with the right edge when they sit on the right half).
void LayoutViewerDialog(HWND dialog, int width, int height, const RECT& old_client, const RECT& new_client);

}  // namespace vxh
