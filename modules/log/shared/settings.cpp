/*
 * Reads and writes settings as thin wrappers over the engine's base and module profile calls, with
 * the default for an absent key given at each read. The public text getters, apart from
 * GetAuthorAndCompany, fill a caller's buffer whose size is fixed here and not passed in. Display
 * settings live in one static record that ReadRepaintSettings fills and GetDisplayColorCount
 * consults, so the read has to come first for a forced 16-colour mode to count. The palette
 * helpers turn bit depths into colour counts, and author and company fall back to the registry
 * when their keys are empty.
 */
#include "settings.h"

#include <cstdio>
#include <cstring>

#include "quillan.h"
#include "vx_ui.h"

namespace vxlog {
namespace {

void ReadModule(const char* section, const char* key, const char* fallback, char* out, DWORD size) {
  GetModuleProfileString(section, key, fallback, out, size);
}
void ReadBase(const char* section, const char* key, const char* fallback, char* out, DWORD size) {
  GetBaseProfileString(section, key, fallback, out, size);
}

}  // namespace

int GetDefaultTimeout() { return GetModuleProfileInt("Defaults", "Timeout", 60); }

void GetBrowserPath(char* out) { ReadBase("Browser", "Path", "", out, 80); }

void SetBrowserPath(const char* path) {
  WriteBaseProfileString("Browser", "Path", path);
  const char* name = path;
  // Leaves name just after the last separator, so C:\Web\IEXPLORE.EXE gives IEXPLORE.EXE; a path
  // without one is compared whole.
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  // Kind is rewritten just for these two programs, letter case aside; another browser leaves the
  // stored Kind as it was.
  if (lstrcmpiA(name, "IEXPLORE.EXE") == 0) WriteBaseProfileInt("Browser", "Kind", 1);
  else if (lstrcmpiA(name, "NETSCAPE.EXE") == 0) WriteBaseProfileInt("Browser", "Kind", 0);
}

void GetLastSummary(char* out) { ReadModule("Report", "Last Summary", "", out, 40); }
void SetLastSummary(const char* text) { WriteModuleProfileString("Report", "Last Summary", text); }
void GetLastView(char* out) { ReadModule("Report", "Last View", "", out, 40); }
void SetLastView(const char* text) { WriteModuleProfileString("Report", "Last View", text); }
void GetSummaryTemplate(char* out) { ReadModule("Summary Report", "Default Template", "EXECUTIV.TPL", out, 80); }
void SetSummaryTemplate(const char* text) { WriteModuleProfileString("Summary Report", "Default Template", text); }
void GetProgramLanguage(char* out) { ReadBase("Language", "Program", "ENGLISH", out, 30); }
void SetProgramLanguage(const char* text) { WriteBaseProfileString("Language", "Program", text); }
void GetReportLanguage(char* out) { ReadModule("Language", "Report", "ENGLISH", out, 30); }
void SetReportLanguage(const char* text) { WriteModuleProfileString("Language", "Report", text); }
void GetLanguageCountry(char* out) { ReadBase("Language", "Country", "US", out, 30); }
void SetLanguageCountry(const char* text) { WriteBaseProfileString("Language", "Country", text); }
int GetListRefreshRate() { return GetBaseProfileInt("Defaults", "ListRefreshRate", 30); }

bool IsODBCAvailable(int kind) {
  static int remembered = -1;  // -1 not asked yet
  // Only kind 1 uses the remembered answer; kind 2 neither reads nor updates it.
  if (kind == kOdbcCheckOnce && remembered >= 0) return remembered != 0;
  char path[MAX_PATH];
  const UINT n = GetSystemDirectoryA(path, MAX_PATH);
  bool loaded = false;
  // The appended name takes 12 bytes with its ending null, so a folder of up to 247 characters
  // still fits in path.
  if (n && n < MAX_PATH - 12) {
    lstrcatA(path, "\\ODBC32.DLL");
    // With a full path, this flag makes the loader look for the DLL's own dependencies from the
    // DLL's folder instead of the program's.
    if (HMODULE odbc = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
      FreeLibrary(odbc);
      loaded = true;
    }
  }
  if (kind == kOdbcCheckOnce) remembered = loaded ? 1 : 0;
  return loaded;
}

bool IsBrisklaneODBCAllowed() { return GetModuleProfileInt("Defaults", "AllowBrisklaneODBC", 0) != 0; }
bool IsZAZidiroAllowed() { return GetModuleProfileInt("Defaults", "AllowZAZidiro", 0) != 0; }

int GetRealtimeCPUUsage() {
  const int usage = GetModuleProfileInt("Defaults", "CPUUsage", 100);
  // Clamps at both ends: 140 reads as 100 and -5 as 0.
  return usage > 100 ? 100 : usage < 0 ? 0 : usage;
}

RepaintSettings& repaint_settings() {
  static RepaintSettings settings;
  return settings;
}

void ReadRepaintSettings() {
  RepaintSettings& s = repaint_settings();
  const char* section = "RepaintInfoSection";
  s.draw_subliminals = GetBaseProfileInt(section, "DrawSubliminals", 2);
  if (s.draw_subliminals > 2) s.draw_subliminals = 2;
  s.draw_bitmaps = GetBaseProfileInt(section, "DrawBitmaps", 1);
  if (s.draw_bitmaps > 1) s.draw_bitmaps = 1;
  // The INI holds whole seconds and the record milliseconds, so 4 becomes 4000.
  s.quick_help_delay_ms = static_cast<DWORD>(GetBaseProfileInt(section, "QuickHelpDelay", 1)) * 1000;
  s.quick_help_duration_ms = static_cast<DWORD>(GetBaseProfileInt(section, "QuickHelpDuration", 4)) * 1000;
  s.force_16_color = GetBaseProfileInt(section, "Force16Color", 0);
}

// Above 8 bits the pixels hold colours directly and no table is needed, so *colours is 0 while the
// return value still tells the count. A depth not listed gives 0 for both. colours must not be
// null here; GetDisplayColorCount passes a scratch variable when its caller gave none.
DWORD ColourCountForBits(int bits, DWORD* colours) {
  DWORD count = 0;
  switch (bits) {
    case 1: count = 2; break;
    case 4: count = 16; break;
    case 8: count = 256; break;
    case 16: *colours = 0; return 65536;
    case 18: *colours = 0; return 262144;
    case 24: *colours = 0; return 16777216;
    default: *colours = 0; return 0;
  }
  *colours = count;
  return count;
}

DWORD GetDisplayColorCount(WORD* bits, DWORD* colours) {
  DWORD scratch = 0;
  if (!colours) colours = &scratch;
  if (repaint_settings().force_16_color) {
    if (bits) *bits = 4;
    *colours = 16;
    return 16;
  }
  HDC dc = GetDC(nullptr);
  // Planar displays spread a pixel over several planes, so 1 bit on 4 planes counts as depth 4, or
  // 16 colours.
  const int depth = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
  ReleaseDC(nullptr, dc);
  if (bits) *bits = static_cast<WORD>(depth);
  return ColourCountForBits(depth, colours);
}

WORD GetPaletteSize(WORD bit_count, DWORD* used, DWORD* important) {
  DWORD size = bit_count == 1 ? 2 : bit_count == 4 ? 16 : bit_count == 8 ? 256 : 0;
  // A used count of 0 means the full palette. For 8 bits, 20 used gives a size of 20, while 300 is
  // out of range and is reset to 0 with the size left at 256.
  if (used && *used) {
    if (*used < size) size = *used;
    else if (*used > size) *used = 0;
  }
  if (important && *important > size) *important = 0;
  return static_cast<WORD>(size);
}

WORD GetDibColorCount(const void* header, WORD* kind) {
  // Both header layouts begin with their own size, which tells them apart before another field is
  // read. An unknown size returns 0 and leaves *kind unchanged.
  const DWORD header_size = *static_cast<const DWORD*>(header);
  if (header_size == sizeof(BITMAPINFOHEADER)) {
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    if (kind) *kind = 3;
    if (info->biClrUsed) return static_cast<WORD>(info->biClrUsed);
    return GetPaletteSize(info->biBitCount, nullptr, nullptr);
  }
  if (header_size == sizeof(BITMAPCOREHEADER)) {
    if (kind) *kind = 2;
    return GetPaletteSize(static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount, nullptr, nullptr);
  }
  return 0;
}

void GetAuthorAndCompany(char* author, WORD author_size, char* company, WORD company_size) {
  ReadModule("Main", "Author", "", author, author_size);
  ReadModule("Main", "Company", "", company, company_size);
  const char* keys[] = {"SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"};
  struct Field {
    char* out;
    WORD size;
    const char* value;
    const char* key;
  } fields[] = {{author, author_size, "RegisteredOwner", "Author"}, {company, company_size, "RegisteredOrganization", "Company"}};
  for (Field& f : fields) {
    // A value already in the INI wins, so the registry is asked only for an empty field.
    if (f.out[0]) continue;
    // The second key is tried when the first has no value or an empty one.
    for (const char* key : keys)
      if (VXUI_FindRegistryStringData(HKEY_LOCAL_MACHINE, key, f.value, f.out, f.size) && f.out[0]) break;
    if (f.out[0]) WriteModuleProfileString("Main", f.key, f.out);
  }
}

}  // namespace vxlog
