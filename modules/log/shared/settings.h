// A log module's settings in VEXLANE.INI (base) and its module INI, read
// through the module's engine, which knows both files; the report
// author and company taken once from the Windows registration; the
// display settings read once at start.
#pragma once

#include <windows.h>

namespace vxlog {

int GetDefaultTimeout();
void GetBrowserPath(char* out);  // 80 bytes
void SetBrowserPath(const char* path);
void GetLastSummary(char* out);  // 40 bytes
void SetLastSummary(const char* text);
void GetLastView(char* out);     // 40 bytes
void SetLastView(const char* text);
void GetSummaryTemplate(char* out);  // 80 bytes
void SetSummaryTemplate(const char* text);
void GetProgramLanguage(char* out);  // 30 bytes
void SetProgramLanguage(const char* text);
void GetReportLanguage(char* out);   // 30 bytes
void SetReportLanguage(const char* text);
void GetLanguageCountry(char* out);  // 30 bytes
void SetLanguageCountry(const char* text);
int GetListRefreshRate();

// Whether ODBC32.DLL of the system folder can be loaded. Kind 1 asks once
// and keeps the answer for the module's life; kind 2 asks each time.
enum OdbcCheck : int { kOdbcCheckOnce = 1, kOdbcCheckNow = 2 };
bool IsODBCAvailable(int kind);
// Module INI [Defaults] AllowBrisklaneODBC and AllowZAZidiro (default 0).
bool IsBrisklaneODBCAllowed();
bool IsZAZidiroAllowed();
// Module INI [Defaults] CPUUsage, 0 to 100 (default 100, more reads as 100).
int GetRealtimeCPUUsage();

// Base INI [RepaintInfoSection], clamped as read.
struct RepaintSettings {
  int draw_subliminals = 2;     // 0 to 2
  int draw_bitmaps = 1;         // 0 or 1
  DWORD quick_help_delay_ms = 1000;
  DWORD quick_help_duration_ms = 4000;
  int force_16_color = 0;
};
RepaintSettings& repaint_settings();
void ReadRepaintSettings();

// Colours of the display from its bits per pixel and planes (Force16Color
// gives 16). *colours is 0 above 8 bits.
DWORD GetDisplayColorCount(WORD* bits, DWORD* colours);
DWORD ColourCountForBits(int bits, DWORD* colours);
WORD GetPaletteSize(WORD bit_count, DWORD* used, DWORD* important);
WORD GetDibColorCount(const void* header, WORD* kind);

// Module INI [Main] Author and Company; an empty one is taken from the
// registered owner and organisation and written back when found.
void GetAuthorAndCompany(char* author, WORD author_size, char* company, WORD company_size);

}  // namespace vxlog
