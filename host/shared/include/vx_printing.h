// Printing the viewer's text: the [Printing] settings, the printed page's
// line count, printer fonts from font records. The program reads its
// settings from VEXLANE.INI; a module names its own INI file.
#pragma once

#include <windows.h>

#include <string>

#include "ctlkit4_text_view.h"

namespace vxh {

struct PrintSettings {
  int quality = 0;  // 0 fonts and colours, 1 fonts, 2 colours, else plain
  WORD left = 34, right = 34, top = 12, bottom = 12;  // margin codes
};

// The file whose [Printing] section holds the settings; empty (the start)
// is the program's VEXLANE.INI.
void SetPrintSettingsFile(const std::string& ini_path);
PrintSettings ReadPrintSettings();
// A margin code in device pixels: tens over units inches (units 0: whole
// inches), at `dpi` dots per inch.
int MarginPixels(WORD code, int dpi);

// A printer font from a record at the context's vertical resolution.
HFONT CreatePrinterFont(HDC printer, const PrinterFontRecord* record);
// Lines of the font that fit between the top and bottom margins of the
// default printer's page; 60 without a printer or font, 0 when none fits.
int GetPrinterPageLineCount(const char* face, int points, BYTE pitch_and_family);
// The same on a given printer context.
int PageLineCount(HDC printer, const char* face, int points, BYTE pitch_and_family, const PrintSettings& s);

}  // namespace vxh
