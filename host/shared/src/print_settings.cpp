// The [Printing] settings, margins in pixels, printer fonts and the page's
// line count.
#include <windows.h>

#include <commdlg.h>

#include "vx_base_settings.h"
#include "vx_printing.h"
#include "vx_program_folder.h"

namespace vxh {
namespace {

std::string g_ini;  // this binary's settings file; each module has its own copy

std::string SettingsFile() { return g_ini.empty() ? GetIniFilePath() : g_ini; }

WORD ReadCode(const std::string& file, const IniIntKey& key) {
  const UINT v = GetPrivateProfileIntA(key.section, key.key, key.fallback, file.c_str());
  // Codes above the key's maximum are lowered to it before the value is narrowed to a WORD.
  return static_cast<WORD>(v > static_cast<UINT>(key.maximum) ? key.maximum : v);
}

}  // namespace

void SetPrintSettingsFile(const std::string& ini_path) { g_ini = ini_path; }

PrintSettings ReadPrintSettings() {
  const std::string file = SettingsFile();
  PrintSettings s;
  // Not limited to a range: with a value other than 0, 1 or 2, ApplySlot changes neither font nor
  // colour.
  s.quality = static_cast<int>(GetPrivateProfileIntA(keys::PrintQuality.section, keys::PrintQuality.key,
                                                      keys::PrintQuality.fallback, file.c_str()));
  s.left = ReadCode(file, keys::PrintLeftMargin);
  s.right = ReadCode(file, keys::PrintRightMargin);
  s.top = ReadCode(file, keys::PrintTopMargin);
  s.bottom = ReadCode(file, keys::PrintBottomMargin);
  return s;
}

// The code is a fraction of an inch, tens over units: at 600 dpi, 12 is 1/2 inch or 300 pixels,
// and 34 is 3/4 inch or 450. A units digit of 0 means whole inches, so 10 gives 600.
int MarginPixels(WORD code, int dpi) {
  const int numerator = code / 10, denominator = code % 10;
  const int pixels = dpi * numerator;
  return denominator ? pixels / denominator : pixels;
}

HFONT CreatePrinterFont(HDC printer, const PrinterFontRecord* r) {
  if (!r) return nullptr;
  LOGFONTA lf = {};
  // A negative height asks for the character height without internal leading: 10 points at 600 dpi
  // become -83.
  lf.lfHeight = -MulDiv(r->points, GetDeviceCaps(printer, LOGPIXELSY), 72);
  lf.lfWeight = (r->style & TEXTVIEW_STYLE_BOLD) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (r->style & TEXTVIEW_STYLE_ITALIC) != 0;
  lf.lfUnderline = (r->style & TEXTVIEW_STYLE_UNDERLINE) != 0;
  lf.lfStrikeOut = (r->style & TEXTVIEW_STYLE_STRIKEOUT) != 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfPitchAndFamily = r->pitch_and_family;
  lstrcpynA(lf.lfFaceName, r->face, LF_FACESIZE < sizeof r->face ? LF_FACESIZE : sizeof r->face);
  return CreateFontIndirectA(&lf);
}

// Must divide the page as PrintViewerLines does, or the dialog's page limits drift from the
// printed pages. Without a font it answers 60, and 0 when no line fits.
int PageLineCount(HDC printer, const char* face, int points, BYTE pitch, const PrintSettings& s) {
  PrinterFontRecord r = {};
  lstrcpynA(r.face, face, sizeof r.face);
  // The record keeps points in one byte, so sizes outside 1 to 255 fall back to 8.
  r.points = static_cast<BYTE>(points > 0 && points < 256 ? points : 8);
  r.pitch_and_family = pitch;
  const int mode = SetMapMode(printer, MM_TEXT);
  HFONT font = CreatePrinterFont(printer, &r);
  int lines = 60;
  if (font) {
    HGDIOBJ was = SelectObject(printer, font);
    TEXTMETRICA tm = {};
    GetTextMetricsA(printer, &tm);
    const int dpi = GetDeviceCaps(printer, LOGPIXELSY);
    const int room = GetDeviceCaps(printer, VERTRES) - MarginPixels(s.top, dpi) - MarginPixels(s.bottom, dpi);
    const int height = tm.tmHeight + tm.tmExternalLeading;
    // A page 6000 pixels high with two margins of 300 and lines of 100 holds 54.
    lines = height > 0 && room > 0 ? room / height : 0;
    SelectObject(printer, was);
    DeleteObject(font);
  }
  SetMapMode(printer, mode);
  return lines;
}

int GetPrinterPageLineCount(const char* face, int points, BYTE pitch) {
  const PrintSettings s = ReadPrintSettings();
  PRINTDLGA pd = {};
  pd.lStructSize = sizeof pd;
  // Asks for the default printer without showing a dialog; an information context is enough, as
  // nothing is drawn.
  pd.Flags = PD_RETURNDEFAULT | PD_RETURNIC;
  if (!PrintDlgA(&pd) || !pd.hDC) {
    if (pd.hDevMode) GlobalFree(pd.hDevMode);
    if (pd.hDevNames) GlobalFree(pd.hDevNames);
    // With no default printer, a page of 60 lines is assumed.
    return 60;
  }
  const int lines = PageLineCount(pd.hDC, face, points, pitch, s);
  DeleteDC(pd.hDC);
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  return lines;
}

}  // namespace vxh
