// The module's options in the host's options frame: General Options,
// Netiquette, the report-language editor and File Types, over one
// module-wide structure that lives from function 22 to function 23.
#pragma once

#include <windows.h>

#include "vxla.h"

// Module function 22: the options sheet, modeless in the frame, with the
// frame button's picture, its rectangle, the label and the title.
extern "C" INT_PTR WINAPI OnCreateOptionDialog(HWND parent, HBITMAP* bitmap, RECT* rect, char* label, char* title);
// Module function 23: code 1 saves the module options (DOZAZADO.INI only).
extern "C" INT_PTR WINAPI OnCloseOptionDialog(INT32 code);

namespace vxlink {

// The User Agent names the Netiquette page offers, in order.
extern const char* const kUserAgents[50];

// The words of one [FileExtensions] list (which: a row of the content class
// table) of the INI, as the File Types page lists them: at most 100.
int LinkFileTypes_Load(const char* ini, int which, char words[][33], int capacity);

}  // namespace vxlink
