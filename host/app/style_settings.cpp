// Style.ini read and written key by key through the profile functions; the
// key names come from the language library's strings.
#include "style_settings.h"

#include <cstdio>
#include <cstring>

#include "vx_language_resources.h"

namespace vxh {

// Keeps one style record in memory and moves it to and from an ini file, where a list section
// numbers the style names and each style has a section of its own. A reset sets the defaults and
// places the file beside the language module, so it has to come before loading or saving finds
// that file. Loading reads each key with a fallback and then loads the pictures the style names;
// saving lists a new name first and then writes its section. CurrentStyle supplies the single
// shared record that the wizard pages and the preview work on.
const char* const kStyleListSection = "Vexlanes Styles";

namespace {

// Key names: the language library's string, or the literal the report
// writers read when the library lacks it.
struct Key {
  UINT id;
  const char* literal;
};
// Position is the colour slot. The last slot has no entry here and is read and written under
// kTableFrameKey.
const Key kColorKeys[kStyleColorCount - 1] = {
    {21201, "Page Background Color"},     {21202, "Page Text Color"},
    {21203, "Section Background Color"},  {21204, "Section Text Color"},
    {21205, "Title Background Color"},    {21206, "Title Text Color"},
    {21207, "Sub Title Background Color"}, {21208, "Sub Title Text Color"},
    {21209, "Odd Row Background Color"},  {21210, "Odd Row Text Color"},
    {21211, "Even Row Background Color"}, {21212, "Even Row Text Color"},
};
// Not among the library's strings: the report writers' own name.
const char* const kTableFrameKey = "Table Frame Color";
// Ordered by font index, not by string id, which is why 21216 stands before 21215.
const Key kFontKeys[kStyleFontCount] = {
    {21214, "Standard Font"}, {21216, "Section Font"}, {21215, "Title Font"},
    {21217, "Sub Title Font"}, {21218, "Table Data Font"},
};
const Key kSortBy = {21219, "Sort By"};
const Key kAlignment = {21220, "Number Alignment"};
const Key kFramePage = {21221, "Frame Page"};
const Key kColumns = {21222, "Table Columns"};
const Key kFrameWidth = {21223, "Frame Width"};
const Key kLogo = {21224, "Logo Filename"};
const Key kBackground = {21225, "Background Filename"};
const Key kSeparateFiles = {21226, "Separate Files"};
const Key kLongDescription = {32031, "Long Description"};
const Key kTocWidth = {32032, "TOC Width"};

// One colour for each slot, in the order of kColorKeys with the table frame last.
const COLORREF kResetColors[kStyleColorCount] = {
    RGB(0x80, 0xFF, 0xFF), RGB(0, 0, 0),          RGB(0, 0, 0x80),       RGB(0, 0xFF, 0x40),
    RGB(0xFF, 0xFF, 0x80), RGB(0, 0, 0xFF),       RGB(0x80, 0, 0),       RGB(0xFF, 0xFF, 0xFF),
    RGB(0xC0, 0xC0, 0xC0), RGB(0, 0, 0),          RGB(0xFF, 0xFF, 0xFF), RGB(0, 0, 0),
    RGB(0, 0, 0)};
const char* const kResetFonts[kStyleFontCount] = {"Arial", "Times New Roman", "Times New Roman", "Arial", "Arial"};

// Reading and writing both take their key names from here, so a value is found again under the
// name it was saved with while the same library strings are in use.
std::string key_name(const Key& k) {
  char buffer[kCallerTextSize];
  LoadTextString(k.id, buffer);
  return buffer[0] ? buffer : k.literal;
}

std::string read_text(const std::string& file, const std::string& section, const std::string& key,
                      const char* fallback, size_t max_chars) {
  // The extra character is for the terminating null. A longer value is cut to max_chars.
  std::string buffer(max_chars + 1, '\0');
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), fallback, buffer.data(),
                                     static_cast<DWORD>(buffer.size()), file.c_str());
  // The returned count leaves out the null, so the string ends right after the text.
  buffer.resize(n);
  return buffer;
}

int read_int(const std::string& file, const std::string& section, const Key& k, int fallback) {
  // A missing key gives the fallback, while text that is not a number gives 0.
  return static_cast<int>(GetPrivateProfileIntA(section.c_str(), key_name(k).c_str(), fallback, file.c_str()));
}

