// Filling the language and style placeholders of a report page: every
// "LANG_STR<name>" becomes the value of that entry of the report-language
// file (read with the engine's own grammar of those files), and every
// "%%Style_Name%%" the report engine knows becomes the value of the style's
// section of Style.ini, with the engine's keys and defaults, HTML-escaped.
// All other text is left as it is.
#include <cstring>
#include <string>
#include <unordered_map>

#include "language_text.h"
#include "vx_ui.h"
#include "vx_win_barrier.h"
#include "vx_win_file.h"
#include "whole_file.h"

namespace {

// The report engine cuts language values to this length.
constexpr size_t kLanguageValueMax = 20479;
constexpr long long kPageMax = 64LL * 1024 * 1024;

struct StyleKey {
  const char* name;  // after "Style_"
  const char* key;   // in Style.ini
  const char* def;
  bool colour;       // written as "#" and six hex digits
};
const StyleKey kStyleKeys[] = {
    {"BackgroundColor", "Page Background Color", "80FFFF", true},
    {"StandardTextColor", "Page Text Color", "000000", true},
    {"SectionBackgroundColor", "Section Background Color", "800080", true},
    {"SectionTextColor", "Section Text Color", "FFFFFF", true},
    {"TitleBackgroundColor", "Title Background Color", "0000FF", true},
    {"TitleTextColor", "Title Text Color", "00FF00", true},
    {"SubTitleBackgroundColor", "Sub Title Background Color", "408080", true},
    {"SubTitleTextColor", "Sub Title Text Color", "FFFF00", true},
    {"OddRowBackgroundColor", "Odd Row Background Color", "C0C0C0", true},
    {"OddRowTextColor", "Odd Row Text Color", "000000", true},
    {"EvenRowBackgroundColor", "Even Row Background Color", "FFFFFF", true},
    {"EvenRowTextColor", "Even Row Text Color", "000000", true},
    {"TableFrameColor", "Table Frame Color", "000000", true},
    {"StandardFontName", "Standard Font", "Arial", false},
    {"SectionFontName", "Section Font", "Arial", false},
    {"TitleFontName", "Title Font", "Arial", false},
    {"SubTitleFontName", "Sub Title Font", "Arial", false},
    {"TableFontName", "Table Data Font", "Arial", false},
    {"BackgroundPicture", "Background Filename", "", false},
    {"LogoPicture", "Logo Filename", "vxlogoss.gif", false},
    {"LogoFile", "Logo Filename", "vxlogoss.gif", false},
    {"NumberAlignment", "Number Alignment", "CENTER", false},
    {"FrameWidth", "Frame Width", "1", false},
};

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The style value of `name`; false for a name the report engine does not
// know (the placeholder then stays).
bool StyleValue(const std::string& name, const char* style, const char* style_ini, std::string* value) {
  for (const StyleKey& k : kStyleKeys) {
    if (_stricmp(name.c_str(), k.name) != 0) continue;
    char text[300] = "";
    GetPrivateProfileStringA(style, k.key, k.def, text, sizeof text, style_ini);
    std::string v = text;
    if (k.colour) v = "#" + v.substr(0, 6);
    if (std::string(k.name).rfind("Logo", 0) == 0 && v.empty()) v = k.def;
    *value = HtmlEscape(v);
    return true;
  }
  return false;
}

std::string ReplaceLanguage(const std::string& text, const std::unordered_map<std::string, std::string>& vars) {
  static const char kRef[] = "LANG_STR<";
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t ref = text.find(kRef, pos);
    if (ref == std::string::npos) break;
    size_t close = text.find('>', ref + strlen(kRef));
    if (close == std::string::npos) break;  // an unended reference stays as it is
    out.append(text, pos, ref - pos);
    auto found = vars.find(text.substr(ref + strlen(kRef), close - ref - strlen(kRef)));
    if (found != vars.end()) out.append(found->second, 0, kLanguageValueMax);
    pos = close + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

std::string ReplaceStyle(const std::string& text, const char* style, const char* style_ini) {
  static const char kRef[] = "%%Style_";
  std::string out, value;
  size_t pos = 0;
  for (;;) {
    size_t ref = text.find(kRef, pos);
    if (ref == std::string::npos) break;
    size_t name_at = ref + strlen(kRef);
    size_t close = text.find("%%", name_at);
    if (close == std::string::npos) break;
    if (!StyleValue(text.substr(name_at, close - name_at), style, style_ini, &value)) {
      out.append(text, pos, name_at - pos);  // unknown: keep it and look on after it
      pos = name_at;
      continue;
    }
    out.append(text, pos, ref - pos);
    out += value;
    pos = close + 2;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

}  // namespace

extern "C" {

BOOL WINAPI VXUI_RplAndStyleReplacement(const char* input, const char* language_file, const char* style,
                                        const char* style_ini, const char* output) try {
  if (!input || !output) return FALSE;
  std::string page;
  if (!vxui::read_whole_file(input, &page, kPageMax)) return FALSE;
  if (language_file && *language_file) {
    std::string language;
    if (!vxui::read_whole_file(language_file, &language, kPageMax)) return FALSE;
    std::unordered_map<std::string, std::string> vars;
    for (auto& entry : ParseReportLanguageText(language)) vars.emplace(std::move(entry.first), std::move(entry.second));
    page = ReplaceLanguage(page, vars);
  }
  if (style && *style && style_ini && *style_ini) page = ReplaceStyle(page, style, style_ini);
  return vxw::ReplaceFileWhole(output, page);
} VXW_BARRIER(FALSE)

}  // extern "C"
