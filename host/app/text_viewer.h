// The program's text viewer (template 320): a text file with its styled
// runs, the font choice, find and save. The caller fills a ViewerRecord
// (all else zero) and runs MegaViewDlg modally with it as the parameter,
// or opens it modeless with OpenModelessViewer.
#pragma once

#include <windows.h>

namespace vxh {

struct ViewerRecord {
  DWORD mode;                // 1: show the file at path
  char path[MAX_PATH];
  char title[80];
  DWORD lines_per_page;      // set by the viewer; 0 counts as 60
  DWORD closed;              // 1 once the geometry was saved and it closed
  DWORD loaded;              // 1 once the text is loaded
  DWORD tab_marks;           // the first line carries tab-stop marks
  WORD tab_count;            // at most 16
  WORD tabs[16];             // character columns
  WORD help_context;
};

// Shows the scheduler log in the viewer (title 10158, help context 1239).
void ShowSchedulerLog(HWND owner);
// Shows any text file in the viewer with an empty title.
void ShowTextFile(HWND owner, const char* path);

// Opens the viewer on a copy of `record` as the program's current modeless
// dialog, owned by `owner` but leaving it enabled; closing destroys it.
// One at a time: while one is open it is brought forward instead. Null
// when the dialog could not be made.
HWND OpenModelessViewer(HWND owner, const ViewerRecord& record);
// The open modeless viewer, or null.
HWND ModelessViewer();
// Closes the modeless viewer when one is open; its geometry is saved.
void CloseModelessViewer();

}  // namespace vxh

extern "C" __declspec(dllexport) INT_PTR CALLBACK MegaViewDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
