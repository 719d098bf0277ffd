// The printing routines that the program exports by name under their C
// names, over the shared ones.
#include "vx_printing.h"

extern "C" __declspec(dllexport) int WINAPI GetPrinterPageLineCount(const char* face, int points, BYTE pitch) {
  return vxh::GetPrinterPageLineCount(face, points, pitch);
}

extern "C" __declspec(dllexport) HFONT WINAPI CreatePrinterFont(HDC printer, const PrinterFontRecord* record) {
  return vxh::CreatePrinterFont(printer, record);
}