bool write_text(const std::string& file, const std::string& section, const std::string& key,
                const std::string& value) {
  // An empty value is stored as an empty key; only a null pointer would delete it.
  return WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

// Red-green-blue hexadecimal, read up to the first character that is not a
// hexadecimal digit.
COLORREF parse_color(const std::string& text) {
  // Empty text, or text that starts with another character, ends as black.
  unsigned long v = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    // "80FFFF" becomes 0x80FFFF, that is red 0x80, green 0xFF, blue 0xFF. With more than six
    // digits the last six count.
    v = (v << 4) | static_cast<unsigned long>(d);
  }
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

std::string format_color(COLORREF c) {
  char text[16];
  // Reverses parse_color: RGB(0, 0, 0x80) is written as "000080", always with six digits.
  std::snprintf(text, sizeof text, "%06X", (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
  return text;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Empties the descriptor and the palette handle as well as freeing them, so it can be called again
// without harm.
void release_logo(StyleSettings& s) {
  vic_freeimage(&s.logo);
  s.logo = {};
  if (s.logo_palette) DeleteObject(s.logo_palette);
  s.logo_palette = nullptr;
}

// A named image that cannot be loaded is released, so the record never
// shows another style's picture.
void load_images(StyleSettings& s) {
  const std::string folder = StyleImageFolder(s);
  if (!s.background_file.empty()) {
    // The lower-cased name stays in the record, so the next WriteStyle saves it that way.
    s.background_file = lower(s.background_file);
    std::string path = folder + s.background_file;
    if (!LoadStyleImage(nullptr, path.c_str(), s.background_file.c_str(), &s.background)) {
      vic_freeimage(&s.background);
      // The file name and use_background_image are kept, so saving the style does not lose the
      // name; the preview checks for a held image before it draws one.
      s.background = {};
    }
  } else {
    vic_freeimage(&s.background);
    s.background = {};
  }
  if (!s.logo_file.empty()) {
    s.logo_file = lower(s.logo_file);
    std::string path = folder + s.logo_file;
    if (LoadStyleImage(nullptr, path.c_str(), s.logo_file.c_str(), &s.logo)) {
      // The palette is made from the picture, so the previous logo's must be replaced along with
      // it.
      if (s.logo_palette) DeleteObject(s.logo_palette);
      s.logo_palette = nullptr;
      vic_victowinpal(&s.logo, &s.logo_palette);
    } else {
      release_logo(s);
    }
  } else {
    release_logo(s);
  }
}

}  // namespace

StyleSettings::~StyleSettings() {
  if (color_strip) DeleteObject(color_strip);
  if (logo_palette) DeleteObject(logo_palette);
}

StyleSettings& CurrentStyle() {
  // One record for the whole program, created at the first call.
  static StyleSettings s;
  return s;
}

void StyleSettings_Reset(StyleSettings& s, HMODULE language_module) {
  s.language_module = language_module;
  char file[MAX_PATH] = {};
  DWORD n = GetModuleFileNameA(language_module, file, MAX_PATH);
  // A result of 0 is a failure and MAX_PATH means the path was cut off; in both cases style_file
  // keeps its earlier value.
  if (n > 0 && n < MAX_PATH) {
    // Cuts after the last backslash, so "C:\Reports\lang.dll" gives "C:\Reports\Style.ini".
    if (char* slash = std::strrchr(file, '\\')) s.style_file = std::string(file, slash + 1) + "Style.ini";
  }
  for (int i = 0; i < kStyleColorCount; ++i) s.colors[i] = kResetColors[i];
  for (int i = 0; i < kStyleFontCount; ++i) s.fonts[i] = kResetFonts[i];
  s.column_shown[0] = s.column_shown[1] = s.column_shown[2] = true;
  s.column_shown[3] = false;
  // Must equal the number of flags set above.
  s.shown_count = 3;
  s.sort_column = 0;
  s.alignment = kAlignLeft;
  s.frame_page = true;
  s.frame_width = 1;
  s.long_description = false;
  s.separate_files = 0;
  s.toc_width = 20;
  s.new_style_mode = false;
  s.names.clear();
  s.use_background_image = false;
  s.background.hBitmap = nullptr;
  // The colours have changed, so the next fill has to rebuild the strip.
  s.strip_stale = true;
}

std::string StyleImageFolder(const StyleSettings& s) {
  size_t slash = s.style_file.find_last_of('\\');
  // Keeps the backslash of the style file's folder. A file name without a folder gives the
  // relative path "Base\Images\".
  return (slash == std::string::npos ? std::string() : s.style_file.substr(0, slash + 1)) + "Base\\Images\\";
}

// Reads "Style 1", "Style 2" and so on up to the first missing or empty entry, so a name after a
// gap is not found. A name's number is its position plus one, and SaveStyle numbers new entries by
// that.
std::vector<std::string> ReadStyleNames(const std::string& style_file) {
  std::vector<std::string> names;
  for (int n = 1;; ++n) {
    char key[32];
    std::snprintf(key, sizeof key, "Style %d", n);
    std::string name = read_text(style_file, kStyleListSection, key, "", 259);
    if (name.empty()) break;
    names.push_back(name);
  }
  return names;
}

void LoadStyle(StyleSettings& s, const std::string& name) {
  const std::string& f = s.style_file;
  // A missing colour reads as empty text and so becomes black.
  for (int i = 0; i < kStyleColorCount - 1; ++i) s.colors[i] = parse_color(read_text(f, name, key_name(kColorKeys[i]), "", 31));
  s.colors[kStyleColorCount - 1] = parse_color(read_text(f, name, kTableFrameKey, "", 31));
  for (int i = 0; i < kStyleFontCount; ++i) s.fonts[i] = read_text(f, name, key_name(kFontKeys[i]), "Arial", 63);
  s.background_file = read_text(f, name, key_name(kBackground), "", 259);
  s.use_background_image = !s.background_file.empty();
  s.logo_file = read_text(f, name, key_name(kLogo), "", 259);
  if (s.logo_file.empty()) s.logo_file = "vxlogoss.gif";
  std::string columns = read_text(f, name, key_name(kColumns), "012", 31);
  s.shown_count = 0;
  for (int c = 0; c < kStyleColumnCount; ++c) {
    // Each digit stands for a shown column and their order has no effect: "31" shows columns 1 and
    // 3.
    s.column_shown[c] = columns.find(static_cast<char>('0' + c)) != std::string::npos;
    if (s.column_shown[c]) ++s.shown_count;
  }
  // Taken as stored, without a range check, so code that uses it as an index has to test it.
  s.sort_column = read_int(f, name, kSortBy, 1);
  std::string align = read_text(f, name, key_name(kAlignment), "CENTER", 7);
  // The comparison is exact, so any other text, lower case included, means centred.
  s.alignment = align == "LEFT" ? kAlignLeft : align == "RIGHT" ? kAlignRight : kAlignCenter;
  s.frame_page = read_int(f, name, kFramePage, 1) != 0;
  std::string files = read_text(f, name, key_name(kSeparateFiles), "PER_REPORT", 31);
  s.separate_files = files == "PER_CHAPTER" ? 2 : files == "PER_SECTION" ? 1 : 0;
  s.toc_width = read_int(f, name, kTocWidth, 20);
  s.frame_width = read_int(f, name, kFrameWidth, 1);
  s.long_description = read_int(f, name, kLongDescription, 0) != 0;
  // Last, because it needs the file names read above.
  load_images(s);
}

// Writes all keys even after one fails, since &= still evaluates its right side. False therefore
// means that at least one key is missing or old, while others may already be changed.
bool WriteStyle(const StyleSettings& s, const std::string& name) {
  const std::string& f = s.style_file;
  bool ok = true;
  for (int i = 0; i < kStyleColorCount - 1; ++i) ok &= write_text(f, name, key_name(kColorKeys[i]), format_color(s.colors[i]));
  ok &= write_text(f, name, kTableFrameKey, format_color(s.colors[kStyleColorCount - 1]));
  for (int i = 0; i < kStyleFontCount; ++i) ok &= write_text(f, name, key_name(kFontKeys[i]), s.fonts[i]);
  // A style that does not use its background image is saved with no name, and LoadStyle takes an
  // empty name as not in use.
  ok &= write_text(f, name, key_name(kBackground), s.use_background_image ? s.background_file : "");
  ok &= write_text(f, name, key_name(kLogo), s.logo_file);
  std::string columns;
  for (int c = 0; c < kStyleColumnCount; ++c)
    if (s.column_shown[c]) columns += static_cast<char>('0' + c);
  ok &= write_text(f, name, key_name(kColumns), columns);
  ok &= write_text(f, name, key_name(kSortBy), std::to_string(s.sort_column));
  ok &= write_text(f, name, key_name(kAlignment),
                   s.alignment == kAlignLeft ? "LEFT" : s.alignment == kAlignRight ? "RIGHT" : "CENTER");
  ok &= write_text(f, name, key_name(kFramePage), s.frame_page ? "1" : "0");
  ok &= write_text(f, name, key_name(kSeparateFiles),
                   s.separate_files == 2 ? "PER_CHAPTER" : s.separate_files == 1 ? "PER_SECTION" : "PER_REPORT");
  ok &= write_text(f, name, key_name(kLongDescription), s.long_description ? "1" : "0");
  ok &= write_text(f, name, key_name(kFrameWidth), std::to_string(s.frame_width));
  ok &= write_text(f, name, key_name(kTocWidth), std::to_string(s.toc_width));
  return ok;
}

// Needs s.names to match the file's list. The new entry gets the next number, so with two names it
// becomes "Style 3"; a shorter list in memory would overwrite an existing entry.
bool SaveStyle(StyleSettings& s, const std::string& name) {
  bool listed = false;
  for (const std::string& n : s.names) listed |= n == name;
  if (!listed) {
    char key[32];
    std::snprintf(key, sizeof key, "Style %d", static_cast<int>(s.names.size()) + 1);
    // Listed before its settings are written. If this fails nothing else is touched, and the name
    // joins the list in memory only after the file has it.
    if (!write_text(s.style_file, kStyleListSection, key, name)) return false;
    s.names.push_back(name);
  }
  return WriteStyle(s, name);
}

bool IsUsableStyleName(const std::string& name) {
  // 259 characters is what ReadStyleNames reads back; a longer name would return cut off and no
  // longer match its section.
  if (name.empty() || name.size() > 259) return false;
  // The profile functions drop blanks around a value, so such a name would come back changed.
  if (name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t') return false;
  // Brackets delimit section names and quotes around a value are stripped on reading. The unsigned
  // type keeps letters above 127 from counting as control characters.
  for (unsigned char c : name)
    if (c < 32 || c == '[' || c == ']' || c == '"') return false;
  return true;
}

}  // namespace vxh
