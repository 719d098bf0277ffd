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

namespace vxh {

// A slot of a print job: the printer font made from the record (none at
// first) and the record. Slot 0 stays empty; slot 1 is the main font.
struct FontSlot {
  HFONT font;
  PrinterFontRecord record;
};

// The page breaks of a print job. The printer's own are StartPage and
// EndPage; a test hands its own to see the pages of a metafile.
struct PrintPages {
  int (*start_doc)(void* context, HDC dc, const DOCINFOA* doc);
  int (*start_page)(void* context, HDC dc);
  int (*end_page)(void* context, HDC dc);
  int (*end_doc)(void* context, HDC dc);
  void* context;
};

// Where a print job's printer comes from when a test sets it: the device
// context (kept by the test), its page breaks and the page range chosen
// (0, 0 for every line). Null goes back to the print dialog.
struct PrinterSeam {
  HDC dc;
  PrintPages pages;
  int from_page, to_page;
};
void SetPrinterSeam(const PrinterSeam* seam);

// Why a job ended; the messages were shown (or logged when unattended).
enum class PrintOutcome { kPrinted, kCancelled, kNoFont, kNoRoom, kNoDocument };

// Prints lines [first, end) of the viewer control on `dc` with the slots
// (1 to slot_count) and tab stops (character columns). The progress dialog
// is owned by `view`; it is not made in an unattended run.
PrintOutcome PrintViewerLines(HDC dc, const PrintPages& pages, HWND view, int slot_count, FontSlot* slots,
                              int tab_count, const WORD* tabs, int from_page, int to_page);

}  // namespace vxh

extern "C" {
// Nonzero when the job was started (or needed no dialog), 0 when the
// print dialog was cancelled. Mode 0 offers the page range and frees the
// printer blocks; mode 1 offers none and, with keep_printer 1, hands the
// blocks back through names and settings for the next view; with
// keep_printer 0 it prints on the printer those blocks name, with no dialog.
__declspec(dllexport) int WINAPI PrintMegaViewerText(HWND view, int slot_count, vxh::FontSlot* slots, int tab_count, const WORD* tabs,
                               int mode, int keep_printer, HGLOBAL* names, HGLOBAL* settings);
__declspec(dllexport) UINT_PTR CALLBACK PrintHookFunc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
__declspec(dllexport) INT_PTR CALLBACK PrintingDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
__declspec(dllexport) BOOL CALLBACK AbortFunc(HDC printer, int code);
}
