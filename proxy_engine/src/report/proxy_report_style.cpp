// The report style of Style.ini as a proxy report reads it.
#include <windows.h>

#include <cstdio>

#include "proxy_report_run.h"
#include "report_language_paths.h"

namespace {

struct Key {
  const char* key;
  const char* def;
};
const Key kColourKeys[kProxColourCount] = {
    {"Page Background Color", "80FFFF"},      {"Page Text Color", "000000"},
    {"Section Background Color", "800080"},   {"Section Text Color", "FFFFFF"},
    {"Title Background Color", "0000FF"},     {"Title Text Color", "00FF00"},
    {"Sub Title Background Color", "408080"}, {"Sub Title Text Color", "FFFF00"},
    {"Odd Row Background Color", "C0C0C0"},   {"Odd Row Text Color", "000000"},
    {"Even Row Background Color", "FFFFFF"},  {"Even Row Text Color", "000000"},
    {"Table Frame Color", "000000"},
};
const char* const kFontKeys[kProxFontCount] = {"Standard Font", "Section Font", "Title Font", "Sub Title Font",
                                               "Table Data Font"};

// At most `keep` characters of the value.
std::string Text(const std::string& style, const std::string& ini, const char* key, const char* def, size_t keep) {
  char value[300] = "";
  GetPrivateProfileStringA(style.c_str(), key, def, value, sizeof value, ini.c_str());
  value[keep < sizeof value ? keep : sizeof value - 1] = '\0';
  return value;
}

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  snprintf(field, N, "%s", text.c_str());
}

}  // namespace

void ProxReadReportStyle(const std::string& name, ProxReportStyle& s) {
  const std::string ini = ReportFiles_ProgramFolder() + "Style.ini";
  // Six digits fit a colour's field after its "#"; a seventh is cut.
  for (int k = 0; k < kProxColourCount; ++k)
    Put(s.colours[k], "#" + Text(name, ini, kColourKeys[k].key, kColourKeys[k].def, 6));
  Put(s.backgroundPicture, Text(name, ini, "Background Filename", "", 259));
  const std::string logo = Text(name, ini, "Logo Filename", "vxlogoss.gif", 259);
  Put(s.logoPicture, logo.empty() ? "vxlogoss.gif" : logo);
  for (int k = 0; k < kProxFontCount; ++k) Put(s.fonts[k], Text(name, ini, kFontKeys[k], "Arial", 63));
  const std::string columns = Text(name, ini, "Table Columns", "012", 16);
  for (int k = 0; k < kProxColumnCount; ++k)
    s.columns[k] = columns.find(static_cast<char>('0' + k)) != std::string::npos ? 1 : 0;
  s.sortBy = static_cast<uint32_t>(GetPrivateProfileIntA(name.c_str(), "Sort By", 1, ini.c_str()));
  Put(s.numberAlignment, Text(name, ini, "Number Alignment", "CENTER", 7));
  s.framePage = static_cast<uint32_t>(GetPrivateProfileIntA(name.c_str(), "Frame Page", 0, ini.c_str()));
  s.frameWidth = static_cast<uint32_t>(GetPrivateProfileIntA(name.c_str(), "Frame Width", 1, ini.c_str()));
  s.tocWidth = static_cast<uint32_t>(GetPrivateProfileIntA(name.c_str(), "TOC Width", 20, ini.c_str()));
  s.longDescription = static_cast<uint32_t>(GetPrivateProfileIntA(name.c_str(), "Long Description", 0, ini.c_str()));
}
