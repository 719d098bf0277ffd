// Report styles: the record the style wizard edits and the operations that
// move a style between it and Style.ini, the file beside the language
// library that the report writers read. The list section "Vexlanes Styles"
// names the styles as "Style 1", "Style 2", ... up to the first gap; each
// style is a section of its own name.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "vic32_binding.h"

namespace vxh {

constexpr int kStyleColorCount = 13;  // the last, the table frame
constexpr int kStyleFontCount = 5;    // standard, section, title, sub title, table data
constexpr int kStyleColumnCount = 4;  // hits, hits percent, user session, user session percent
extern const char* const kStyleListSection;

enum StyleAlignment { kAlignCenter = 1, kAlignLeft = 2, kAlignRight = 3 };

struct StyleSettings {
  StyleSettings() = default;
  StyleSettings(const StyleSettings&) = delete;
  StyleSettings& operator=(const StyleSettings&) = delete;
  ~StyleSettings();

  HMODULE language_module = nullptr;
  std::string style_file;
  COLORREF colors[kStyleColorCount] = {};
  std::string fonts[kStyleFontCount];
  bool column_shown[kStyleColumnCount] = {};
  int sort_column = 0;
  int shown_count = 0;
  int alignment = kAlignCenter;
  bool frame_page = true;
  int frame_width = 1;
  bool long_description = false;
  int separate_files = 0;  // 0 per report, 1 per section, 2 per chapter
  int toc_width = 20;
  bool new_style_mode = false;
  std::vector<std::string> names;  // the style list, in list order
  std::string current_name;
  bool use_background_image = false;
  std::string background_file;
  ImageDescriptor background = {};
  std::string logo_file;
  ImageDescriptor logo = {};
  HPALETTE logo_palette = nullptr;
  HBITMAP color_strip = nullptr;
  bool strip_stale = true;
};

// The one record the program holds for its run.
StyleSettings& CurrentStyle();

// The new-style defaults; the path is Style.ini beside the language
// library's file. Image names and the current name keep what they held.
void StyleSettings_Reset(StyleSettings& s, HMODULE language_module);
// "Base\Images\" beside Style.ini, where style images lie.
std::string StyleImageFolder(const StyleSettings& s);

// The names of the list section, from "Style 1" up to the first missing or
// empty entry.
std::vector<std::string> ReadStyleNames(const std::string& style_file);
// Reads the named section into s (absent keys give the readers' defaults)
// and loads its images; a named image that cannot be loaded is released.
void LoadStyle(StyleSettings& s, const std::string& name);
// Writes every key of the style into its section. False when a write failed.
bool WriteStyle(const StyleSettings& s, const std::string& name);
// Adds name to the list when it is not listed (under the next index after
// the listed ones), then writes the style. False when a write failed.
bool SaveStyle(StyleSettings& s, const std::string& name);

// True for a name that can stand as a section header and a list value and
// reads back the same: not empty, no blanks at its ends, no brackets,
// quotes or control characters.
bool IsUsableStyleName(const std::string& name);

enum class StyleEditResult { kDone, kCannotRead, kCannotWrite, kNotUsable, kNameUsed };
// Removes the style's section (header and keys) and its list entry, and
// renumbers the list; the rest of the file keeps its bytes.
StyleEditResult DeleteStyleFromFile(const std::string& style_file, const std::string& name);
// Renames the style's section header and its list entry in place; refuses
// a name that is not usable or that another style has (letter case aside).
StyleEditResult RenameStyleInFile(const std::string& style_file, const std::string& old_name,
                                  const std::string& new_name);

}  // namespace vxh
