// The report style of Style.ini as a proxy report reads it.
#include <windows.h>

#include <cstdio>

#include "ini_sections.h"
#include "proxy_report_run.h"
#include "report_language_paths.h"
#include "report_style_keys.h"

namespace {

static_assert(kProxColourCount == kStyleKeyColourCount && kProxFontCount == kStyleKeyFontCount,
              "the style's fields follow the style file's keys");

// At most `keep` characters of the value.
std::string Text(const std::string& style, IniSections& ini, const char* key, const char* def, size_t keep) {
  return ReadStyleIniText(ini, style.c_str(), key, def, keep);
}

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  snprintf(field, N, "%s", text.c_str());
}

}  // namespace

void ProxReadReportStyle(const std::string& name, ProxReportStyle& s) {
  // One reading of the file for all its keys.
  IniSections ini(ReportFiles_ProgramFolder() + "Style.ini");
  // Six digits fit a colour's field after its "#"; a seventh is cut.
  for (int k = 0; k < kProxColourCount; ++k)
    Put(s.colours[k], "#" + Text(name, ini, kStyleColourKeys[k].key, kStyleColourKeys[k].def, 6));
  Put(s.backgroundPicture, Text(name, ini, "Background Filename", "", 259));
  const std::string logo = Text(name, ini, "Logo Filename", "vxlogoss.gif", 259);
  Put(s.logoPicture, logo.empty() ? "vxlogoss.gif" : logo);
  for (int k = 0; k < kProxFontCount; ++k) Put(s.fonts[k], Text(name, ini, kStyleFontKeys[k], "Arial", 63));
  const std::string columns = Text(name, ini, "Table Columns", "012", 16);
  for (int k = 0; k < kProxColumnCount; ++k)
    s.columns[k] = columns.find(static_cast<char>('0' + k)) != std::string::npos ? 1 : 0;
  s.sortBy = static_cast<uint32_t>(ini.GetInt(name.c_str(), "Sort By", 1));
  Put(s.numberAlignment, Text(name, ini, "Number Alignment", "CENTER", 7));
  s.framePage = static_cast<uint32_t>(ini.GetInt(name.c_str(), "Frame Page", 0));
  s.frameWidth = static_cast<uint32_t>(ini.GetInt(name.c_str(), "Frame Width", 1));
  s.tocWidth = static_cast<uint32_t>(ini.GetInt(name.c_str(), "TOC Width", 20));
  s.longDescription = static_cast<uint32_t>(ini.GetInt(name.c_str(), "Long Description", 0));
}
